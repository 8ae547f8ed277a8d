#include "platform/HighContrast.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vorlan::platform
{

juce::Colour colourFromColorRef(std::uint32_t colorRef)
{
    return juce::Colour::fromRGB(static_cast<juce::uint8>(colorRef & 0xffu),
                                 static_cast<juce::uint8>((colorRef >> 8) & 0xffu),
                                 static_cast<juce::uint8>((colorRef >> 16) & 0xffu));
}

#if defined(_WIN32)

bool isHighContrastOn()
{
    HIGHCONTRASTW record{};
    record.cbSize = sizeof(record);
    record.dwFlags = 0;
    record.lpszDefaultScheme = nullptr;
    // A failed call leaves dwFlags at 0: the normal mode.
    SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(record), &record, 0);
    return (record.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

juce::Colour systemColour(SystemColour which)
{
    const int index = which == SystemColour::window       ? COLOR_WINDOW
                      : which == SystemColour::windowText ? COLOR_WINDOWTEXT
                                                          : COLOR_GRAYTEXT;
    return colourFromColorRef(static_cast<std::uint32_t>(GetSysColor(index)));
}

#else

namespace detail
{
// Set only by ScopedHighContrastOverride, on the message thread.
std::optional<HighContrastOverride> highContrastOverride;
} // namespace detail

bool isHighContrastOn()
{
    return detail::highContrastOverride.has_value() && detail::highContrastOverride->on;
}

juce::Colour systemColour(SystemColour which)
{
    const auto answers = detail::highContrastOverride.value_or(HighContrastOverride{});
    switch (which)
    {
    case SystemColour::window:
        return answers.window;
    case SystemColour::windowText:
        return answers.windowText;
    case SystemColour::grayText:
        return answers.grayText;
    }
    return answers.window;
}

ScopedHighContrastOverride::ScopedHighContrastOverride(const HighContrastOverride& answers)
    : previous(detail::highContrastOverride)
{
    detail::highContrastOverride = answers;
}

ScopedHighContrastOverride::~ScopedHighContrastOverride()
{
    detail::highContrastOverride = previous;
}

#endif

} // namespace vorlan::platform
