/*
 * Checks the platform high-contrast seam. A Windows COLORREF unpacks into an opaque colour with
 * red in the lowest byte. Off Windows, high contrast reads as off until a scoped override supplies
 * the answers, and it reads as off again once that override goes out of scope.
 */
#include "platform/HighContrast.h"

#include <gtest/gtest.h>

namespace vorlan::platform
{
namespace
{

TEST(HighContrastTest, ColorRefBytesAreRedGreenBlueFromTheLowestUp)
{
    struct Case
    {
        std::uint32_t colorRef;
        juce::uint8 red, green, blue;
    };
    const Case cases[] = {
        { 0x00000000u, 0x00, 0x00, 0x00 }, { 0x00ffffffu, 0xff, 0xff, 0xff }, { 0x000000ffu, 0xff, 0x00, 0x00 },
        { 0x0000ff00u, 0x00, 0xff, 0x00 }, { 0x00ff0000u, 0x00, 0x00, 0xff }, { 0x00332211u, 0x11, 0x22, 0x33 },
    };
    for (const auto& c : cases)
    {
        // Each case sets the bytes apart, so swapped channels show as a mismatch. The top byte is
        // zero in every case, and alpha is still expected to come out opaque.
        const auto colour = colourFromColorRef(c.colorRef);
        EXPECT_EQ(colour.getRed(), c.red) << std::hex << c.colorRef;
        EXPECT_EQ(colour.getGreen(), c.green) << std::hex << c.colorRef;
        EXPECT_EQ(colour.getBlue(), c.blue) << std::hex << c.colorRef;
        EXPECT_EQ(colour.getAlpha(), 0xff) << std::hex << c.colorRef;
    }
}

#if !defined(_WIN32)
TEST(HighContrastTest, OffUnlessOverriddenAndRestoredAfterTheOverride)
{
    EXPECT_FALSE(isHighContrastOn());
    {
        HighContrastOverride answers;
        answers.window = juce::Colour(0xff102030);
        answers.windowText = juce::Colour(0xffa0b0c0);
        answers.grayText = juce::Colour(0xff556677);
        // The inner block bounds the override's lifetime, so the check after it shows that
        // destruction alone turns high contrast back off.
        const ScopedHighContrastOverride scoped(answers);

        EXPECT_TRUE(isHighContrastOn());
        EXPECT_EQ(systemColour(SystemColour::window), juce::Colour(0xff102030));
        EXPECT_EQ(systemColour(SystemColour::windowText), juce::Colour(0xffa0b0c0));
        EXPECT_EQ(systemColour(SystemColour::grayText), juce::Colour(0xff556677));
    }
    EXPECT_FALSE(isHighContrastOn());
}
#endif

} // namespace
} // namespace vorlan::platform
