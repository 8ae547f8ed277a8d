#include "support/BenchCounters.h"
#include "support/BenchScenarios.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace vorlan::bench
{

// Whole processBlock calls; `x_realtime` is audio seconds per CPU second, `voice_s` voice-seconds per CPU second
// (the summary after the run compares it with the JUCE sampler peer of the same run).
template <typename Player> static void renderBlocks(benchmark::State& state, Player& player)
{
    double voiceBlocks = 0.0;
    for (auto _ : state)
        voiceBlocks += player.renderBlock();
    setPlayingCounters(state, static_cast<double>(state.iterations()) * benchBlock / benchRate,
                       voiceBlocks * benchBlock / benchRate);
}

static void processBlock(benchmark::State& state)
{
    const auto playing = static_cast<Playing>(state.range(0));
    PlayingScenario scenario(playing);
    state.SetLabel(describe(playing));
    renderBlocks(state, scenario);
}

static void juceSamplerPeer(benchmark::State& state)
{
    JuceSamplerPeer peer;
    state.SetLabel(peerLabel);
    renderBlocks(state, peer);
}

// Blocks dense with channel messages that start no voice (note-offs of keys not held, spread over channels and
// frames): the cost of reading a block's events. `per_event` is the time of a block divided by its events, which
// stays about the same from 64 to 2048 events when the cost is linear in them.
static void processBlockWithDenseMidi(benchmark::State& state)
{
    const auto events = static_cast<int>(state.range(0));
    Processor processor(demoResources());
    processor.prepareToPlay(benchRate, benchBlock);
    juce::AudioBuffer<float> output(2, benchBlock);
    juce::MidiBuffer dense;
    for (int k = 0; k < events; ++k)
        dense.addEvent(juce::MidiMessage::noteOff(1 + k % 16, k % 128), k * benchBlock / events);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        midi = dense; // the block empties it; refilled outside the timed call
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock(output, midi);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(events) * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    setPlayingCounters(state, static_cast<double>(state.iterations()) * benchBlock / benchRate, 0.0);
}

// The peer first, so the summary has it before the blocks it is compared with.
BENCHMARK(juceSamplerPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlock)
    ->ArgName("case")
    ->Arg(static_cast<int>(Playing::keyedVoicesEveryEffect))
    ->Arg(static_cast<int>(Playing::keyMapVoicesNeutral))
    ->Arg(static_cast<int>(Playing::fewVoicesEveryEffect))
    ->Arg(static_cast<int>(Playing::silenceNeutral))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlockWithDenseMidi)
    ->ArgName("events")
    ->Arg(64)
    ->Arg(512)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace vorlan::bench
