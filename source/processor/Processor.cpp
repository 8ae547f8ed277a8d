/*
 * Constructs the processor and answers the host's fixed questions. The constructors chain down to
 * one that reads instrument.json from the Resources folder, builds the parameters from it, caches
 * raw pointers to their values and loads the samples; the plugin has one stereo output, takes MIDI
 * and keeps one program.
 */
#include "processor/Processor.h"

#include "ParameterIds.h"
#include "SavedState.h"
#include "editor/Editor.h"
#include "platform/ModulePath.h"
#include "processor/InstrumentKeys.h"
#include "processor/ParallelJobs.h"
#include "processor/ResourceFiles.h"
#include "shared/ProductIdentity.h"

namespace vorlan
{

Processor::Processor() : Processor(findResourcesFolder()) {}

Processor::Processor(const juce::File& resources) : Processor(resources, ParallelJobs::machineCores()) {}

Processor::Processor(const juce::File& resources, int loadingThreads)
    : Processor(resources, loadingThreads, ResourceFiles())
{
}

// Members initialize in declaration order, so instrument is read before parameters, which builds
// its layout from it.
Processor::Processor(const juce::File& resources, int loadingThreads, ResourceFiles&& files)
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      resourcesFolder(resources), instrument(files.readJson(resourcesFolder.getChildFile("instrument.json"))),
      parameters(*this, nullptr, juce::Identifier(stateType), createParameterLayout(instrument))
{
    // The block reads these atomics directly, without looking parameters up by id.
    sampleChoice = parameters.getRawParameterValue(sampleChoiceId);
    for (std::size_t k = 0; k < globalParameterCount; ++k)
        globalValues[k] = parameters.getRawParameterValue(globalParameterSpecs[k].id);

    engine.keyboardMode = isKeyboardPlayback(instrument);
    // sampleCount is set before mappedCount, which is bounded by it, and both before the samples
    // load.
    engine.sampleCount = declaredSampleCount(instrument);
    engine.mappedCount = mappedSampleCount(instrument, engine.sampleCount);
    loadSamples(files, loadingThreads);
}

Processor::~Processor() = default;

juce::File Processor::findResourcesFolder()
{
    // For a module at a/b/c/module this gives a/b/Resources.
    return platform::moduleFile().getParentDirectory().getParentDirectory().getChildFile("Resources");
}

const juce::String Processor::getName() const
{
    return juce::String::fromUTF8(pluginDisplayName);
}

bool Processor::acceptsMidi() const
{
    return true;
}

bool Processor::producesMidi() const
{
    return false;
}

bool Processor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* Processor::createEditor()
{
    // A throwing Editor constructor releases its storage and passes the exception on.
    return new Editor(*this);
}

int Processor::getNumPrograms()
{
    // One program, index 0, with an empty name; setting or renaming it does nothing.
    return 1;
}

int Processor::getCurrentProgram()
{
    return 0;
}

void Processor::setCurrentProgram(int) {}

const juce::String Processor::getProgramName(int)
{
    return {};
}

void Processor::changeProgramName(int, const juce::String&) {}

bool Processor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

} // namespace vorlan

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The JUCE wrappers call this to create each instance.
    return new vorlan::Processor();
}
