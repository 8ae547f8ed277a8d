#include "ParameterIds.h"
#include "processor/AcceptedSample.h"
#include "processor/ParallelJobs.h"
#include "processor/Processor.h"
#include "processor/ResourceFiles.h"
#include "processor/SampleLimits.h"

#include <memory>
#include <vector>

namespace vorlan
{

namespace
{
// The order of the tests matters only for which one refuses a file; all must pass.
bool acceptable(const juce::AudioFormatReader& reader, std::uint64_t budgetLeft)
{
    if (!AcceptedSample::hasUsableFormat(reader))
        return false;
    const auto frames = reader.lengthInSamples;
    if (frames <= 0)
        return false;
    if (!(static_cast<double>(frames) <= maxSampleSeconds * reader.sampleRate))
        return false;
    return bytesPerFrame * static_cast<std::uint64_t>(frames) <= budgetLeft;
}

// A taken file waiting for a worker to decode it into its zone.
struct PendingSample
{
    SampleZone* zone;
    AcceptedSample sample;
};
} // namespace

void Processor::loadSamples(ResourceFiles& files, int loadingThreads)
{
    const auto folder = resourcesFolder.getChildFile("samples");
    const bool oneByOne = loadingThreads <= 1;
    std::uint64_t total = 0;
    std::vector<PendingSample> accepted;

    // Which files are taken is decided here, in index order and from their headers alone, so the budget gives
    // the same answer however many threads decode them afterwards.
    for (int i = 0; i < engine.sampleCount; ++i)
    {
        auto& pointers = sampleValues[static_cast<std::size_t>(i)];
        pointers = { .gain = parameters.getRawParameterValue(sampleParameterId(i, SampleParameter::gain)),
                     .pitch = parameters.getRawParameterValue(sampleParameterId(i, SampleParameter::pitch)),
                     .note = parameters.getRawParameterValue(sampleParameterId(i, SampleParameter::note)) };

        const auto file = folder.getChildFile(juce::String(i).paddedLeft('0', 3) + ".wav");
        const auto opened = AcceptedSample::open(files, file);
        const auto& reader = opened.reader;
        if (reader == nullptr || !acceptable(*reader, sampleMemoryBudget - total))
            continue;

        total += bytesPerFrame * static_cast<std::uint64_t>(reader->lengthInSamples);
        auto& zone = engine.zones[static_cast<std::size_t>(i)];
        const auto sample = AcceptedSample::fromHeader(file, *reader);
        // On one thread a file is decoded as soon as it is taken. Otherwise it is closed until a worker opens it
        // again, so no more files are open at once than there are threads: a host may have few descriptors left.
        if (oneByOne)
            sample.decodeInto(zone, *reader);
        else
            accepted.push_back({ &zone, sample });
    }

    // A worker that cannot open its file for want of descriptors, even after the door's waits, leaves it for
    // afterwards; each element is written by the one worker that took its file.
    std::vector<char> opened(accepted.size(), 0);
    ParallelJobs::run(accepted.size(), ParallelJobs::threadsFor(accepted.size(), loadingThreads),
                      [&](std::size_t k) {
                          opened[k] = accepted[k].sample.reopenInto(*accepted[k].zone, files) !=
                                      AcceptedSample::Reopened::notOpened;
                      });

    // The files left over, one at a time with nothing else of ours open; one that still cannot be opened stays
    // silent like a missing file.
    for (std::size_t k = 0; k < accepted.size(); ++k)
        if (opened[k] == 0)
            accepted[k].sample.reopenInto(*accepted[k].zone, files);
}

} // namespace vorlan
