#pragma once

#include <juce_core/juce_core.h>

namespace vorlan
{

// Whether a parsed JSON object has the member `name` (exact case); false for anything but an object.
inline bool hasJsonMember(const juce::var& object, const juce::String& name)
{
    return name.isNotEmpty() && object.hasProperty(juce::Identifier(name));
}

// The member `name` of a parsed JSON object; void when absent or when `object` is no object.
inline juce::var jsonMember(const juce::var& object, const juce::String& name)
{
    return hasJsonMember(object, name) ? object[juce::Identifier(name)] : juce::var();
}

} // namespace vorlan
