/*
 * Turns the high-contrast lookups into JUCE colours. On Windows both queries go to the Windows
 * lookups. Elsewhere they read an optional override that ScopedHighContrastOverride sets and
 * restores; with none in place, high contrast reads as off and colours come from
 * HighContrastOverride's defaults.
 */
#include "platform/HighContrast.h"

namespace vorlan::platform
{

juce::Colour colourFromColorRef(std::uint32_t colorRef)
{
    const auto rgb = rgbFromColorRef(colorRef);
    return juce::Colour::fromRGB(rgb.red, rgb.green, rgb.blue);
}

#if defined(_WIN32)

bool isHighContrastOn()
{
    return windowsHighContrastOn();
}

juce::Colour systemColour(SystemColour which)
{
    const auto rgb = windowsSystemColour(which);
    return juce::Colour::fromRGB(rgb.red, rgb.green, rgb.blue);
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
    // With no override the defaults answer, so this gives black, white and grey even while
    // isHighContrastOn says off.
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

// Keeps the override it replaces, so the destructor puts back exactly what was there, none
// included.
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
