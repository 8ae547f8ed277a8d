#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>

namespace vorlan
{

// The controllers that stop every note, whatever their value.
inline constexpr int allSoundOffController = 120;
inline constexpr int allNotesOffController = 123;

// The events of one block that can play or stop a note, in the order they act: the host's channel messages, read
// straight from its buffer, and the on-screen keyboard's notes, merged in after host events of the same frame.
// Nothing of the host's buffer is copied, so a long system-exclusive message costs nothing and a dense block costs
// time in proportion to its events.
class BlockEvents
{
public:
    // Reserves room for the keyboard's notes of a block, so that taking them does not allocate.
    BlockEvents();

    // Starts a block of `frames` frames over the host's buffer, which must stay unchanged until the block ends.
    // With at least one frame, the keyboard state sees the host's notes and gives up the notes queued on screen.
    void begin(const juce::MidiBuffer& host, juce::MidiKeyboardState& keyboard, int frames);

    // The position of the next event; `none` when every event has been taken.
    int nextPosition() const;
    // The next event; only while nextPosition() is not `none`.
    juce::MidiMessageMetadata take();

    static constexpr int none = std::numeric_limits<int>::max();

private:
    void skipToChannelMessage();
    void passToKeyboard(juce::MidiKeyboardState& keyboard, int frames, int count);

    // The host's notes reach the keyboard state in runs, each under one hold of its lock.
    static constexpr int keyboardRun = 32;

    juce::MidiBufferIterator hostNext, hostEnd;
    juce::MidiBufferIterator keyboardNext, keyboardEnd;
    // The host's notes of one run, and the buffer the keyboard state reads them from, at positions after the block
    // so that the keyboard's own notes come before them.
    std::array<const juce::uint8*, keyboardRun> run{};
    juce::MidiBuffer toKeyboard;
    juce::MidiBuffer fromKeyboard;
    // The position of the last keyboard note taken in this block.
    int keyboardFloor = 0;
};

} // namespace vorlan
