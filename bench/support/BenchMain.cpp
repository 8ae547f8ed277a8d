#include "support/SummaryReporter.h"

#include <juce_events/juce_events.h>

// The processor benchmarks need JUCE's runtime, as a host provides it.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return vorlan::bench::runBenchmarks(argc, argv);
}
