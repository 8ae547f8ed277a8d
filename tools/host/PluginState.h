#pragma once

#include <juce_core/juce_core.h>

namespace vorlan::host
{

// A state that HostedPlugin::saveState gave, with one attribute of the plug-in's own state root
// set to this value: the way to hand the plug-in a setting it keeps only in its state. An empty
// block when the state is not what JUCE's VST3 host and plug-in wrapper write.
juce::MemoryBlock withStateAttribute(const juce::MemoryBlock& hostState, const juce::String& attribute,
                                     const juce::String& value);

} // namespace vorlan::host
