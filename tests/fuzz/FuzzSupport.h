#pragma once

#include "FuzzChecks.h"
#include "processor/Processor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// Shared by the fuzz targets of the processor: a JUCE runtime for the fuzzing thread and the
// properties every processor must keep whatever it was fed.
namespace vorlan::fuzz
{

// libFuzzer calls every input on the thread that ran LLVMFuzzerInitialize, which therefore
// owns the message manager, as the host's message thread does. JUCE stays up until the process
// ends: libFuzzer leaves through exit(), after JUCE's own statics are gone.
inline void initialiseJuce()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(juce);
}

// Opens and paints a window once, so that the font scan of the first text layout happens before
// libFuzzer starts timing inputs.
inline void warmUpWindow(Processor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    editor->createComponentSnapshot(editor->getLocalBounds());
}

inline juce::MemoryBlock bytes(const std::uint8_t* data, std::size_t size)
{
    return juce::MemoryBlock(data, size);
}

// Every parameter's host value lies in 0..1 and, with plainValuesToo, its plain value inside its
// range (a fresh instance keeps instrument.json's defaults as given; the audio thread clamps them).
inline void requireParametersInRange(Processor& processor, bool plainValuesToo = true)
{
    for (auto* parameter : processor.getParameters())
    {
        const float normalised = parameter->getValue();
        require(std::isfinite(normalised) && normalised >= 0.0f && normalised <= 1.0f,
                "a parameter's host value outside 0..1");
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter); ranged != nullptr && plainValuesToo)
        {
            const auto& range = ranged->getNormalisableRange();
            const float plain = processor.parameters.getRawParameterValue(ranged->paramID)->load();
            require(std::isfinite(plain) && plain >= range.start && plain <= range.end,
                    "a parameter's value outside its range");
        }
    }
}

// Plays a few blocks with notes, a preview and every effect as the parameters stand; the output
// must stay finite and within -1..1.
inline void requireSoundOutput(Processor& processor, int blocks = 4)
{
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    processor.previewRequest.exchange(0);
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        if (b == 0)
        {
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.9f), 0);
            midi.addEvent(juce::MidiMessage::noteOn(2, 31, 0.5f), 17);
            midi.addEvent(juce::MidiMessage::noteOn(1, 96, 1.0f), 100);
        }
        if (b == blocks - 1)
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), 3);
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int j = 0; j < blockSize; ++j)
            {
                const float v = buffer.getSample(ch, j);
                require(std::isfinite(v) && std::abs(v) <= 1.0f, "output not finite or beyond -1..1");
            }
    }
}

} // namespace vorlan::fuzz
