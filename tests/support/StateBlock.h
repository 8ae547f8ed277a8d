#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vorlan::test
{

// JUCE's binary framing of a state's text, which need not be XML nor valid UTF-8: its magic ("VC2!"), the text's
// length, the text, and the zero byte JUCE writes after it unless `terminated` is false.
inline juce::MemoryBlock stateBlockWithText(const std::string& text, bool terminated = true)
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    if (terminated)
        out.writeByte(0);
    return out.getMemoryBlock();
}

} // namespace vorlan::test
