/*
 * Renders each scripted playing on a fresh Processor at block sizes 512, 1, 67 and 4096, and
 * compares the interleaved stereo output bit for bit. `playings()` supplies events at absolute
 * frames. `render()` sets the parameters, prepares the processor, then hands each event to the
 * block that covers its frame, at an offset within that block. The test uses the 512-frame render
 * as the reference.
 */
#include "ParameterIds.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Voices and effects are rendered in runs of frames between events, so the audio must not depend on where the host
// cuts its blocks: the same events give the same samples, bit for bit, whether they come in blocks of 1 frame or
// of 4096.
namespace vorlan
{
namespace
{

struct TimedMessage
{
    int frame;
    juce::MidiMessage message;
};

struct Playing
{
    const char* name;
    int sampleChoice; // 0 = key map, k + 1 = sample k alone
    std::vector<TimedMessage> events;
};

// Each playing's events are in ascending frame order, which `render` relies on because it only
// ever moves forward through them. Events at the same frame keep their listed order.
std::vector<Playing> playings()
{
    using M = juce::MidiMessage;
    return {
        { "key map, an all-notes-off inside a block",
          0,
          { { 0, M::noteOn(1, 48, 0.8f) },
            { 300, M::noteOn(1, 60, 0.5f) },
            { 301, M::noteOn(1, 67, 1.0f) },
            { 9000, M::noteOn(2, 40, 0.7f) },
            { 20000, M::controllerEvent(9, 123, 0) },
            { 20001, M::noteOn(1, 72, 0.9f) },
            { 30000, M::noteOn(1, 55, 0.6f) } } },
        { "one sample: glide, release, above and below the root",
          4,
          { { 0, M::noteOn(1, 60, 0.8f) },
            { 2000, M::noteOn(1, 67, 1.0f) },
            { 5000, M::noteOff(1, 60) },
            { 7000, M::noteOn(1, 55, 0.6f) },
            { 7000, M::noteOn(2, 72, 0.9f) },
            { 16000, M::noteOff(1, 67) },
            { 16000, M::noteOff(2, 72) },
            { 26000, M::noteOn(1, 79, 0.9f) },
            { 40000, M::noteOff(1, 79) } } },
    };
}

std::vector<float> render(const Playing& playing, int block, int totalFrames)
{
    // A new processor for every render, so no voice, echo or parameter state carries over from an
    // earlier render.
    auto processor = std::make_unique<Processor>(juce::File(VORLAN_SOURCE_DIR).getChildFile("resources"));
    const auto set = [&](const char* id, float value)
    {
        auto* parameter = processor->parameters.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    };
    set(sampleChoiceId, static_cast<float>(playing.sampleChoice));
    for (const auto& [id, value] : { std::pair{ "tone", 0.6f },
                                     { "vowel", 0.2f },
                                     { "voice", 0.7f },
                                     { "drive", 0.5f },
                                     { "echo", 0.5f },
                                     { "time", 0.1f },
                                     { "feedback", 0.5f },
                                     { "space", 0.5f },
                                     { "gain", 0.9f },
                                     { "vibrato", 0.5f },
                                     { "glide", 0.05f },
                                     { "attack", 0.01f },
                                     { "release", 0.1f } })
        set(id, value);
    processor->prepareToPlay(48000.0, block);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    // `next` persists across blocks, so each event is added exactly once, in the first block whose
    // end passes its frame.
    std::size_t next = 0;
    for (int start = 0; start < totalFrames; start += block)
    {
        // The last block may be short: with blocks of 4096, eleven full blocks cover 45056 frames
        // and the last holds 2944.
        const int frames = std::min(block, totalFrames - start);
        buffer.setSize(2, frames, false, false, true);
        // Offsets are relative to the block start. With blocks of 67, the event at frame 300 falls
        // in the block starting at 268 and lands at offset 32.
        for (; next < playing.events.size() && playing.events[next].frame < start + frames; ++next)
            midi.addEvent(playing.events[next].message, playing.events[next].frame - start);
        processor->processBlock(buffer, midi);
        for (int j = 0; j < frames; ++j)
        {
            out.push_back(buffer.getSample(0, j));
            out.push_back(buffer.getSample(1, j));
        }
    }
    return out;
}

TEST(BlockSizeIndependence, SameEventsGiveTheSameSamplesWhateverTheBlockSize)
{
    constexpr int totalFrames = 48000;
    for (const auto& playing : playings())
    {
        SCOPED_TRACE(playing.name);
        const auto reference = render(playing, 512, totalFrames);
        float peak = 0.0f;
        for (float sample : reference)
            peak = std::max(peak, std::abs(sample));
        // Guards against a silent render, which would make every block size match trivially.
        EXPECT_GT(peak, 0.05f);

        for (int block : { 1, 67, 4096 })
        {
            const auto other = render(playing, block, totalFrames);
            // Every render yields 2 × totalFrames floats, since the short final block is trimmed
            // by `frames`.
            ASSERT_EQ(other.size(), reference.size());
            std::size_t firstDifference = other.size();
            for (std::size_t i = 0; i < other.size() && firstDifference == other.size(); ++i)
                if (std::memcmp(&other[i], &reference[i], sizeof(float)) != 0)
                    firstDifference = i;
            // Samples are interleaved left, right, so index / 2 is the frame.
            EXPECT_EQ(firstDifference, other.size())
                << "blocks of " << block << " differ from frame " << firstDifference / 2;
        }
    }
}

} // namespace
} // namespace vorlan
