#pragma once

#include "EventList.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vorlan::host
{

// One plug-in instance loaded from a VST3 bundle through its exported factory, the way a
// DAW loads it. Everything here runs on the thread that owns JUCE's message manager.
class HostedPlugin
{
public:
    static std::unique_ptr<HostedPlugin> load(const juce::File& bundle, double sampleRate, int blockSize,
                                              juce::String& error);
    ~HostedPlugin();

    juce::AudioPluginInstance& instance()
    {
        return *plugin;
    }
    const juce::PluginDescription& description() const
    {
        return pluginDescription;
    }

    // Descriptor and parameter table as text, one line a field or parameter.
    juce::String describe();

    // Activates the instance at this rate and block size (deactivating it first if needed).
    void prepare(double sampleRate, int blockSize);
    double sampleRate() const
    {
        return rate;
    }
    int blockSize() const
    {
        return block;
    }

    // Renders totalFrames frames in blocks of blockSize(); events land at their frame.
    juce::AudioBuffer<float> render(const std::vector<ScheduledEvent>& events, juce::int64 totalFrames);

    // The parameter of that name as the host sees it, or null.
    juce::AudioProcessorParameter* findParameter(const juce::String& name);

    juce::MemoryBlock saveState();
    void loadState(const juce::MemoryBlock& state);

private:
    HostedPlugin(std::unique_ptr<juce::AudioPluginInstance>, juce::PluginDescription);

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::PluginDescription pluginDescription;
    double rate = 0.0;
    int block = 0;
    bool prepared = false;
};

} // namespace vorlan::host
