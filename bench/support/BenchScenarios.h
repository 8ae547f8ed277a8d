#pragma once

#include "processor/Processor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The playing situations that the benchmarks time and that the fixed render runs under callgrind. Everything is
// set up outside the measured calls: a benchmark times renderBlock() alone.
namespace vorlan::bench
{

inline constexpr double benchRate = 48000.0;
inline constexpr int benchBlock = 512;

// The demo instrument in the source tree.
juce::File demoResources();

enum class Playing
{
    keyedVoicesEveryEffect, // 64 voices of one sample, 2 to 12 semitones above its root (splicing), full chain
    keyMapVoicesNeutral,    // 64 key map one-shots, chain neutral
    fewVoicesEveryEffect,   // 8 voices as the first, full chain
    silenceNeutral          // no notes, chain neutral
};

const char* describe(Playing playing);

// The same keys for our instrument and the peer: key map notes walk the keyboard, each on a channel of its own so
// that no note ever repeats on its channel while it may still sound.
struct KeySequence
{
    int next = 0;
    int keyMapKey() const;
    int keyMapChannel() const;
};

// Whole processBlock calls of our processor, constructed from the demo instrument, at 48 kHz in 512-frame blocks.
// Before every block the voices that ended are replaced by note-ons at the block's first frame.
class PlayingScenario
{
public:
    explicit PlayingScenario(Playing playing);

    // Renders one block; returns the number of voices sounding at its start.
    int renderBlock();
    int targetVoices() const
    {
        return target;
    }
    float outputPeak() const
    {
        return output.getMagnitude(0, benchBlock);
    }

private:
    void setParameter(const char* id, float value);

    Playing playing;
    int target = 0;
    std::unique_ptr<Processor> processor;
    juce::AudioBuffer<float> output{ 2, benchBlock };
    juce::MidiBuffer midi;
    KeySequence keys;
};

// The peer: JUCE's own sampler, as a JUCE developer would set it up: a juce::Synthesiser with 64
// juce::SamplerVoice and one juce::SamplerSound per demo sample, each sound on the keys nearest to its root note
// (the key map of our instrument), no effects. It plays the key map notes of keyMapVoicesNeutral.
class JuceSamplerPeer
{
public:
    JuceSamplerPeer();

    int renderBlock();
    int targetVoices() const
    {
        return 64;
    }

private:
    juce::Synthesiser synth;
    juce::AudioBuffer<float> output{ 2, benchBlock };
    juce::MidiBuffer midi;
    KeySequence keys;
};

} // namespace vorlan::bench
