// Bytes of a sample's WAV file, loaded by a fresh Processor. A file is either refused (its
// zone stays empty and silent) or loaded within the limits: 1 or 2 channels of equal length,
// 8000..192000 Hz, at most 30 seconds, finite values; either way the instrument plays.
#include "FuzzSupport.h"

#include "ParameterIds.h"
#include "support/TemporaryFolder.h"

namespace vorlan::fuzz
{
namespace
{
test::TemporaryFolder* resources = nullptr;

void requireZoneWithinLimits(const SampleZone& zone)
{
    if (zone.empty())
        return;
    require(zone.sampleRate >= 8000.0 && zone.sampleRate <= 192000.0, "a zone's rate outside 8000..192000 Hz");
    require(zone.left.size() == zone.right.size(), "a zone's channels differ in length");
    require(static_cast<double>(zone.length()) <= 30.0 * zone.sampleRate, "a zone longer than 30 seconds");
    for (const auto* channel : { &zone.left, &zone.right })
        for (const float v : *channel)
            require(std::isfinite(v), "a zone holds a value that is not finite");
    require(zone.hop >= 1 && zone.frames.size() == (zone.left.size() + static_cast<std::size_t>(zone.hop) - 1) /
                                                       static_cast<std::size_t>(zone.hop),
            "a loaded zone was not analysed");
}
} // namespace
} // namespace vorlan::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace vorlan::fuzz;
    initialiseJuce();
    resources = new vorlan::test::TemporaryFolder("vorlan-fuzz-wav"); // lives for the whole run
    resources->write("instrument.json",
                     R"({"playback":"keyboard","selectedSample":0,"samples":[{"name":"Fuzzed","note":60}]})");
    resources->file("samples").createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vorlan;
    using namespace vorlan::fuzz;
    if (size > maxInputBytes)
        return 0;
    resources->file("samples/000.wav").replaceWithData(data, size);

    Processor processor(resources->folder);
    requireZoneWithinLimits(processor.engine.zones[0]);

    requireSoundOutput(processor); // the sample alone, keyed
    processor.parameters.getParameter(sampleChoiceId)->setValueNotifyingHost(0.0f);
    requireSoundOutput(processor); // Key map one-shots
    const double tail = processor.getTailLengthSeconds();
    require(std::isfinite(tail) && tail >= 0.0, "the tail length is not a finite duration");
    return 0;
}
