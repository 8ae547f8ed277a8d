#include "processor/Processor.h"
#include "support/AllocationCounter.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vorlan
{
namespace
{

using test::TemporaryFolder;

// Three samples at 48 kHz with roots 60, 62, 60: a constant 0.5 (left) / -0.25 (right),
// a short ramp, and a second constant. Their values make every frame's source obvious.
class BlockFixture : public ::testing::Test
{
protected:
    static constexpr int sampleFrames = 4800;

    void SetUp() override
    {
        resources.write("instrument.json", R"({"samples": [
            {"name": "A", "note": 60}, {"name": "B", "note": 62}, {"name": "C", "note": 60}]})");
        const std::vector<float> left(sampleFrames, 0.5f), right(sampleFrames, -0.25f);
        std::vector<float> rampUp(sampleFrames);
        for (int i = 0; i < sampleFrames; ++i)
            rampUp[static_cast<std::size_t>(i)] = static_cast<float>(i) / sampleFrames;
        ASSERT_TRUE(test::writeWav(resources.file("samples/000.wav"), { left, right }, 48000));
        ASSERT_TRUE(test::writeWav(resources.file("samples/001.wav"), { rampUp }, 48000));
        ASSERT_TRUE(test::writeWav(resources.file("samples/002.wav"), { left }, 48000));
        processor = std::make_unique<Processor>(resources.folder);
        processor->prepareToPlay(48000.0, 512);
    }

    void setParameter(const char* id, float value)
    {
        auto* parameter = processor->parameters.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    juce::AudioBuffer<float> render(int frames, juce::MidiBuffer midi = {}, int channels = 2)
    {
        juce::AudioBuffer<float> buffer(channels, frames);
        processor->processBlock(buffer, midi);
        EXPECT_TRUE(midi.isEmpty());
        return buffer;
    }

    int busyVoices() const
    {
        int busy = 0;
        for (const auto& voice : processor->engine.voices)
            busy += voice.sample >= 0 ? 1 : 0;
        return busy;
    }

    static juce::MidiBuffer midiOf(std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer midi;
        for (const auto& [message, position] : events)
            midi.addEvent(message, position);
        return midi;
    }

    // A system-exclusive message of the given length, framing bytes included.
    static std::vector<juce::uint8> sysEx(std::size_t bytes)
    {
        std::vector<juce::uint8> data(bytes, 0x42);
        data.front() = 0xf0;
        data.back() = 0xf7;
        return data;
    }

    TemporaryFolder resources;
    std::unique_ptr<Processor> processor;
};

TEST_F(BlockFixture, NoteOnStartsAtItsFrameAndEventsBeyondTheBlockAreDropped)
{
    auto out = render(
        64, midiOf({ { juce::MidiMessage::noteOn(1, 60, 1.0f), 5 }, { juce::MidiMessage::noteOn(1, 72, 1.0f), 64 } }));
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(out.getSample(0, j), 0.0f) << j;
    // Key map, key 60 plays both samples rooted at 60, layered.
    EXPECT_EQ(out.getSample(0, 5), 1.0f);
    EXPECT_EQ(out.getSample(1, 5), 0.25f);
    EXPECT_EQ(busyVoices(), 2);
}

TEST_F(BlockFixture, ZeroFrameBlockDropsMidiTakesThePreviewAndKeepsTheKeyboardQueue)
{
    processor->previewRequest = 1;
    render(0, midiOf({ { juce::MidiMessage::noteOn(1, 62, 1.0f), 0 } }));
    EXPECT_EQ(processor->previewRequest.load(), -1);
    EXPECT_EQ(busyVoices(), 1); // the preview; the note-on was lost

    processor->keyboardState.noteOn(1, 62, 1.0f);
    render(0);
    EXPECT_EQ(busyVoices(), 1);
    const auto out = render(16);
    EXPECT_EQ(busyVoices(), 2); // the queued key reaches the next block with frames
    // The preview and key 62 both read the ramp from its start.
    EXPECT_EQ(out.getSample(0, 0), 0.0f);
    EXPECT_EQ(out.getSample(0, 15), 2.0f * 15.0f / sampleFrames);
}

TEST_F(BlockFixture, SelectedSampleIsTransposedFromItsRootNoteAndReleasedByVelocityZero)
{
    setParameter("sample", 3); // sample 2 alone
    render(1, midiOf({ { juce::MidiMessage::noteOn(5, 64, 1.0f), 0 } }));
    ASSERT_EQ(busyVoices(), 1);
    const auto& voice = processor->engine.voices[0];
    EXPECT_EQ(voice.sample, 2);
    EXPECT_EQ(voice.note, 64);
    EXPECT_EQ(voice.channel, 5);
    EXPECT_DOUBLE_EQ(voice.targetRatio, std::exp2(4.0 / 12.0));

    // Velocity 0 on another channel leaves it; on its own channel releases it within 5 ms.
    render(1, midiOf({ { juce::MidiMessage::noteOn(4, 64, juce::uint8{ 0 }), 0 } }));
    EXPECT_EQ(processor->engine.voices[0].releaseLeft, 0);
    render(1, midiOf({ { juce::MidiMessage::noteOn(5, 64, juce::uint8{ 0 }), 0 } }));
    EXPECT_EQ(processor->engine.voices[0].releaseLength, 240);
    const auto tail = render(400);
    EXPECT_EQ(tail.getSample(0, 399), 0.0f);
    EXPECT_EQ(busyVoices(), 0);
}

TEST_F(BlockFixture, SelectorBeyondTheDeclaredSamplesPlaysNothing)
{
    TemporaryFolder empty;
    Processor bare(empty.folder);
    auto* choice = bare.parameters.getParameter("sample");
    choice->setValueNotifyingHost(1.0f); // "-": selects sample 0 of none
    juce::AudioBuffer<float> buffer(2, 32);
    auto midi = midiOf({ { juce::MidiMessage::noteOn(1, 60, 1.0f), 0 } });
    bare.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getMagnitude(0, 32), 0.0f);
    for (const auto& voice : bare.engine.voices)
        EXPECT_EQ(voice.sample, -1);
}

TEST_F(BlockFixture, PreviewsOutsideTheSamplesAreDroppedAndOthersIgnoreNoteOff)
{
    processor->previewRequest = 5;
    render(8);
    EXPECT_EQ(processor->previewRequest.load(), -1);
    EXPECT_EQ(busyVoices(), 0);

    processor->previewRequest = 1;
    render(8, midiOf({ { juce::MidiMessage::noteOff(1, 62), 4 }, { juce::MidiMessage::allNotesOff(1), 100 } }));
    ASSERT_EQ(busyVoices(), 1);
    EXPECT_EQ(processor->engine.voices[0].note, -1);
    render(sampleFrames);
    EXPECT_EQ(busyVoices(), 0); // played to its end
}

TEST_F(BlockFixture, AllNotesOffOnAnyChannelStopsVoicesAndTailsButNotTheKeyboard)
{
    setParameter("echo", 0.8f);
    setParameter("space", 0.7f);
    processor->keyboardState.noteOn(1, 60, 1.0f);
    render(512);
    processor->previewRequest = 0;
    const auto before = render(512);
    EXPECT_GT(before.getMagnitude(0, 512), 0.0f);

    const auto out = render(512, midiOf({ { juce::MidiMessage::allNotesOff(9), 100 } }));
    EXPECT_GT(out.getMagnitude(0, 100), 0.0f);
    EXPECT_EQ(out.getMagnitude(100, 412), 0.0f);
    EXPECT_EQ(busyVoices(), 0);
    EXPECT_TRUE(processor->keyboardState.isNoteOn(1, 60));
    EXPECT_EQ(render(2048).getMagnitude(0, 2048), 0.0f);
}

TEST_F(BlockFixture, SystemMessagesAndIncompleteMessagesAmongNotesChangeNothing)
{
    setParameter("echo", 0.5f);
    const auto phrase = midiOf({ { juce::MidiMessage::noteOn(1, 60, 0.8f), 3 },
                                 { juce::MidiMessage::noteOn(2, 62, 0.6f), 40 },
                                 { juce::MidiMessage::noteOff(2, 62), 90 } });
    const auto reference = render(128, phrase);
    const int referenceVoices = busyVoices();
    ASSERT_EQ(referenceVoices, 3);

    processor = std::make_unique<Processor>(resources.folder);
    processor->prepareToPlay(48000.0, 512);
    setParameter("echo", 0.5f);
    auto noisy = phrase;
    for (const std::size_t bytes : { std::size_t{ 6 }, std::size_t{ 64 }, std::size_t{ 1024 } })
    {
        const auto data = sysEx(bytes);
        noisy.addEvent(data.data(), static_cast<int>(data.size()), 3);
        noisy.addEvent(data.data(), static_cast<int>(data.size()), 41);
    }
    // A note-on cut short after its key, and one with its status byte alone: neither is a whole note-on.
    const juce::uint8 noteOnWithoutVelocity[] = { 0x90, 64 };
    const juce::uint8 statusAlone[] = { 0x91 };
    noisy.addEvent(noteOnWithoutVelocity, 2, 10);
    noisy.addEvent(statusAlone, 1, 11);
    noisy.addEvent(juce::MidiMessage::pitchWheel(1, 9000), 12);
    noisy.addEvent(juce::MidiMessage::programChange(1, 5), 13);
    noisy.addEvent(juce::MidiMessage::controllerEvent(1, 7, 20), 14);
    noisy.addEvent(juce::MidiMessage::midiClock(), 15);

    const auto out = render(128, noisy);
    EXPECT_EQ(busyVoices(), referenceVoices);
    // The host's notes still reach the on-screen keyboard's state.
    EXPECT_TRUE(processor->keyboardState.isNoteOn(1, 60));
    EXPECT_FALSE(processor->keyboardState.isNoteOn(2, 62));
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 128; ++j)
            ASSERT_EQ(out.getSample(c, j), reference.getSample(c, j)) << c << " " << j;
}

TEST_F(BlockFixture, EvenChannelsTakeTheLeftOddChannelsTheRight)
{
    const auto out = render(8, midiOf({ { juce::MidiMessage::noteOn(1, 61, 1.0f), 0 } }), 4);
    setParameter("sample", 1);
    const auto single = render(8, midiOf({ { juce::MidiMessage::noteOn(1, 60, 1.0f), 0 } }), 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(single.getSample(c, 7), c % 2 == 0 ? 0.5f : -0.25f) << c;
    EXPECT_EQ(out.getNumChannels(), 4);
}

TEST_F(BlockFixture, NoVibratoKeepsAKeyedVoiceAtItsRootExactlyOnTheSample)
{
    setParameter("sample", 2); // the ramp, rooted at 62
    const auto out = render(512, midiOf({ { juce::MidiMessage::noteOn(1, 62, 1.0f), 0 } }));
    for (int j = 0; j < 512; ++j)
        ASSERT_EQ(out.getSample(0, j), static_cast<float>(j) / sampleFrames) << j;
}

TEST_F(BlockFixture, PrepareTakesNonPositiveRatesAs48kAndKeepsHighRatesForTheVoices)
{
    struct Case
    {
        double rate, voices, chain;
    };
    for (const auto& c :
         { Case{ 0.0, 48000.0, 48000.0 }, Case{ -1.0, 48000.0, 48000.0 }, Case{ std::nan(""), 48000.0, 48000.0 },
           Case{ 384000.0, 384000.0, 192000.0 }, Case{ 44100.0, 44100.0, 44100.0 } })
    {
        processor->prepareToPlay(c.rate, 64);
        EXPECT_EQ(processor->engine.hostRate, c.voices) << c.rate;
        EXPECT_EQ(processor->effects.sampleRate, c.chain) << c.rate;
    }
}

TEST_F(BlockFixture, BlockSizesDoNotChangeTheSound)
{
    const int total = 3 * 4096;
    const std::vector<std::pair<juce::MidiMessage, int>> phrase{
        { juce::MidiMessage::noteOn(1, 60, 0.8f), 3 }, { juce::MidiMessage::noteOn(1, 67, 0.5f), 700 },
        { juce::MidiMessage::noteOff(1, 60), 2000 },   { juce::MidiMessage::noteOn(2, 55, 1.0f), 5001 },
        { juce::MidiMessage::allSoundOff(3), 9000 },   { juce::MidiMessage::noteOn(1, 62, 0.7f), 9500 },
    };

    // A fresh instance each time: the reverb's own gain smoothing starts from its construction.
    const auto renderInBlocks = [&](int blockSize)
    {
        processor = std::make_unique<Processor>(resources.folder);
        for (const char* id : { "echo", "space", "drive", "vibrato", "vowel" })
            setParameter(id, 0.6f);
        setParameter("release", 0.05f);
        processor->prepareToPlay(48000.0, blockSize);
        juce::AudioBuffer<float> whole(2, total);
        for (int start = 0; start < total; start += blockSize)
        {
            const int frames = std::min(blockSize, total - start);
            juce::MidiBuffer midi;
            for (const auto& [message, position] : phrase)
                if (position >= start && position < start + frames)
                    midi.addEvent(message, position - start);
            juce::AudioBuffer<float> block(2, frames);
            processor->processBlock(block, midi);
            juce::AudioBuffer<float> nothing(2, 0);
            juce::MidiBuffer noMidi;
            processor->processBlock(nothing, noMidi);
            for (int c = 0; c < 2; ++c)
                whole.copyFrom(c, start, block, c, 0, frames);
        }
        return whole;
    };

    const auto reference = renderInBlocks(total);
    EXPECT_GT(reference.getMagnitude(0, total), 0.1f);
    for (int blockSize : { 1, 7, 64, 4096 })
    {
        const auto out = renderInBlocks(blockSize);
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < total; ++j)
                ASSERT_EQ(out.getSample(c, j), reference.getSample(c, j))
                    << "block " << blockSize << " channel " << c << " frame " << j;
    }
}

TEST_F(BlockFixture, SteadyStateProcessingAllocatesNothing)
{
    for (const char* id : { "echo", "space", "drive", "vibrato", "vowel", "voice" })
        setParameter(id, 0.7f);
    setParameter("tone", 0.3f);
    setParameter("release", 0.2f);
    setParameter("attack", 0.01f);
    setParameter("glide", 0.05f);

    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    juce::AudioBuffer<float> buffer(2, 512);
    processor->processBlock(buffer, midi); // the first update sets the chain up
    const auto sysEx64 = sysEx(64);
    const auto sysEx1024 = sysEx(1024);

    std::size_t allocations = 0;
    for (int block = 0; block < 40; ++block)
    {
        midi.clear();
        if (block % 4 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 55 + block % 12, 0.9f), 17);
        if (block % 4 == 2)
            midi.addEvent(juce::MidiMessage::noteOff(1, 55 + (block - 2) % 12), 300);
        if (block == 10)
            processor->previewRequest = 1;
        if (block == 20)
            setParameter("sample", 1);
        if (block == 30)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
        // System-exclusive messages beside notes: JUCE would allocate for a copy of either as a juce::MidiMessage.
        if (block % 4 == 1)
        {
            midi.addEvent(sysEx64.data(), static_cast<int>(sysEx64.size()), 10);
            midi.addEvent(juce::MidiMessage::noteOn(2, 60, 0.5f), 10);
            midi.addEvent(sysEx1024.data(), static_cast<int>(sysEx1024.size()), 200);
            midi.addEvent(juce::MidiMessage::noteOff(2, 60), 400);
        }
        test::AllocationScope scope;
        processor->processBlock(buffer, midi);
        allocations += scope.count();
        if (block == 21) // the note beside the system-exclusive messages plays
        {
            EXPECT_TRUE(std::any_of(processor->engine.voices.begin(), processor->engine.voices.end(),
                                    [](const Voice& v) { return v.sample == 0 && v.note == 60 && v.channel == 2; }));
        }
    }
    EXPECT_EQ(allocations, 0u);

    // Blocks denser than any host sends: reading them must not grow anything either.
    for (const int count : { 3073, 10000 })
    {
        midi.clear();
        for (int k = 0; k < count; ++k)
        {
            const int channel = 1 + k % 16;
            if (k % 3 == 0)
                midi.addEvent(juce::MidiMessage::noteOff(channel, k % 128), k % 512);
            else if (k % 3 == 1)
                midi.addEvent(juce::MidiMessage::controllerEvent(channel, 1, k % 128), k % 512);
            else
                midi.addEvent(juce::MidiMessage::noteOn(channel, k % 128, 0.5f), k % 512);
        }
        ASSERT_EQ(midi.getNumEvents(), count);
        test::AllocationScope scope;
        processor->processBlock(buffer, midi);
        EXPECT_EQ(scope.count(), 0u) << count << " events";
    }
}

// The on-screen keyboard's notes join the host's after the host's events of the same frame, and the host's notes
// reach the keyboard's state however many a block holds.
TEST_F(BlockFixture, KeyboardNotesFollowHostEventsOfTheirFrameInDenseBlocks)
{
    // Key map: key 62 plays sample 1 alone, key 60 samples 0 and 2. The first free voice goes to the first event.
    processor->keyboardState.noteOn(1, 60, 1.0f);
    render(64, midiOf({ { juce::MidiMessage::noteOn(1, 62, 1.0f), 0 } }));
    EXPECT_EQ(processor->engine.voices[0].sample, 1);
    EXPECT_EQ(processor->engine.voices[1].sample, 0);
    EXPECT_EQ(processor->engine.voices[2].sample, 2);
    render(1, midiOf({ { juce::MidiMessage::allNotesOff(1), 0 } }));

    // Hundreds of host notes on keys no pad plays, before and after a queued key, all shown on the keyboard; the
    // key plays.
    juce::MidiBuffer dense;
    for (int k = 0; k < 300; ++k)
        dense.addEvent(juce::MidiMessage::noteOn(2 + k % 15, k % 50, 0.5f), k);
    processor->keyboardState.noteOn(1, 60, 1.0f);
    render(512, dense);
    for (int k = 0; k < 300; ++k)
        ASSERT_TRUE(processor->keyboardState.isNoteOn(2 + k % 15, k % 50)) << k;
    EXPECT_EQ(busyVoices(), 2);
    EXPECT_EQ(processor->engine.voices[0].sample, 0);
    EXPECT_EQ(processor->engine.voices[1].sample, 2);

    juce::MidiBuffer offs;
    for (int k = 0; k < 300; ++k)
        offs.addEvent(juce::MidiMessage::noteOff(2 + k % 15, k % 50), 511 - k);
    render(512, offs);
    for (int k = 0; k < 300; ++k)
        ASSERT_FALSE(processor->keyboardState.isNoteOn(2 + k % 15, k % 50)) << k;
    EXPECT_TRUE(processor->keyboardState.isNoteOn(1, 60)); // held on screen, never released by the host
}

// Lets go of a key held on screen the moment the keyboard state reads a given host note, as a player may while a
// block is being handed over.
class ReleaseOnHostNote : public juce::MidiKeyboardState::Listener
{
public:
    ReleaseOnHostNote(juce::MidiKeyboardState& keys, int channelToWatch, int noteToWatch, int keyToRelease)
        : state(keys), hostChannel(channelToWatch), hostNote(noteToWatch), heldKey(keyToRelease)
    {
    }

    void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float) override
    {
        if (channel == hostChannel && note == hostNote)
            state.noteOff(1, heldKey, 0.0f);
    }
    void handleNoteOff(juce::MidiKeyboardState*, int, int, float) override {}

private:
    juce::MidiKeyboardState& state;
    const int hostChannel, hostNote, heldKey;
};

// Whichever of the host's notes the keyboard state is reading when a key is let go, its release acts after its
// press: the key's voice is released within the block and is gone by the end of the next.
TEST_F(BlockFixture, AKeyLetGoWhileTheHostsNotesAreHandedOverIsReleased)
{
    constexpr int hostChannel = 2, heldKey = 64;
    for (const int hostNote : { 0, 31, 32, 33, 100 })
    {
        SCOPED_TRACE(hostNote);
        processor = std::make_unique<Processor>(resources.folder);
        processor->prepareToPlay(48000.0, 512);
        setParameter("sample", 1); // sample 0 alone: keyed voices, released by their note-off

        // Two keys pressed a few milliseconds apart are spread over the block, the later one well after frame 0.
        processor->keyboardState.noteOn(1, 60, 1.0f);
        juce::Thread::sleep(4);
        processor->keyboardState.noteOn(1, heldKey, 1.0f);

        ReleaseOnHostNote listener(processor->keyboardState, hostChannel, hostNote, heldKey);
        processor->keyboardState.addListener(&listener);
        juce::MidiBuffer hostNotes;
        for (int k = 0; k < 120; ++k)
            hostNotes.addEvent(juce::MidiMessage::noteOn(hostChannel, k, 0.5f), 0);
        render(512, hostNotes);
        processor->keyboardState.removeListener(&listener);
        ASSERT_FALSE(processor->keyboardState.isNoteOn(1, heldKey));

        const auto voicesOfKey = [&](bool unreleasedOnly)
        {
            return std::count_if(processor->engine.voices.begin(), processor->engine.voices.end(),
                                 [&](const Voice& v) {
                                     return v.sample >= 0 && v.note == heldKey && v.channel == 1 &&
                                            (!unreleasedOnly || v.releaseLeft == 0);
                                 });
        };
        EXPECT_EQ(voicesOfKey(false), 1); // the press played
        EXPECT_EQ(voicesOfKey(true), 0);  // and its release followed it
        render(512);
        EXPECT_EQ(voicesOfKey(false), 0);
        // The other key, still held on screen, still sounds.
        EXPECT_TRUE(std::any_of(processor->engine.voices.begin(), processor->engine.voices.end(),
                                [](const auto& v) { return v.sample >= 0 && v.note == 60 && v.channel == 1; }));
    }
}

} // namespace
} // namespace vorlan
