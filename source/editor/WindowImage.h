#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorlan
{

class ResourceFiles;

// The window's images, read from the Resources folder. Only PNG is decoded, and only an image the window could ever
// show: JUCE's PNG decoding takes the size the header declares as it stands and asks for the memory of all its
// pixels at once.
struct WindowImage
{
    // The longest side decoded, in pixels: far beyond the largest window at twice its size.
    static constexpr int maxSide = 4096;

    // The image, or an invalid one for a file that is missing, not PNG, larger than maxSide either way, or not
    // decoded whole.
    static juce::Image read(ResourceFiles& files, const juce::File& file);
};

} // namespace vorlan
