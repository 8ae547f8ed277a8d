#pragma once

#include "TemporaryFolder.h"

namespace vorlan::test
{

// A declared sample's file in a Resources folder: its index in three digits, in "samples".
inline juce::File sampleFile(const TemporaryFolder& resources, int index)
{
    return resources.file("samples/" + juce::String(index).paddedLeft('0', 3) + ".wav");
}

// instrument.json declaring this many samples, named s0, s1, ..., with every other key left out.
inline juce::String instrumentOf(int samples)
{
    juce::String json = "{\"samples\": [";
    for (int i = 0; i < samples; ++i)
        json << (i > 0 ? ", " : "") << "{\"name\": \"s" << i << "\"}";
    return json + "]}";
}

} // namespace vorlan::test
