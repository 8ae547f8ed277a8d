#pragma once

#include <benchmark/benchmark.h>

namespace vorlan::bench
{

// Counter names shared by the benchmarks and the summary printed after a run.
inline constexpr const char* realtimeCounter = "x_realtime";
inline constexpr const char* voiceSecondsCounter = "voice_s";
inline constexpr const char* peerLabel = "JUCE Synthesiser + SamplerVoice x 64, no effects";

// Audio seconds per CPU second (the real-time factor) and, when voices played, voice-seconds per CPU second.
inline void setPlayingCounters(benchmark::State& state, double audioSeconds, double voiceSeconds)
{
    state.counters[realtimeCounter] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    if (voiceSeconds > 0.0)
        state.counters[voiceSecondsCounter] = benchmark::Counter(voiceSeconds, benchmark::Counter::kIsRate);
}

} // namespace vorlan::bench
