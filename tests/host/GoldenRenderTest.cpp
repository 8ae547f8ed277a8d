#include "HostFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// A fixed phrase through the built bundle, compared bit for bit with a reference rendered by an earlier build.
// The reference holds one 64-bit hash per channel and block, so a change anywhere in the audio path shows up
// with the block where it first differs. Set VORLAN_UPDATE_GOLDEN=1 to write the reference anew (only when the
// sound is meant to change).
namespace vorlan::host::testing
{
namespace
{

struct GoldenCase
{
    double rate;
    int block;
    const char* file;
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.rate << " Hz in blocks of " << c.block;
}

constexpr double phraseSeconds = 7.0;

class Phrase
{
public:
    explicit Phrase(double sampleRate) : rate(sampleRate) {}

    void parameter(double seconds, const juce::String& name, float normalised)
    {
        ScheduledEvent e;
        e.kind = ScheduledEvent::Kind::parameter;
        e.frame = at(seconds);
        e.parameterName = name;
        e.normalisedValue = normalised;
        events.push_back(e);
    }
    void on(double seconds, int channel, int note, int velocity)
    {
        events.push_back(ScheduledEvent::noteOn(at(seconds), channel, note, velocity));
    }
    void off(double seconds, int channel, int note)
    {
        events.push_back(ScheduledEvent::noteOff(at(seconds), channel, note));
    }
    void controller(double seconds, int channel, int number, int value)
    {
        events.push_back(ScheduledEvent::controller(at(seconds), channel, number, value));
    }

    std::vector<ScheduledEvent> sorted() const
    {
        auto out = events;
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
        return out;
    }

private:
    juce::int64 at(double seconds) const
    {
        return std::llround(seconds * rate);
    }

    double rate;
    std::vector<ScheduledEvent> events;
};

// The "Sample" selector: 0 is the key map, k + 1 the k-th sample alone (the demo has eight samples).
constexpr float sampleChoice(int choice)
{
    return static_cast<float>(choice) / 8.0f;
}

// Every stage of the chain, the key map with voice stealing, then one sample alone above, at and below its root
// with glide, vibrato, attack, release and a pitch change, an all-notes-off in mid-block, and a neutral ending.
std::vector<ScheduledEvent> goldenPhrase(double rate)
{
    Phrase p(rate);
    p.parameter(0.0, "Sample", sampleChoice(0));
    p.parameter(0.0, "Tone", 0.55f);
    p.parameter(0.0, "Vowel", 0.2f);
    p.parameter(0.0, "Character", 0.75f);
    p.parameter(0.0, "Saturation", 0.35f);
    p.parameter(0.0, "Echo", 0.45f);
    p.parameter(0.0, "Echo time", 0.12f);
    p.parameter(0.0, "Feedback", 0.6f);
    p.parameter(0.0, "Space", 0.5f);
    p.parameter(0.0, "Output gain", 0.7f);
    p.parameter(0.0, "Attack", 0.01f);
    p.parameter(0.0, "Release", 0.05f);
    p.parameter(0.0, "Vibrato", 0.4f);

    // Seventy key map notes in a second: more voices than the pool holds, so the oldest are stolen.
    for (int i = 0; i < 70; ++i)
        p.on(0.02 + 0.015 * i, 1, 36 + (i * 7) % 48, 40 + (i * 13) % 87);
    for (int note : { 48, 52, 55, 60, 64, 67, 72 })
        p.on(1.2, 1, note, 100);
    // Ramps in flight, the echo time among them (fractional taps while it moves).
    p.parameter(1.3, "Tone", 0.8f);
    p.parameter(1.3, "Vowel", 0.9f);
    p.parameter(1.3, "Echo time", 0.3f);
    p.parameter(1.3, "Space", 0.3f);
    p.parameter(1.3, "Saturation", 0.6f);
    p.parameter(1.3, "Output gain", 0.9f);

    // One sample alone (root note 60): plain read at the root, spliced above it, slower below it.
    p.parameter(2.6, "Sample", sampleChoice(4));
    p.parameter(2.6, "Glide", 0.02f);
    p.parameter(2.6, "Vibrato", 0.25f);
    p.on(2.6, 1, 60, 90);
    p.on(2.9, 1, 67, 100);
    p.off(3.1, 1, 60);
    p.on(3.3, 1, 55, 70);
    p.off(3.5, 1, 67);
    p.on(3.6, 2, 72, 110);
    p.on(3.8, 1, 79, 95);
    p.parameter(4.0, "3_st", 0.6f);
    p.parameter(4.0, "Attack", 0.05f);
    p.off(4.2, 1, 55);
    p.off(4.2, 2, 72);
    p.on(4.4, 1, 62, 127);
    p.on(4.6, 1, 64, 60);
    p.off(4.9, 1, 79);
    p.off(5.0, 1, 62);
    p.off(5.0, 1, 64);
    p.on(5.1, 1, 65, 100);
    p.controller(5.2037, 9, 123, 0); // inside a block at both rates

    // Back to the neutral chain and the key map.
    p.parameter(5.3, "Sample", sampleChoice(0));
    p.parameter(5.3, "Tone", 1.0f);
    p.parameter(5.3, "Vowel", 0.45f);
    p.parameter(5.3, "Character", 0.5f);
    p.parameter(5.3, "Saturation", 0.0f);
    p.parameter(5.3, "Echo", 0.0f);
    p.parameter(5.3, "Space", 0.0f);
    p.parameter(5.3, "Output gain", 1.0f);
    p.parameter(5.3, "Vibrato", 0.0f);
    p.on(5.35, 1, 48, 100);
    p.on(5.6, 1, 60, 80);
    p.on(5.9, 1, 65, 120);
    return p.sorted();
}

std::uint64_t hashOf(const float* samples, int count)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// One line a block: the left and the right channel's hash.
juce::StringArray blockHashes(const juce::AudioBuffer<float>& audio, int block)
{
    juce::StringArray lines;
    for (int start = 0; start < audio.getNumSamples(); start += block)
    {
        const int frames = std::min(block, audio.getNumSamples() - start);
        lines.add(juce::String::toHexString(static_cast<juce::int64>(hashOf(audio.getReadPointer(0, start), frames)))
                      .paddedLeft('0', 16) +
                  " " +
                  juce::String::toHexString(static_cast<juce::int64>(hashOf(audio.getReadPointer(1, start), frames)))
                      .paddedLeft('0', 16));
    }
    return lines;
}

bool hasSound(const juce::AudioBuffer<float>& audio, double rate, double from, double to)
{
    const int start = static_cast<int>(from * rate);
    const int count = static_cast<int>((to - from) * rate);
    return audio.getMagnitude(0, start, count) > 0.01f && audio.getMagnitude(1, start, count) > 0.01f;
}

class GoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(GoldenRender, MatchesTheReferenceBitForBit)
{
    const auto& c = GetParam();
    auto plugin = loadBuiltBundle(c.rate, c.block);
    ASSERT_NE(plugin, nullptr);
    const auto audio = plugin->render(goldenPhrase(c.rate), std::llround(phraseSeconds * c.rate));
    ASSERT_EQ(audio.getNumChannels(), 2);

    // The phrase must really play: every section sounds.
    EXPECT_TRUE(hasSound(audio, c.rate, 0.1, 2.5));
    EXPECT_TRUE(hasSound(audio, c.rate, 2.7, 5.1));
    EXPECT_TRUE(hasSound(audio, c.rate, 5.4, 6.5));

    const auto hashes = blockHashes(audio, c.block);
    const auto reference = juce::File(VORLAN_SOURCE_DIR).getChildFile("tests/golden").getChildFile(c.file);
    if (std::getenv("VORLAN_UPDATE_GOLDEN") != nullptr)
    {
        reference.getParentDirectory().createDirectory();
        ASSERT_TRUE(reference.replaceWithText(hashes.joinIntoString("\n") + "\n", false, false, "\n"));
        GTEST_SKIP() << "reference written to " << reference.getFullPathName();
    }

    juce::StringArray expected;
    reference.readLines(expected);
    expected.removeEmptyStrings();
    ASSERT_EQ(expected.size(), hashes.size()) << reference.getFullPathName();
    int differing = 0;
    int first = -1;
    for (int i = 0; i < hashes.size(); ++i)
    {
        if (hashes[i] != expected[i])
        {
            ++differing;
            if (first < 0)
                first = i;
        }
    }
    EXPECT_EQ(differing, 0) << "first differing block " << first << " (at " << first * c.block / c.rate
                            << " s): " << hashes[first] << " instead of " << expected[first];
}

INSTANTIATE_TEST_SUITE_P(Rates, GoldenRender,
                         ::testing::Values(GoldenCase{ 44100.0, 441, "render-44100.txt" },
                                           GoldenCase{ 48000.0, 512, "render-48000.txt" }),
                         [](const auto& param) { return std::to_string(static_cast<int>(param.param.rate)); });

} // namespace
} // namespace vorlan::host::testing
