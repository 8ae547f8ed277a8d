#pragma once

#include "platform/HighContrastWin.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>

namespace vorlan::platform
{

// Whether the Windows high-contrast setting is on right now; off where there is no such setting.
bool isHighContrastOn();

// The current system colour, opaque. Outside Windows the high-contrast defaults (black window,
// white text, grey disabled text) unless a test override gives others.
juce::Colour systemColour(SystemColour which);

// A Windows COLORREF is laid out as 0x00BBGGRR: red in the lowest byte.
juce::Colour colourFromColorRef(std::uint32_t colorRef);

#if !defined(_WIN32)
// What the queries above answer while a test needs high contrast without Windows.
struct HighContrastOverride
{
    bool on = true;
    juce::Colour window{ 0xff000000 };
    juce::Colour windowText{ 0xffffffff };
    juce::Colour grayText{ 0xff808080 };
};

// Replaces the answers for the lifetime of the object (message thread only, not nested).
class ScopedHighContrastOverride
{
public:
    explicit ScopedHighContrastOverride(const HighContrastOverride& answers);
    ~ScopedHighContrastOverride();

    ScopedHighContrastOverride(const ScopedHighContrastOverride&) = delete;
    ScopedHighContrastOverride& operator=(const ScopedHighContrastOverride&) = delete;

private:
    std::optional<HighContrastOverride> previous;
};
#endif

} // namespace vorlan::platform
