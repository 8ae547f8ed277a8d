/*
 * Wraps one VST3 instance for the command-line host. load() finds the plug-in, creates it and
 * activates it through prepare(). describe() reports its descriptor and parameters, and render()
 * drives processBlock over a whole event list in fixed blocks. The prepared flag pairs each
 * prepareToPlay with one releaseResources call, either in prepare() before reactivating or in the
 * destructor.
 */
#include "HostedPlugin.h"

namespace vorlan::host
{

std::unique_ptr<HostedPlugin> HostedPlugin::load(const juce::File& bundle, double sampleRate, int blockSize,
                                                 juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    // Only the VST3 format is registered, so getFormat(0) below is that format.
    formats.addFormat(std::make_unique<juce::VST3PluginFormat>());

    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat(0)->findAllTypesForFile(types, bundle.getFullPathName());
    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }
    // The first type found in the bundle is the one hosted. On failure, createPluginInstance fills
    // error and null is returned.
    auto instance = formats.createPluginInstance(*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;
    std::unique_ptr<HostedPlugin> hosted(new HostedPlugin(std::move(instance), *types[0]));
    // The instance is activated before the caller gets it, so render() can run at once.
    hosted->prepare(sampleRate, blockSize);
    return hosted;
}

HostedPlugin::HostedPlugin(std::unique_ptr<juce::AudioPluginInstance> p, juce::PluginDescription d)
    : plugin(std::move(p)), pluginDescription(std::move(d))
{
}

HostedPlugin::~HostedPlugin()
{
    if (prepared)
        plugin->releaseResources();
}

void HostedPlugin::prepare(double sampleRate, int blockSize)
{
    if (prepared)
        plugin->releaseResources();
    rate = sampleRate;
    block = blockSize;
    plugin->setRateAndBufferSizeDetails(rate, block);
    plugin->prepareToPlay(rate, block);
    prepared = true;
}

juce::String HostedPlugin::describe()
{
    const auto& d = pluginDescription;
    juce::String text;
    // The tail is given in samples: seconds times rate, rounded, so 0.5 s at 48000 Hz reads 24000.
    text << "name: " << d.name << "\n"
         << "vendor: " << d.manufacturerName << "\n"
         << "category: " << d.category << "\n"
         << "version: " << d.version << "\n"
         << "format: " << d.pluginFormatName << "\n"
         << "instrument: " << (d.isInstrument ? "yes" : "no") << "\n"
         << "inputs: " << plugin->getTotalNumInputChannels() << "\n"
         << "outputs: " << plugin->getTotalNumOutputChannels() << "\n"
         << "accepts midi: " << (plugin->acceptsMidi() ? "yes" : "no") << "\n"
         << "produces midi: " << (plugin->producesMidi() ? "yes" : "no") << "\n"
         << "programs: " << plugin->getNumPrograms() << "\n"
         << "latency: " << plugin->getLatencySamples() << "\n"
         << "tail samples: " << juce::roundToInt(plugin->getTailLengthSeconds() * rate) << "\n";

    const auto& parameters = plugin->getParameters();
    text << "parameters: " << parameters.size() << "\n";
    for (auto* parameter : parameters)
    {
        juce::String id;
        // Only hosted parameters carry an ID; any other parameter leaves that column empty.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            id = hosted->getParameterID();
        const auto value = parameter->getValue();
        // The range column shows the parameter's own text for the normalised values 0 and 1.
        text << parameter->getParameterIndex() << "\t" << id << "\t" << parameter->getName(256) << "\t"
             << "default=" << parameter->getDefaultValue() << "\t"
             << "value=" << parameter->getText(value, 256) << "\t"
             << "range=" << parameter->getText(0.0f, 256) << ".." << parameter->getText(1.0f, 256) << "\t"
             << "steps=" << parameter->getNumSteps() << "\t"
             << "automatable=" << (parameter->isAutomatable() ? "yes" : "no") << "\n";
    }
    return text;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter(const juce::String& name)
{
    // A linear search over names read with a 256-character limit; the first match wins when names
    // repeat.
    for (auto* parameter : plugin->getParameters())
        if (parameter->getName(256) == name)
            return parameter;
    return nullptr;
}

juce::AudioBuffer<float> HostedPlugin::render(const std::vector<ScheduledEvent>& events, juce::int64 totalFrames)
{
    // processBlock uses one buffer for both input and output, so the buffer needs room for the
    // wider side. Only the output channels are kept.
    const int channels = std::max(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> output(plugin->getTotalNumOutputChannels(), static_cast<int>(totalFrames));
    juce::AudioBuffer<float> scratch(channels, block);
    juce::MidiBuffer midi;
    std::size_t next = 0;

    // The last block may be short: 1000 frames at block size 512 run as 512 and then 488.
    for (juce::int64 start = 0; start < totalFrames; start += block)
    {
        const int frames = static_cast<int>(std::min<juce::int64>(block, totalFrames - start));
        // The true flag avoids reallocating, since the size only ever shrinks below block.
        scratch.setSize(channels, frames, false, false, true);
        // The buffer is cleared every block, so any input channels carry silence.
        scratch.clear();
        midi.clear();
        // next never moves back, so events must be sorted by frame, and events at or after
        // totalFrames are never delivered. Each event's position is its offset from the block
        // start.
        for (; next < events.size() && events[next].frame < start + frames; ++next)
        {
            const auto& e = events[next];
            const int position = static_cast<int>(e.frame - start);
            switch (e.kind)
            {
            case ScheduledEvent::Kind::noteOn:
                midi.addEvent(juce::MidiMessage::noteOn(e.channel, e.number, static_cast<juce::uint8>(e.value)),
                              position);
                break;
            case ScheduledEvent::Kind::noteOff:
                midi.addEvent(juce::MidiMessage::noteOff(e.channel, e.number, static_cast<juce::uint8>(e.value)),
                              position);
                break;
            case ScheduledEvent::Kind::controller:
                midi.addEvent(juce::MidiMessage::controllerEvent(e.channel, e.number, e.value), position);
                break;
            case ScheduledEvent::Kind::parameter:
                // Parameter changes reach the plug-in at the start of the block they fall in.
                if (auto* parameter = findParameter(e.parameterName))
                    parameter->setValueNotifyingHost(e.normalisedValue);
                break;
            }
        }
        plugin->processBlock(scratch, midi);
        // Copies this block's samples of each output channel to their place in the whole render.
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.copyFrom(ch, static_cast<int>(start), scratch, ch, 0, frames);
    }
    return output;
}

juce::MemoryBlock HostedPlugin::saveState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    return state;
}

void HostedPlugin::loadState(const juce::MemoryBlock& state)
{
    plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

} // namespace vorlan::host
