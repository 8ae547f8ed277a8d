/*
 * Calls HostedPlugin::render one block at a time on a high-priority thread. The thread starts in
 * the constructor and is stopped in the destructor, which waits up to two seconds.
 */
#include "RenderThread.h"

namespace vorlan::host
{

RenderThread::RenderThread(HostedPlugin& plugin, std::vector<ScheduledEvent> events)
    : juce::Thread("vorlan-host audio"), hosted(plugin), startEvents(std::move(events))
{
    startThread(juce::Thread::Priority::high);
}

RenderThread::~RenderThread()
{
    stopThread(2000);
}

void RenderThread::run()
{
    const auto block = static_cast<juce::int64>(hosted.blockSize());
    const double blockMilliseconds = 1000.0 * static_cast<double>(block) / hosted.sampleRate();
    juce::int64 start = 0;
    std::vector<ScheduledEvent> due;
    auto next = startEvents.begin();
    auto deadline = juce::Time::getMillisecondCounterHiRes();
    while (!threadShouldExit())
    {
        due.clear();
        for (; next != startEvents.end() && next->frame < start + block; ++next)
        {
            due.push_back(*next);
            // render counts from frame 0 on each call, so frames are made relative to this block.
            due.back().frame -= start;
        }
        hosted.render(due, block);
        start += block;
        ++blocks;
        // The deadline grows by one block's length each pass (about 10.67 ms for 512 frames at
        // 48000 Hz), so the pacing does not drift. When the loop falls behind, it skips the wait
        // until it catches up.
        deadline += blockMilliseconds;
        const auto remaining = deadline - juce::Time::getMillisecondCounterHiRes();
        if (remaining > 0.0)
            wait(static_cast<int>(remaining));
    }
}

} // namespace vorlan::host
