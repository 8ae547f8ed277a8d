#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace vorlan
{

// Five vocal-tract resonances of one vowel: centre and bandwidth in Hz, peak level in dB relative to the first.
struct FormantSet
{
    std::array<double, 5> frequencies;
    std::array<double, 5> bandwidths;
    std::array<double, 5> levelsDb;
};

enum class VoiceRange
{
    bass,
    tenor,
    alto,
    soprano
};

enum class Vowel
{
    a,
    e,
    i,
    o,
    u
};

FormantSet formantsFor(VoiceRange range, Vowel vowel);

struct SungNoteSpec
{
    double fundamentalHz;
    FormantSet formants;
    double seconds;
    double sampleRate;
    int channels;
    std::uint32_t seed;
};

// A sustained sung vowel: a band-limited glottal pulse train with a little breath noise, through a parallel
// bank of formant resonators, with a soft onset, a steady sustain without vibrato and a natural decay.
juce::AudioBuffer<float> renderSungNote(const SungNoteSpec& spec);

struct DrumHitSpec
{
    double fundamentalHz;
    double seconds;
    double sampleRate;
    std::uint32_t seed;
};

// A low frame-drum hit: damped membrane modes whose pitch settles after the strike, plus the stick's noise.
juce::AudioBuffer<float> renderFrameDrum(const DrumHitSpec& spec);

// Scales the buffer so that its largest magnitude becomes the given level in dBFS.
void normaliseToPeak(juce::AudioBuffer<float>& buffer, double peakDb);

} // namespace vorlan
