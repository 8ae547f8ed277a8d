/*
 * Renders each audio block: it snapshots the parameters into the engine and effect chain, then
 * walks the block in chunks cut at the next host or on-screen keyboard event, handling each event
 * before its own frame. Each chunk's voices get one vibrato factor per frame, pass through the
 * effect chain and are copied to every output channel.
 */
#include "GlobalValues.h"
#include "processor/Processor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorlan
{

namespace
{
// At 48 kHz the phase grows 5.4 / 48000 = 0.0001125 a frame, one cycle in about 8889 frames.
constexpr double vibratoRateHz = 5.4;
// At depth 1 the pitch moves by at most 2^0.12, about 1.087, or 1.44 semitones either way.
constexpr double vibratoDepthOctaves = 0.12;

float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
} // namespace

void Processor::prepareToPlay(double sampleRate, int)
{
    // Also catches a rate that is not a number.
    engine.hostRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    effects.prepare(engine.hostRate);
    engine.stopAllVoices();
    keyboardState.reset();
}

void Processor::releaseResources()
{
    engine.stopAllVoices();
    effects.reset();
    keyboardState.reset();
}

SampleSettings Processor::readSampleSettings(int sample) const
{
    const auto& values = sampleValues[static_cast<std::size_t>(sample)];
    SampleSettings settings;
    // An infinite gain reads as 0 dB, not the 6 dB bound, since finiteOrZero runs before the clip.
    settings.gainDb = sampleGainRange.clipValue(finiteOrZero(values.gain->load()));
    settings.pitchSemitones = samplePitchRange.clipValue(finiteOrZero(values.pitch->load()));
    const float note = finiteOrZero(values.note->load());
    // The cast cuts a fraction off: 60.7 gives 60, 130 gives 127, -3 gives 0.
    settings.note = static_cast<std::int32_t>(note > 127.0f ? 127.0f : std::max(note, 0.0f));
    return settings;
}

void Processor::readBlockSettings()
{
    for (int s = 0; s < engine.sampleCount; ++s)
        engine.settings[static_cast<std::size_t>(s)] = readSampleSettings(s);

    GlobalValues globals;
    for (std::size_t k = 0; k < globalParameterCount; ++k)
        globals.*globalValueMembers[k] = globalValues[k]->load();
    effects.update(globals);

    // The time snapshots are taken as read, not limited to their ranges.
    engine.attackSeconds = finiteOrZero(globals.attack);
    engine.releaseSeconds = finiteOrZero(globals.release);
    engine.glideSeconds = finiteOrZero(globals.glide);
    engine.refreshTables();
}

void Processor::handleMidiEvent(const juce::MidiMessageMetadata& event, int selected)
{
    // Read from the raw bytes. Every message that does something has three; a shorter one is incomplete and its
    // missing bytes would be guesses.
    if (event.numBytes < 3)
        return;
    const auto* data = event.data;
    const int type = data[0] & 0xf0;
    const int channel = (data[0] & 0x0f) + 1;
    const int key = data[1];
    // A note-on with velocity 0 falls through to the release below, as MIDI treats it as a
    // note-off.
    if (type == 0x90 && data[2] != 0)
    {
        const float velocity = static_cast<float>(data[2]) * (1.0f / 127.0f);
        // -1 is the Key map choice; an index outside the declared samples is ignored. The third
        // argument is the key's distance from the sample's note: key 60 on note 48 gives 12.
        if (selected == -1)
            engine.startKeyMapNote(key, velocity);
        else if (selected >= 0 && selected < engine.sampleCount)
            engine.startVoice(selected, velocity, key - engine.settings[static_cast<std::size_t>(selected)].note, key,
                              channel);
    }
    else if (type == 0x80 || type == 0x90)
        engine.releaseNote(key, channel);
    else if (type == 0xb0 && (data[1] == allNotesOffController || data[1] == allSoundOffController))
    {
        engine.stopAllVoices();
        effects.reset();
    }
}

// Advances the vibrato oscillator and its depth ramp by one frame; returns the depth.
static float advanceVibrato(EffectChain& effects)
{
    effects.vibratoPhase += vibratoRateHz / effects.sampleRate;
    if (effects.vibratoPhase >= 1.0)
        effects.vibratoPhase -= 1.0;
    return effects.ramps.vibrato.advance();
}

double Processor::nextVibratoFactor()
{
    const float depth = advanceVibrato(effects);
    if (depth == 0.0f)
        return 1.0;
    return std::exp2(std::sin(2.0 * juce::MathConstants<double>::pi * effects.vibratoPhase) * depth *
                     vibratoDepthOctaves);
}

void Processor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    readBlockSettings();

    // exchange takes a pending request and clears it at once, so each request starts one voice; an
    // index outside the declared samples is dropped.
    const int preview = previewRequest.exchange(-1);
    if (preview >= 0 && preview < engine.sampleCount)
        engine.startVoice(preview, 1.0f, 0, -1, 0);

    const float choice = sampleChoice->load();
    const int frames = buffer.getNumSamples();
    blockEvents.begin(midi, keyboardState, frames);
    // Choice 0 (Key map) gives -1; choice i + 1 gives sample i.
    const int selected = juce::roundToInt(choice) - 1;

    const int channels = buffer.getNumChannels();
    auto* const* output = buffer.getArrayOfWritePointers();
    std::array<double, SampleEngine::renderChunk> factors;
    std::array<StereoFrame, SampleEngine::renderChunk> rendered;
    std::array<bool, SampleEngine::renderChunk> sounding;
    for (int j = 0; j < frames;)
    {
        while (blockEvents.nextPosition() <= j)
            handleMidiEvent(blockEvents.take(), selected);

        // The frames up to the next event go through the voices and the chain together; the event is handled
        // before its own frame is rendered.
        const int stop = std::min({ frames, j + SampleEngine::renderChunk, blockEvents.nextPosition() });
        // With an event at frame 40 of a 512-frame block, the first chunk ends at frame 40 at the
        // latest, and the event is handled as j reaches 40.
        const int count = stop - j;
        const auto chunk = static_cast<std::size_t>(count);

        // Without a voice nothing reads the vibrato factor, but its oscillator and ramp still move.
        if (engine.hasBusyVoice())
            for (std::size_t k = 0; k < chunk; ++k)
                factors[k] = nextVibratoFactor();
        else
            for (std::size_t k = 0; k < chunk; ++k)
                advanceVibrato(effects);

        engine.renderFrames(factors.data(), count, rendered.data(), sounding.data());
        effects.processFrames(rendered.data(), sounding.data(), count);
        for (int c = 0; c < channels; ++c)
        {
            // Even channels take the left signal and odd ones the right: channel 0 left, 1 right.
            float* destination = output[c] + j;
            if (c % 2 == 0)
                for (std::size_t k = 0; k < chunk; ++k)
                    destination[k] = rendered[k].left;
            else
                for (std::size_t k = 0; k < chunk; ++k)
                    destination[k] = rendered[k].right;
        }
        j = stop;
    }
    // Cleared only after the loop, since blockEvents reads the host's buffer in place until the
    // block ends.
    midi.clear();
}

} // namespace vorlan
