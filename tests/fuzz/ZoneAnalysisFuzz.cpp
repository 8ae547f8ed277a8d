// A zone's audio given to SampleZone::analyse, then played by keyed voices that splice at the
// analysed periods and onsets. The analysis keeps its invariants for any finite audio at any
// rate that loading accepts, and the voices read only inside the zone and stay within -1..1.
#include "FuzzChecks.h"
#include "SampleEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vorlan::fuzz
{
namespace
{
constexpr std::size_t maxZoneLength = 200000;

// Input layout: 4 bytes rate, 1 byte stereo flag, 1 byte repeat count, 1 byte level exponent,
// then 16-bit samples (interleaved when stereo), each held for the repeat count.
SampleZone zoneFrom(const std::uint8_t* data, std::size_t size)
{
    SampleZone zone;
    std::uint32_t rateBits = 0;
    std::memcpy(&rateBits, data, 4);
    zone.sampleRate = 8000.0 + static_cast<double>(rateBits % 184001u);
    const bool stereo = (data[4] & 1) != 0;
    const int repeat = 1 + data[5];
    const float level = std::ldexp(1.0f / 32768.0f, -static_cast<int>(data[6] % 40));
    const std::size_t channels = stereo ? 2 : 1;
    // Long enough for many hops at any rate, short enough to analyse many inputs a second.
    const std::size_t count = std::min((size - 7) / (2 * channels), maxZoneLength / static_cast<std::size_t>(repeat));
    for (std::size_t k = 0; k < count; ++k)
        for (std::size_t ch = 0; ch < channels; ++ch)
        {
            std::int16_t raw = 0;
            std::memcpy(&raw, data + 7 + 2 * (k * channels + ch), 2);
            auto& target = ch == 0 ? zone.left : zone.right;
            target.insert(target.end(), static_cast<std::size_t>(repeat), static_cast<float>(raw) * level);
        }
    if (!stereo)
        zone.right = zone.left;
    return zone;
}

void requireAnalysisInvariants(const SampleZone& zone)
{
    const auto n = static_cast<std::size_t>(zone.length());
    const int hop = zone.hop;
    require(hop == analysisHop(zone.sampleRate) && hop >= 1, "the hop is not the rate's");
    require(zone.frames.size() == (n + static_cast<std::size_t>(hop) - 1) / static_cast<std::size_t>(hop),
            "not one frame per hop");
    require(!zone.onsets.empty() && zone.onsets.front() == 0, "the onsets do not begin with 0");
    for (std::size_t i = 1; i < zone.onsets.size(); ++i)
    {
        const int onset = zone.onsets[i];
        require(onset >= zone.onsets[i - 1] + hop, "an onset less than a hop after the one before");
        require(onset >= 0 && static_cast<std::size_t>(onset) < n, "an onset outside the zone");
        require(zone.frames[static_cast<std::size_t>(onset / hop)].sounding, "an onset in a silent frame");
    }
    const int d = decimationFactor(zone.sampleRate);
    const int lags = longestLag(zone.sampleRate, d);
    // The refinement moves a peak lag by at most half a lag; its rounding may pass that by an ulp.
    const double slack = 1e-9 * d;
    for (const auto& frame : zone.frames)
        if (frame.period != 0.0 &&
            !(frame.sounding && frame.period > 1.5 * d - slack && frame.period <= (lags - 0.5) * d + slack))
        {
            std::fprintf(stderr, "period %.17g, sounding %d, decimation %d, lags %d\n", frame.period,
                         frame.sounding ? 1 : 0, d, lags);
            require(false, "a period outside the searched lags or in a silent frame");
        }
}

// Keyed voices at several transpositions with vibrato-like pitch factors; every frame is finite
// and within -1..1.
void requirePlayable(SampleZone zone)
{
    auto engine = std::make_unique<SampleEngine>();
    engine->zones[0] = std::move(zone);
    engine->sampleCount = 1;
    engine->mappedCount = 1;
    engine->hostRate = 48000.0;
    engine->settings[0].note = 60;
    engine->refreshTables();
    const int frames = std::min(engine->zones[0].length() * 2 + 64, 20000);
    int transpose = 0;
    for (const int semitones : { 0, 5, 12, 24, -7, -24 })
    {
        engine->startVoice(0, 1.0f, semitones, 60 + semitones, 1);
        transpose = semitones;
    }
    for (int j = 0; j < frames; ++j)
    {
        const double factor = 1.0 + 0.08 * std::sin(j * 0.001);
        const auto out = engine->renderFrame(factor);
        require(std::isfinite(out.left) && std::isfinite(out.right) && std::abs(out.left) <= 1.0f &&
                    std::abs(out.right) <= 1.0f,
                "a voice frame not finite or beyond -1..1");
        if (j == frames / 2)
            engine->releaseNote(60 + transpose, 1);
    }
}
} // namespace
} // namespace vorlan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vorlan::fuzz;
    if (size < 7 || size > 1 << 16)
        return 0;
    auto zone = zoneFrom(data, size);
    zone.analyse();
    requireAnalysisInvariants(zone);
    requirePlayable(std::move(zone));
    return 0;
}
