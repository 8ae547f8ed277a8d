#include "support/SummaryReporter.h"

// The DSP library's benchmarks run without JUCE's runtime: nothing they time needs one.
int main(int argc, char** argv)
{
    return vorlan::bench::runBenchmarks(argc, argv);
}
