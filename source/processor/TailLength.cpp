#include "EffectChain.h"
#include "GlobalValues.h"
#include "SampleEngine.h"
#include "processor/Processor.h"

#include <array>
#include <cmath>

namespace vorlan
{

namespace
{
double zoneSeconds(const SampleZone& zone)
{
    return zone.empty() ? 0.0 : static_cast<double>(zone.length()) / zone.sampleRate;
}
} // namespace

double Processor::keyMapTailSeconds() const
{
    // Each mapped sample's values read once, as the voices read them, so no value that is not finite becomes a key.
    std::array<SampleSettings, maxSamples> mapped{};
    for (int i = 0; i < engine.mappedCount; ++i)
        mapped[static_cast<std::size_t>(i)] = readSampleSettings(i);

    double longest = 0.0;
    for (int i = 0; i < engine.mappedCount; ++i)
    {
        const auto& zone = engine.zones[static_cast<std::size_t>(i)];
        if (zone.empty())
            continue;
        const int note = mapped[static_cast<std::size_t>(i)].note;
        int lowestKey = note;
        if (engine.keyboardMode)
        {
            // The lowest key that still picks this sample: halfway to the next lower root.
            lowestKey = 0;
            for (int j = 0; j < engine.mappedCount; ++j)
            {
                if (engine.zones[static_cast<std::size_t>(j)].empty())
                    continue;
                const int other = mapped[static_cast<std::size_t>(j)].note;
                if (other < note)
                    lowestKey = std::max(lowestKey, (other + note + 1) / 2);
            }
        }
        const float pitch = mapped[static_cast<std::size_t>(i)].pitchSemitones;
        const float semitonesBelow = (static_cast<float>(lowestKey) + pitch) - static_cast<float>(note);
        longest = std::max(longest, std::exp2(semitonesBelow / -12.0) * zoneSeconds(zone));
    }
    return longest;
}

double Processor::getTailLengthSeconds() const
{
    GlobalValues raw;
    for (std::size_t k = 0; k < globalParameterCount; ++k)
        raw.*globalValueMembers[k] = globalValues[k]->load();
    // Within their ranges as the effect chain reads them: a release that is not a number would make the whole tail
    // one, which the wrapper reports as no tail at all.
    const GlobalValues values = clampGlobalValues(raw);
    const int selected = juce::roundToInt(sampleChoice->load()) - 1;

    double samplePart = 0.0;
    if (selected >= 0 && selected < maxSamples)
    {
        const double release = std::max(static_cast<double>(values.release), minReleaseSeconds);
        samplePart = std::min(release, zoneSeconds(engine.zones[static_cast<std::size_t>(selected)]));
    }
    else
        samplePart = keyMapTailSeconds();

    return samplePart + EffectChain::tailSeconds(values);
}

} // namespace vorlan
