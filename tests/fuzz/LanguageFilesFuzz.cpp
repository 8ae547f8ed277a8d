// The three language files, "language-options.json", "copy.json" and "translation-notices.json",
// given to a fresh Editor: the input holds them in that order, separated by NUL bytes; a file
// the input does not reach is missing. The window builds, switches through every language it
// lists, lays out narrow and wide on both pages and paints; the chosen route is stored.
#include "FuzzResources.h"
#include "FuzzSupport.h"
#include "SavedState.h"

#include "editor/Editor.h"

namespace vorlan::fuzz
{
namespace
{
struct LanguageFixture
{
    FuzzResources resources{ "vorlan-fuzz-languages", 4 };
    Processor processor{ resources.folder };
};

LanguageFixture* fixture = nullptr;

constexpr const char* languageFiles[] = { "language-options.json", "copy.json", "translation-notices.json" };

void writeLanguageFiles(const std::uint8_t* data, std::size_t size)
{
    std::size_t start = 0;
    for (std::size_t f = 0; f < 3; ++f)
    {
        const auto file = fixture->resources.file(languageFiles[f]);
        if (start > size)
        {
            file.deleteFile();
            continue;
        }
        std::size_t end = start;
        while (end < size && data[end] != 0)
            ++end;
        file.replaceWithData(data + start, end - start);
        start = end + 1;
    }
}

void layOutAndPaint(Editor& editor)
{
    editor.setSize(320, 360);
    editor.setSize(1600, 1200);
    editor.createComponentSnapshot(editor.getLocalBounds(), true, 0.25f);
}
} // namespace
} // namespace vorlan::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace vorlan::fuzz;
    initialiseJuce();
    fixture = new LanguageFixture(); // lives for the whole run
    warmUpWindow(fixture->processor);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vorlan;
    using namespace vorlan::fuzz;
    if (size > maxInputBytes)
        return 0;
    writeLanguageFiles(data, size);
    auto& processor = fixture->processor;
    const juce::Identifier language(languageProperty);
    processor.parameters.state.removeProperty(language, nullptr);

    Editor editor(processor);
    layOutAndPaint(editor);

    const int items = std::min(editor.languageBox.getNumItems(), 8);
    for (int i = 0; i < items; ++i)
    {
        // Picking the item already shown changes nothing; any other choice is stored.
        const bool change = editor.languageBox.getSelectedItemIndex() != i;
        editor.languageBox.setSelectedItemIndex(i, juce::sendNotificationSync);
        if (change)
            require(processor.parameters.state.getProperty(language).toString() == editor.languageRoute,
                    "the chosen language is not stored");
        editor.effectsButton.setToggleState(i % 2 == 0, juce::dontSendNotification);
        editor.effectsButton.onClick();
        editor.sampleBox.setSelectedItemIndex(i % editor.sampleBox.getNumItems(), juce::sendNotificationSync);
        layOutAndPaint(editor);
    }
    editor.previewButton.onClick();
    return 0;
}
