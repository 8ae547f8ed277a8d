/*
 * Times three parts of SampleEngine on one 30-second stereo zone at 48 kHz: the zone's analysis,
 * pitch-shifted reading for a single voice at three read steps, and rendering with every voice
 * started at once. engineWithZone builds the shared engine: the zone goes in slot 0, one sample is
 * declared with root note 60, and refreshTables is called after those settings are in place.
 */
#include "SampleEngine.h"
#include "support/BenchCounters.h"
#include "support/ThirtySecondZone.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace vorlan
{

static std::unique_ptr<SampleEngine> engineWithZone()
{
    auto engine = std::make_unique<SampleEngine>();
    engine->zones[0] = bench::thirtySecondZone();
    engine->sampleCount = 1;
    engine->settings[0].note = 60;
    engine->refreshTables();
    return engine;
}

static void analyseThirtySeconds(benchmark::State& state)
{
    SampleZone zone = bench::thirtySecondZone();
    for (auto _ : state)
    {
        zone.analyse();
        benchmark::DoNotOptimize(zone.frames.data());
    }
    state.SetItemsProcessed(state.iterations() * zone.length());
    bench::setPlayingCounters(state, static_cast<double>(state.iterations()) * zone.length() / zone.sampleRate, 0.0);
    state.SetLabel("30 s stereo at 48 kHz; items = zone samples");
}
BENCHMARK(analyseThirtySeconds)->Unit(benchmark::kMillisecond);

// Argument: the read step in thousandths.
static void readPitchShiftedFrames(benchmark::State& state)
{
    auto engine = engineWithZone();
    const SampleZone& zone = engine->zones[0];
    // Range argument in thousandths: 1000 gives step 1.0, 700 gives 0.7 and 1500 gives 1.5.
    const double step = static_cast<double>(state.range(0)) / 1000.0;
    Voice voice;
    voice.sample = 0;
    voice.note = 60;
    voice.nextSplice = zone.hop;
    // A copy of the initial voice, used to restart the read.
    const Voice start = voice;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(engine->readPitchShifted(voice, zone, step));
        // Age advances one frame per iteration; once it reaches the zone's length the voice is
        // reset to its start, so reads stay within the zone.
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
        // A negative sample on the first voice marks it as ended; every voice is then started
        // again together.
        if (engine->voices[0].sample < 0)
            startAll();
    }
    // Each iteration renders one frame, so items count frames.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kind == oneShots ? "one-shots; items = frames" : "keyed; items = frames");
}
BENCHMARK(renderSixtyFourVoices)->Arg(keyedAbove)->Arg(keyedBelow)->Arg(oneShots);

} // namespace vorlan
