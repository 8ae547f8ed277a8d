#include "HostFixture.h"

namespace vorlan::host::testing
{
namespace
{

// What the host sees of one parameter: the VST3 ID JUCE's wrapper derives from our ID,
// the name, the value text at both ends of the range, and the default.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* lowText;
    const char* highText;
    const char* defaultText;
};

juce::String hostId(const char* id)
{
    return juce::String(juce::VST3ClientExtensions::convertJuceParameterId(id, true));
}

void expectParameters(HostedPlugin& plugin, const std::vector<ExpectedParameter>& expected)
{
    const auto& parameters = plugin.instance().getParameters();
    // Ours, then the wrapper's Bypass, then its 16 x 130 MIDI controller parameters.
    ASSERT_EQ(parameters.size(), static_cast<int>(expected.size()) + 1 + 2080);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        auto* p = parameters[static_cast<int>(i)];
        const auto& e = expected[i];
        SCOPED_TRACE(e.id);
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->getParameterID(), hostId(e.id));
        EXPECT_EQ(p->getName(256), e.name);
        EXPECT_EQ(p->getText(0.0f, 256), e.lowText);
        EXPECT_EQ(p->getText(1.0f, 256), e.highText);
        EXPECT_EQ(p->getText(p->getDefaultValue(), 256), e.defaultText);
        EXPECT_EQ(p->getText(p->getValue(), 256), e.defaultText);
        EXPECT_TRUE(p->isAutomatable());
    }
    auto* bypass = parameters[static_cast<int>(expected.size())];
    EXPECT_EQ(bypass->getName(256), "Bypass");
    EXPECT_EQ(plugin.instance().getBypassParameter(), bypass);
    auto* firstController = parameters[static_cast<int>(expected.size()) + 1];
    EXPECT_EQ(firstController->getName(256), "MIDI CC 0|0");
    EXPECT_FALSE(firstController->isAutomatable());
    EXPECT_EQ(parameters.getLast()->getName(256), "MIDI CC 15|129");
}

const std::vector<ExpectedParameter> globals{
    { "tone", "Tone", "0.0000000", "1.0000000", "1.0000000" },
    { "vowel", "Vowel", "0.0000000", "1.0000000", "0.4500000" },
    { "voice", "Character", "0.0000000", "1.0000000", "0.5000000" },
    { "glide", "Glide", "0.0000000", "2.0000000", "0.0000000" },
    { "vibrato", "Vibrato", "0.0000000", "1.0000000", "0.0000000" },
    { "attack", "Attack", "0.0000000", "1.0000000", "0.0000000" },
    { "release", "Release", "0.0000000", "3.0000000", "0.0000000" },
    { "drive", "Saturation", "0.0000000", "1.0000000", "0.0000000" },
    { "echo", "Echo", "0.0000000", "1.0000000", "0.0000000" },
    { "time", "Echo time", "0.0200000", "1.5000000", "0.2330000" },
    { "feedback", "Feedback", "0.0000000", "0.8500000", "0.3600000" },
    { "space", "Space", "0.0000000", "1.0000000", "0.0000000" },
    { "gain", "Output gain", "0.0000000", "1.0000000", "1.0000000" },
};

std::vector<ExpectedParameter> withGlobals(std::vector<ExpectedParameter> own)
{
    own.insert(own.end(), globals.begin(), globals.end());
    return own;
}

TEST(HostedParameters, WithoutInstrumentFileOnlySelectorAndGlobals)
{
    BundleCopy copy;
    juce::String error;
    auto plugin = HostedPlugin::load(copy.bundle(), 48000.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    expectParameters(*plugin, withGlobals({ { "sample", "Sample", "Key map", "-", "Key map" } }));
}

TEST(HostedParameters, PerSampleParametersComeFirstInLayoutOrder)
{
    BundleCopy copy;
    copy.resources().getChildFile("instrument.json").replaceWithText(R"({
        "samples": [
            { "name": "Ah", "gain": -6, "pitch": 0.5, "note": 60 },
            { "name": "Ah" },
            { "name": "Oo", "note": 60.9 }
        ],
        "selectedSample": 1
    })");
    juce::String error;
    auto plugin = HostedPlugin::load(copy.bundle(), 44100.0, 256, error);
    ASSERT_NE(plugin, nullptr) << error;
    expectParameters(*plugin, withGlobals({
                                  { "0_gain", "0_dB", "-60.0", "6.0", "-6.0" },
                                  { "0_pitch", "0_st", "-24.00", "24.00", "0.50" },
                                  { "0_note", "0_MIDI", "0", "127", "60" },
                                  { "1_gain", "1_dB", "-60.0", "6.0", "0.0" },
                                  { "1_pitch", "1_st", "-24.00", "24.00", "0.00" },
                                  { "1_note", "1_MIDI", "0", "127", "37" },
                                  { "2_gain", "2_dB", "-60.0", "6.0", "0.0" },
                                  { "2_pitch", "2_st", "-24.00", "24.00", "0.00" },
                                  { "2_note", "2_MIDI", "0", "127", "60" },
                                  { "sample", "Sample", "Key map", "Oo", "Ah (2)" },
                              }));
}

} // namespace
} // namespace vorlan::host::testing
