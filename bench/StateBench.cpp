/*
 * Times setStateInformation and getStateInformation on a single shared Processor. Each case builds
 * its state block once, outside the timed loop. Before timing, the saving case restores the block
 * once, so each save writes out the restored state.
 */
#include "../tests/support/StateBlock.h"
#include "processor/Processor.h"
#include "support/BenchScenarios.h"

#include <benchmark/benchmark.h>

#include <string>

// Restoring and then saving the state of an instance of the demo instrument: its own saved state, and the same with
// elements nested 20 000 levels deep inside the root, a state JUCE's XML parser would recurse through.
namespace vorlan::bench
{
namespace
{

Processor& instance()
{
    // A function-local static: every benchmark here shares this one instance, built from the demo
    // resources on first call.
    static Processor processor(demoResources());
    return processor;
}

juce::MemoryBlock plainState()
{
    juce::MemoryBlock block;
    instance().getStateInformation(block);
    return block;
}

juce::MemoryBlock nestedState()
{
    constexpr int levels = 20000;
    const auto plain = plainState();
    // Unwraps the saved binary back to XML text on one line with no header, so the nesting can be
    // spliced in as text.
    auto text = juce::AudioProcessor::getXmlFromBinary(plain.getData(), static_cast<int>(plain.getSize()))
                    ->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                    .toStdString();
    std::string nesting;
    // Starting at level 1 gives 19999 opening and 19999 closing tags; inside the root element that
    // makes 20000 levels.
    for (int level = 1; level < levels; ++level)
        nesting += "<a>";
    for (int level = 1; level < levels; ++level)
        nesting += "</a>";
    // rfind("</") finds the root's closing tag, so the nesting lands inside the root after its
    // last child.
    text.insert(text.rfind("</"), nesting);
    return test::stateBlockWithText(text);
}

void restoreState(benchmark::State& state, juce::MemoryBlock (*make)())
{
    const auto block = make();
    for (auto _ : state)
        instance().setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    // Records the size of the restored block beside the timing.
    state.counters["bytes"] = static_cast<double>(block.getSize());
}

void saveStateAfterRestoring(benchmark::State& state, juce::MemoryBlock (*make)())
{
    const auto block = make();
    instance().setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    for (auto _ : state)
    {
        juce::MemoryBlock saved;
        instance().getStateInformation(saved);
        benchmark::DoNotOptimize(saved.getData());
    }
}

} // namespace

BENCHMARK_CAPTURE(restoreState, plain, &plainState)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(restoreState, nested20000, &nestedState)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(saveStateAfterRestoring, plain, &plainState)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(saveStateAfterRestoring, nested20000, &nestedState)->Unit(benchmark::kMicrosecond);

} // namespace vorlan::bench
