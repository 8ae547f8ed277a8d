#pragma once

#include <juce_core/juce_core.h>

namespace vorlan
{

// Editor width from which the wide margins, taller header and wider page button with its text are used.
inline constexpr int wideLayoutWidth = 480;
// Editor width from which the page button grows with the window.
inline constexpr int wideEffectsButtonWidth = 630;
// Editor width from which the preview button shows its text instead of a triangle.
inline constexpr int previewTextWidth = 510;
// Inner page width from which the cover sits beside the sample rows.
inline constexpr int sideCoverWidth = 520;
// Page width per knob column.
inline constexpr int knobColumnWidth = 95;

// The height in px of a text wrapped at `width` in a plain font of `fontHeight`, plus 12 px.
int measureTextHeight(const juce::String& text, int width, int fontHeight);

} // namespace vorlan
