#include "processor/AcceptedSample.h"

#include "processor/SampleLimits.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vorlan
{

namespace
{
void replaceNonFinite(std::vector<float>& values)
{
    for (auto& v : values)
        if (!std::isfinite(v))
            v = 0.0f;
}
} // namespace

AcceptedSample AcceptedSample::fromHeader(const juce::File& file, const juce::AudioFormatReader& reader)
{
    return { .file = file,
             .frames = reader.lengthInSamples,
             .stereo = reader.numChannels == 2,
             .sampleRate = reader.sampleRate };
}

bool AcceptedSample::hasUsableFormat(const juce::AudioFormatReader& reader)
{
    // A rate that is not a number fails both comparisons.
    return reader.numChannels >= 1 && reader.numChannels <= 2 && reader.sampleRate <= maxSampleRate &&
           reader.sampleRate >= minSampleRate;
}

void AcceptedSample::decodeInto(SampleZone& zone, juce::AudioFormatReader& reader) const
{
    const auto length = static_cast<std::size_t>(frames);
    zone.left.assign(length, 0.0f);
    zone.right.assign(stereo ? length : 0, 0.0f);
    // A reader with fewer channels than asked for zeroes the rest; one with more gives only those asked for.
    float* const channels[] = { zone.left.data(), stereo ? zone.right.data() : nullptr };
    reader.read(channels, 2, 0, static_cast<int>(frames));
    zone.sampleRate = sampleRate;
    if (!stereo)
        zone.right = zone.left;

    replaceNonFinite(zone.left);
    replaceNonFinite(zone.right);
    zone.analyse();
}

AcceptedSample::Reopened AcceptedSample::reopenInto(SampleZone& zone, juce::AudioFormatManager& formats) const
{
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return Reopened::notOpened;
    // The file may have been replaced since its header was checked.
    if (!hasUsableFormat(*reader))
        return Reopened::refused;
    decodeInto(zone, *reader);
    return Reopened::decoded;
}

} // namespace vorlan
