#include "GlobalControlRoles.h"
#include "processor/Processor.h"
#include "support/TemporaryFolder.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace vorlan
{
namespace
{

using test::TemporaryFolder;

constexpr double rate = 48000.0;
constexpr int blockFrames = 512;
constexpr int phraseFrames = 2 * 48000;

// A control's value away from its default: halfway to the farther end of its range.
float movedValue(const GlobalParameterSpec& control)
{
    const float farEnd = control.maximum - control.defaultValue >= control.defaultValue - control.minimum
                             ? control.maximum
                             : control.minimum;
    return 0.5f * (control.defaultValue + farEnd);
}

// One sample, rooted at 60 and played alone by the keys: a tone with an overtone, the overtone turned over on the
// right, so that the two sides differ for the controls that act on the stereo image.
class GlobalControlFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resources.write("instrument.json", R"({"samples": [{"name": "Tone", "note": 60}], "selectedSample": 0})");
        std::vector<float> left(static_cast<std::size_t>(3 * rate));
        std::vector<float> right(left.size());
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const double phase = 2.0 * std::numbers::pi * 261.63 * static_cast<double>(i) / rate;
            left[i] = static_cast<float>(0.4 * std::sin(phase) + 0.2 * std::sin(3.0 * phase));
            right[i] = static_cast<float>(0.4 * std::sin(phase) - 0.2 * std::sin(3.0 * phase));
        }
        ASSERT_TRUE(test::writeWav(resources.file("samples/000.wav"), { left, right }, rate));
    }

    // A phrase that gives every control something to act on: a held note, a second note on the same channel
    // while the first still sounds (a glide), both let go (a release), and silence after for the echo and the
    // reverb to ring into.
    std::vector<float> renderPhrase(const std::map<std::size_t, float>& settings)
    {
        auto processor = std::make_unique<Processor>(resources.folder, 1);
        for (const auto& [row, value] : settings)
        {
            auto* parameter = processor->parameters.getParameter(globalParameterSpecs[row].id);
            parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        }
        processor->prepareToPlay(rate, blockFrames);

        const std::vector<std::pair<int, juce::MidiMessage>> events = {
            { 0, juce::MidiMessage::noteOn(1, 60, 0.8f) },
            { 12000, juce::MidiMessage::noteOn(1, 67, 0.8f) },
            { 24000, juce::MidiMessage::noteOff(1, 60) },
            { 24000, juce::MidiMessage::noteOff(1, 67) },
        };
        std::vector<float> out;
        out.reserve(2 * phraseFrames);
        for (int start = 0; start < phraseFrames; start += blockFrames)
        {
            juce::MidiBuffer midi;
            for (const auto& [frame, message] : events)
                if (frame >= start && frame < start + blockFrames)
                    midi.addEvent(message, frame - start);
            juce::AudioBuffer<float> buffer(2, blockFrames);
            processor->processBlock(buffer, midi);
            for (int frame = 0; frame < blockFrames; ++frame)
            {
                out.push_back(buffer.getSample(0, frame));
                out.push_back(buffer.getSample(1, frame));
            }
        }
        return out;
    }

    TemporaryFolder resources;
};

// Each control, moved alone off its default, is heard: none is left out of what the chain checks before it passes
// the voices through untouched, or of what a block hands on. A control heard only with another one away from its
// default (globalControlRoles says which) gets that one moved in both renders.
TEST_F(GlobalControlFixture, EachMovedAloneChangesThePhrase)
{
    for (const GlobalControlRole& role : globalControlRoles)
    {
        const GlobalParameterSpec& control = globalParameterSpecs[role.row];
        std::map<std::size_t, float> before;
        if (role.heardOnlyWith)
            before[*role.heardOnlyWith] = movedValue(globalParameterSpecs[*role.heardOnlyWith]);
        std::map<std::size_t, float> after = before;
        after[role.row] = movedValue(control);

        const auto reference = renderPhrase(before);
        const auto moved = renderPhrase(after);
        float loudest = 0.0f;
        float largestChange = 0.0f;
        for (std::size_t i = 0; i < reference.size(); ++i)
        {
            loudest = std::max(loudest, std::abs(reference[i]));
            largestChange = std::max(largestChange, std::abs(moved[i] - reference[i]));
        }
        ASSERT_GT(loudest, 0.1f) << control.id << ": the phrase sounds";
        EXPECT_GT(largestChange, 1e-3f) << control.id << " moved to " << movedValue(control);
    }
}

} // namespace
} // namespace vorlan
