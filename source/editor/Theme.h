#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorlan
{

// The window's palette: the Look's colour ids, its own drawing and the Editor's painting share it.
struct Theme
{
    Theme() = delete;

    static inline const juce::Colour background{ 0xff181b20 };
    static inline const juce::Colour panel{ 0xff262a31 };
    static inline const juce::Colour surface{ 0xff353b45 };
    static inline const juce::Colour text{ 0xfff0eadb };
    static inline const juce::Colour mutedText{ 0xffbbc2cd };
    static inline const juce::Colour line{ 0xff606b79 };
    static inline const juce::Colour accent{ 0xffdeb497 };
    // Differs from panel only in red (0x25 against 0x26).
    static inline const juce::Colour scrollTrack{ 0xff252a31 };
    static inline const juce::Colour scrollThumb{ 0xff929dad };
};

} // namespace vorlan
