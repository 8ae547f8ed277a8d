/*
 * Places every editor control from the window size and the reading direction, and paints the
 * background, the separator lines and the title. resized lays out the header, the controls row and
 * the keyboard from the top and bottom, gives the remaining area to both viewports, then sizes the
 * effects and samples pages, which can grow taller than that area and scroll. The layout reads
 * rightToLeft, which refreshTexts sets before it calls resized. paint uses titleArea and the
 * playbackLabel and keyboard positions that the last resized stored.
 */
#include "editor/EditorLayout.h"

#include "GlobalParameters.h"
#include "editor/Editor.h"
#include "editor/Theme.h"
#include "processor/Processor.h"
#include "shared/ProductIdentity.h"

#include <cmath>

namespace vorlan
{

namespace
{
// Moves the named edges inwards; a side that would become negative is 0.
juce::Rectangle<int> inset(juce::Rectangle<int> r, int left, int top, int right, int bottom)
{
    // Left and top offsets always apply, so a rectangle 10 px wide inset by 8 on both sides moves
    // 8 px right and gets width 0, not -6.
    return { r.getX() + left, r.getY() + top, std::max(r.getWidth() - left - right, 0),
             std::max(r.getHeight() - top - bottom, 0) };
}

juce::Rectangle<int> inset(juce::Rectangle<int> r, int d)
{
    return inset(r, d, d, d, d);
}
} // namespace

int measureTextHeight(const juce::String& text, int width, int fontHeight)
{
    juce::AttributedString attributed;
    attributed.append(text, juce::Font(juce::FontOptions(static_cast<float>(fontHeight))), Theme::mutedText);
    juce::TextLayout layout;
    layout.createLayout(attributed, static_cast<float>(width));
    return static_cast<int>(std::ceil(layout.getHeight())) + 12;
}

void Editor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const bool wide = w >= wideLayoutWidth;
    const int margin = wide ? 18 : 10;

    auto area = inset(getLocalBounds(), margin, 10, margin, 10);
    const int innerAreaWidth = area.getWidth();

    // Header: images at the left, page button at the right, the title between, in both directions.
    auto header = area.removeFromTop(wide ? 44 : 38);
    const int headerHeight = header.getHeight();
    studioImage.setBounds(inset(header.removeFromLeft(headerHeight), 2));
    iconImage.setBounds(inset(header.removeFromLeft(headerHeight), 1));

    // There are three widths: 40 px when narrow, 90 px from 480 to 629 px, then a seventh of the
    // window capped at 135. At 700 px the button is 100 px wide, and at 1000 px it is 135.
    const int buttonWidth = !wide ? 40 : w < wideEffectsButtonWidth ? 90 : std::min(w / 7, 135);
    const auto buttonPiece = header.removeFromRight(buttonWidth);
    // Centred on its piece even when the header has less room than the button.
    effectsButton.setBounds(buttonPiece.getX() + (buttonPiece.getWidth() - buttonWidth) / 2,
                            header.getY() + (headerHeight - 29) / 2, buttonWidth, 29);
    effectsButton.setButtonText(wide ? copyText("effects") : juce::String("FX"));
    titleArea = inset(header, 7, 0, 7, 0);

    // Controls row: language column at the reading end, then the sample selector and preview button.
    area.removeFromTop(9);
    auto row = area.removeFromTop(47);
    // The column is a quarter of the inner width, up to 146 px, or 96 px under 384 px, and never
    // wider than the row. For example, 500 px gives 125.
    const int languageWidth = std::min(innerAreaWidth >= 384 ? std::min(innerAreaWidth / 4, 146) : 96, innerAreaWidth);
    auto languageColumn = rightToLeft ? inset(row.removeFromLeft(languageWidth), 0, 0, 5, 0)
                                      : inset(row.removeFromRight(languageWidth), 5, 0, 0, 0);
    languageLabel.setBounds(languageColumn.removeFromTop(17));
    languageBox.setBounds(languageColumn);

    playbackLabel.setBounds(row.removeFromTop(17));
    const int rest = row.getWidth();
    // A fifth of what is left, capped at 82: 400 px gives 80. Under 160 px it is 32 px, or the
    // whole remaining width when that is less.
    const int previewWidth = std::min(rest >= 160 ? std::min(rest / 5, 82) : 32, rest);
    const auto previewPiece = rightToLeft ? row.removeFromLeft(previewWidth) : row.removeFromRight(previewWidth);
    previewButton.setBounds(inset(previewPiece, 2, 0, 2, 0));
    sampleBox.setBounds(row);
    previewButton.setButtonText(w >= previewTextWidth ? copyText("preview") : juce::String::fromUTF8("\xe2\x96\xb6"));

    // Keyboard at the bottom, the pages between.
    area.removeFromTop(9);
    keyboard.setKeyWidth(juce::jlimit(18.0f, 30.0f, static_cast<float>(innerAreaWidth) / 33.0f));
    // The keyboard is a sixth of the window height, capped at 105 px, or 62 px below 372 px. A 480
    // px window gets an 80 px keyboard.
    keyboard.setBounds(area.removeFromBottom(h >= 372 ? std::min(h / 6, 105) : 62));
    area.removeFromBottom(8);
    samplesViewport.setBounds(area);
    effectsViewport.setBounds(area);

    // This leaves room for the vertical scroll bar plus 2 px. pageWidth never drops below 260, so
    // very narrow windows get a page wider than the view.
    const int innerWidth = innerAreaWidth - samplesViewport.getScrollBarThickness() - 2;
    const int pageWidth = std::max(innerWidth, 260);
    layOutEffectsPage(pageWidth, innerWidth, area.getHeight());
    layOutSamplesPage(pageWidth, innerWidth, area.getHeight());
}

void Editor::layOutEffectsPage(int pageWidth, int innerWidth, int viewportHeight)
{
    const int knobCount = static_cast<int>(knobs.size());
    // Each 95 px of page width adds a column, up to 7, or there are always 3 below 285 px. A 600
    // px page gives 6 columns, and columns is never 0.
    const int columns = innerWidth >= 285 ? std::min(pageWidth / knobColumnWidth, 7) : 3;
    const int rows = (knobCount + columns - 1) / columns;
    const int cellHeight = juce::jlimit(95, 134, viewportHeight / rows);
    effectsPage.setSize(pageWidth, rows * cellHeight);

    for (int i = 0; i < knobCount; ++i)
    {
        const int column = rightToLeft ? columns - 1 - i % columns : i % columns;
        const int top = (i / columns) * cellHeight;
        // The integer boundaries tile the page without gaps. For example, 3 columns over 100 px
        // span 0-33, 33-66 and 66-100.
        const int x0 = column * pageWidth / columns;
        const int x1 = (column + 1) * pageWidth / columns;
        const auto l = static_cast<std::size_t>(i);
        knobLabels[l].setBounds(x0 + 2, top, x1 - x0 - 4, 27);
        knobs[l].setBounds(x0 + 2, top + 29, std::max(x1 - x0 - 4, 0), cellHeight - 31);
    }
}

void Editor::layOutSamplesPage(int pageWidth, int innerWidth, int viewportHeight)
{
    // From 520 px the cover takes a side column of a third of the page, at most 225 px, plus a 14
    // px gap, and the rows share the rest. Narrower pages put the cover below the rows instead.
    const bool sideCover = innerWidth >= sideCoverWidth;
    const int coverWidth = sideCover ? std::min(pageWidth / 3, 225) : 0;
    const int offset = sideCover ? coverWidth + 14 : 0;
    const int rowWidth = pageWidth - offset;

    std::array<int, 3> columnX{};
    std::array<int, 3> columnWidth{};
    for (int k = 0; k < 3; ++k)
    {
        const int start = k * rowWidth / 3;
        const int end = (k + 1) * rowWidth / 3;
        columnWidth[static_cast<std::size_t>(k)] = end - start;
        columnX[static_cast<std::size_t>(k)] = rightToLeft ? pageWidth - (offset + end) : offset + start;
    }

    // IDs below 2 mean the mode entry or no selection, and ID n + 2 selects sample n, which
    // matches the preview handlers.
    const int selectedId = ChoiceBoxAttachment::selectedId(sampleBox);
    const int mappedCount = processorRef.engine.mappedCount;
    int y = 0;

    for (int i = 0; i < sampleNameLabels.size(); ++i)
    {
        // With the mode entry or no selection, each mapped sample shows a name row and its three
        // knobs. With one sample selected, only that sample's knobs show, with no name row.
        const bool nameShown = selectedId < 2 && i < mappedCount;
        const bool knobsShown = nameShown || i == selectedId - 2;

        sampleNameLabels[i]->setVisible(nameShown);
        samplePreviewButtons[i]->setVisible(nameShown);
        if (nameShown)
        {
            sampleNameLabels[i]->setBounds(rightToLeft ? 82 : offset, y, rowWidth - 82, 28);
            samplePreviewButtons[i]->setBounds(rightToLeft ? 4 : pageWidth - 80, y, 76, 27);
            y += 30;
        }

        for (int k = 0; k < 3; ++k)
        {
            const auto column = static_cast<std::size_t>(k);
            auto* caption = sampleParameterLabels[3 * i + k];
            auto* slider = sampleSliders[3 * i + k];
            caption->setVisible(knobsShown);
            slider->setVisible(knobsShown);
            caption->setBounds(columnX[column], y, columnWidth[column], 23);
            slider->setBounds(columnX[column], y + 23, columnWidth[column], sideCover ? 112 : 88);
        }

        if (knobsShown)
            y += sideCover ? 146 : 122;
    }

    if (sideCover)
    {
        const int coverHeight = juce::jlimit(110, 195, viewportHeight - 12);
        coverImage.setBounds(rightToLeft ? pageWidth - coverWidth : 0, 0, coverWidth, coverHeight);
        y = std::max(y, coverImage.getBottom()) + 6;
    }
    else
    {
        coverImage.setBounds(0, y, pageWidth, 100);
        y += 106;
    }

    // The heights come from the actual texts wrapped 12 px narrower than the page. The help, the
    // link button and the info box stack in that order, and samplesPage ends 2 px below the info
    // box.
    const int helpHeight = measureTextHeight(helpLabel.getText(false), pageWidth - 12, 14);
    helpLabel.setBounds(0, y, pageWidth, helpHeight);
    labButton.setBounds(rightToLeft ? pageWidth - 220 : 0, y + helpHeight + 7, 220, 32);
    const int infoHeight = measureTextHeight(infoText.getText(), pageWidth - 12, 12);
    infoText.setBounds(0, y + helpHeight + 44, pageWidth, infoHeight);
    samplesPage.setSize(pageWidth, y + helpHeight + infoHeight + 46);
}

void Editor::paint(juce::Graphics& g)
{
    g.fillAll(Theme::background);

    // The separators sit 5 px above the controls row and the keyboard, 14 px in from each side, so
    // they follow whatever resized placed last.
    const auto right = static_cast<float>(getWidth() - 14);
    g.setColour(Theme::line);
    g.drawHorizontalLine(playbackLabel.getY() - 5, 14.0f, right);
    g.drawHorizontalLine(keyboard.getY() - 5, 14.0f, right);

    g.setColour(Theme::text);
    g.setFont(juce::Font(juce::FontOptions(26.0f, juce::Font::bold)));
    // The title is never translated; only its alignment follows the reading direction.
    g.drawFittedText(juce::String::fromUTF8(pluginDisplayName), titleArea,
                     rightToLeft ? juce::Justification::centredRight : juce::Justification::centredLeft, 2, 0.0f);
}

} // namespace vorlan
