/*
 * Tests SampleEngine directly, with no processor around it. Covered: how voices are taken and
 * stolen by serial, how note-offs release them, how key-map notes pick samples by root note, and
 * how interpolated reading follows rate and pitch ratios. Also covered: attack, release and end
 * fades, glide, output limiting, and playing without allocation. The fixture fills zones with
 * constant levels, so each rendered frame can be compared exactly with the gain the envelopes
 * should give. Tests declare samples with addLevel, start voices with startVoice, startKeyMapNote
 * or preview, then call renderFrame one frame at a time and read the voices' fields directly.
 */
#include "SampleEngine.h"
#include "support/AllocationCounter.h"
#include "support/ZoneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace vorlan
{

using fixtures::constant;
using fixtures::stereoZone;

class SampleEngineTest : public ::testing::Test
{
protected:
    // Held through a pointer so that a loop over cases can start each case from a fresh engine by
    // reassigning it.
    std::unique_ptr<SampleEngine> engine = std::make_unique<SampleEngine>();

    // Declares sample s with a constant level, so every read of it gives that level exactly.
    void addLevel(int s, int frames, float left, float right, int rootNote = 60, double rate = 48000.0)
    {
        engine->zones[static_cast<std::size_t>(s)] = stereoZone(constant(frames, left), constant(frames, right), rate);
        engine->settings[static_cast<std::size_t>(s)].note = rootNote;
        // Raised to s + 1 and never lowered, so declaring sample 2 and then sample 0 leaves the
        // count at 3.
        engine->sampleCount = std::max(engine->sampleCount, s + 1);
    }

    void preview(int s)
    {
        // No note and channel 0: the tests expect releaseNote never to touch such a voice, so it
        // plays its zone to the end.
        engine->startVoice(s, 1.0f, 0, -1, 0);
    }

    std::vector<StereoFrame> render(int frames, double pitchFactor = 1.0)
    {
        // Element i is the i-th frame rendered by this call, with the same pitch factor for every
        // frame.
        std::vector<StereoFrame> out;
        for (int i = 0; i < frames; ++i)
            out.push_back(engine->renderFrame(pitchFactor));
        return out;
    }

    int busyVoices() const
    {
        // A slot counts as busy while its sample index is not negative; a default Voice holds -1.
        return static_cast<int>(
            std::count_if(engine->voices.begin(), engine->voices.end(), [](const Voice& v) { return v.sample >= 0; }));
    }
};

TEST_F(SampleEngineTest, DefaultVoiceIsAFreeOneShot)
{
    const Voice voice;
    EXPECT_EQ(voice.sample, -1);
    EXPECT_EQ(voice.note, -1);
    EXPECT_EQ(voice.velocity, 1.0f);
    EXPECT_EQ(voice.targetRatio, 1.0);
    EXPECT_EQ(voice.currentRatio, 1.0);
    EXPECT_EQ(voice.glideStep, 1.0);
    EXPECT_EQ(busyVoices(), 0);
}

TEST_F(SampleEngineTest, TablesFollowTheSettings)
{
    addLevel(0, 100, 0.5f, 0.5f, 60, 44100.0);
    engine->settings[0].gainDb = -6.0f;
    engine->settings[0].pitchSemitones = 12.0f;
    engine->refreshTables();
    // -6 dB becomes 10^(-6/20) in single precision, and 12 semitones a ratio of 2. The rate ratio
    // is zone rate over host rate times the pitch ratio: 44100 / 48000 × 2 = 1.8375.
    EXPECT_EQ(engine->gains[0], std::pow(10.0f, -6.0f / 20.0f));
    EXPECT_EQ(engine->pitchRatios[0], 2.0);
    EXPECT_EQ(engine->rateRatios[0], 44100.0 / 48000.0 * 2.0);
    EXPECT_EQ(engine->gains[1], 0.0f); // undeclared samples stay untouched
}

TEST_F(SampleEngineTest, StartsNothingForUndeclaredOrEmptySamples)
{
    addLevel(0, 100, 0.5f, 0.5f);
    // Sample 1 counts as declared but has an empty zone. Indices -1, 2, 31 and 32 lie outside the
    // declared range.
    engine->sampleCount = 2; // sample 1 declared but its file missing
    for (int s : { -1, 1, 2, 31, 32 })
        engine->startVoice(s, 1.0f, 0, 60, 1);
    engine->keyboardMode = true;
    engine->settings[1].note = 72;
    // Root 72 is nearest to key 72 but its zone is empty, so sample 0 (root 60) plays an octave
    // up, at ratio 2. A voiceCounter of 1 shows the refused starts took no serial.
    engine->startKeyMapNote(72, 1.0f); // the nearest root belongs to the empty sample: sample 0 plays instead
    ASSERT_EQ(busyVoices(), 1);
    EXPECT_EQ(engine->voices[0].sample, 0);
    EXPECT_EQ(engine->voices[0].targetRatio, 2.0);
    EXPECT_EQ(engine->voiceCounter, 1u);
}

TEST_F(SampleEngineTest, FullPoolStealsTheOldestVoiceOrTakesTheFirstFreeSlot)
{
    addLevel(0, 48000, 0.01f, 0.01f);
    engine->attackSeconds = 0.5f;
    engine->startVoice(0, 1.0f, 0, 60, 1); // held and still attacking, yet the oldest
    for (int i = 1; i < numVoices; ++i)
        preview(0);
    // Rendering moves the first voice into its attack, and the steal ignores that: only serials
    // decide.
    render(10);
    ASSERT_EQ(busyVoices(), numVoices);

    EXPECT_EQ(&engine->pickVoice(), &engine->voices[0]);
    preview(0);
    // 64 starts took serials 1 to 64, so the stolen slot gets 65, and the next oldest is slot 1
    // with serial 2.
    EXPECT_EQ(engine->voices[0].serial, 65u);
    EXPECT_EQ(engine->voices[0].note, -1);
    EXPECT_EQ(&engine->pickVoice(), &engine->voices[1]);

    engine->voices[40].sample = -1;
    // Any free slot is taken before the busy voice with the lowest serial.
    EXPECT_EQ(&engine->pickVoice(), &engine->voices[40]);

    engine->voices[40].sample = 0;
    engine->voices[7].serial = 0;
    engine->voices[5].serial = 0;
    // When two serials tie at 0, the lower slot index wins.
    EXPECT_EQ(&engine->pickVoice(), &engine->voices[5]);
}

TEST_F(SampleEngineTest, SerialsCompareUnsignedAcrossTheCounterWrap)
{
    addLevel(0, 48000, 0.01f, 0.01f);
    // Each start increments the counter before using it, so the first voice gets 0xFFFFFFFF and
    // the second wraps to 0.
    engine->voiceCounter = 0xFFFFFFFEu;
    engine->startVoice(0, 1.0f, 0, 60, 1); // serial 2^32 - 1
    engine->startVoice(0, 1.0f, 0, 60, 1); // serial 0
    EXPECT_EQ(engine->voices[0].serial, 0xFFFFFFFFu);
    EXPECT_EQ(engine->voices[1].serial, 0u);

    // The voice started after the wrap has the lower serial and counts as older.
    engine->releaseNote(60, 1);
    // Compared as plain unsigned numbers, 0 is below 0xFFFFFFFF. So the second voice counts as
    // older, for releaseNote here and for pickVoice below.
    EXPECT_EQ(engine->voices[0].releaseLeft, 0);
    EXPECT_GT(engine->voices[1].releaseLeft, 0);

    for (int i = 2; i < numVoices; ++i)
        preview(0);
    EXPECT_EQ(&engine->pickVoice(), &engine->voices[1]);
}

TEST_F(SampleEngineTest, NoteOffsReleaseHeldVoicesOfTheirKeyOldestFirst)
{
    addLevel(0, 48000, 0.01f, 0.01f);
    engine->startVoice(0, 1.0f, 0, 60, 1);
    engine->startVoice(0, 1.0f, 0, 60, 1);
    engine->startVoice(0, 1.0f, 0, 60, 2);

    // Neither call matches: key 60 has no voice on channel 3, and channel 1 has no voice on key
    // 61.
    engine->releaseNote(60, 3);
    engine->releaseNote(61, 1);
    EXPECT_EQ(engine->voices[0].releaseLeft, 0);

    // Each note-off releases just one held voice, the oldest on that key and channel. The voice on
    // channel 2 is never released.
    engine->releaseNote(60, 1);
    EXPECT_GT(engine->voices[0].releaseLeft, 0);
    EXPECT_EQ(engine->voices[1].releaseLeft, 0);

    engine->releaseNote(60, 1);
    EXPECT_GT(engine->voices[1].releaseLeft, 0);
    EXPECT_EQ(engine->voices[2].releaseLeft, 0);

    const int before = engine->voices[0].releaseLeft;
    engine->releaseNote(60, 1); // nothing held any more on that key and channel
    EXPECT_EQ(engine->voices[0].releaseLeft, before);
}

TEST_F(SampleEngineTest, NoteOffNeverTouchesKeyMapVoicesOrPreviews)
{
    addLevel(0, 1000, 0.25f, 0.25f, 60);
    engine->startKeyMapNote(60, 1.0f);
    preview(0);
    // Key-map voices and previews carry note -1 and channel 0. None of these note-offs, channel 0
    // or note -1 included, starts their release.
    engine->releaseNote(60, 0);
    engine->releaseNote(60, 1);
    engine->releaseNote(-1, 0);
    for (const Voice& voice : engine->voices)
        EXPECT_EQ(voice.releaseLeft, 0);

    // Both play their whole sample, then free themselves.
    const auto out = render(1001);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)].left, 0.5f) << i;
    EXPECT_EQ(out[1000].left, 0.0f);
    EXPECT_FALSE(engine->voicesActive);
    EXPECT_EQ(busyVoices(), 0);
}

struct StartedVoice
{
    int sample;
    double ratio;
};

// Collects busy voices in slot order. It also checks that each one is a key-map voice: no note,
// channel 0, length 0 and no glide.
static std::vector<StartedVoice> startedVoices(const SampleEngine& engine)
{
    std::vector<StartedVoice> started;
    for (const Voice& voice : engine.voices)
    {
        if (voice.sample < 0)
            continue;
        EXPECT_EQ(voice.note, -1);
        EXPECT_EQ(voice.channel, 0);
        EXPECT_EQ(voice.length, 0);
        EXPECT_EQ(voice.currentRatio, voice.targetRatio);
        started.push_back({ voice.sample, voice.targetRatio });
    }
    return started;
}

TEST_F(SampleEngineTest, KeyMapNotesPickSamplesByRootNote)
{
    struct Case
    {
        bool keyboard;
        int key;
        std::vector<StartedVoice> expected;
    };
    // Two semitones, the step from root 62 to key 64.
    const double wholeTone = std::exp2(2 / 12.0);
    const Case cases[] = {
        { true, 61, { { 0, std::exp2(1 / 12.0) } } }, // equally near 60 and 62: the lower index wins
        { true, 64, { { 1, wholeTone }, { 2, wholeTone } } },
        { true, 62, { { 1, 1.0 }, { 2, 1.0 } } },
        { true, 0, { { 0, std::exp2(-60 / 12.0) } } },
        { false, 61, {} },
        { false, 62, { { 1, 1.0 }, { 2, 1.0 } } },
        { false, 60, { { 0, 1.0 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.keyboard ? "keyboard " : "pads ") << c.key);
        // A fresh engine per case, so slots filled by an earlier case neither count nor shift slot
        // indices.
        engine = std::make_unique<SampleEngine>();
        addLevel(0, 100, 0.1f, 0.1f, 60);
        addLevel(1, 100, 0.1f, 0.1f, 62);
        addLevel(2, 100, 0.1f, 0.1f, 62);
        engine->keyboardMode = c.keyboard;
        engine->startKeyMapNote(c.key, 0.8f);

        const auto started = startedVoices(*engine);
        ASSERT_EQ(started.size(), c.expected.size());
        for (std::size_t i = 0; i < started.size(); ++i)
        {
            EXPECT_EQ(started[i].sample, c.expected[i].sample);
            EXPECT_DOUBLE_EQ(started[i].ratio, c.expected[i].ratio);
            // Slot i holds the i-th started voice because each case begins with every slot free.
            EXPECT_EQ(engine->voices[i].velocity, 0.8f);
        }
    }
}

TEST_F(SampleEngineTest, OnlyMappedSamplesTakePartInKeyMapPlayback)
{
    for (int s = 0; s < 5; ++s)
        addLevel(s, 100, 0.1f, 0.1f, s < 2 ? 60 : 71);
    // Only samples 0 and 1 take part. The samples with root 71 never sound through the key map,
    // not even on key 71.
    engine->mappedCount = 2;

    engine->startKeyMapNote(60, 1.0f);
    engine->startKeyMapNote(71, 1.0f);
    const auto pads = startedVoices(*engine);
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_EQ(pads[0].sample, 0);
    EXPECT_EQ(pads[1].sample, 1);

    engine->stopAllVoices();
    engine->keyboardMode = true;
    engine->startKeyMapNote(71, 1.0f);
    const auto keyboard = startedVoices(*engine);
    ASSERT_EQ(keyboard.size(), 2u);
    EXPECT_EQ(keyboard[0].sample, 0);
    EXPECT_EQ(keyboard[1].sample, 1);
    // In keyboard mode key 71 falls back to the nearest mapped roots, 60, for both samples, at
    // 2^(11/12).
    EXPECT_DOUBLE_EQ(keyboard[0].ratio, std::exp2(11 / 12.0));
}

TEST_F(SampleEngineTest, OneShotReadsAtItsRateAndPitchAndInterpolates)
{
    // A ramp of exact binary fractions: the value read is the position / 1024.
    SampleZone zone;
    for (int k = 0; k < 512; ++k)
        zone.left.push_back(static_cast<float>(k) / 1024.0f);
    zone.right = zone.left;
    zone.sampleRate = 24000.0;
    // Values k/1024 are exact in float, so a read halfway between 5 and 6 gives exactly 5.5/1024.
    zone.analyse();
    engine->zones[0] = zone;
    engine->sampleCount = 1;
    engine->settings[0].pitchSemitones = 12.0f; // twice the rate at half the host's rate: one zone sample a frame

    preview(0);
    const auto normal = render(4);
    // Position reaches 4 after four frames. A factor of 1.5 reads 4, then 5.5, then leaves the
    // voice at 7.
    const auto faster = render(2, 1.5); // vibrato factor
    EXPECT_EQ(normal[3].left, 3.0f / 1024.0f);
    EXPECT_EQ(faster[0].left, 4.0f / 1024.0f);
    EXPECT_EQ(faster[1].left, 5.5f / 1024.0f);
    EXPECT_EQ(engine->voices[0].position, 7.0);
}

TEST_F(SampleEngineTest, AttackRampsFromSilence)
{
    addLevel(0, 1000, 0.5f, 0.5f);
    preview(0);
    EXPECT_EQ(render(1)[0].left, 0.5f);

    engine->stopAllVoices();
    // 10/48000 s at the host rate gives an attack of 10 frames with gain age/10. Frame 5 is 0.5 ×
    // 5/10 = 0.25, and frame 10 reaches 0.5.
    engine->attackSeconds = static_cast<float>(10.0 / 48000.0);
    preview(0);
    const auto out = render(12);
    EXPECT_EQ(engine->voices[0].attackLength, 10);
    EXPECT_EQ(out[0].left, 0.0f);
    EXPECT_EQ(out[5].left, 0.25f);
    EXPECT_LT(out[9].left, 0.5f);
    EXPECT_EQ(out[10].left, 0.5f);
    EXPECT_EQ(out[11].left, 0.5f);
}

TEST_F(SampleEngineTest, VoiceOlderThanItsAgeCanCountStaysPastItsAttack)
{
    addLevel(0, 1000, 0.5f, -0.25f);
    engine->attackSeconds = 0.5f;
    preview(0);
    Voice& voice = engine->voices[0];
    ASSERT_GT(voice.attackLength, 0);
    // As if it had played for 2^31 - 3 frames: the voice is read so slowly that it has not reached its end.
    voice.age = std::numeric_limits<std::int32_t>::max() - 2;
    const auto out = render(6);
    for (const auto& frame : out)
    {
        EXPECT_EQ(frame.left, 0.5f);
        EXPECT_EQ(frame.right, -0.25f);
    }
    EXPECT_EQ(voice.sample, 0);
    EXPECT_EQ(voice.age, std::numeric_limits<std::int32_t>::max());
}

TEST_F(SampleEngineTest, ShortestReleaseIsFiveMilliseconds)
{
    struct Case
    {
        double rate;
        int frames;
    };
    // 0.005 in single precision times 44100 lies just below 220.5.
    for (const Case c : { Case{ 48000.0, 240 }, Case{ 44100.0, 220 } })
    {
        SCOPED_TRACE(c.rate);
        engine = std::make_unique<SampleEngine>();
        // Set before addLevel, so the zone plays at step 1 and each output frame shows only the
        // release gain.
        engine->hostRate = c.rate;
        addLevel(0, 48000, 0.5f, 0.5f, 60, c.rate);
        engine->startVoice(0, 1.0f, 0, 60, 1);
        render(3);
        engine->releaseNote(60, 1);
        EXPECT_EQ(engine->voices[0].releaseLength, c.frames);

        const auto out = render(c.frames + 1);
        for (int i = 0; i < c.frames; ++i)
        {
            const float g = static_cast<float>(c.frames - i) / static_cast<float>(c.frames);
            // Release gain is (frames - i) / frames: full level on the first release frame, 0.5 /
            // frames on the last, then silence.
            ASSERT_EQ(out[static_cast<std::size_t>(i)].left, static_cast<float>(g * 0.5)) << i;
        }
        EXPECT_EQ(out[static_cast<std::size_t>(c.frames)].left, 0.0f);
        EXPECT_FALSE(engine->voicesActive);
    }
}

TEST_F(SampleEngineTest, TransposedKeyedVoiceFadesOutAtItsEnd)
{
    struct Case
    {
        int frames;
        int key;
        double pitchFactor;
        int fadeFrames; // 0 = no fade
    };
    // Steps at or below 1 read the level plainly, so the output is the fade itself.
    const Case cases[] = {
        { 48000, 59, 1.0, 144 },
        { 400, 48, 1.0, 100 }, // a quarter of a short note
        { 48000, 60, 0.999, 144 },
        { 48000, 60, 1.0, 0 }, // step exactly 1: cut without a fade
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, key " << c.key << ", factor " << c.pitchFactor);
        engine = std::make_unique<SampleEngine>();
        addLevel(0, c.frames, 0.5f, -0.5f, 60);
        engine->startVoice(0, 1.0f, c.key - 60, c.key, 1);
        // A keyed voice's length is the zone's duration at the host rate, whatever its
        // transposition.
        ASSERT_EQ(engine->voices[0].length, c.frames);

        const auto out = render(c.frames + 1, c.pitchFactor);
        for (int age = 0; age < c.frames; ++age)
        {
            const float expected =
                c.fadeFrames == 0
                    ? 0.5f
                    : 0.5f * std::min(static_cast<float>(c.frames - 1 - age) / static_cast<float>(c.fadeFrames), 1.0f);
            ASSERT_EQ(out[static_cast<std::size_t>(age)].left, expected) << age;
            ASSERT_EQ(out[static_cast<std::size_t>(age)].right, -expected) << age;
        }
        EXPECT_EQ(out[static_cast<std::size_t>(c.frames)].left, 0.0f); // the end comes even with the key held
        // The voice frees itself when its length runs out, though no note-off came.
        EXPECT_EQ(busyVoices(), 0);
    }

    // Above a step of 1 the splicing read shapes the level too; the fade still ends in a silent last frame.
    engine = std::make_unique<SampleEngine>();
    addLevel(0, 48000, 0.5f, -0.5f, 60);
    engine->startVoice(0, 1.0f, 1, 61, 1);
    const auto out = render(48000);
    // The fade covers the last 144 of 48000 frames, so it begins at frame 47856.
    EXPECT_EQ(out[47855].left, 0.5f);
    EXPECT_LT(out[47856].left, 0.5f);
    EXPECT_EQ(out[47999].left, 0.0f);
    for (const StereoFrame& frame : out)
        ASSERT_LE(frame.left, 0.5f);
}

TEST_F(SampleEngineTest, KeyedVoiceLastsTheSampleDurationAtTheHostRate)
{
    addLevel(0, 44100, 0.5f, 0.5f, 60, 44100.0);
    engine->startVoice(0, 1.0f, 0, 60, 1);
    // 44100 frames at 44100 Hz last one second, which is 48000 frames at this host rate.
    EXPECT_EQ(engine->voices[0].length, 48000);
    EXPECT_EQ(engine->voices[0].nextSplice, 529.0);

    addLevel(1, 1, 0.25f, 0.25f, 60);
    engine->startVoice(1, 1.0f, 1, 61, 1);
    EXPECT_EQ(engine->voices[1].length, 1);
    engine->startVoice(1, 1.0f, 0, 60, 2);

    // The one-frame voices: the transposed one is silent (all of it is end fade), the other plays its sample.
    const StereoFrame first = engine->renderFrame(1.0);
    // The transposed one-frame voice adds 0: its single frame is the fade's silent last. So 0.5
    // from sample 0 plus 0.25 from the untransposed voice gives 0.75.
    EXPECT_EQ(first.left, 0.5f + 0.25f);
    EXPECT_TRUE(engine->voicesActive);
    engine->renderFrame(1.0);
    EXPECT_EQ(engine->voices[1].sample, -1);
    EXPECT_EQ(engine->voices[2].sample, -1);
}

TEST_F(SampleEngineTest, GlideStartsFromTheNewestHeldNoteOfTheChannel)
{
    addLevel(0, 48000, 0.1f, 0.1f, 60);
    engine->glideSeconds = 0.1f;
    engine->startVoice(0, 1.0f, 0, 60, 1);
    engine->startVoice(0, 1.0f, 7, 67, 1);
    const Voice& held = engine->voices[0];
    const Voice& gliding = engine->voices[1];
    const double fifth = std::exp2(7 / 12.0);

    EXPECT_DOUBLE_EQ(gliding.targetRatio, fifth);
    // 0.1 s gives 4800 glide frames. The glide starts from key 60's ratio, so current over target
    // is 2^(-7/12).
    EXPECT_NEAR(gliding.currentRatio / gliding.targetRatio, std::exp2(-7 / 12.0), 1e-15);
    EXPECT_EQ(gliding.glideLeft, 4800);

    render(2400);
    // The ratio changes by a constant factor each frame, so after half the frames it is halfway in
    // semitones: 2^(3.5/12).
    EXPECT_NEAR(gliding.currentRatio, std::exp2(3.5 / 12.0), 1e-9); // geometric: halfway in pitch
    render(2399);
    EXPECT_EQ(gliding.glideLeft, 1);
    EXPECT_NE(gliding.currentRatio, gliding.targetRatio);
    render(1);
    EXPECT_EQ(gliding.glideLeft, 0);
    // The last step sets the ratio to its target exactly, rather than leaving it to accumulated
    // multiplication.
    EXPECT_EQ(gliding.currentRatio, gliding.targetRatio);

    EXPECT_EQ(held.sample, 0);
    EXPECT_EQ(held.currentRatio, 1.0);

    // Another channel has no held note to glide from, and neither has a released one.
    engine->startVoice(0, 1.0f, 7, 67, 2);
    EXPECT_EQ(engine->voices[2].glideLeft, 0);
    EXPECT_EQ(engine->voices[2].currentRatio, engine->voices[2].targetRatio);
    // The first note-off finds nothing on channel 3. After the second, the only voice on that
    // channel is released, so the next start there has no glide source.
    engine->releaseNote(72, 3);
    engine->startVoice(0, 1.0f, 12, 72, 3);
    engine->releaseNote(72, 3);
    engine->startVoice(0, 1.0f, 0, 60, 3);
    EXPECT_EQ(engine->voices[4].glideLeft, 0);
}

TEST_F(SampleEngineTest, GlideSurvivesStealingItsOwnSource)
{
    addLevel(0, 48000, 0.01f, 0.01f, 60);
    engine->glideSeconds = 0.1f;
    engine->startVoice(0, 1.0f, 0, 60, 1);
    for (int i = 1; i < numVoices; ++i)
        preview(0);

    // Every slot is busy, so slot 0 is both the steal target and the newest held note on channel
    // 1. The glide still starts from its old ratio of 1.
    engine->startVoice(0, 1.0f, 7, 67, 1); // the oldest voice is the source and is overwritten
    const Voice& voice = engine->voices[0];
    EXPECT_EQ(voice.note, 67);
    EXPECT_EQ(voice.glideLeft, 4800);
    EXPECT_NEAR(voice.currentRatio, 1.0, 1e-15);
}

TEST_F(SampleEngineTest, SumIsLimitedToPlusMinusOne)
{
    addLevel(0, 100, 0.17f, -0.15f);
    for (int i = 0; i < 5; ++i)
        preview(0);
    const StereoFrame five = engine->renderFrame(1.0);
    EXPECT_LT(five.left, 1.0f);
    EXPECT_GT(five.right, -1.0f);
    for (int i = 0; i < 5; ++i)
        preview(0);
    const StereoFrame ten = engine->renderFrame(1.0);
    // Five voices sum to 0.85 and -0.75, within range. Ten would reach 1.7 and -1.5, but the
    // output is held at exactly ±1.
    EXPECT_EQ(ten.left, 1.0f);
    EXPECT_EQ(ten.right, -1.0f);
}

TEST_F(SampleEngineTest, StopAllSilencesEverythingAndKeepsCounting)
{
    addLevel(0, 1000, 0.5f, 0.5f);
    preview(0);
    engine->startVoice(0, 1.0f, 0, 60, 1);
    render(2);
    EXPECT_TRUE(engine->voicesActive);
    engine->stopAllVoices();
    EXPECT_FALSE(engine->voicesActive);
    EXPECT_EQ(busyVoices(), 0);
    EXPECT_EQ(engine->renderFrame(1.0).left, 0.0f);
    preview(0);
    // Stopping frees every slot but leaves the counter alone: serials 1 and 2 were used, so the
    // next is 3.
    EXPECT_EQ(engine->voices[0].serial, 3u);
}

TEST_F(SampleEngineTest, PlayingNeverAllocates)
{
    addLevel(0, 48000, 0.1f, 0.1f, 60);
    addLevel(1, 48000, 0.1f, 0.1f, 64);
    engine->glideSeconds = 0.05f;
    engine->attackSeconds = 0.01f;
    // Counts allocations until the end of the test. Each round covers table refreshes, keyed,
    // key-map and preview starts with glide and attack, both modes, note-offs, pitch factors
    // either side of 1 and stopAllVoices.
    const test::AllocationScope scope;
    for (int round = 0; round < 3; ++round)
    {
        engine->refreshTables();
        for (int key = 50; key < 90; ++key)
        {
            engine->startVoice(0, 0.7f, key - 60, key, 1);
            engine->startKeyMapNote(key, 0.5f);
            engine->renderFrame(1.01);
        }
        engine->keyboardMode = !engine->keyboardMode;
        engine->startVoice(1, 1.0f, 0, -1, 0);
        for (int key = 50; key < 90; key += 2)
            engine->releaseNote(key, 1);
        for (int i = 0; i < 2000; ++i)
            engine->renderFrame(0.99);
        engine->stopAllVoices();
    }
    EXPECT_EQ(scope.count(), 0u);
}

} // namespace vorlan
