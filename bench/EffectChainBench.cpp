/*
 * Times EffectChain::processFrame on a fixed 512-frame stereo sine input, once with every effect
 * value raised and once with the default values. Each benchmark prepares one chain at 48 kHz,
 * updates it once, then feeds all 512 frames through it per iteration.
 */
#include "EffectChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vorlan
{

constexpr int benchFramesPerIteration = 512;

static std::vector<StereoFrame> benchInput()
{
    std::vector<StereoFrame> frames(benchFramesPerIteration);
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        // 0.013 rad per frame at amplitude 0.6, with the right channel inverted and scaled by 0.8;
        // e.g. i = 100 gives x = 0.6·sin(1.3) ≈ 0.578 and right ≈ −0.462.
        const float x = 0.6f * std::sin(0.013f * static_cast<float>(i));
        frames[i] = { x, -0.8f * x };
    }
    return frames;
}

static void runChain(benchmark::State& state, const GlobalValues& values)
{
    auto chain = std::make_unique<EffectChain>();
    chain->prepare(48000.0);
    chain->update(values);
    const std::vector<StereoFrame> input = benchInput();
    for (auto _ : state)
    {
        for (const StereoFrame& frame : input)
        {
            const StereoFrame out = chain->processFrame(frame, true);
            benchmark::DoNotOptimize(out);
        }
    }
    // Items are frames: iterations times 512.
    state.SetItemsProcessed(state.iterations() * benchFramesPerIteration);
}

static void BM_EffectChainEveryStage(benchmark::State& state)
{
    GlobalValues values = defaultGlobalValues();
    values.tone = 0.6f;
    values.vowel = 0.2f;
    values.voice = 0.7f;
    values.drive = 0.5f;
    values.echo = 0.5f;
    values.feedback = 0.5f;
    values.space = 0.5f;
    values.gain = 0.9f;
    runChain(state, values);
}
BENCHMARK(BM_EffectChainEveryStage);

static void BM_EffectChainNeutral(benchmark::State& state)
{
    runChain(state, defaultGlobalValues());
}
BENCHMARK(BM_EffectChainNeutral);

} // namespace vorlan
