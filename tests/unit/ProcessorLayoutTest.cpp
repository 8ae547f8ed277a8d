/*
 * Tests that a Processor built on a temporary resources folder turns its instrument.json into a
 * sample count, a mapped count, a playback mode, a "sample" choice parameter and per-sample
 * parameters, and that it answers fixed host queries. processorWith writes the file first and then
 * constructs the Processor on the folder, so each expectation checks what construction made of
 * that text. choicesOf and defaultChoiceOf both read the parameter with id sampleChoiceId.
 * InstrumentVariants runs one Processor per row of instrumentCases, whose rows hold raw pointers
 * into a static store of texts.
 */
#include "ParameterIds.h"
#include "processor/Processor.h"
#include "support/ParameterCounts.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{

using test::TemporaryFolder;

// A null instrumentJson writes nothing, so the Processor sees a folder with no instrument.json at
// all.
std::unique_ptr<Processor> processorWith(const TemporaryFolder& resources, const char* instrumentJson)
{
    if (instrumentJson != nullptr)
        resources.write("instrument.json", instrumentJson);
    return std::make_unique<Processor>(resources.folder);
}

juce::StringArray choicesOf(Processor& p)
{
    // An empty array, rather than a crash, when the parameter is missing or is not a choice, so
    // the comparison simply fails.
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p.parameters.getParameter(sampleChoiceId));
    return choice == nullptr ? juce::StringArray() : choice->choices;
}

int defaultChoiceOf(Processor& p)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p.parameters.getParameter(sampleChoiceId));
    // getDefaultValue is reached through the base class and gives the default on the 0 to 1 scale;
    // convertFrom0to1 maps it back to a choice index. For example, with six choices,
    // "selectedSample": 2 is expected to give index 3, which is "C", because "Key map" takes index
    // 0.
    const auto& asParameter = static_cast<juce::AudioProcessorParameter&>(*choice);
    return juce::roundToInt(choice->convertFrom0to1(asParameter.getDefaultValue()));
}

struct InstrumentCase
{
    const char* label;
    const char* json; // null: no instrument.json at all
    // Expected values: samples is engine.sampleCount, mapped is engine.mappedCount, and
    // defaultChoice is an index into choices.
    int samples;
    int mapped;
    bool keyboard;
    juce::StringArray choices;
    int defaultChoice;
};

// A bare fragment with no braces, so that fiveWith can append further keys after it.
const juce::String fiveSamples =
    R"("samples": [{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}, {"name": "E"}])";

juce::String fiveWith(const juce::String& extra)
{
    // For example, fiveWith("\"playback\": \"keys\"") gives {"samples": [...], "playback":
    // "keys"}, and an empty extra gives just the samples object.
    return "{" + fiveSamples + (extra.isEmpty() ? "" : ", " + extra) + "}";
}

// Choice 0 is always "Key map", and the sample names follow it in file order.
const juce::StringArray fiveChoices{ "Key map", "A", "B", "C", "D", "E" };

class InstrumentVariants : public ::testing::TestWithParam<InstrumentCase>
{
};

TEST_P(InstrumentVariants, DeclareSamplesChoicesAndCounts)
{
    const auto& c = GetParam();
    TemporaryFolder resources;
    auto p = processorWith(resources, c.json);

    EXPECT_EQ(p->engine.sampleCount, c.samples);
    EXPECT_EQ(p->engine.mappedCount, c.mapped);
    EXPECT_EQ(p->engine.keyboardMode, c.keyboard);
    // The parameter count follows from the sample count alone, so each declared sample adds its
    // own block of parameters.
    EXPECT_EQ(p->getParameters().size(), test::parameterCountFor(c.samples));
    EXPECT_EQ(choicesOf(*p), c.choices);
    EXPECT_EQ(defaultChoiceOf(*p), c.defaultChoice);
    EXPECT_EQ(p->getName(), "Vorlan Grusk");

    // Every slot up to maxSamples is checked: all three pointers must be set exactly for declared
    // samples and null beyond them.
    for (int i = 0; i < maxSamples; ++i)
    {
        const auto& pointers = p->sampleValues[static_cast<std::size_t>(i)];
        for (auto* pointer : { pointers.gain, pointers.pitch, pointers.note })
            EXPECT_EQ(pointer != nullptr, i < c.samples) << "sample " << i;
    }
}

std::vector<InstrumentCase> instrumentCases()
{
    juce::String forty = "{\"samples\": [";
    juce::StringArray fortyChoices{ "Key map" };
    // Forty entries are written, but only s0 to s31 are expected as choices, and the row expects a
    // sample count of 32, so entries past 32 are dropped.
    for (int i = 0; i < 40; ++i)
    {
        forty << (i > 0 ? ", " : "") << "{\"name\": \"s" << i << "\"}";
        if (i < 32)
            fortyChoices.add("s" + juce::String(i));
    }
    forty << "], \"mappedSampleCount\": 31}";
    // Each InstrumentCase keeps only c_str() pointers, so the texts must outlive the returned
    // vector. Being static, they last for the whole test run.
    static std::vector<std::string> keep; // the cases hold raw pointers into these texts
    keep = { forty.toStdString(),
             fiveWith("\"mappedSampleCount\": 3").toStdString(),
             fiveWith("\"mappedSampleCount\": 0").toStdString(),
             fiveWith("\"mappedSampleCount\": -2").toStdString(),
             fiveWith("\"mappedSampleCount\": 5").toStdString(),
             fiveWith("\"mappedSampleCount\": 9").toStdString(),
             fiveWith("\"mappedSampleCount\": 3.0").toStdString(),
             fiveWith("\"mappedSampleCount\": \"3\"").toStdString(),
             fiveWith("\"selectedSample\": 2").toStdString(),
             fiveWith("\"selectedSample\": 5").toStdString(),
             fiveWith("\"selectedSample\": -1").toStdString(),
             fiveWith("\"selectedSample\": 2.0").toStdString(),
             fiveWith("\"selectedSample\": \"2\"").toStdString(),
             fiveWith("\"selectedSample\": 4294967298").toStdString(),
             fiveWith("\"playback\": \"keyboard\"").toStdString(),
             fiveWith("\"playback\": \"Keyboard\"").toStdString(),
             fiveWith("\"playback\": \"keys\"").toStdString() };
    // k walks keep in the order it was filled, so the rows that use keep must stay in that same
    // order.
    std::size_t k = 0;
    // A missing file, text that is not JSON, a "samples" key that is not an array, an empty array
    // and a top-level array all give zero samples and the choices "Key map" and "-". A
    // mappedSampleCount is kept only when it is an integer below the sample count; 0, negative,
    // too large, 3.0 and "3" all fall back to 5. A selectedSample moves the default only when it
    // is an in-range integer. The value 4294967298 is 2^32 + 2, and it must not wrap to 2. Only
    // the exact lowercase "keyboard" turns on keyboard mode.
    return {
        { "no file", nullptr, 0, 0, false, { "Key map", "-" }, 0 },
        { "not JSON", "{ samples: [", 0, 0, false, { "Key map", "-" }, 0 },
        { "samples as object", R"({"samples": {"name": "A"}})", 0, 0, false, { "Key map", "-" }, 0 },
        { "empty array", R"({"samples": []})", 0, 0, false, { "Key map", "-" }, 0 },
        { "top level is an array", R"([{"name": "A"}])", 0, 0, false, { "Key map", "-" }, 0 },
        { "forty entries", keep[k++].c_str(), 32, 31, false, fortyChoices, 0 },
        { "mapped 3", keep[k++].c_str(), 5, 3, false, fiveChoices, 0 },
        { "mapped 0", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "mapped -2", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "mapped 5", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "mapped 9", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "mapped 3.0", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "mapped string", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "selected 2", keep[k++].c_str(), 5, 5, false, fiveChoices, 3 },
        { "selected 5", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "selected -1", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "selected 2.0", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "selected string", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "selected beyond 32 bits", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "keyboard", keep[k++].c_str(), 5, 5, true, fiveChoices, 0 },
        { "Keyboard", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "keys", keep[k++].c_str(), 5, 5, false, fiveChoices, 0 },
        { "duplicate names",
          R"({"samples": [{"name": "A"}, {"name": "A"}, {"name": "B"}, {"name": "A"}]})",
          4,
          4,
          false,
          { "Key map", "A", "A (2)", "B", "A (3)" },
          0 },
        { "a sample named Key map",
          R"({"samples": [{"name": "Key map"}]})",
          1,
          1,
          false,
          { "Key map", "Key map (2)" },
          0 },
        { "no names and odd entries",
          R"({"samples": [{}, 7, "x", null, {"name": 12}]})",
          5,
          5,
          false,
          { "Key map", "", " (2)", " (3)", " (4)", "12" },
          0 },
    };
}

// gtest test names allow only alphanumerics and underscores, so every other character of the label
// is removed. The index is appended so that two labels that strip to the same text still give
// distinct names.
INSTANTIATE_TEST_SUITE_P(Processor, InstrumentVariants, ::testing::ValuesIn(instrumentCases()),
                         [](const auto& testInfo)
                         {
                             auto name = juce::String(testInfo.param.label)
                                             .retainCharacters(
                                                 "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
                             return name.toStdString() + std::to_string(testInfo.index);
                         });

TEST(ProcessorLayout, PerSampleParametersTakeEntryValuesWithTheirRanges)
{
    TemporaryFolder resources;
    // Entries without a gain, pitch or note fall back to defaults, while string values are
    // converted: "3" becomes 3 dB and "x" becomes note 0, not the default.
    auto p = processorWith(resources, R"({"samples": [
        {"name": "A", "gain": -7.5, "pitch": 1.25, "note": 60.9},
        {"name": "B"}, {}, {"name": "D"},
        {"name": "E", "gain": "3", "note": "x"}, {}, {}, {}, {}, {}, {"name": "K"}]})");

    const auto& params = p->getParameters();
    ASSERT_EQ(params.size(), test::parameterCountFor(11));

    struct Expected
    {
        int index;
        const char* id;
        const char* name;
        float start, end, interval, value;
    };
    // Each sample owns three consecutive parameters, gain, pitch and note, so sample i starts at
    // index 3 * i. The default notes shown are 39 for sample 3 and 46 for sample 10, and a note of
    // 60.9 is expected to become 60.
    const Expected expected[] = {
        { 0, "0_gain", "0_dB", -60.0f, 6.0f, 0.1f, -7.5f },      { 1, "0_pitch", "0_st", -24.0f, 24.0f, 0.01f, 1.25f },
        { 2, "0_note", "0_MIDI", 0.0f, 127.0f, 1.0f, 60.0f },    { 3, "1_gain", "1_dB", -60.0f, 6.0f, 0.1f, 0.0f },
        { 11, "3_note", "3_MIDI", 0.0f, 127.0f, 1.0f, 39.0f },   { 12, "4_gain", "4_dB", -60.0f, 6.0f, 0.1f, 3.0f },
        { 14, "4_note", "4_MIDI", 0.0f, 127.0f, 1.0f, 0.0f },    { 30, "10_gain", "10_dB", -60.0f, 6.0f, 0.1f, 0.0f },
        { 32, "10_note", "10_MIDI", 0.0f, 127.0f, 1.0f, 46.0f },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(params[e.index]);
        const auto& asParameter = static_cast<const juce::AudioProcessorParameter&>(*ranged);
        ASSERT_NE(ranged, nullptr);
        EXPECT_EQ(ranged->getParameterID(), e.id);
        EXPECT_EQ(ranged->getName(64), e.name);
        EXPECT_EQ(ranged->getNormalisableRange().start, e.start);
        EXPECT_EQ(ranged->getNormalisableRange().end, e.end);
        EXPECT_FLOAT_EQ(ranged->getNormalisableRange().interval, e.interval);
        EXPECT_EQ(ranged->getNormalisableRange().skew, 1.0f);
        // Both the declared default and the current value in the parameter state must match, so a
        // value read from the entry is expected as the starting value too.
        EXPECT_NEAR(ranged->convertFrom0to1(asParameter.getDefaultValue()), e.value, 1e-4f);
        EXPECT_NEAR(p->parameters.getRawParameterValue(e.id)->load(), e.value, 1e-4f);
    }
    // The note parameter is an integer parameter, not a float with a step of 1.
    EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(params[2]), nullptr);
    // The processor's per-sample pointer must be the very atomic that the parameter state owns,
    // not a copy of it.
    EXPECT_EQ(p->sampleValues[10].note, p->parameters.getRawParameterValue("10_note"));
    // Ids carry no zero padding, so "010_gain" does not exist.
    EXPECT_EQ(p->parameters.getParameter("010_gain"), nullptr);
}

// With no samples, the selector comes first, followed by every entry of globalParameterSpecs in
// table order. Each global is continuous, with an interval of 0 and a linear skew.
TEST(ProcessorLayout, GlobalsFollowTheSelectorInTableOrderWithTheirDefaults)
{
    TemporaryFolder resources;
    auto p = processorWith(resources, nullptr);
    const auto& params = p->getParameters();
    ASSERT_EQ(params.size(), test::parameterCountFor(0));
    EXPECT_EQ(dynamic_cast<juce::RangedAudioParameter*>(params[0])->getParameterID(), "sample");
    for (std::size_t k = 0; k < globalParameterCount; ++k)
    {
        const auto& spec = globalParameterSpecs[k];
        SCOPED_TRACE(spec.id);
        auto* param = dynamic_cast<juce::AudioParameterFloat*>(params[static_cast<int>(k) + 1]);
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->getParameterID(), spec.id);
        EXPECT_EQ(param->getName(64), spec.name);
        EXPECT_EQ(param->range.start, spec.minimum);
        EXPECT_EQ(param->range.end, spec.maximum);
        EXPECT_EQ(param->range.interval, 0.0f);
        EXPECT_EQ(param->range.skew, 1.0f);
        EXPECT_FLOAT_EQ(param->get(), spec.defaultValue);
        EXPECT_EQ(p->globalValues[k], p->parameters.getRawParameterValue(spec.id));
    }
    EXPECT_EQ(p->sampleChoice, p->parameters.getRawParameterValue("sample"));
    // The saved state's root type must stay "VorlanLab", which is what the assertion here pins.
    EXPECT_EQ(p->parameters.state.getType().toString(), "VorlanLab");
}

TEST(ProcessorHostAnswers, ProgramsMidiAndEditor)
{
    TemporaryFolder resources;
    auto p = processorWith(resources, R"({"samples": [{"name": "A"}]})");
    // There is a single, unnamed program: switching programs and renaming them both change
    // nothing.
    EXPECT_EQ(p->getNumPrograms(), 1);
    EXPECT_EQ(p->getCurrentProgram(), 0);
    EXPECT_EQ(p->getProgramName(0), juce::String());
    p->setCurrentProgram(3);
    p->changeProgramName(0, "renamed");
    EXPECT_EQ(p->getCurrentProgram(), 0);
    EXPECT_EQ(p->getProgramName(0), juce::String());
    EXPECT_TRUE(p->acceptsMidi());
    EXPECT_FALSE(p->producesMidi());
    EXPECT_TRUE(p->hasEditor());
    EXPECT_EQ(p->getBypassParameter(), nullptr);
    EXPECT_FALSE(p->supportsDoublePrecisionProcessing());
    // No preview is pending at the start, which is shown by the value -1.
    EXPECT_EQ(p->previewRequest.load(), -1);
    EXPECT_EQ(p->getTotalNumInputChannels(), 0);
    EXPECT_EQ(p->getTotalNumOutputChannels(), 2);
}

TEST(ProcessorHostAnswers, OnlyAStereoMainOutputIsSupported)
{
    TemporaryFolder resources;
    auto p = processorWith(resources, nullptr);
    using Set = juce::AudioChannelSet;
    struct Case
    {
        juce::Array<Set> inputs, outputs;
        bool supported;
    };
    // A layout is supported when its main output is stereo, whatever the inputs are and whatever
    // output buses follow it. A mono, disabled, quadraphonic or absent main output is refused.
    const Case cases[] = {
        { {}, { Set::stereo() }, true },
        { { Set::mono() }, { Set::stereo() }, true },
        { { Set::create5point1() }, { Set::stereo(), Set::mono() }, true },
        { {}, { Set::mono() }, false },
        { {}, { Set::disabled() }, false },
        { {}, {}, false },
        { { Set::stereo() }, { Set::quadraphonic() }, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        // On a failure, the main output's description shows which case failed.
        EXPECT_EQ(p->isBusesLayoutSupported(layout), c.supported) << layout.getMainOutputChannelSet().getDescription();
    }
}

TEST(ProcessorResources, FolderIsTwoLevelsAboveTheModule)
{
    // Resources must sit in the parent of the folder that holds the module, beside that folder
    // rather than inside it.
    const auto folder = Processor::findResourcesFolder();
    EXPECT_EQ(folder.getFileName(), "Resources");
    // In this test executable the module is the executable itself.
    EXPECT_EQ(
        folder.getParentDirectory(),
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getParentDirectory());
}

} // namespace
} // namespace vorlan
