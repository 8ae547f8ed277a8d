/*
 * Decodes COLORREF values and, on Windows, reads the high-contrast flag and three system colours,
 * returning plain bytes that HighContrast.cpp turns into JUCE colours.
 */
#include "platform/HighContrastWin.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vorlan::platform
{

SystemRgb rgbFromColorRef(std::uint32_t colorRef)
{
    // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33; the top byte is ignored.
    return { static_cast<std::uint8_t>(colorRef & 0xffu), static_cast<std::uint8_t>((colorRef >> 8) & 0xffu),
             static_cast<std::uint8_t>((colorRef >> 16) & 0xffu) };
}

#if defined(_WIN32)

bool windowsHighContrastOn()
{
    HIGHCONTRASTW record{};
    record.cbSize = sizeof(record);
    record.dwFlags = 0;
    record.lpszDefaultScheme = nullptr;
    // Not checked: a failed call leaves dwFlags at 0, the normal mode.
    SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(record), &record, 0);
    return (record.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

SystemRgb windowsSystemColour(SystemColour which)
{
    // Any value other than window or windowText maps to COLOR_GRAYTEXT.
    const int index = which == SystemColour::window       ? COLOR_WINDOW
                      : which == SystemColour::windowText ? COLOR_WINDOWTEXT
                                                          : COLOR_GRAYTEXT;
    return rgbFromColorRef(static_cast<std::uint32_t>(GetSysColor(index)));
}

#endif

} // namespace vorlan::platform
