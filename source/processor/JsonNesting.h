#pragma once

#include <juce_core/juce_core.h>

namespace vorlan
{

// How deep a JSON text nests, read as JUCE's JSON parser reads it but in one pass without recursion. That parser
// calls itself once an array or object level, so a text nested some tens of thousands of levels deep ends the
// stack of the thread that parses it; this looks first.
class JsonNesting
{
public:
    // Far above what the instrument's files need, far below what a 1 MB stack holds.
    static constexpr int maxDepth = 64;

    // Whether the arrays and objects of the text's first value nest no deeper than `depth`. Brackets inside strings
    // (quoted with " or ', as JUCE reads them, escapes included) do not count, nor does anything after the first
    // value closes, which the parser never reads.
    static bool isWithin(const juce::String& text, int depth = maxDepth);
};

} // namespace vorlan
