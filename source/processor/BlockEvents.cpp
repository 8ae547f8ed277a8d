#include "processor/BlockEvents.h"

#include <algorithm>
#include <cstdint>

namespace vorlan
{

namespace
{
// Room for this many keyboard notes in a block: far more than a mouse or computer keys can play between blocks.
constexpr int keyboardNotesPerBlock = 512;
constexpr std::size_t eventBytes = sizeof(std::int32_t) + sizeof(std::uint16_t) + 3;

bool isChannelMessage(const juce::MidiMessageMetadata& event)
{
    return event.numBytes > 0 && event.data[0] >= 0x80 && event.data[0] < 0xf0;
}

// What the keyboard state acts on: notes on and off, and all notes off.
bool changesKeyboard(const juce::MidiMessageMetadata& event)
{
    if (event.numBytes < 3)
        return false;
    const int type = event.data[0] & 0xf0;
    return type == 0x80 || type == 0x90 || (type == 0xb0 && event.data[1] == allNotesOffController);
}
} // namespace

BlockEvents::BlockEvents()
{
    toKeyboard.ensureSize(static_cast<std::size_t>(keyboardRun + keyboardNotesPerBlock) * eventBytes);
    fromKeyboard.ensureSize(static_cast<std::size_t>(keyboardNotesPerBlock) * eventBytes);
}

void BlockEvents::begin(const juce::MidiBuffer& host, juce::MidiKeyboardState& keyboard, int frames)
{
    fromKeyboard.clear();
    keyboardFloor = 0;
    if (frames > 0)
    {
        int count = 0;
        for (const auto event : host)
        {
            if (!changesKeyboard(event))
                continue;
            run[static_cast<std::size_t>(count)] = event.data;
            if (++count == keyboardRun)
            {
                passToKeyboard(keyboard, frames, count);
                count = 0;
            }
        }
        passToKeyboard(keyboard, frames, count);
    }

    hostNext = host.cbegin();
    hostEnd = host.cend();
    skipToChannelMessage();
    keyboardNext = fromKeyboard.cbegin();
    keyboardEnd = fromKeyboard.cend();
}

// The keyboard state reads the run under its lock and then adds the notes queued on screen, spread over the block,
// in front of the run; those are kept in order for the block. Each hand-over spreads only the notes queued since the
// last one, so a note taken later is placed no earlier than the last one taken: presses and releases made while the
// block is handed over still act in the order they were made.
void BlockEvents::passToKeyboard(juce::MidiKeyboardState& keyboard, int frames, int count)
{
    // JUCE's buffer looks for an event's place from its start. Added last to first, each at a position below the
    // ones already there, every note of the run finds its place at once.
    for (int k = count; k > 0; --k)
        toKeyboard.addEvent(run[static_cast<std::size_t>(k - 1)], 3, frames + k);
    keyboard.processNextMidiBuffer(toKeyboard, 0, frames, true);
    for (const auto event : toKeyboard)
    {
        if (event.samplePosition >= frames)
            break;
        keyboardFloor = std::max(keyboardFloor, event.samplePosition);
        fromKeyboard.addEvent(event.data, event.numBytes, keyboardFloor);
    }
    toKeyboard.clear();
}

void BlockEvents::skipToChannelMessage()
{
    // System messages never play a note, and reading past them copies nothing.
    while (hostNext != hostEnd && !isChannelMessage(*hostNext))
        ++hostNext;
}

int BlockEvents::nextPosition() const
{
    int position = none;
    if (hostNext != hostEnd)
        position = (*hostNext).samplePosition;
    if (keyboardNext != keyboardEnd)
        position = std::min(position, (*keyboardNext).samplePosition);
    return position;
}

juce::MidiMessageMetadata BlockEvents::take()
{
    // At the same position the host's event goes first.
    const bool fromHost = hostNext != hostEnd &&
                          (keyboardNext == keyboardEnd || (*hostNext).samplePosition <= (*keyboardNext).samplePosition);
    if (fromHost)
    {
        const auto event = *hostNext;
        ++hostNext;
        skipToChannelMessage();
        return event;
    }
    const auto event = *keyboardNext;
    ++keyboardNext;
    return event;
}

} // namespace vorlan
