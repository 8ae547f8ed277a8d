/*
 * Tests that the editor places its widgets at fixed pixel bounds for chosen window sizes, in both
 * reading directions. Each test first calls openEditor, which writes language files and an
 * instrument into the harness resources and then opens the editor. Most tests then call setSize
 * and read back the bounds of child components, the scroll pages and the keyboard. Tables of
 * BoundsCase are checked by expectBounds. The last test paints a snapshot and checks pixel
 * colours.
 */
#include "EditorTestResources.h"

#include "editor/EditorLayout.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <set>

namespace vorlan
{
namespace
{

using test::EditorHarness;
using Rect = juce::Rectangle<int>;

// Samples with language files; "ar" opens right to left.
Editor& openEditor(EditorHarness& harness, int samples, const juce::String& route = "es", int mapped = 0)
{
    // Language files make captions show "route:key" texts such as "es:effects", which the header
    // tests compare against.
    test::writeLanguageFiles(harness.resources);
    auto instrument = test::instrumentWithSampleCount(samples);
    // The stored language picks the route, and "ar" makes the editor lay out right to left.
    instrument.getDynamicObject()->setProperty("language", route);
    // With a count of 0 or less, no key-map count is written, so the instrument's own default
    // applies.
    if (mapped > 0)
        instrument.getDynamicObject()->setProperty("mappedSampleCount", mapped);
    harness.resources.write("instrument.json", instrument);
    return harness.open();
}

// Expected bounds of one widget in each reading direction. A table that is only checked left to
// right, as in SmallestSize, leaves rightToLeft empty.
struct BoundsCase
{
    const char* widget;
    juce::Component* component;
    Rect leftToRight;
    Rect rightToLeft;
};

// Every failure names the widget and the direction, because one table serves both passes.
void expectBounds(const std::vector<BoundsCase>& cases, bool rightToLeft)
{
    for (const auto& c : cases)
        EXPECT_EQ(c.component->getBounds(), rightToLeft ? c.rightToLeft : c.leftToRight)
            << c.widget << (rightToLeft ? " right to left" : " left to right");
}

TEST(EditorLayoutTest, OpeningSizeInBothDirections)
{
    for (const bool rightToLeft : { false, true })
    {
        EditorHarness harness;
        auto& e = openEditor(harness, 3, rightToLeft ? "ar" : "es");
        ASSERT_EQ(e.rightToLeft, rightToLeft);
        // The pages are 744 px wide, 10 px less than the 754 px viewport, so that pages and scroll
        // bar fit side by side.
        ASSERT_EQ(e.samplesViewport.getScrollBarThickness(), 8);
        const auto route = rightToLeft ? juce::String("ar") : juce::String("es");

        const std::vector<BoundsCase> cases = {
            { "studio image", &e.studioImage, { 20, 12, 40, 40 }, { 20, 12, 40, 40 } },
            { "icon image", &e.iconImage, { 63, 11, 42, 42 }, { 63, 11, 42, 42 } },
            { "page button", &e.effectsButton, { 660, 17, 112, 29 }, { 660, 17, 112, 29 } },
            { "language caption", &e.languageLabel, { 631, 63, 141, 17 }, { 18, 63, 141, 17 } },
            { "language box", &e.languageBox, { 631, 80, 141, 30 }, { 18, 80, 141, 30 } },
            { "playback caption", &e.playbackLabel, { 18, 63, 608, 17 }, { 164, 63, 608, 17 } },
            { "preview button", &e.previewButton, { 546, 80, 78, 30 }, { 166, 80, 78, 30 } },
            { "sample box", &e.sampleBox, { 18, 80, 526, 30 }, { 246, 80, 526, 30 } },
            { "keyboard", &e.keyboard, { 18, 386, 754, 79 }, { 18, 386, 754, 79 } },
            { "samples viewport", &e.samplesViewport, { 18, 119, 754, 259 }, { 18, 119, 754, 259 } },
            { "effects viewport", &e.effectsViewport, { 18, 119, 754, 259 }, { 18, 119, 754, 259 } },
            { "knob 0 caption", &e.knobLabels[0], { 2, 0, 102, 27 }, { 639, 0, 103, 27 } },
            { "knob 0", &e.knobs[0], { 2, 29, 102, 98 }, { 639, 29, 103, 98 } },
            { "row 0 name", e.sampleNameLabels[0], { 239, 0, 423, 28 }, { 82, 0, 423, 28 } },
            { "row 0 preview", e.samplePreviewButtons[0], { 664, 0, 76, 27 }, { 4, 0, 76, 27 } },
            { "row 0 gain caption", e.sampleParameterLabels[0], { 239, 30, 168, 23 }, { 337, 30, 168, 23 } },
            { "row 0 pitch caption", e.sampleParameterLabels[1], { 407, 30, 168, 23 }, { 169, 30, 168, 23 } },
            { "row 0 note caption", e.sampleParameterLabels[2], { 575, 30, 169, 23 }, { 0, 30, 169, 23 } },
            { "row 0 gain slider", e.sampleSliders[0], { 239, 53, 168, 112 }, { 337, 53, 168, 112 } },
            { "row 0 note slider", e.sampleSliders[2], { 575, 53, 169, 112 }, { 0, 53, 169, 112 } },
            { "row 1 name", e.sampleNameLabels[1], { 239, 176, 423, 28 }, { 82, 176, 423, 28 } },
            { "cover", &e.coverImage, { 0, 0, 225, 195 }, { 519, 0, 225, 195 } },
        };
        expectBounds(cases, rightToLeft);

        // The title takes the gap between the icon (ending at 105) plus 8 px and the page button
        // (at 660) less 7 px.
        EXPECT_EQ(e.titleArea, Rect(113, 10, 540, 44));
        EXPECT_EQ(e.effectsPage.getWidth(), 744);
        EXPECT_EQ(e.effectsPage.getHeight(), 258);
        EXPECT_EQ(e.samplesPage.getWidth(), 744);
        // The 754 px keyboard is split into 33 keys of equal width.
        EXPECT_FLOAT_EQ(e.keyboard.getKeyWidth(), 754.0f / 33.0f);
        EXPECT_EQ(e.effectsButton.getButtonText(), test::copyOf(route, "effects"));
        EXPECT_EQ(e.previewButton.getButtonText(), test::copyOf(route, "preview"));
    }
}

// At the smallest window, the margins shrink to 10, the buttons drop to "FX" and a triangle, and
// the cover moves below the rows.
TEST(EditorLayoutTest, SmallestSize)
{
    EditorHarness harness;
    auto& e = openEditor(harness, 2);
    e.setSize(320, 360);

    const std::vector<BoundsCase> cases = {
        { "studio image", &e.studioImage, { 12, 12, 34, 34 }, {} },
        { "icon image", &e.iconImage, { 49, 11, 36, 36 }, {} },
        { "page button", &e.effectsButton, { 270, 14, 40, 29 }, {} },
        { "language caption", &e.languageLabel, { 219, 57, 91, 17 }, {} },
        { "playback caption", &e.playbackLabel, { 10, 57, 204, 17 }, {} },
        { "preview button", &e.previewButton, { 176, 74, 36, 30 }, {} },
        { "sample box", &e.sampleBox, { 10, 74, 164, 30 }, {} },
        { "keyboard", &e.keyboard, { 10, 288, 300, 62 }, {} },
        { "samples viewport", &e.samplesViewport, { 10, 113, 300, 167 }, {} },
        { "row 0 gain caption", e.sampleParameterLabels[0], { 0, 30, 96, 23 }, {} },
        { "row 0 pitch caption", e.sampleParameterLabels[1], { 96, 30, 97, 23 }, {} },
        { "row 0 note slider", e.sampleSliders[2], { 193, 53, 97, 88 }, {} },
        { "row 1 name", e.sampleNameLabels[1], { 0, 152, 208, 28 }, {} },
        { "cover", &e.coverImage, { 0, 304, 290, 100 }, {} },
    };
    expectBounds(cases, false);

    EXPECT_EQ(e.titleArea, Rect(93, 10, 170, 38));
    EXPECT_EQ(e.effectsButton.getButtonText(), "FX");
    EXPECT_EQ(e.previewButton.getButtonText(), test::triangle());
    EXPECT_FLOAT_EQ(e.keyboard.getKeyWidth(), 18.0f);
    // 3 columns by 5 rows of the 95 px minimum: the page is taller than its viewport and scrolls.
    EXPECT_EQ(e.effectsPage.getBounds(), Rect(0, 0, 290, 475));
    // Knob 12 opens row 4 in the 3-column grid, 29 px below its cell top, under its caption.
    EXPECT_EQ(e.knobs[12].getBounds(), Rect(2, 4 * 95 + 29, 92, 64));
}

// From 480 px the margin is 18 and the header 44. The page button is width / 7 clamped to 90..135:
// 630 gives 90, 700 gives 100, 944 gives 134 and 945 gives 135.
TEST(EditorLayoutTest, HeaderFollowsTheWidthThresholds)
{
    struct Case
    {
        int width;
        int margin, headerHeight, buttonWidth;
        bool copyText;
    };
    const Case cases[] = {
        { 320, 10, 38, 40, false }, { 479, 10, 38, 40, false }, { 480, 18, 44, 90, true },
        { 629, 18, 44, 90, true },  { 630, 18, 44, 90, true },  { 700, 18, 44, 100, true },
        { 944, 18, 44, 134, true }, { 945, 18, 44, 135, true }, { 1600, 18, 44, 135, true },
    };
    EditorHarness harness;
    auto& e = openEditor(harness, 1);
    for (const auto& c : cases)
    {
        e.setSize(c.width, 475);
        const auto h = c.headerHeight;
        // The studio image sits 2 px inside the margin and 2 px inside the header, which starts at
        // y 10, so its side is the header height less 4.
        EXPECT_EQ(e.studioImage.getBounds(), Rect(c.margin + 2, 12, h - 4, h - 4)) << c.width;
        EXPECT_EQ(e.effectsButton.getWidth(), c.buttonWidth) << c.width;
        EXPECT_EQ(e.effectsButton.getRight(), c.width - c.margin) << c.width;
        // The 29 px button is centred in the header: (44 − 29) / 2 = 7, which puts it at y 17.
        EXPECT_EQ(e.effectsButton.getY(), 10 + (h - 29) / 2) << c.width;
        EXPECT_EQ(e.effectsButton.getButtonText(), c.copyText ? "es:effects" : "FX") << c.width;
    }
}

// Below 510 px the preview button shows only the triangle.
TEST(EditorLayoutTest, PreviewButtonShowsItsTextFrom510Pixels)
{
    EditorHarness harness;
    auto& e = openEditor(harness, 1);
    const std::pair<int, juce::String> cases[] = {
        { 320, test::triangle() }, { 509, test::triangle() }, { 510, "es:preview" }, { 1600, "es:preview" }
    };
    for (const auto& [width, text] : cases)
    {
        e.setSize(width, 475);
        EXPECT_EQ(e.previewButton.getButtonText(), text) << width;
    }
}

TEST(EditorLayoutTest, KeyboardHeightAndKeyWidth)
{
    EditorHarness harness;
    auto& e = openEditor(harness, 1);

    // The keyboard height is the window height / 6 clamped to 62..105. For example, 475 gives 79,
    // 629 gives 104 and 630 gives 105, while 360 would give 60 and is raised to 62.
    const std::pair<int, int> heights[] = { { 360, 62 },  { 371, 62 },  { 372, 62 },  { 475, 79 },
                                            { 629, 104 }, { 630, 105 }, { 1200, 105 } };
    for (const auto& [height, keyboardHeight] : heights)
    {
        e.setSize(790, height);
        EXPECT_EQ(e.keyboard.getHeight(), keyboardHeight) << height;
        // The keyboard ends 10 px above the window bottom, and the samples viewport ends 8 px
        // above the keyboard.
        EXPECT_EQ(e.keyboard.getBottom(), height - 10) << height;
        EXPECT_EQ(e.samplesViewport.getBottom(), e.keyboard.getY() - 8) << height;
    }

    // The key width is the inner width / 33 clamped to 18..30. For example, 1025 gives 989 / 33,
    // just under 30, and 1026 gives exactly 30. At 320 the inner width of 300 gives 9.1, which is
    // raised to 18.
    const std::pair<int, float> widths[] = {
        { 320, 18.0f }, { 790, 754.0f / 33.0f }, { 1025, 989.0f / 33.0f }, { 1026, 30.0f }, { 1600, 30.0f }
    };
    for (const auto& [width, keyWidth] : widths)
    {
        e.setSize(width, 475);
        EXPECT_FLOAT_EQ(e.keyboard.getKeyWidth(), keyWidth) << width;
    }
}

TEST(EditorLayoutTest, KnobGridColumnsAndRowsByInnerWidth)
{
    struct Case
    {
        int width; // inner width = width - 30 below 480 px, width - 46 from there on
        int columns, rows, cellHeight;
    };
    // There are as many columns as whole 95 px cells that fit the inner width, and rows are the 13
    // knobs divided by the columns, rounded up. For example, 409 gives 379 / 95, which is 3
    // columns and 5 rows, while 410 gives 380 / 95, which is 4 columns and 4 rows. At 711 the
    // inner width of 665 gives 7 columns and 2 rows.
    const Case cases[] = {
        { 320, 3, 5, 95 }, { 409, 3, 5, 95 }, { 410, 4, 4, 95 },  { 479, 4, 4, 95 },
        { 480, 4, 4, 95 }, { 520, 4, 4, 95 }, { 521, 5, 3, 95 },  { 615, 5, 3, 95 },
        { 616, 6, 3, 95 }, { 710, 6, 3, 95 }, { 711, 7, 2, 129 }, { 1600, 7, 2, 129 },
    };
    EditorHarness harness;
    auto& e = openEditor(harness, 1);
    for (const auto& c : cases)
    {
        e.setSize(c.width, 475);
        // Counting the distinct x and y positions of the knobs gives the number of grid columns
        // and rows in use.
        std::set<int> columns, rows;
        for (const auto& knob : e.knobs)
        {
            columns.insert(knob.getX());
            rows.insert(knob.getY());
        }
        EXPECT_EQ(static_cast<int>(columns.size()), c.columns) << c.width;
        EXPECT_EQ(static_cast<int>(rows.size()), c.rows) << c.width;
        EXPECT_EQ(e.effectsPage.getHeight(), c.rows * c.cellHeight) << c.width;
    }

    // Cells are at most 134 px high.
    e.setSize(1600, 1200);
    EXPECT_EQ(e.effectsPage.getHeight(), 2 * 134);
    // With 7 columns, knob 7 opens the second row, one 134 px cell down.
    EXPECT_EQ(e.knobs[7].getBounds().getY(), 134 + 29);
}

// Mapped rows show a name line, a preview button and knobs. Rows past the mapped count are hidden.
// A single selected sample shows only its own knobs.
TEST(EditorLayoutTest, KeyMapShowsTheMappedRowsAndOneSampleShowsOnlyItsKnobs)
{
    EditorHarness harness;
    auto& e = openEditor(harness, 4, "es", 2);
    ASSERT_EQ(e.sampleBox.getSelectedId(), 1);

    // For one row, this reports whether its name, preview, first parameter caption and note slider
    // are visible.
    auto rowShown = [&e](int row)
    {
        return std::array<bool, 4>{ e.sampleNameLabels[row]->isVisible(), e.samplePreviewButtons[row]->isVisible(),
                                    e.sampleParameterLabels[3 * row]->isVisible(),
                                    e.sampleSliders[3 * row + 2]->isVisible() };
    };
    const std::array<bool, 4> all{ true, true, true, true }, none{}, knobsOnly{ false, false, true, true };

    // Key map: rows 0 and 1 with their name lines, rows 2 and 3 hidden and taking no space.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(rowShown(row), row < 2 ? all : none) << row;
    // Each mapped row takes 176 px: a 30 px name line plus 146 px of knobs. The help text follows
    // the last row after 6 px.
    EXPECT_EQ(e.sampleNameLabels[1]->getY(), 176);
    EXPECT_EQ(e.helpLabel.getY(), 2 * 176 + 6);

    // No selection lays out like the key map.
    e.sampleBox.setSelectedId(0, juce::dontSendNotification);
    // dontSendNotification triggers no callback, so the layout is run by hand.
    e.resized();
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(rowShown(row), row < 2 ? all : none) << row;

    // Sample 3 alone: only its knobs, at the top.
    e.sampleBox.setSelectedId(5, juce::sendNotificationSync);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(rowShown(row), row == 3 ? knobsOnly : none) << row;
    // The caption starts the page and the slider follows its 23 px caption.
    EXPECT_EQ(e.sampleParameterLabels[9]->getY(), 0);
    EXPECT_EQ(e.sampleSliders[9]->getY(), 23);
    // Beside a 195 px cover the help text starts at max(146, 195) + 6.
    EXPECT_EQ(e.helpLabel.getY(), 201);
}

TEST(EditorLayoutTest, CoverSitsBesideTheRowsFromAnInnerWidthOf520)
{
    struct Case
    {
        int width;
        Rect cover;
        int helpY;
    };
    // One mapped row: a 30 px name line, then 146 px of knobs beside the cover or 122 px above it.
    const Case cases[] = {
        { 565, { 0, 152, 519, 100 }, 258 },
        { 566, { 0, 0, 173, 195 }, 201 },
        { 720, { 0, 0, 224, 195 }, 201 },
        { 721, { 0, 0, 225, 195 }, 201 },
    };
    EditorHarness harness;
    auto& e = openEditor(harness, 1);
    for (const auto& c : cases)
    {
        e.setSize(c.width, 475);
        EXPECT_EQ(e.coverImage.getBounds(), c.cover) << c.width;
        EXPECT_EQ(e.helpLabel.getY(), c.helpY) << c.width;
        const bool side = c.cover.getY() == 0;
        // Beside the cover, row widgets start 14 px past its right edge.
        EXPECT_EQ(e.sampleNameLabels[0]->getX(), side ? c.cover.getWidth() + 14 : 0) << c.width;
    }
}

TEST(EditorLayoutTest, WithoutRowsTheCoverAndHelpStartThePage)
{
    EditorHarness harness;
    auto& e = openEditor(harness, 0);
    EXPECT_EQ(e.coverImage.getBounds(), Rect(0, 0, 225, 195));
    EXPECT_EQ(e.helpLabel.getY(), 201);

    e.setSize(400, 475);
    // In a narrow window the cover spans the whole 370 px inner width, and the help follows 6 px
    // below it.
    EXPECT_EQ(e.coverImage.getBounds(), Rect(0, 0, 370, 100));
    EXPECT_EQ(e.helpLabel.getY(), 106);
}

// The page height comes from the measured heights of the help and info texts. Both are measured 12
// px narrower than the page, at 14 and 12 points.
TEST(EditorLayoutTest, SamplesPageEndsBelowTheMeasuredTexts)
{
    EditorHarness harness;
    auto& e = openEditor(harness, 1);
    const int pageWidth = e.samplesPage.getWidth();
    const int help = measureTextHeight(e.helpLabel.getText(), pageWidth - 12, 14);
    const int info = measureTextHeight(e.infoText.getText(), pageWidth - 12, 12);
    const int y = e.helpLabel.getY();
    EXPECT_EQ(e.helpLabel.getHeight(), help);
    // The lab button sits 7 px below the help text and the info text 44 px below it, so the page
    // ends 2 px past the info text.
    EXPECT_EQ(e.labButton.getBounds(), Rect(0, y + help + 7, 220, 32));
    EXPECT_EQ(e.infoText.getBounds(), Rect(0, y + help + 44, pageWidth, info));
    EXPECT_EQ(e.samplesPage.getHeight(), y + help + info + 46);
}

TEST(EditorLayoutTest, MeasuredTextHeight)
{
    // Empty text still measures 12 px, so an empty label keeps a minimum height.
    EXPECT_EQ(measureTextHeight({}, 300, 14), 12);

    const int oneLine = measureTextHeight("word", 300, 14);
    EXPECT_GT(oneLine, 12);
    const auto paragraph = juce::String("word ").repeatedString("word ", 60);
    EXPECT_GT(measureTextHeight(paragraph, 100, 14), measureTextHeight(paragraph, 600, 14));
    EXPECT_GT(measureTextHeight("one\ntwo\nthree", 300, 12), measureTextHeight("one", 300, 12));
}

// Both directions are painted, and the separators and title ink are sampled in the snapshot.
TEST(EditorLayoutTest, PaintDrawsTheSeparatorsAndTheTitleOnItsReadingSide)
{
    for (const bool rightToLeft : { false, true })
    {
        EditorHarness harness;
        auto& e = openEditor(harness, 1, rightToLeft ? "ar" : "es");
        const auto image = e.createComponentSnapshot(e.getLocalBounds(), true, 1.0f);

        // The header and keyboard separators run from x 14 to 775, 4 px outside the 18 px margins.
        // The checks on either side make sure they end exactly there.
        for (const int y : { 58, 381 })
        {
            EXPECT_EQ(image.getPixelAt(13, y), Theme::background) << y;
            EXPECT_EQ(image.getPixelAt(14, y), Theme::line) << y;
            EXPECT_EQ(image.getPixelAt(775, y), Theme::line) << y;
            EXPECT_EQ(image.getPixelAt(776, y), Theme::background) << y;
        }

        // The title's ink lies towards the reading side of the title area.
        int left = e.titleArea.getRight(), right = e.titleArea.getX();
        for (int y = e.titleArea.getY(); y < e.titleArea.getBottom(); ++y)
            for (int x = e.titleArea.getX(); x < e.titleArea.getRight(); ++x)
                if (image.getPixelAt(x, y) != Theme::background)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_LT(left, right) << "no title drawn";
        // The title's ink must leave the smaller gap on its reading side: the right side for right
        // to left and the left side otherwise.
        if (rightToLeft)
            EXPECT_GT(left - e.titleArea.getX(), e.titleArea.getRight() - right);
        else
            EXPECT_LT(left - e.titleArea.getX(), e.titleArea.getRight() - right);
    }
}

} // namespace
} // namespace vorlan
