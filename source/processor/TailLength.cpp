#include "EffectChain.h"
#include "GlobalValues.h"
#include "SampleEngine.h"
#include "processor/Processor.h"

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
    const auto rawNote = [this](int i)
    { return static_cast<int>(sampleValues[static_cast<std::size_t>(i)].note->load()); };
    double longest = 0.0;
    for (int i = 0; i < engine.mappedCount; ++i)
    {
        const auto& zone = engine.zones[static_cast<std::size_t>(i)];
        if (zone.empty())
            continue;
        const int note = rawNote(i);
        int lowestKey = note;
        if (engine.keyboardMode)
        {
            // The lowest key that still picks this sample: halfway to the next lower root.
            lowestKey = 0;
            for (int j = 0; j < engine.mappedCount; ++j)
            {
                if (engine.zones[static_cast<std::size_t>(j)].empty())
                    continue;
                const int other = rawNote(j);
                if (other < note)
                    lowestKey = std::max(lowestKey, (other + note + 1) / 2);
            }
        }
        const float pitch = sampleValues[static_cast<std::size_t>(i)].pitch->load();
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
    const int selected = juce::roundToInt(sampleChoice->load()) - 1;

    double samplePart = 0.0;
    if (selected >= 0 && selected < maxSamples)
    {
        const double release = std::max(static_cast<double>(raw.release), minReleaseSeconds);
        samplePart = std::min(release, zoneSeconds(engine.zones[static_cast<std::size_t>(selected)]));
    }
    else
        samplePart = keyMapTailSeconds();

    return samplePart + EffectChain::tailSeconds(raw);
}

} // namespace vorlan
