#include "editor/WindowImage.h"

#include "processor/ResourceFiles.h"

#include <cstddef>
#include <cstring>

namespace vorlan
{

namespace
{
// A PNG file starts with its signature and then its header chunk, whose first fields are the width and height.
constexpr unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
constexpr std::size_t headerTypeAt = 12, widthAt = 16, heightAt = 20, headerEnd = 24;

bool declaresShowableSize(const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const unsigned char*>(bytes.getData());
    if (bytes.getSize() < headerEnd || std::memcmp(data, pngSignature, sizeof(pngSignature)) != 0 ||
        std::memcmp(data + headerTypeAt, "IHDR", 4) != 0)
        return false;
    const auto width = juce::ByteOrder::bigEndianInt(data + widthAt);
    const auto height = juce::ByteOrder::bigEndianInt(data + heightAt);
    constexpr auto maxSide = static_cast<juce::uint32>(WindowImage::maxSide);
    return width >= 1 && height >= 1 && width <= maxSide && height <= maxSide;
}
} // namespace

juce::Image WindowImage::read(ResourceFiles& files, const juce::File& file)
{
    // Read whole first, so that the bytes decoded are the ones whose header was checked.
    const auto bytes = files.readWhole(file);
    if (!bytes.has_value() || !declaresShowableSize(*bytes))
        return {};
    juce::MemoryInputStream stream(*bytes, false);
    return juce::PNGImageFormat().decodeImage(stream);
}

} // namespace vorlan
