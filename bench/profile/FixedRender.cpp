/*
 * Runs one named case for a fixed amount of work and prints a number taken from its result. main
 * requires exactly one argument and starts JUCE's runtime. run then matches the name, first
 * against the four playing cases, then the peer, the 30-second analysis and the demo construction.
 * The exit code is 0 on a match, 1 for an unknown name and 2 for a wrong argument count.
 */
#include "support/BenchScenarios.h"
#include "support/ThirtySecondZone.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>

// A fixed amount of work per case, the same on every run, for instruction counts under callgrind (bench/callgrind.sh
// counts only what runs inside measuredWork). Usage: vorlan_fixed_render <case>
namespace vorlan::bench
{

// 94 blocks of 512 frames is 48128 frames.
constexpr int fixedBlocks = 94; // about one second at 48 kHz

// noinline keeps each overload a function of its own for the profiler to count; it sums the voice
// counts returned by renderBlock, and printing the sum keeps the work from being discarded.
template <typename Player> [[gnu::noinline]] float measuredWork(Player& player)
{
    float peak = 0.0f;
    for (int i = 0; i < fixedBlocks; ++i)
        peak += static_cast<float>(player.renderBlock());
    return peak;
}

[[gnu::noinline]] float measuredWork(SampleZone& zone)
{
    zone.analyse();
    return static_cast<float>(zone.onsets.size());
}

[[gnu::noinline]] float measuredWork(const juce::File& resources)
{
    Processor processor(resources);
    return static_cast<float>(processor.engine.zones[0].length());
}

static int run(const char* name)
{
    const struct
    {
        const char* name;
        Playing playing;
    } playingCases[] = { { "keyed64-effects", Playing::keyedVoicesEveryEffect },
                         { "keymap64-neutral", Playing::keyMapVoicesNeutral },
                         { "keyed8-effects", Playing::fewVoicesEveryEffect },
                         { "silence-neutral", Playing::silenceNeutral } };
    for (const auto& c : playingCases)
    {
        if (std::strcmp(name, c.name) == 0)
        {
            PlayingScenario scenario(c.playing);
            std::printf("%s: %g\n", name, static_cast<double>(measuredWork(scenario)));
            return 0;
        }
    }
    if (std::strcmp(name, "juce-peer") == 0)
    {
        JuceSamplerPeer peer;
        std::printf("%s: %g\n", name, static_cast<double>(measuredWork(peer)));
        return 0;
    }
    if (std::strcmp(name, "analyse30s") == 0)
    {
        // The zone is built before measuredWork, so only analyse falls inside the counted
        // function.
        SampleZone zone = thirtySecondZone();
        std::printf("%s: %g\n", name, static_cast<double>(measuredWork(zone)));
        return 0;
    }
    if (std::strcmp(name, "construct-demo") == 0)
    {
        // Constructing the Processor is the counted work; the resources path is found before the
        // call.
        std::printf("%s: %g\n", name, static_cast<double>(measuredWork(demoResources())));
        return 0;
    }
    std::fprintf(stderr, "unknown case %s\n", name);
    return 1;
}

} // namespace vorlan::bench

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: vorlan_fixed_render <keyed64-effects|keymap64-neutral|keyed8-effects|"
                             "silence-neutral|juce-peer|analyse30s|construct-demo>\n");
        return 2;
    }
    // The Processor and the peer need JUCE's runtime, which is started before any case runs.
    juce::ScopedJuceInitialiser_GUI juce;
    return vorlan::bench::run(argv[1]);
}
