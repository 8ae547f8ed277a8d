#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorlan
{

// Each image is drawn at twice the size the window shows it at, so it stays sharp on 2x displays:
// the header's icon square (42 px) and maker's square (40 px) and the side cover (225 x 195 px).
constexpr int iconSize = 84;
constexpr int studioMarkSize = 80;
constexpr int coverWidth = 450;
constexpr int coverHeight = 390;

juce::Image drawInstrumentIcon();
juce::Image drawStudioMark();
juce::Image drawCover();

juce::MemoryBlock encodePng(const juce::Image& image);

} // namespace vorlan
