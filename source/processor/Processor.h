#pragma once

#include "EffectChain.h"
#include "GlobalParameters.h"
#include "SampleEngine.h"
#include "processor/BlockEvents.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <optional>

namespace vorlan
{

class ResourceFiles;

class Processor : public juce::AudioProcessor
{
public:
    // Finds its Resources folder beside the module file.
    Processor();
    // Loads from the given Resources folder instead (tests and tools).
    explicit Processor(const juce::File& resources);
    // The same, with the samples decoded on at most loadingThreads threads; 1 loads one file after the other.
    Processor(const juce::File& resources, int loadingThreads);
    ~Processor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // The window's language, the "language" property of the state tree: the route, or nothing
    // when none is stored. Safe against a save or restore on another host thread, which the
    // state tree by itself is not.
    std::optional<juce::String> storedLanguage() const;
    void storeLanguage(const juce::String& route);

    // The XML of a state block as JUCE's binary format holds it, or null when the block holds none.
    // Text that is not valid UTF-8 counts as none: JUCE's XML parser needs valid text, and can read
    // outside the block on some that is not. So does text StateTextCheck refuses (a DOCTYPE, nesting
    // deeper than a state's), on which the parser can recurse until the stack ends.
    static std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int sizeInBytes);

    static juce::File findResourcesFolder();
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout(const juce::var& instrument);

    // A declared sample's gain (dB) and pitch (semitones) parameters' ranges; a block holds their values inside them.
    static constexpr juce::Range<float> sampleGainRange{ -60.0f, 6.0f };
    static constexpr juce::Range<float> samplePitchRange{ -24.0f, 24.0f };

    // One declared sample's three parameter values; null for a sample that is not declared.
    struct SampleValuePointers
    {
        std::atomic<float>* gain = nullptr;
        std::atomic<float>* pitch = nullptr;
        std::atomic<float>* note = nullptr;
    };

    juce::File resourcesFolder;
    juce::var instrument;
    SampleEngine engine;
    EffectChain effects;
    std::array<std::atomic<float>*, globalParameterCount> globalValues{};
    std::array<SampleValuePointers, maxSamples> sampleValues{};
    juce::AudioProcessorValueTreeState parameters;
    std::atomic<int> previewRequest{ -1 };
    std::atomic<float>* sampleChoice = nullptr;
    juce::MidiKeyboardState keyboardState;

private:
    // Held while the state tree is copied, replaced or given a language.
    mutable juce::CriticalSection stateLock;
    // The block's host channel messages and on-screen keyboard notes, in the order they act.
    BlockEvents blockEvents;

    // Every file of one instance's loading is read through `files`, which bounds its waits for descriptors.
    Processor(const juce::File& resources, int loadingThreads, ResourceFiles&& files);
    void loadSamples(ResourceFiles& files, int loadingThreads);
    // A declared sample's gain, pitch and note as the voices use them: within their ranges, a value that is not
    // finite read as 0.
    SampleSettings readSampleSettings(int sample) const;
    // Per block: the per-sample settings, the globals into the chain, the time snapshots.
    void readBlockSettings();
    void handleMidiEvent(const juce::MidiMessageMetadata& event, int selected);
    double nextVibratoFactor();
    // The longest one-shot any mapped sample can play, at its lowest key.
    double keyMapTailSeconds() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Processor)
};

} // namespace vorlan
