#include "SampleEngine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vorlan
{

static float limitVelocity(float velocity)
{
    return std::clamp(velocity, 0.0f, 1.0f);
}

int SampleEngine::declaredCount() const
{
    return std::clamp(sampleCount, 0, maxSamples);
}

void SampleEngine::refreshTables()
{
    for (int s = 0; s < declaredCount(); ++s)
    {
        const auto i = static_cast<std::size_t>(s);
        gains[i] = std::pow(10.0f, settings[i].gainDb / 20.0f);
        pitchRatios[i] = std::exp2(static_cast<double>(settings[i].pitchSemitones) / 12.0);
        rateRatios[i] = zones[i].sampleRate / hostRate * pitchRatios[i];
    }
}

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
        slot.glideStep = std::pow(1.0 / k, 1.0 / static_cast<double>(glideFrames));
    }
    if (note >= 0)
    {
        const SampleZone& zone = zones[static_cast<std::size_t>(sample)];
        const auto length =
            static_cast<std::int32_t>(std::llround(static_cast<double>(zone.length()) * hostRate / zone.sampleRate));
        slot.length = length < 2 ? 1 : length;
        slot.nextSplice = zone.hop;
    }
}

void SampleEngine::startOneShot(std::int32_t sample, float velocity, double ratio)
{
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
    for (Voice& voice : voices)
    {
        if (voice.sample >= 0 && voice.note >= 0 && voice.note == key && voice.channel == channel &&
            voice.releaseLeft == 0 && (oldest == nullptr || voice.serial < oldest->serial))
            oldest = &voice;
    }
    if (oldest == nullptr)
        return;
    const auto frames = static_cast<std::int32_t>(
        std::lround(static_cast<double>(std::max(releaseSeconds, static_cast<float>(minReleaseSeconds))) * hostRate));
    oldest->releaseLength = frames < 2 ? 1 : frames;
    oldest->releaseLeft = oldest->releaseLength;
}

void SampleEngine::stopAllVoices()
{
    for (Voice& voice : voices)
        voice.sample = -1;
    voicesActive = false;
}

bool SampleEngine::hasBusyVoice() const
{
    return std::any_of(voices.begin(), voices.end(), [](const Voice& voice) { return voice.sample >= 0; });
}

StereoFrame SampleEngine::renderFrame(double pitchFactor)
{
    StereoFrame out;
    bool sounding = false;
    renderFrames(&pitchFactor, 1, &out, &sounding);
    return out;
}

void SampleEngine::renderFrames(const double* pitchFactors, int count, StereoFrame* out, bool* sounding)
{
    count = std::clamp(count, 0, renderChunk);
    if (count == 0)
        return;
    const auto frames = static_cast<std::size_t>(count);
    std::fill_n(sumLeft.begin(), frames, 0.0);
    std::fill_n(sumRight.begin(), frames, 0.0);
    std::fill_n(sounding, frames, false);
    // Voice by voice in index order: each frame's sum still adds the voices up in that order.
    for (Voice& voice : voices)
    {
        if (voice.sample < 0)
            continue;
        if (voice.note >= 0)
            renderVoice<true>(voice, pitchFactors, count, sounding);
        else
            renderVoice<false>(voice, pitchFactors, count, sounding);
    }

    const auto limit = [](double v) { return static_cast<float>(v > 1.0 ? 1.0 : std::max(-1.0, v)); };
    for (std::size_t j = 0; j < frames; ++j)
        out[j] = { limit(sumLeft[j]), limit(sumRight[j]) };
    voicesActive = sounding[count - 1];
}

template <bool keyed>
void SampleEngine::renderVoice(Voice& voice, const double* pitchFactors, int count, bool* sounding)
{
    // A copy, so that the voice's fields stay in registers over the frames; written back at the end.
    Voice v = voice;
    const auto index = static_cast<std::size_t>(v.sample);
    const SampleZone& zone = zones[index];
    const float baseGain = gains[index] * v.velocity;
    // Keyed voices: the zone as the splicing read sees it, their pitch and the length of their end fade.
    const SplicingZone splicing(zone, hostRate);
    const double pitchRatio = pitchRatios[index];
    SpliceSegment segment = segmentOf(v, splicing);
    int fadeFrames = std::min(v.length / 4, static_cast<int>(hostRate * endFadeSeconds));
    if (fadeFrames < 2)
        fadeFrames = 1;
    const int fadeFromAge = v.length - 1 - fadeFrames; // after this age the end fade's factor is below 1
    // One-shot voices: the read step before the vibrato.
    const double oneShotStep = rateRatios[index] * v.targetRatio;

    for (int j = 0; j < count; ++j)
    {
        if (keyed ? v.age >= v.length : v.position >= splicing.length)
        {
            v.sample = -1;
            break;
        }
        sounding[j] = true;

        float g = baseGain;
        // From the attack's last frame on, its factor is exactly 1 (ages are never negative).
        if (v.age < v.attackLength)
            g = g * std::min(static_cast<float>(v.age) / static_cast<float>(v.attackLength), 1.0f);
        if (v.releaseLeft > 0)
        {
            g = g * static_cast<float>(v.releaseLeft) / static_cast<float>(v.releaseLength);
            // The last release frame still sounds; the voice is free from the next frame on.
            if (--v.releaseLeft == 0)
                v.sample = -1;
        }

        WideFrame value;
        if constexpr (keyed)
        {
            const double step = pitchRatio * v.currentRatio * pitchFactors[j];
            value = readPitchShiftedFrame(v, splicing, segment, step);
            if (v.glideLeft > 0)
            {
                v.currentRatio = v.currentRatio * v.glideStep;
                if (--v.glideLeft == 0)
                    v.currentRatio = v.targetRatio;
            }
            // A transposed voice is cut at the sample's duration mid-waveform, so it fades out over its last
            // frames; before them the fade's factor is exactly 1.
            if (v.age > fadeFromAge && step != 1.0)
                g = g * std::min(static_cast<float>(v.length - 1 - v.age) / static_cast<float>(fadeFrames), 1.0f);
        }
        else
        {
            value = readInterpolated(splicing.left, splicing.right, v.position, splicing.length);
            v.position = v.position + oneShotStep * pitchFactors[j];
        }

        sumLeft[static_cast<std::size_t>(j)] += g * value.left;
        sumRight[static_cast<std::size_t>(j)] += g * value.right;
        // A one-shot read very slowly can outlive 2^31 frames (hours); its age then stays at the top, where the
        // attack has long finished.
        v.age += v.age < std::numeric_limits<std::int32_t>::max() ? 1 : 0;
        if (v.sample < 0)
            break;
    }
    voice = v;
}

} // namespace vorlan
