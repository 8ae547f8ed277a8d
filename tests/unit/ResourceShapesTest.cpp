#include "EditorTestResources.h"
#include "editor/WindowImage.h"
#include "processor/ResourceFiles.h"
#include "support/ParameterCounts.h"
#include "support/SmallStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

// instrument.json, the window's texts and its images reach JUCE's parsers only in a shape the instrument needs: a
// text nested too deep or too large, an image too large, is a file that cannot be read, on a stack as small as a
// host's UI thread has.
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

juce::MemoryBlock pngOf(int width, int height)
{
    juce::Image picture(juce::Image::RGB, width, height, true);
    picture.setPixelAt(width - 1, height - 1, juce::Colours::orange);
    juce::MemoryOutputStream out;
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(picture, out));
    return out.getMemoryBlock();
}

juce::MemoryBlock jpegOf(int width, int height)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE(juce::JPEGImageFormat().writeImageToStream(juce::Image(juce::Image::RGB, width, height, true), out));
    return out.getMemoryBlock();
}

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t k = 0; k < count; ++k)
    {
        crc ^= bytes[k];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendChunk(juce::MemoryOutputStream& png, const char* type, const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream typed;
    typed.write(type, 4);
    typed.write(data.getData(), data.getSize());
    png.writeIntBigEndian(static_cast<int>(data.getSize()));
    png.write(typed.getData(), typed.getDataSize());
    png.writeIntBigEndian(
        static_cast<int>(crc32(static_cast<const std::uint8_t*>(typed.getData()), typed.getDataSize())));
}

// A black-and-white PNG whose header declares `width` x `height` pixels while its data holds only the first few rows,
// all black: a file of a few hundred bytes, every checksum right, that a decoder takes as it stands.
juce::MemoryBlock declaringPng(std::uint32_t width, std::uint32_t height)
{
    constexpr int rows = 4;
    juce::MemoryOutputStream header;
    header.writeIntBigEndian(static_cast<int>(width));
    header.writeIntBigEndian(static_cast<int>(height));
    const char depthAndKinds[] = { 1, 0, 0, 0, 0 }; // one bit grey, deflate, no filter method, not interlaced
    header.write(depthAndKinds, sizeof(depthAndKinds));

    juce::MemoryOutputStream data;
    {
        juce::GZIPCompressorOutputStream zlib(data, 9);
        // Each row is a filter byte and a bit a pixel, all zero.
        const std::vector<char> row(1 + (width + 7) / 8, 0);
        for (int r = 0; r < rows; ++r)
            zlib.write(row.data(), row.size());
    }

    juce::MemoryOutputStream png;
    png.write("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header.getMemoryBlock());
    appendChunk(png, "IDAT", data.getMemoryBlock());
    appendChunk(png, "IEND", {});
    return png.getMemoryBlock();
}

// cover.png as the window reads it: decoded only as PNG and only up to the largest side the window could show.
TEST(ResourceShapes, AnImageIsDecodedOnlyAsPngWithinTheLargestSizeShown)
{
    constexpr int side = WindowImage::maxSide;
    struct Case
    {
        const char* label;
        juce::MemoryBlock bytes;
        int width, height; // 0: no image
    };
    const Case cases[] = {
        { "declaring 1 000 000 x 1 000 000 pixels", declaringPng(1000000, 1000000), 0, 0 },
        { "one pixel wider than the largest", pngOf(side + 1, 2), 0, 0 },
        { "one pixel higher than the largest", pngOf(2, side + 1), 0, 0 },
        { "as wide as the largest", pngOf(side, 2), side, 2 },
        { "as high as the largest", pngOf(2, side), 2, side },
        { "the largest both ways", pngOf(side, side), side, side },
        { "a small one", pngOf(6, 4), 6, 4 },
        { "a JPEG named cover.png", jpegOf(6, 4), 0, 0 },
    };
    for (const auto& c : cases)
    {
        EditorHarness harness;
        ASSERT_TRUE(harness.resources.file("cover.png").replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        onSmallMessageThread(
            [&]
            {
                SCOPED_TRACE(c.label); // traces belong to the thread that checks
                const auto image = harness.open().coverImage.getImage();
                EXPECT_EQ(image.isValid(), c.width > 0);
                if (c.width > 0)
                {
                    EXPECT_EQ(image.getWidth(), c.width);
                    EXPECT_EQ(image.getHeight(), c.height);
                    EXPECT_EQ(image.getPixelAt(c.width - 1, c.height - 1), juce::Colours::orange);
                }
                harness.editor.reset();
                harness.processor.reset();
            });
    }
}

} // namespace
} // namespace vorlan
