/*
 * Plays sample zones through a fixed pool of voices. The start methods take a slot through
 * pickVoice, releaseNote starts a linear fade on a held note, and renderFrame mixes one stereo
 * frame per call, ending finished voices and clipping the sum. Keyed voices (note >= 0) have a
 * length in host frames, are read through readPitchShifted and may glide from the newest held
 * voice of their channel; one-shots step through the zone directly. The per-sample gain, pitch and
 * rate tables are rebuilt from settings only when a voice starts, so renderFrame uses the settings
 * as they were at the last start.
 */
#include "processor/SampleEngine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vorlan
{

static float limitVelocity(float velocity)
{
    // Out-of-range velocities are pinned, so a voice's gain never exceeds its table gain.
    return std::clamp(velocity, 0.0f, 1.0f);
}

int SampleEngine::declaredCount() const
{
    // A negative sampleCount counts as none and one above maxSamples as maxSamples; this bounds
    // every per-sample loop and index check in this file.
    return std::clamp(sampleCount, 0, maxSamples);
}

void SampleEngine::refreshTables()
{
    for (int s = 0; s < declaredCount(); ++s)
    {
        const auto i = static_cast<std::size_t>(s);
        // Decibels to a linear factor: -6 dB gives about 0.501 and 0 dB gives 1.
        gains[i] = std::pow(10.0f, settings[i].gainDb / 20.0f);
        pitchRatios[i] = std::exp2(static_cast<double>(settings[i].pitchSemitones) / 12.0);
        // Zone samples per host frame for one-shots: a 44100 Hz zone on a 48000 Hz host with no
        // pitch shift steps 0.91875.
        rateRatios[i] = zones[i].sampleRate / hostRate * pitchRatios[i];
    }
}

// Returns the first free slot in array order; only when every slot is busy does it return the one
// with the lowest serial, the one started earliest.
Voice& SampleEngine::pickVoice()
{
    Voice* oldest = &voices[0];
    for (Voice& voice : voices)
    {
        if (voice.sample < 0)
            return voice;
        if (voice.serial < oldest->serial)
            oldest = &voice;
    }
    // No free slot: the oldest voice is cut off without a release.
    return *oldest;
}

void SampleEngine::startVoice(std::int32_t sample, float velocity, std::int32_t semitones, std::int32_t note,
                              std::int32_t channel)
{
    // Indices outside the declared count and empty zones start nothing and take no slot.
    if (sample < 0 || sample >= declaredCount() || zones[static_cast<std::size_t>(sample)].empty())
        return;
    refreshTables();
    const long glideFrames = std::lround(static_cast<double>(glideSeconds) * hostRate);

    // The newest held keyed voice of the channel is where a glide starts from.
    const Voice* source = nullptr;
    if (note >= 0 && glideFrames > 0)
    {
        for (const Voice& voice : voices)
        {
            if (voice.sample >= 0 && voice.note >= 0 && voice.channel == channel && voice.releaseLeft == 0 &&
                (source == nullptr || voice.serial > source->serial))
                source = &voice;
        }
    }

    Voice& slot = pickVoice();
    const double target = std::exp2(semitones / 12.0);
    // Read before the slot is written: the slot may be the source itself.
    const double k =
        source != nullptr ? std::exp2((source->note - note) / 12.0) * source->currentRatio / source->targetRatio : 1.0;

    ++voiceCounter;
    slot = Voice{};
    slot.sample = sample;
    slot.velocity = limitVelocity(velocity);
    slot.serial = voiceCounter;
    slot.targetRatio = target;
    slot.note = note;
    slot.channel = channel;
    slot.attackLength = static_cast<std::int32_t>(std::lround(static_cast<double>(attackSeconds) * hostRate));
    slot.currentRatio = target * k;
    if (k != 1.0)
    {
        slot.glideLeft = static_cast<std::int32_t>(glideFrames);
        // Multiplying by glideStep glideFrames times takes currentRatio from target·k to target;
        // renderFrame sets it to target exactly on the last step to drop rounding error.
        slot.glideStep = std::pow(1.0 / k, 1.0 / static_cast<double>(glideFrames));
    }
    if (note >= 0)
    {
        const SampleZone& zone = zones[static_cast<std::size_t>(sample)];
        const auto length =
            static_cast<std::int32_t>(std::llround(static_cast<double>(zone.length()) * hostRate / zone.sampleRate));
        // Zone length in host frames: 44100 samples at 44100 Hz on a 48000 Hz host last 48000
        // frames; the floor of 1 lets even a tiny zone sound for one frame.
        slot.length = length < 2 ? 1 : length;
        slot.nextSplice = zone.hop;
    }
}

void SampleEngine::startOneShot(std::int32_t sample, float velocity, double ratio)
{
    // No range check or velocity limit here: the caller passes a playable index and a limited
    // velocity, as startKeyMapNote does.
    refreshTables();
    Voice& slot = pickVoice();
    ++voiceCounter;
    slot = Voice{};
    slot.sample = sample;
    slot.velocity = velocity;
    slot.serial = voiceCounter;
    slot.targetRatio = ratio;
    slot.attackLength = static_cast<std::int32_t>(std::lround(static_cast<double>(attackSeconds) * hostRate));
    slot.currentRatio = ratio;
}

void SampleEngine::startKeyMapNote(std::int32_t key, float velocity)
{
    const int count = std::min(declaredCount(), mappedCount);
    if (count <= 0)
        return;
    const float limited = limitVelocity(velocity);
    const auto playable = [this](int s) { return !zones[static_cast<std::size_t>(s)].empty(); };

    std::int32_t root = key;
    double ratio = 1.0;
    if (keyboardMode)
    {
        // The nearest root note plays; on a tie the lower sample index wins.
        int best = -1;
        int bestDistance = 128;
        for (int s = 0; s < count; ++s)
        {
            const int distance = std::abs(settings[static_cast<std::size_t>(s)].note - key);
            if (playable(s) && distance < bestDistance)
            {
                best = s;
                bestDistance = distance;
            }
        }
        if (best < 0)
            return;
        root = settings[static_cast<std::size_t>(best)].note;
        // Key 62 nearest a root of 60 plays at 2^(2/12) ≈ 1.122. Outside keyboard mode the root is
        // the key itself and the ratio stays 1, so only samples set to that exact note sound.
        ratio = std::exp2((key - root) / 12.0);
    }
    // Every sample on that root note sounds, so samples can be layered.
    for (int s = 0; s < count; ++s)
    {
        if (settings[static_cast<std::size_t>(s)].note == root && playable(s))
            startOneShot(s, limited, ratio);
    }
}

void SampleEngine::releaseNote(std::int32_t key, std::int32_t channel)
{
    // The oldest held voice of the note; one-shots never match.
    Voice* oldest = nullptr;
    // Releasing the oldest first means two presses of one key on one channel are released in the
    // order they started.
    for (Voice& voice : voices)
    {
        if (voice.sample >= 0 && voice.note >= 0 && voice.note == key && voice.channel == channel &&
            voice.releaseLeft == 0 && (oldest == nullptr || voice.serial < oldest->serial))
            oldest = &voice;
    }
    if (oldest == nullptr)
        return;
    // Even a zero releaseSeconds fades over at least minReleaseSeconds, and over one frame at the
    // least.
    const auto frames = static_cast<std::int32_t>(
        std::lround(static_cast<double>(std::max(releaseSeconds, minReleaseSeconds)) * hostRate));
    oldest->releaseLength = frames < 2 ? 1 : frames;
    oldest->releaseLeft = oldest->releaseLength;
}

void SampleEngine::stopAllVoices()
{
    // Frees every slot at once, with no release ramp.
    for (Voice& voice : voices)
        voice.sample = -1;
    voicesActive = false;
}

StereoFrame SampleEngine::renderFrame(double pitchFactor)
{
    // Ends true only if some voice sounded in this frame, including one on its last release frame.
    voicesActive = false;
    double sumLeft = 0.0;
    double sumRight = 0.0;
    for (Voice& voice : voices)
    {
        const std::int32_t s = voice.sample;
        if (s < 0)
            continue;
        const auto index = static_cast<std::size_t>(s);
        const SampleZone& zone = zones[index];
        const bool keyed = voice.note >= 0;
        // Keyed voices end by age in host frames, one-shots by read position in zone samples.
        if (keyed ? voice.age >= voice.length : voice.position >= zone.length())
        {
            voice.sample = -1;
            continue;
        }
        voicesActive = true;

        float g = gains[index] * voice.velocity;
        // The attack ramp starts at 0: with an attackLength of 4 the first frames are scaled 0,
        // 0.25, 0.5, 0.75, then 1.
        if (voice.attackLength > 0)
            g = g * std::min(static_cast<float>(voice.age) / static_cast<float>(voice.attackLength), 1.0f);
        if (voice.releaseLeft > 0)
        {
            // Linear release: with a releaseLength of 4 the frames are scaled 1, 0.75, 0.5, 0.25.
            g = g * static_cast<float>(voice.releaseLeft) / static_cast<float>(voice.releaseLength);
            // The last release frame still sounds; the voice is free from the next frame on.
            if (--voice.releaseLeft == 0)
                voice.sample = -1;
        }

        WideFrame value;
        if (keyed)
        {
            const double step = pitchRatios[index] * voice.currentRatio * pitchFactor;
            value = readPitchShifted(voice, zone, step);
            if (voice.glideLeft > 0)
            {
                voice.currentRatio = voice.currentRatio * voice.glideStep;
                if (--voice.glideLeft == 0)
                    voice.currentRatio = voice.targetRatio;
            }
            // A transposed voice is cut at the sample's duration mid-waveform, so it fades out over its last frames.
            if (step != 1.0)
            {
                // The fade covers at most a quarter of the voice and reaches 0 on its last frame,
                // where age is length - 1; with fadeFrames 100 the gain drops below 1 once fewer
                // than 100 frames follow the current one.
                int fadeFrames = std::min(voice.length / 4, static_cast<int>(hostRate * endFadeSeconds));
                if (fadeFrames < 2)
                    fadeFrames = 1;
                g = g *
                    std::min(static_cast<float>(voice.length - 1 - voice.age) / static_cast<float>(fadeFrames), 1.0f);
            }
        }
        else
        {
            value = zone.readAt(voice.position, zone.length());
            // The position moves by rate conversion times key transposition times pitchFactor, so
            // a product of 2 skips every other zone sample.
            voice.position = voice.position + rateRatios[index] * voice.targetRatio * pitchFactor;
        }

        sumLeft += g * value.left;
        sumRight += g * value.right;
        ++voice.age;
    }

    // Each channel's sum is clipped to [-1, 1] after mixing, however many voices sound.
    const auto limit = [](double v) { return static_cast<float>(v > 1.0 ? 1.0 : std::max(-1.0, v)); };
    return { limit(sumLeft), limit(sumRight) };
}

} // namespace vorlan
