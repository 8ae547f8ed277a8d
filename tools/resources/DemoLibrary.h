#pragma once

#include "VoiceSynthesis.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vorlan
{

enum class DemoSound
{
    sungVowel,
    frameDrum
};

// One sample of the demo library: how it sounds, how its file is stored and how instrument.json declares it.
struct DemoSample
{
    const char* name;
    int rootNote;
    DemoSound sound;
    VoiceRange range;
    Vowel vowel;
    double seconds;
    int sampleRate;
    int channels;
    int bitsPerSample;
    double gainDb;
};

const std::vector<DemoSample>& demoLibrary();

// A file of the Resources folder, by its path relative to that folder.
struct GeneratedFile
{
    juce::String relativePath;
    juce::MemoryBlock content;
};

// Every file the generator owns: the samples, instrument.json and the three images.
std::vector<GeneratedFile> generateResourceFiles();

juce::MemoryBlock encodeSample(const DemoSample& sample, int index);
juce::String instrumentJson();

} // namespace vorlan
