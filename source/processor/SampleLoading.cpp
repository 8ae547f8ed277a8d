#include "ParameterIds.h"
#include "SampleLimits.h"
#include "processor/ParallelJobs.h"
#include "processor/Processor.h"

#include <cmath>
#include <memory>
#include <vector>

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

// Decodes an accepted file straight into its zone's zeroed channels and analyses it; whatever the reader fails to
// deliver stays zero. A mono file's one channel is then copied to the right. Touches nothing but the zone and the
// reader, which it deletes when done, so files can be decoded side by side.
void decodeInto(SampleZone& zone, std::unique_ptr<juce::AudioFormatReader> reader)
{
    const auto frames = static_cast<int>(reader->lengthInSamples);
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
}

struct AcceptedFile
{
    SampleZone* zone;
    std::unique_ptr<juce::AudioFormatReader> reader;
};
} // namespace

void Processor::loadSamples(juce::AudioFormatManager& formats, int loadingThreads)
{
    const auto folder = resourcesFolder.getChildFile("samples");
    const bool oneByOne = loadingThreads <= 1;
    std::uint64_t total = 0;
    std::vector<AcceptedFile> accepted;

    // Which files are taken is decided here, in index order and from their headers alone, so the budget gives
    // the same answer however many threads decode them afterwards.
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

        total += bytesPerFrame * static_cast<std::uint64_t>(reader->lengthInSamples);
        auto& zone = engine.zones[static_cast<std::size_t>(i)];
        // On one thread a file is decoded as soon as it is taken: one file open at a time.
        if (oneByOne)
            decodeInto(zone, std::move(reader));
        else
            accepted.push_back({ &zone, std::move(reader) });
    }

    // Each reader has only read its header so far and is used from here on by the one thread that decodes it.
    ParallelJobs::run(accepted.size(), ParallelJobs::threadsFor(accepted.size(), loadingThreads),
                      [&accepted](std::size_t k) { decodeInto(*accepted[k].zone, std::move(accepted[k].reader)); });
}

} // namespace vorlan
