/*
 * Renders the editor on the instrument in the source tree's resources folder without a display,
 * twice: once normally and once inside a high-contrast override. It checks that the high-contrast
 * picture is 790 by 475, has more than a few colours, and differs from the normal one in many
 * pixels. Both pictures are then saved as PNG files beside the test executable. None of this is
 * built on Windows.
 */
#include "editor/Editor.h"
#include "platform/HighContrast.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

namespace vorlan
{
namespace
{

#if !defined(_WIN32)
// The window on the shipped instrument, drawn without a display, as a picture a person can look at.
juce::Image snapshotOfShippedWindow()
{
    // Uses the resources folder in the source tree, so the picture shows the real instrument
    // rather than a temporary one.
    Processor processor(juce::File(VORLAN_SOURCE_DIR).getChildFile("resources"));
    Editor editor(processor);
    editor.setSize(790, 475);
    // A scale of 1.0 gives one image pixel per component pixel, which is what the 790 by 475
    // asserts below rely on.
    return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
}

// Samples every third pixel in each direction, so a 790 by 475 image gives 264 by 159 samples.
std::size_t distinctColours(const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert(image.getPixelAt(x, y).getARGB());
    return colours.size();
}

TEST(EditorSnapshot, HighContrastDrawsTheWholeWindowDifferently)
{
    const auto normal = snapshotOfShippedWindow();
    juce::Image contrast;
    {
        // The override lasts only for this block, so the normal snapshot above and the code below
        // it run without it.
        const platform::ScopedHighContrastOverride highContrast({});
        contrast = snapshotOfShippedWindow();
    }
    ASSERT_EQ(contrast.getWidth(), 790);
    ASSERT_EQ(contrast.getHeight(), 475);
    EXPECT_GT(distinctColours(contrast), 4u);

    int differing = 0;
    for (int y = 0; y < 475; ++y)
        for (int x = 0; x < 790; ++x)
            differing += normal.getPixelAt(x, y) != contrast.getPixelAt(x, y) ? 1 : 0;
    // At least 501 of the 375,250 pixels must change.
    EXPECT_GT(differing, 500);

    // Kept beside the host's screenshots for a person to look at.
    const auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile("screenshots");
    folder.createDirectory();
    for (const auto& [name, image] :
         { std::pair{ "high-contrast-790x475.png", contrast }, std::pair{ "normal-790x475.png", normal } })
    {
        const auto file = folder.getChildFile(name);
        // The file is deleted first because a JUCE FileOutputStream writes after any content the
        // file already has.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
}
#endif

} // namespace
} // namespace vorlan
