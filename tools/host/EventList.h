#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vorlan::host
{

// One timed event of a render: MIDI or a parameter change, at a frame of the whole render.
struct ScheduledEvent
{
    enum class Kind
    {
        noteOn,
        noteOff,
        controller,
        parameter
    };

    juce::int64 frame = 0;
    Kind kind = Kind::noteOn;
    int channel = 1; // MIDI channel 1..16
    int number = 0;  // note or controller number
    int value = 0;   // velocity or controller value
    juce::String parameterName;
    float normalisedValue = 0.0f;

    static ScheduledEvent midi(Kind kind, juce::int64 frame, int channel, int number, int value)
    {
        ScheduledEvent e;
        e.kind = kind;
        e.frame = frame;
        e.channel = channel;
        e.number = number;
        e.value = value;
        return e;
    }
    static ScheduledEvent noteOn(juce::int64 frame, int channel, int note, int velocity)
    {
        return midi(Kind::noteOn, frame, channel, note, velocity);
    }
    static ScheduledEvent noteOff(juce::int64 frame, int channel, int note)
    {
        return midi(Kind::noteOff, frame, channel, note, 0);
    }
    static ScheduledEvent controller(juce::int64 frame, int channel, int number, int value)
    {
        return midi(Kind::controller, frame, channel, number, value);
    }
};

// Text form, one event a line, '#' starts a comment:
//   <frame> on <channel> <note> <velocity>
//   <frame> off <channel> <note> [<velocity>]
//   <frame> cc <channel> <controller> <value>
//   <frame> param <parameter name> <normalised value>
// Events come out sorted by frame, keeping the order of lines within a frame.
juce::Result parseEventList(const juce::String& text, std::vector<ScheduledEvent>& events);

} // namespace vorlan::host
