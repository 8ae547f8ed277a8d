#pragma once

#include "support/TemporaryFolder.h"
#include "support/TestWav.h"
#include "support/ZoneFixtures.h"

namespace vorlan::fuzz
{

// A Resources folder for the fuzz targets: an instrument of `sampleCount` short tones (root
// notes 48, 50, ...; sample 1 selected, keyboard playback) and the product's own language files.
class FuzzResources : public test::TemporaryFolder
{
public:
    FuzzResources(const juce::String& prefix, int sampleCount) : test::TemporaryFolder(prefix)
    {
        juce::String samples;
        for (int i = 0; i < sampleCount; ++i)
        {
            samples << (i > 0 ? "," : "") << R"({"name":"Tone )" << i << R"(","note":)" << 48 + 2 * i << "}";
            const double rate = i % 2 == 0 ? 44100.0 : 8000.0;
            const auto tone = fixtures::sine(static_cast<int>(rate / 4), 110.0 * (i + 1), rate, 0.6);
            test::writeWav(file("samples/" + juce::String(i).paddedLeft('0', 3) + ".wav"), { tone, tone }, rate);
        }
        write("instrument.json", R"({"version":"fuzz","language":"es","playback":"keyboard","selectedSample":)" +
                                     juce::String(sampleCount > 1 ? 1 : 0) + R"(,"samples":[)" + samples + "]}");
        const auto product = juce::File(VORLAN_SOURCE_DIR).getChildFile("resources");
        for (const auto* name : { "language-options.json", "copy.json", "translation-notices.json" })
            product.getChildFile(name).copyFileTo(file(name));
    }
};

} // namespace vorlan::fuzz
