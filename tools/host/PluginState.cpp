/*
 * Changes one attribute inside the plug-in's own XML state while keeping the host's wrapper around
 * it. The host state is an XML block whose IComponent child holds the component state in base64.
 * That state is the plug-in's XML in JUCE's binary form, possibly followed by the wrapper's
 * private trailer. The trailer is cut off before parsing and appended unchanged afterwards.
 */
#include "PluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vorlan::host
{

namespace
{
// JUCE's plug-in wrapper ends the component state with a private block (the bypass state):
// <int64 0> <private data> <int64 size of the private data> "JUCEPrivateData".
constexpr const char* privateDataMarker = "JUCEPrivateData";

size_t privateTrailerSize(const juce::MemoryBlock& component)
{
    const auto markerSize = std::strlen(privateDataMarker);
    const auto size = component.getSize();
    // A block smaller than the marker plus the leading zero and the size field cannot hold a
    // trailer. A result of 0 means the whole block belongs to the plug-in.
    if (size < markerSize + 2 * sizeof(juce::uint64))
        return 0;
    const auto* bytes = static_cast<const char*>(component.getData());
    if (std::memcmp(bytes + size - markerSize, privateDataMarker, markerSize) != 0)
        return 0;
    juce::uint64 privateSize = 0;
    // The size field sits just before the marker and is stored little-endian.
    std::memcpy(&privateSize, bytes + size - markerSize - sizeof(privateSize), sizeof(privateSize));
    privateSize = juce::ByteOrder::swapIfBigEndian(privateSize);
    // For 20 bytes of private data, the trailer is 20 + 15 + 16 = 51 bytes.
    const auto trailer = privateSize + markerSize + 2 * sizeof(juce::uint64);
    return trailer <= size ? static_cast<size_t>(trailer) : 0;
}
} // namespace

juce::MemoryBlock withStateAttribute(const juce::MemoryBlock& hostState, const juce::String& attribute,
                                     const juce::String& value)
{
    // The host's state: the component's and the controller's states in base64 inside an XML block.
    auto outer = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    auto* componentElement = outer != nullptr ? outer->getChildByName("IComponent") : nullptr;
    if (componentElement == nullptr)
        return {};
    juce::MemoryBlock component;
    if (!component.fromBase64Encoding(componentElement->getAllSubText().trim()))
        return {};

    const auto trailer = privateTrailerSize(component);
    const auto ownSize = component.getSize() - trailer;
    auto own = juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(ownSize));
    if (own == nullptr)
        return {};
    own->setAttribute(attribute, value);

    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary(*own, changed);
    changed.append(static_cast<const char*>(component.getData()) + ownSize, trailer);

    // Only the component's text is replaced; the controller's state and the other children stay as
    // they were.
    componentElement->deleteAllTextElements();
    componentElement->addTextElement(changed.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*outer, result);
    return result;
}

} // namespace vorlan::host
