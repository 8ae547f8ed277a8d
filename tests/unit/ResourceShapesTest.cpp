#include "EditorTestResources.h"
#include "processor/ResourceFiles.h"
#include "support/ParameterCounts.h"
#include "support/SmallStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

// instrument.json and the window's texts reach JUCE's parser only in a shape the instrument needs: a text nested too
// deep or too large is a file that cannot be read, on a stack as small as a host's UI thread has.
namespace vorlan
{
namespace
{

using test::EditorHarness;

// Runs `work` on a small stack as the message thread, as a host's UI thread creates the instance and opens its
// window.
void onSmallMessageThread(const std::function<void()>& work)
{
    auto* messages = juce::MessageManager::getInstance();
    try
    {
        test::runOnSmallStack(
            [&]
            {
                messages->setCurrentThreadAsMessageThread();
                work();
            });
    }
    catch (...)
    {
        messages->setCurrentThreadAsMessageThread();
        throw;
    }
    messages->setCurrentThreadAsMessageThread();
}

juce::String repeated(const char* text, int times)
{
    return juce::String::repeatedString(text, times);
}

// One of the plug-in's JSON files with a slot, "@", where a value of some shape goes, and what shows that the file
// was read.
struct JsonFile
{
    const char* name;
    juce::String text;
    std::function<bool(EditorHarness&)> wasRead; // runs on the message thread
};

std::vector<JsonFile> jsonFiles()
{
    const auto options =
        juce::String(R"([{"route":"es","native":"Espa\u00f1ol","deep":@},)"
                     R"({"route":"en","native":"English"},)"
                     R"({"route":"ar","native":"\u0627\u0644\u0639\u0631\u0628\u064a\u0629","dir":"rtl"}])");
    const auto copy = juce::JSON::toString(test::object({ { "es", test::copyForRoute("es") } }), true);
    return {
        { "instrument.json", juce::String(R"({"samples": [{"name": "s0"}, {"name": "s1"}], "deep": @})"),
          [](EditorHarness& h)
          {
              h.createProcessor();
              const bool declared = h.processor->engine.sampleCount == 2;
              EXPECT_EQ(h.processor->getParameters().size(), test::parameterCountFor(declared ? 2 : 0));
              return declared;
          } },
        { "language-options.json", options, [](EditorHarness& h) { return h.open().languageBox.getNumItems() == 3; } },
        { "copy.json", copy.dropLastCharacters(1) + R"(, "deep": @})",
          [](EditorHarness& h) { return h.open().languageLabel.getText() == test::copyOf("es", "language"); } },
        { "translation-notices.json", juce::String(R"({"es": "notice es", "deep": @})"),
          [](EditorHarness& h) { return h.open().infoText.getText().endsWith("notice es"); } },
    };
}

// Nesting at each file's slot, deeper than JUCE's parser survives on any stack, inside strings where it does not
// count, and a file one byte longer than the door reads whole (the rest of it zeros, which JUCE's text stops at).
TEST(ResourceShapes, JsonNestedTooDeepOrTooLargeIsAFileThatCannotBeRead)
{
    struct Shape
    {
        const char* label;
        juce::String value;
        juce::int64 fileSize; // 0: as written
        bool read;
    };
    const Shape shapes[] = {
        { "arrays 50 000 deep", repeated("[", 50000) + repeated("]", 50000), 0, false },
        { "objects 50 000 deep", repeated(R"({"a":)", 50000) + "0" + repeated("}", 50000), 0, false },
        { "arrays and objects 50 000 deep", repeated(R"([{"a":)", 25000) + "0" + repeated("}]", 25000), 0, false },
        { "brackets 50 000 deep inside strings",
          "[\"" + repeated("[{", 25000) + "\\\"" + repeated("{[", 25000) + "\", '" + repeated("[{", 25000) + "\\' ]}'" +
              "]",
          0, true },
        { "one byte over the size limit", "0", ResourceFiles::maxWholeFileBytes + 1, false },
    };
    for (const auto& file : jsonFiles())
    {
        for (const auto& shape : shapes)
        {
            EditorHarness harness;
            test::writeLanguageFiles(harness.resources);
            harness.resources.write(file.name, file.text.replace("@", shape.value));
            if (shape.fileSize > 0)
                std::filesystem::resize_file(harness.resources.file(file.name).getFullPathName().toStdString(),
                                             static_cast<std::uintmax_t>(shape.fileSize));
            onSmallMessageThread(
                [&]
                {
                    SCOPED_TRACE(testing::Message() << file.name << ", " << shape.label);
                    EXPECT_EQ(file.wasRead(harness), shape.read);
                    harness.editor.reset();
                    harness.processor.reset();
                });
        }
    }
}

} // namespace
} // namespace vorlan
