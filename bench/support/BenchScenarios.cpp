/*
 * Builds the playing situations shared by the benchmarks and the fixed render. PlayingScenario
 * constructs a Processor from the demo instrument and sets parameters by id. It then prepares the
 * processor at 48 kHz with 512-frame blocks and renders 8 blocks to settle. Each renderBlock
 * counts sounding voices, then queues note-ons at frame 0 to bring them back to the target.
 * JuceSamplerPeer sets up a juce::Synthesiser over the same samples, and both take their keys from
 * a KeySequence, whose next advances once per note-on.
 */
#include "support/BenchScenarios.h"

#include "ParameterIds.h"
#include "processor/InstrumentKeys.h"

#include <cstdlib>

namespace vorlan::bench
{

juce::File demoResources()
{
    // VORLAN_SOURCE_DIR is a preprocessor definition naming the source tree; the demo instrument
    // is its resources folder.
    return juce::File(VORLAN_SOURCE_DIR).getChildFile("resources");
}

const char* describe(Playing playing)
{
    switch (playing)
    {
    case Playing::keyedVoicesEveryEffect:
        return "64 keyed voices above their root, every effect";
    case Playing::keyMapVoicesNeutral:
        return "64 key map one-shots, chain neutral";
    case Playing::fewVoicesEveryEffect:
        return "8 keyed voices above their root, every effect";
    case Playing::silenceNeutral:
        return "silence, chain neutral";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

int KeySequence::keyMapKey() const
{
    // A step of 5 modulo 49 walks keys 36 to 84; since 5 and 49 share no factor, all 49 keys come
    // before any repeat, e.g. next = 10 gives 36 + 50 % 49 = 37.
    return 36 + (next * 5) % 49;
}

int KeySequence::keyMapChannel() const
{
    // The channel advances once every 49 notes: next = 49 gives channel 2, and next = 784 wraps
    // back to channel 1.
    return 1 + (next / 49) % 16;
}

// The sample played alone by the keyed scenarios: root note 60, recorded at 44100 Hz, so its reading is
// fractional at 48 kHz.
constexpr int keyedSample = 3;
constexpr int keyedRoot = 60;

PlayingScenario::PlayingScenario(Playing p) : playing(p), processor(std::make_unique<Processor>(demoResources()))
{
    const bool everyEffect = playing == Playing::keyedVoicesEveryEffect || playing == Playing::fewVoicesEveryEffect;
    const bool keyed = everyEffect;
    // 0 voices for silence, 8 for the few-voices case, 64 for the other two.
    target = playing == Playing::silenceNeutral ? 0 : playing == Playing::fewVoicesEveryEffect ? 8 : 64;

    // Set to keyedSample + 1, which is 4, in the keyed cases and to 0 otherwise.
    setParameter(sampleChoiceId, keyed ? keyedSample + 1.0f : 0.0f);
    if (everyEffect)
    {
        setParameter("tone", 0.6f);
        setParameter("vowel", 0.2f);
        setParameter("voice", 0.7f);
        setParameter("drive", 0.5f);
        setParameter("echo", 0.5f);
        setParameter("time", 0.3f);
        setParameter("feedback", 0.5f);
        setParameter("space", 0.5f);
        setParameter("gain", 0.9f);
        setParameter("vibrato", 0.5f);
    }
    // The rate and block size are set on the processor before prepareToPlay receives the same
    // values.
    processor->setRateAndBufferSizeDetails(benchRate, benchBlock);
    processor->prepareToPlay(benchRate, benchBlock);
    // Reach the steady state: the ramps settled and the voice pool full.
    for (int i = 0; i < 8; ++i)
        renderBlock();
}

void PlayingScenario::setParameter(const char* id, float value)
{
    auto* parameter = processor->parameters.getParameter(id);
    // Values are given in the parameter's own range and converted to 0..1 before being set.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

int PlayingScenario::renderBlock()
{
    int sounding = 0;
    for (const Voice& voice : processor->engine.voices)
        sounding += voice.sample >= 0 ? 1 : 0;

    midi.clear();
    // One note-on per missing voice, each on the next key: 60 sounding of 64 adds four.
    for (int i = sounding; i < target; ++i, ++keys.next)
    {
        if (playing == Playing::keyMapVoicesNeutral)
            midi.addEvent(juce::MidiMessage::noteOn(keys.keyMapChannel(), keys.keyMapKey(), juce::uint8{ 100 }), 0);
        else
            midi.addEvent(juce::MidiMessage::noteOn(1, keyedRoot + 2 + keys.next % 11, juce::uint8{ 100 }), 0);
    }
    processor->processBlock(output, midi);
    // The larger of the voices sounding at the start and the target.
    return std::max(sounding, target);
}

JuceSamplerPeer::JuceSamplerPeer()
{
    const auto instrument = juce::JSON::parse(demoResources().getChildFile("instrument.json"));
    const int count = mappedSampleCount(instrument, declaredSampleCount(instrument));
    std::vector<int> roots;
    for (int s = 0; s < count; ++s)
        roots.push_back(static_cast<int>(instrument["samples"][s]["note"]));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (int s = 0; s < count; ++s)
    {
        // Each key sounds the sample with the nearest root note, the lower index on a tie, as our key map does.
        juce::BigInteger nearestKeys;
        // For each key, best ends as the first index at the smallest distance: with roots 60 and
        // 64, key 62 goes to index 0.
        for (int key = 0; key < 128; ++key)
        {
            int best = 0;
            for (int k = 1; k < count; ++k)
                if (std::abs(roots[static_cast<std::size_t>(k)] - key) <
                    std::abs(roots[static_cast<std::size_t>(best)] - key))
                    best = k;
            nearestKeys.setBit(key, best == s);
        }
        const auto file =
            demoResources().getChildFile("samples").getChildFile(juce::String(s).paddedLeft('0', 3) + ".wav");
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
        // A file that gets no reader is skipped, so the synth can hold fewer sounds than count.
        if (reader != nullptr)
            synth.addSound(new juce::SamplerSound(file.getFileName(), *reader, nearestKeys,
                                                  roots[static_cast<std::size_t>(s)], 0.0, 0.0, 30.0));
    }
    for (int v = 0; v < 64; ++v)
        synth.addVoice(new juce::SamplerVoice());
    // The playback rate is set before the settling blocks render.
    synth.setCurrentPlaybackSampleRate(benchRate);
    for (int i = 0; i < 8; ++i)
        renderBlock();
}

int JuceSamplerPeer::renderBlock()
{
    int sounding = 0;
    for (int v = 0; v < synth.getNumVoices(); ++v)
        sounding += synth.getVoice(v)->isVoiceActive() ? 1 : 0;

    midi.clear();
    for (int i = sounding; i < targetVoices(); ++i, ++keys.next)
        midi.addEvent(juce::MidiMessage::noteOn(keys.keyMapChannel(), keys.keyMapKey(), juce::uint8{ 100 }), 0);
    output.clear();
    synth.renderNextBlock(output, midi, 0, benchBlock);
    return std::max(sounding, targetVoices());
}

} // namespace vorlan::bench
