// Writes the generated part of the Resources folder (the demo samples, instrument.json and the images),
// or with --check compares a folder with what it would write.
#include "DemoLibrary.h"

#include <iostream>

namespace vorlan
{

int writeResources(const juce::File& folder)
{
    const auto files = generateResourceFiles();
    // Samples of an older, larger library would otherwise linger beside the new ones.
    for (const auto& old : folder.getChildFile("samples").findChildFiles(juce::File::findFiles, false, "*.wav"))
        old.deleteFile();
    for (const auto& file : files)
    {
        const auto target = folder.getChildFile(file.relativePath);
        if (!target.getParentDirectory().createDirectory() ||
            !target.replaceWithData(file.content.getData(), file.content.getSize()))
        {
            std::cerr << "cannot write " << target.getFullPathName() << "\n";
            return 1;
        }
        std::cout << "wrote " << file.relativePath << " (" << file.content.getSize() << " bytes)\n";
    }
    return 0;
}

int checkResources(const juce::File& folder)
{
    int differences = 0;
    for (const auto& file : generateResourceFiles())
    {
        juce::MemoryBlock existing;
        if (!folder.getChildFile(file.relativePath).loadFileAsData(existing) || existing != file.content)
        {
            std::cerr << file.relativePath << " differs from what the generator makes\n";
            ++differences;
        }
    }
    std::cout << (differences == 0 ? "all generated resources are up to date\n" : "regenerate the resources\n");
    return differences == 0 ? 0 : 1;
}

} // namespace vorlan

int main(int argc, char** argv)
{
    const bool check = argc == 3 && juce::String(argv[1]) == "--check";
    if (!(argc == 2 || check))
    {
        std::cerr << "usage: vorlan_make_resources [--check] <resources folder>\n";
        return 2;
    }
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[argc - 1]);
    try
    {
        return check ? vorlan::checkResources(folder) : vorlan::writeResources(folder);
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
