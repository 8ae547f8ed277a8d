#include "../tests/support/ZoneFixtures.h"
#include "processor/SampleEngine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace vorlan
{

// Thirty seconds of stereo phrases at 48000 Hz: tones of changing pitch and level with short gaps, so the analysis
// meets sounding, silent and onset frames alike.
static const SampleZone& thirtySecondZone()
{
    static const SampleZone zone = []
    {
        const double rate = 48000.0;
        std::vector<float> left;
        std::vector<float> right;
        for (int phrase = 0; phrase < 60; ++phrase)
        {
            const double pitch = 90.0 + 37.0 * (phrase % 11);
            const double level = 0.1 + 0.08 * (phrase % 7);
            left = fixtures::joined(left, fixtures::sine(21600, pitch, rate, level));
            right = fixtures::joined(right, fixtures::sine(21600, pitch, rate, level * 0.8, 300));
            left = fixtures::joined(left, fixtures::constant(2400, 0.0f));
            right = fixtures::joined(right, fixtures::constant(2400, 0.0f));
        }
        return fixtures::stereoZone(left, right, rate);
    }();
    return zone;
}

static std::unique_ptr<SampleEngine> engineWithZone()
{
    auto engine = std::make_unique<SampleEngine>();
    engine->zones[0] = thirtySecondZone();
    engine->sampleCount = 1;
    engine->settings[0].note = 60;
    engine->refreshTables();
    return engine;
}

static void analyseThirtySeconds(benchmark::State& state)
{
    SampleZone zone = thirtySecondZone();
    for (auto _ : state)
    {
        zone.analyse();
        benchmark::DoNotOptimize(zone.frames.data());
    }
    state.SetItemsProcessed(state.iterations() * zone.length());
    state.SetLabel("items = zone samples");
}
BENCHMARK(analyseThirtySeconds)->Unit(benchmark::kMillisecond);

// Argument: the read step in thousandths.
static void readPitchShiftedFrames(benchmark::State& state)
{
    auto engine = engineWithZone();
    const SampleZone& zone = engine->zones[0];
    const double step = static_cast<double>(state.range(0)) / 1000.0;
    Voice voice;
    voice.sample = 0;
    voice.note = 60;
    voice.nextSplice = zone.hop;
    const Voice start = voice;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(engine->readPitchShifted(voice, zone, step));
        if (++voice.age >= zone.length())
            voice = start;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = frames");
}
BENCHMARK(readPitchShiftedFrames)->Arg(1000)->Arg(700)->Arg(1500);

enum VoiceKind
{
    keyedAbove,
    keyedBelow,
    oneShots
};

// 64 busy voices of one kind, restarted together when they end.
static void renderSixtyFourVoices(benchmark::State& state)
{
    auto engine = engineWithZone();
    const auto kind = static_cast<VoiceKind>(state.range(0));
    engine->keyboardMode = true; // Key map notes transposed from the nearest root
    const auto startAll = [&]
    {
        for (int i = 0; i < numVoices; ++i)
        {
            if (kind == oneShots)
                engine->startKeyMapNote(65, 0.5f);
            else
                engine->startVoice(0, 0.5f, kind == keyedAbove ? 5 : -5, kind == keyedAbove ? 65 : 55, 1);
        }
    };
    startAll();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(engine->renderFrame(1.0));
        if (engine->voices[0].sample < 0)
            startAll();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kind == oneShots ? "one-shots; items = frames" : "keyed; items = frames");
}
BENCHMARK(renderSixtyFourVoices)->Arg(keyedAbove)->Arg(keyedBelow)->Arg(oneShots);

} // namespace vorlan
