/*
 * Turns the text form of a render's event list into ScheduledEvent records. Each line loses its
 * comment, is split on blanks and is checked field by field. The first bad line stops the parse
 * with a message giving its 1-based number and its text, and events then still holds the lines
 * parsed before it. A full parse ends with a sort by frame, which HostedPlugin::render needs
 * because it walks the events once, in order.
 */
#include "EventList.h"

#include <algorithm>

namespace vorlan::host
{
namespace
{
bool parseInteger(const juce::String& token, juce::int64& out)
{
    // Only digits and minus signs pass, so "+5", "1.0" or "1e3" are refused rather than read in
    // part.
    if (token.isEmpty() || !token.containsOnly("-0123456789"))
        return false;
    out = token.getLargeIntValue();
    return true;
}

bool inRange(juce::int64 v, juce::int64 lo, juce::int64 hi)
{
    return v >= lo && v <= hi;
}
} // namespace

juce::Result parseEventList(const juce::String& text, std::vector<ScheduledEvent>& events)
{
    events.clear();
    auto lines = juce::StringArray::fromLines(text);
    for (int lineIndex = 0; lineIndex < lines.size(); ++lineIndex)
    {
        const auto line = lines[lineIndex].upToFirstOccurrenceOf("#", false, false).trim();
        if (line.isEmpty())
            continue;
        const auto fail = [&](const char* why)
        { return juce::Result::fail("line " + juce::String(lineIndex + 1) + ": " + why + ": " + line); };

        auto tokens = juce::StringArray::fromTokens(line, " \t", "");
        tokens.removeEmptyStrings();
        // Every kind needs at least four fields: the frame, the kind and two more.
        if (tokens.size() < 4)
            return fail("too few fields");

        ScheduledEvent event;
        juce::int64 frame = 0;
        if (!parseInteger(tokens[0], frame) || frame < 0)
            return fail("bad frame");
        event.frame = frame;

        const auto kind = tokens[1];
        if (kind == "param")
        {
            // The name may hold blanks ("Output gain"): everything between the kind and the value.
            event.kind = ScheduledEvent::Kind::parameter;
            // This takes size minus 3 tokens starting at index 2. For "0 param Output gain 0.5"
            // that is tokens 2 and 3, "Output gain", and 0.5 becomes the value.
            event.parameterName = juce::StringArray(tokens.begin() + 2, tokens.size() - 3).joinIntoString(" ");
            event.normalisedValue = tokens.strings.getLast().getFloatValue();
            // The test is written as a negated range check, so a NaN value fails too.
            if (!(event.normalisedValue >= 0.0f && event.normalisedValue <= 1.0f))
                return fail("normalised value outside 0..1");
            events.push_back(event);
            continue;
        }

        juce::int64 channel = 0, number = 0, value = 0;
        if (!parseInteger(tokens[2], channel) || !inRange(channel, 1, 16))
            return fail("bad channel");
        if (!parseInteger(tokens[3], number) || !inRange(number, 0, 127))
            return fail("bad note or controller number");
        // The fifth field is optional here. Without it, value stays 0, which a four-field off line
        // then uses as its velocity.
        if (tokens.size() > 4 && (!parseInteger(tokens[4], value) || !inRange(value, 0, 127)))
            return fail("bad velocity or value");
        if (tokens.size() > 5)
            return fail("too many fields");
        event.channel = static_cast<int>(channel);
        event.number = static_cast<int>(number);
        event.value = static_cast<int>(value);

        if (kind == "on")
        {
            if (tokens.size() != 5)
                return fail("expected: frame on channel note velocity");
            event.kind = ScheduledEvent::Kind::noteOn;
        }
        else if (kind == "off")
            event.kind = ScheduledEvent::Kind::noteOff;
        else if (kind == "cc")
        {
            if (tokens.size() != 5)
                return fail("expected: frame cc channel controller value");
            event.kind = ScheduledEvent::Kind::controller;
        }
        else
            return fail("unknown event kind");
        events.push_back(event);
    }
    // The sort is stable, so events that share a frame keep the order of their lines.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScheduledEvent& a, const ScheduledEvent& b) { return a.frame < b.frame; });
    return juce::Result::ok();
}

} // namespace vorlan::host
