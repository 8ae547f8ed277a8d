#include "processor/Processor.h"

namespace vorlan
{

void Processor::loadSamples(juce::AudioFormatManager&) {}

} // namespace vorlan
