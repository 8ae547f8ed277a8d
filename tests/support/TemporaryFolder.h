#pragma once

#include <juce_core/juce_core.h>

namespace vorlan::test
{

// A folder in the temp directory, removed again with the object.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const juce::String& prefix = "vorlan-test")
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile(prefix, ""))
    {
        folder.createDirectory();
    }
    ~TemporaryFolder()
    {
        folder.deleteRecursively();
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    juce::File file(const juce::String& relativePath) const
    {
        return folder.getChildFile(relativePath);
    }
    void write(const juce::String& relativePath, const juce::String& text) const
    {
        file(relativePath).getParentDirectory().createDirectory();
        file(relativePath).replaceWithText(text);
    }

    const juce::File folder;
};

} // namespace vorlan::test
