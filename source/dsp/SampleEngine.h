#pragma once

#include "GlobalParameters.h"
#include "PitchShiftedReading.h"
#include "SampleZone.h"
#include "StereoFrame.h"
#include "Voice.h"

#include <array>
#include <cstdint>

namespace vorlan
{

// The shortest release: a note let go fades instead of clicking off. The release counts its frames from it as a
// float, and the tail length reports it as it is.
inline constexpr double minReleaseSeconds = 0.005;
inline constexpr double endFadeSeconds = 0.003;

// A sample's values for the current block.
struct SampleSettings
{
    float gainDb = 0.0f;
    float pitchSemitones = 0.0f;
    std::int32_t note = 36; // root note
};

// Polyphonic sample player: 32 samples, 64 voices, fixed storage. Nothing but construction allocates, so every
// operation is safe on the audio thread.
class SampleEngine
{
public:
    std::array<SampleZone, maxSamples> zones{};
    std::array<SampleSettings, maxSamples> settings{};
    std::array<float, maxSamples> gains{};
    std::array<double, maxSamples> rateRatios{};
    std::array<double, maxSamples> pitchRatios{};
    std::int32_t sampleCount = 0;
    std::int32_t mappedCount = 32;
    double hostRate = 48000.0;
    bool keyboardMode = false;
    bool voicesActive = false;
    float attackSeconds = 0.0f;
    float releaseSeconds = 0.0f;
    float glideSeconds = 0.0f;
    std::array<Voice, numVoices> voices{};
    std::uint32_t voiceCounter = 0;

    void refreshTables();
    Voice& pickVoice();
    // note -1 starts a one-shot voice (preview), 0..127 a keyed voice.
    void startVoice(std::int32_t sample, float velocity, std::int32_t semitones, std::int32_t note,
                    std::int32_t channel);
    void startKeyMapNote(std::int32_t key, float velocity);
    void releaseNote(std::int32_t key, std::int32_t channel);
    void stopAllVoices();
    bool hasBusyVoice() const;
    StereoFrame renderFrame(double pitchFactor);
    // The same as `count` calls of renderFrame, one per pitch factor (count at most renderChunk), with each frame
    // and whether a voice sounded in it written out. Voices are rendered one after the other over all the frames,
    // each frame's sum still added up in voice order.
    void renderFrames(const double* pitchFactors, int count, StereoFrame* out, bool* sounding);
    static constexpr int renderChunk = 256;

    // One frame of a keyed voice at the given read step; advances the voice's reading state but not its age.
    WideFrame readPitchShifted(Voice& voice, const SampleZone& zone, double step) const;

private:
    // sampleCount limited to the size of the zone array.
    int declaredCount() const;
    void startOneShot(std::int32_t sample, float velocity, double ratio);
    template <bool keyed> void renderVoice(Voice& voice, const double* pitchFactors, int count, bool* sounding);

    std::array<double, renderChunk> sumLeft{};
    std::array<double, renderChunk> sumRight{};
};

} // namespace vorlan
