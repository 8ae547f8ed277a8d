#pragma once

// The plain Windows lookups behind the high-contrast drawing, free of JUCE so that they can be built and run on
// their own.

#include <cstdint>

namespace vorlan::platform
{

// The system colours that high-contrast drawing uses.
enum class SystemColour
{
    window,
    windowText,
    grayText
};

struct SystemRgb
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const SystemRgb&, const SystemRgb&) = default;
};

// A Windows COLORREF is laid out as 0x00BBGGRR: red in the lowest byte.
SystemRgb rgbFromColorRef(std::uint32_t colorRef);

#if defined(_WIN32)
// SystemParametersInfoW(SPI_GETHIGHCONTRAST): whether the setting is on. A failed query reads as off.
bool windowsHighContrastOn();

// GetSysColor for the colour, decoded from its COLORREF.
SystemRgb windowsSystemColour(SystemColour which);
#endif

} // namespace vorlan::platform
