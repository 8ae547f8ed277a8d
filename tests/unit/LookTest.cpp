/*
 * Tests Look by rendering into cleared ARGB images and reading single pixels. It covers scroll
 * bars (thumb colour by state, thickness, rounded corners) and rotary knobs (value arc, pointer,
 * disc), along with the combo-box popup options and the KnobGeometry arithmetic. Off Windows,
 * ScopedHighContrastOverride switches the platform seam on. A Look built while it is active
 * reports high contrast, draws scroll bars in the system colours and leaves knobs to the base
 * look, while every checked palette colour id keeps its value either way.
 */
#include "editor/Look.h"
#include "editor/Theme.h"
#include "platform/HighContrast.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{

struct ScrollBarPicture
{
    juce::Image image;

    juce::Colour at(int x, int y) const
    {
        return image.getPixelAt(x, y);
    }
};

// Draws an 8 x 100 vertical bar (or 100 x 8 horizontal) with its thumb from 20, 40 long.
ScrollBarPicture drawScrollBar(Look& look, bool vertical, bool enabled, bool mouseOver, bool mouseDown,
                               int thumbSize = 40)
{
    // The thumb's start (20) and size go to drawScrollbar directly, so the bar's own range is
    // never set.
    juce::ScrollBar bar(vertical);
    bar.setEnabled(enabled);
    const int width = vertical ? 8 : 100;
    const int height = vertical ? 100 : 8;
    // Cleared to transparent, so any pixel the look leaves alone reads as alpha 0.
    juce::Image image(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(image);
        look.drawScrollbar(g, bar, 0, 0, width, height, vertical, 20, thumbSize, mouseOver, mouseDown);
    }
    return { image };
}

TEST(LookTest, ScrollBarThumbColourFollowsTheBarsState)
{
    struct Case
    {
        bool enabled, mouseOver, mouseDown;
        juce::Colour thumb;
    };
    // Pressing outranks hovering, and disabled outranks both: a pressed bar shows text colour with
    // or without the mouse over it, and a disabled one shows line colour even when hovered and
    // pressed.
    const Case cases[] = {
        { true, false, false, Theme::scrollThumb }, { true, true, false, Theme::accent },
        { true, true, true, Theme::text },          { true, false, true, Theme::text },
        { false, false, false, Theme::line },       { false, true, true, Theme::line },
    };
    Look look;
    for (const auto& c : cases)
    {
        const auto picture = drawScrollBar(look, true, c.enabled, c.mouseOver, c.mouseDown);
        // (3, 50) lies inside the thumb, which spans rows 20 to 60. (0, 50) is outside the thumb's
        // width and (3, 90) lies past its end, so both show the track.
        EXPECT_EQ(picture.at(3, 50), c.thumb) << c.enabled << c.mouseOver << c.mouseDown;
        EXPECT_EQ(picture.at(0, 50), Theme::scrollTrack);
        EXPECT_EQ(picture.at(3, 90), Theme::scrollTrack);
    }
}

TEST(LookTest, ThumbIsFourPixelsAcrossTwoInFromEitherEdge)
{
    Look look;
    const auto vertical = drawScrollBar(look, true, true, false, false);
    const auto horizontal = drawScrollBar(look, false, true, false, false);
    const juce::Colour expected[] = { Theme::scrollTrack, Theme::scrollTrack, Theme::scrollThumb, Theme::scrollThumb,
                                      Theme::scrollThumb, Theme::scrollThumb, Theme::scrollTrack, Theme::scrollTrack };
    for (int across = 0; across < 8; ++across)
    {
        EXPECT_EQ(vertical.at(across, 40), expected[across]) << across;
        EXPECT_EQ(horizontal.at(40, across), expected[across]) << across;
    }
    // Along the bar the thumb starts at 20 and is 40 long (its rounded ends aside).
    EXPECT_EQ(vertical.at(3, 19), Theme::scrollTrack);
    // Rows 23 and 56 sit clear of the rounded ends, so only the thumb's extent decides them.
    EXPECT_EQ(vertical.at(3, 23), Theme::scrollThumb);
    EXPECT_EQ(vertical.at(3, 56), Theme::scrollThumb);
    EXPECT_EQ(vertical.at(3, 60), Theme::scrollTrack);
}

TEST(LookTest, ThumbCornersAreRoundInNormalMode)
{
    Look normal;
    const auto rounded = drawScrollBar(normal, true, true, false, false);
    // (2, 20) and (5, 59) are the thumb's top-left and bottom-right corner pixels, which rounding
    // leaves off the thumb colour.
    EXPECT_NE(rounded.at(2, 20), Theme::scrollThumb);
    EXPECT_NE(rounded.at(5, 59), Theme::scrollThumb);
    EXPECT_EQ(rounded.at(3, 23), Theme::scrollThumb);
}

TEST(LookTest, ThumbOfSizeZeroLeavesOnlyTheTrack)
{
    Look look;
    // Mouse over is set so that a hover colour, if anything were drawn, would show up.
    const auto picture = drawScrollBar(look, true, true, true, false, 0);
    for (int y = 0; y < 100; y += 5)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(picture.at(x, y), Theme::scrollTrack) << x << ", " << y;
}

TEST(LookTest, ComboBoxMenusHaveOneColumnAndAreAtLeast205Wide)
{
    struct Case
    {
        int boxWidth, minimumWidth;
    };
    // Boxes narrower than 205 get a 205-wide menu, and wider ones keep their own width, so 96 and
    // 204 become 205 while 300 stays 300.
    const Case cases[] = { { 96, 205 }, { 204, 205 }, { 205, 205 }, { 300, 300 } };
    Look look;
    for (const auto& c : cases)
    {
        juce::ComboBox box;
        box.setSize(c.boxWidth, 24);
        juce::Label label;
        label.setSize(c.boxWidth, 20);
        const auto options = look.getOptionsForComboBoxPopupMenu(box, label);
        EXPECT_EQ(options.getMinimumWidth(), c.minimumWidth) << c.boxWidth;
        EXPECT_EQ(options.getMaximumNumColumns(), 1);
        EXPECT_EQ(options.getStandardItemHeight(), 20);
        EXPECT_EQ(options.getTargetComponent(), &box);
    }
}

TEST(LookTest, KnobGeometryOfItsArea)
{
    struct Case
    {
        int x, y, width, height;
        float centreX, centreY, radius, disc, pointerInner, pointerOuter;
    };
    // The cases fit these rules: radius is half the shorter side minus 7, the disc is 2 × radius −
    // 10, and the pointer runs from 0.24 to 0.43 of the disc. For 100 × 60 that gives 23, 36, 8.64
    // and 15.48, and for the 60 × 100 area at (10, 20) the centre is (40, 70).
    const Case cases[] = {
        { 0, 0, 100, 60, 50.0f, 30.0f, 23.0f, 36.0f, 8.64f, 15.48f },
        { 10, 20, 60, 100, 40.0f, 70.0f, 23.0f, 36.0f, 8.64f, 15.48f },
        { 0, 0, 102, 98, 51.0f, 49.0f, 42.0f, 74.0f, 17.76f, 31.82f },
    };
    for (const auto& c : cases)
    {
        const auto knob = KnobGeometry::forArea(c.x, c.y, c.width, c.height);
        EXPECT_FLOAT_EQ(knob.centreX, c.centreX);
        EXPECT_FLOAT_EQ(knob.centreY, c.centreY);
        EXPECT_FLOAT_EQ(knob.radius, c.radius);
        EXPECT_FLOAT_EQ(knob.discDiameter, c.disc);
        EXPECT_NEAR(knob.pointerInner, c.pointerInner, 1.0e-5f);
        EXPECT_NEAR(knob.pointerOuter, c.pointerOuter, 1.0e-5f);
    }
}

// A 100 x 60 knob turning from -2.5 to 2.5 rad: the top of its track is at (50, 7) and a pointer at
// twelve o'clock covers (50, 18).
juce::Image drawKnob(Look& look, float position, bool enabled)
{
    // Position and angles are passed to drawRotarySlider directly, so the slider's own range and
    // value stay at their defaults.
    juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setEnabled(enabled);
    juce::Image image(juce::Image::ARGB, 100, 60, true);
    juce::Graphics g(image);
    look.drawRotarySlider(g, 0, 0, 100, 60, position, -2.5f, 2.5f, slider);
    return image;
}

TEST(LookTest, KnobValueArcAndPointerInAccentOrMutedWhenDisabled)
{
    struct Case
    {
        float position;
        bool enabled;
        juce::Colour trackTop; // the arc at twelve o'clock
    };
    // Position maps linearly onto -2.5 to 2.5 rad. So 0.4 ends at -0.5 rad, short of twelve
    // o'clock at 0, and 0.6 ends at 0.5 rad, past it.
    const Case cases[] = {
        { 0.0f, true, Theme::line },       // at the minimum the value arc has no length
        { 0.4f, true, Theme::line },       // the value arc stops short of the top
        { 0.6f, true, Theme::accent },     // the value arc passes the top
        { 1.0f, true, Theme::accent },     // at the maximum the value arc covers the track
        { 0.0f, false, Theme::line },      // the track keeps its colour when disabled
        { 0.6f, false, Theme::mutedText }, // a disabled knob shows its value in muted text
        { 1.0f, false, Theme::mutedText },
    };
    Look look;
    for (const auto& c : cases)
    {
        const auto image = drawKnob(look, c.position, c.enabled);
        EXPECT_EQ(image.getPixelAt(50, 7), c.trackTop) << c.position << " " << c.enabled;
    }

    // Halfway the pointer points straight up, in the value colour.
    EXPECT_EQ(drawKnob(look, 0.5f, true).getPixelAt(50, 18), Theme::accent);
    EXPECT_EQ(drawKnob(look, 0.5f, false).getPixelAt(50, 18), Theme::mutedText);
    // Elsewhere that point shows the disc.
    for (const auto position : { 0.0f, 0.3f, 0.7f, 1.0f })
    {
        // At these positions the pointer is turned away from (50, 18), which then shows the opaque
        // disc rather than the accent.
        const auto pixel = drawKnob(look, position, true).getPixelAt(50, 18);
        EXPECT_NE(pixel, Theme::accent) << position;
        EXPECT_EQ(pixel.getAlpha(), 0xff) << position;
    }
}

TEST(LookTest, DisabledKnobKeepsItsTrackAndDisc)
{
    Look look;
    const auto enabled = drawKnob(look, 0.0f, true);
    const auto disabled = drawKnob(look, 0.0f, false);
    // Track at the top, the disc's centre and a point on the right of the track.
    for (const auto& [x, y] : { std::pair{ 50, 7 }, std::pair{ 50, 30 }, std::pair{ 72, 30 } })
        EXPECT_EQ(enabled.getPixelAt(x, y), disabled.getPixelAt(x, y)) << x << ", " << y;
    // The disc is opaque and shaded between the surface and background colours.
    const auto centre = enabled.getPixelAt(50, 30);
    EXPECT_EQ(centre.getAlpha(), 0xff);
    EXPECT_LE(centre.getRed(), Theme::surface.getRed());
    EXPECT_GE(centre.getRed(), Theme::background.getRed());
}

TEST(LookTest, TinyKnobAreasDrawOnlyTheirArcs)
{
    Look look;
    juce::Slider slider;
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(image);
    look.drawRotarySlider(g, 0, 0, 20, 20, 0.5f, -2.5f, 2.5f, slider);
    // Radius 3 around (10, 10): the arcs are drawn, the centre stays empty.
    EXPECT_EQ(image.getPixelAt(10, 10).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(10, 7).getAlpha(), 0);
}

// High contrast through the platform seam, which Windows answers from its own setting.
#if !defined(_WIN32)
TEST(LookTest, ThumbCornersAreSquareInHighContrast)
{
    // An empty override still turns high contrast on. Its colours are whatever
    // HighContrastOverride holds by default, so the test reads windowText back through
    // systemColour instead of naming it.
    const platform::ScopedHighContrastOverride highContrast({});
    Look contrast;
    const auto square = drawScrollBar(contrast, true, true, false, false);
    const auto thumb = platform::systemColour(platform::SystemColour::windowText);
    // The same corner pixels that rounding kept off the thumb in normal mode are thumb-coloured
    // here.
    EXPECT_EQ(square.at(2, 20), thumb);
    EXPECT_EQ(square.at(5, 59), thumb);
}

TEST(LookTest, HighContrastScrollBarsUseTheSystemColours)
{
    platform::HighContrastOverride answers;
    answers.window = juce::Colour(0xff0000c0);
    answers.windowText = juce::Colour(0xffffff00);
    answers.grayText = juce::Colour(0xff40c040);
    const platform::ScopedHighContrastOverride highContrast(answers);
    // Look reads the mode when it is constructed (in the palette test, the Look built earlier
    // stays off), so it must be built inside the override's scope.
    Look look;
    ASSERT_TRUE(look.isHighContrast());

    struct Case
    {
        bool enabled, mouseOver, mouseDown;
        juce::Colour thumb;
    };
    // Hover and press no longer change the thumb. Only enabled versus disabled matters, windowText
    // against grayText, on a track in the window colour.
    const Case cases[] = {
        { true, false, false, answers.windowText },
        { true, true, true, answers.windowText },
        { false, false, false, answers.grayText },
    };
    for (const auto& c : cases)
    {
        const auto picture = drawScrollBar(look, true, c.enabled, c.mouseOver, c.mouseDown);
        EXPECT_EQ(picture.at(3, 50), c.thumb);
        EXPECT_EQ(picture.at(0, 50), answers.window);
        EXPECT_EQ(picture.at(3, 90), answers.window);
    }
}

TEST(LookTest, HighContrastKeepsThePaletteForEverythingButScrollBarsAndKnobs)
{
    const std::pair<int, juce::Colour> palette[] = {
        { juce::ResizableWindow::backgroundColourId, Theme::background },
        { juce::Label::textColourId, Theme::text },
        { juce::Slider::thumbColourId, Theme::accent },
        { juce::TextButton::buttonColourId, Theme::surface },
        { juce::TextButton::textColourOffId, Theme::text },
        { juce::ComboBox::backgroundColourId, Theme::surface },
        { juce::ComboBox::textColourId, Theme::text },
        { juce::ComboBox::outlineColourId, Theme::line },
        { juce::ComboBox::focusedOutlineColourId, Theme::accent },
        { juce::PopupMenu::backgroundColourId, Theme::panel },
        { juce::PopupMenu::textColourId, Theme::text },
    };
    // Built before the override, it still reports off while the override is active.
    Look normal;
    const platform::ScopedHighContrastOverride highContrast({});
    Look contrast;
    EXPECT_FALSE(normal.isHighContrast());
    EXPECT_TRUE(contrast.isHighContrast());
    for (const auto& [id, colour] : palette)
    {
        EXPECT_EQ(normal.findColour(id), colour) << std::hex << id;
        EXPECT_EQ(contrast.findColour(id), colour) << std::hex << id;
    }
}

TEST(LookTest, HighContrastKnobsAreDrawnByTheBaseLook)
{
    Look normal;
    const platform::ScopedHighContrastOverride highContrast({});
    Look contrast;
    // Only the own drawing has a disc at the centre.
    EXPECT_EQ(drawKnob(normal, 0.5f, true).getPixelAt(50, 30).getAlpha(), 0xff);
    // With the image cleared, alpha 0 at the centre means the base look drew nothing there.
    EXPECT_EQ(drawKnob(contrast, 0.5f, true).getPixelAt(50, 30).getAlpha(), 0);
}
#endif

} // namespace
} // namespace vorlan
