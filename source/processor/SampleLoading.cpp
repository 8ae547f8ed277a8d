#include "processor/Processor.h"
#include "processor/SampleLimits.h"
#include "shared/ParameterIds.h"

#include <cmath>

namespace vorlan
{

namespace
{
// The order of the tests matters only for which one refuses a file; all must pass.
bool acceptable(const juce::AudioFormatReader& reader, std::uint64_t budgetLeft)
{
    if (reader.numChannels < 1 || reader.numChannels > 2)
        return false;
    // A rate that is not a number fails both comparisons.
    if (!(reader.sampleRate <= maxSampleRate) || !(reader.sampleRate >= minSampleRate))
        return false;
    const auto frames = reader.lengthInSamples;
    if (frames <= 0)
        return false;
    if (!(static_cast<double>(frames) <= maxSampleSeconds * reader.sampleRate))
        return false;
    return bytesPerFrame * static_cast<std::uint64_t>(frames) <= budgetLeft;
}

void replaceNonFinite(std::vector<float>& values)
{
    for (auto& v : values)
        if (!std::isfinite(v))
            v = 0.0f;
}
} // namespace

void Processor::loadSamples(juce::AudioFormatManager& formats)
{
    const auto folder = resourcesFolder.getChildFile("samples");
    std::uint64_t total = 0;

    for (int i = 0; i < engine.sampleCount; ++i)
    {
        auto& pointers = sampleValues[static_cast<std::size_t>(i)];
        pointers = { .gain = parameters.getRawParameterValue(sampleParameterId(i, SampleParameter::gain)),
                     .pitch = parameters.getRawParameterValue(sampleParameterId(i, SampleParameter::pitch)),
                     .note = parameters.getRawParameterValue(sampleParameterId(i, SampleParameter::note)) };

        const auto file = folder.getChildFile(juce::String(i).paddedLeft('0', 3) + ".wav");
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
        if (reader == nullptr || !acceptable(*reader, sampleMemoryBudget - total))
            continue;

        const auto frames = static_cast<int>(reader->lengthInSamples);
        auto& zone = engine.zones[static_cast<std::size_t>(i)];
        // Decoded straight into the zone's zeroed channels; whatever the reader fails to deliver stays zero. A mono
        // file's one channel is then copied to the right.
        const bool stereo = reader->numChannels == 2;
        zone.left.assign(static_cast<std::size_t>(frames), 0.0f);
        zone.right.assign(stereo ? static_cast<std::size_t>(frames) : 0, 0.0f);
        float* const channels[] = { zone.left.data(), stereo ? zone.right.data() : nullptr };
        reader->read(channels, 2, 0, frames);
        zone.sampleRate = reader->sampleRate;
        reader.reset();
        if (!stereo)
            zone.right = zone.left;

        replaceNonFinite(zone.left);
        replaceNonFinite(zone.right);
        zone.analyse();
        total += bytesPerFrame * zone.left.size();
    }
}

} // namespace vorlan
