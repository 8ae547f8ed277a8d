#include "support/BenchCounters.h"
#include "support/BenchScenarios.h"

#include <benchmark/benchmark.h>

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

// The peer first, so the summary has it before the blocks it is compared with.
BENCHMARK(juceSamplerPeer)->Unit(benchmark::kMicrosecond);
BENCHMARK(processBlock)
    ->ArgName("case")
    ->Arg(static_cast<int>(Playing::keyedVoicesEveryEffect))
    ->Arg(static_cast<int>(Playing::keyMapVoicesNeutral))
    ->Arg(static_cast<int>(Playing::fewVoicesEveryEffect))
    ->Arg(static_cast<int>(Playing::silenceNeutral))
    ->Unit(benchmark::kMicrosecond);

} // namespace vorlan::bench
