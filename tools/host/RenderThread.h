#pragma once

#include "HostedPlugin.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vorlan::host
{

// Renders the hosted instance block after block at real-time pace on a thread of its own, as a
// DAW's audio thread does while the plug-in's window is open. The events play in the first
// blocks; what is rendered is thrown away.
class RenderThread : private juce::Thread
{
public:
    RenderThread(HostedPlugin& plugin, std::vector<ScheduledEvent> events);
    ~RenderThread() override;

    // Blocks rendered so far.
    int blocksRendered() const
    {
        return blocks.load();
    }

private:
    void run() override;

    HostedPlugin& hosted;
    std::vector<ScheduledEvent> startEvents;
    std::atomic<int> blocks{ 0 };
};

} // namespace vorlan::host
