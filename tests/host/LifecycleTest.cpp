#include "EditorWindow.h"
#include "HostFixture.h"
#include "RenderThread.h"

#include <cmath>
#include <thread>

// The life of an instance as a host leads it, on the built bundle: activation at every rate and
// block size a host may choose, bypass while notes hold, several instances side by side, and the
// window opened and closed on a playing instance (those need an X server: CTest runs them under Xvfb).
namespace vorlan::host::testing
{
namespace
{

struct Levels
{
    float peak = 0.0f;
    bool finite = true;
};

Levels levelsOf(const juce::AudioBuffer<float>& audio, int frames)
{
    Levels levels;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int j = 0; j < frames; ++j)
        {
            const float v = audio.getSample(ch, j);
            levels.finite = levels.finite && std::isfinite(v);
            levels.peak = std::max(levels.peak, std::abs(v));
        }
    return levels;
}

void setParameter(HostedPlugin& plugin, const juce::String& name, float normalised)
{
    auto* parameter = plugin.findParameter(name);
    ASSERT_NE(parameter, nullptr) << name;
    parameter->setValueNotifyingHost(normalised);
}

// Sets the "Sample" selector to entry k (0 is the key map).
void selectEntry(HostedPlugin& plugin, int k)
{
    auto* selector = plugin.findParameter("Sample");
    ASSERT_NE(selector, nullptr);
    selector->setValueNotifyingHost(static_cast<float>(k) / static_cast<float>(selector->getNumSteps() - 1));
}

// Drives the instance straight through its processBlock, as a host's audio callback does, with
// blocks of any size up to the prepared one, 0 frames included.
class BlockDriver
{
public:
    explicit BlockDriver(HostedPlugin& hosted) : plugin(hosted), buffer(2, std::max(hosted.blockSize(), 1))
    {
        midi.ensureSize(4096);
    }

    // One block of `frames` frames (at most the prepared block size) with these note-ons at its start.
    Levels process(int frames, std::initializer_list<int> noteOns = {}, std::initializer_list<int> noteOffs = {})
    {
        midi.clear();
        for (const int note : noteOns)
            midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
        for (const int note : noteOffs)
            midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        buffer.setSize(2, frames, false, false, true);
        buffer.clear();
        plugin.instance().processBlock(buffer, midi);
        return levelsOf(buffer, frames);
    }

    const juce::AudioBuffer<float>& output() const
    {
        return buffer;
    }

    // Frames frames in blocks that cycle through the full block, 0 frames and an odd part of it.
    Levels processFor(juce::int64 frames)
    {
        Levels total;
        const int full = plugin.blockSize();
        const int sizes[] = { full, 0, std::max(1, full / 3), full, 1 };
        for (int i = 0; frames > 0; ++i)
        {
            const int size = static_cast<int>(std::min<juce::int64>(sizes[i % 5], frames));
            const auto levels = process(size);
            total.peak = std::max(total.peak, levels.peak);
            total.finite = total.finite && levels.finite;
            frames -= size;
        }
        return total;
    }

private:
    HostedPlugin& plugin;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

juce::int64 framesFor(double seconds, double rate)
{
    return static_cast<juce::int64>(seconds * rate);
}

TEST(HostedLifecycle, ActivationCyclesAtEveryRateAndBlockSizeKeepItPlaying)
{
    auto plugin = loadBuiltBundle();
    ASSERT_NE(plugin, nullptr);
    selectEntry(*plugin, 0); // Key map: a note plays its sample's one-shot
    setParameter(*plugin, "Space", 0.5f);
    setParameter(*plugin, "Echo", 0.5f);
    const auto stateBefore = componentChunk(plugin->saveState());

    const double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
    const int blockSizes[] = { 1, 2, 31, 64, 512, 1024, 4096, 8192 };
    int cycles = 0;
    for (const double rate : rates)
        for (const int block : blockSizes)
        {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, " << block << " frames");
            plugin->prepare(rate, block);
            ++cycles;
            BlockDriver driver(*plugin);
            // Activation silenced the note and the effect tails of the cycle before.
            EXPECT_EQ(driver.process(block).peak, 0.0f);
            driver.process(0);
            driver.process(block, { 60 });
            const auto onset = driver.processFor(framesFor(0.05, rate));
            EXPECT_TRUE(onset.finite);
            EXPECT_GT(onset.peak, 0.01f);
            EXPECT_LE(onset.peak, 1.0f);
            // The next activation finds the note still sounding.
        }

    // Tight activation cycles without processing between them, as a host's device changes cause.
    for (int i = 0; i < 300; ++i, ++cycles)
        plugin->prepare(rates[i % 7], blockSizes[(i * 3) % 8]);
    plugin->prepare(48000.0, 512);
    BlockDriver driver(*plugin);
    EXPECT_EQ(driver.process(512).peak, 0.0f); // nothing carried over from before the cycles
    driver.process(512, { 60 });
    EXPECT_GT(driver.processFor(4800).peak, 0.01f);

    EXPECT_EQ(componentChunk(plugin->saveState()), stateBefore);
    RecordProperty("activationCycles", cycles);
}

TEST(HostedLifecycle, BypassSilencesAHeldNoteWhichGoesOnWhenBypassEnds)
{
    auto plugin = loadBuiltBundle(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    selectEntry(*plugin, 1); // the first sample alone: a held, keyed note
    BlockDriver driver(*plugin);
    driver.process(256, { 60 });
    EXPECT_GT(driver.processFor(2048).peak, 0.01f);

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        setParameter(*plugin, "Bypass", 1.0f);
        for (int b = 0; b < 20; ++b)
            EXPECT_EQ(driver.process(256).peak, 0.0f);
        setParameter(*plugin, "Bypass", 0.0f);
        // The voice stood still while bypassed, so it sounds from the first block on.
        const auto resumed = driver.process(256);
        EXPECT_TRUE(resumed.finite);
        EXPECT_GT(resumed.peak, 0.01f);
        driver.processFor(1024);
    }

    // A note-off sent while bypassed is never handled: the note still holds afterwards.
    setParameter(*plugin, "Bypass", 1.0f);
    EXPECT_EQ(driver.process(256, {}, { 60 }).peak, 0.0f);
    setParameter(*plugin, "Bypass", 0.0f);
    EXPECT_GT(driver.process(256).peak, 0.01f);
}

// Four instances, each with its own settings, rendered side by side on threads of their own as
// a multi-core host renders its tracks: each gives exactly what it gives when rendered alone.
TEST(HostedLifecycle, InstancesSideBySideKeepTheirOwnStateAndSound)
{
    constexpr int instances = 4;
    constexpr int blocks = 200;
    std::vector<std::unique_ptr<HostedPlugin>> plugins;
    for (int i = 0; i < instances; ++i)
    {
        plugins.push_back(loadBuiltBundle(48000.0, 256));
        ASSERT_NE(plugins.back(), nullptr);
        auto& plugin = *plugins.back();
        selectEntry(plugin, i);
        setParameter(plugin, "Output gain", static_cast<float>(i) / 3.0f);
        setParameter(plugin, "Space", 0.25f * static_cast<float>(i));
        setParameter(plugin, "Echo", 0.2f * static_cast<float>(i));
        setParameter(plugin, "Vibrato", 0.3f);
    }
    std::vector<juce::MemoryBlock> states;
    for (auto& plugin : plugins)
        states.push_back(componentChunk(plugin->saveState()));
    for (int i = 1; i < instances; ++i)
        EXPECT_NE(states[0], states[static_cast<std::size_t>(i)]);

    // Both channels of every frame, one block after the other, from a fresh activation. The host
    // activates on this thread, which owns the message manager, as a host does on its main thread.
    const auto renderAll = [&](HostedPlugin& plugin)
    {
        std::vector<float> out;
        BlockDriver driver(plugin);
        for (int b = 0; b < blocks; ++b)
        {
            if (b == 0)
                driver.process(256, { 60, 64 });
            else
                driver.process(256);
            for (int ch = 0; ch < 2; ++ch)
                out.insert(out.end(), driver.output().getReadPointer(ch), driver.output().getReadPointer(ch) + 256);
        }
        return out;
    };

    // A first render settles the reverb's own smoothing of its new settings, which an activation
    // does not jump (reported); from then on every activation renders the same.
    std::vector<std::vector<float>> alone;
    for (auto& plugin : plugins)
    {
        plugin->prepare(48000.0, 256);
        renderAll(*plugin);
        plugin->prepare(48000.0, 256);
        alone.push_back(renderAll(*plugin));
    }

    std::vector<std::vector<float>> together(instances);
    for (auto& plugin : plugins)
        plugin->prepare(48000.0, 256);
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < instances; ++i)
            threads.emplace_back([&, i] { together[i] = renderAll(*plugins[i]); });
        for (auto& thread : threads)
            thread.join();
    }

    for (std::size_t i = 0; i < instances; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(together[i], alone[i]);
        EXPECT_EQ(componentChunk(plugins[i]->saveState()), states[i]);
        float loudest = 0.0f;
        for (const float v : alone[i])
            loudest = std::max(loudest, std::abs(v));
        if (i == 0)
        {
            EXPECT_EQ(loudest, 0.0f); // output gain 0
        }
        else
        {
            EXPECT_GT(loudest, 0.01f);
        }
    }

    // One instance takes another's state; the others keep theirs, also as instances go away.
    plugins[0]->loadState(withComponentChunk(plugins[0]->saveState(), states[3]));
    EXPECT_EQ(componentChunk(plugins[0]->saveState()), states[3]);
    plugins[2].reset();
    EXPECT_EQ(componentChunk(plugins[1]->saveState()), states[1]);
    plugins[0]->prepare(48000.0, 256);
    EXPECT_EQ(renderAll(*plugins[0]), alone[3]);
    plugins[3].reset();
    plugins[1]->prepare(48000.0, 256);
    EXPECT_EQ(renderAll(*plugins[1]), alone[1]);
}

// The window on an instance whose audio thread renders all along, as in a playing session.
class EditorWindowLifecycle : public ::testing::Test
{
protected:
    static std::unique_ptr<EditorWindow> openWindow(HostedPlugin& plugin)
    {
        juce::String error;
        auto window = EditorWindow::open(plugin.instance(), error);
        EXPECT_NE(window, nullptr) << error;
        return window;
    }

    static void pumpMessages(int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }
};

const juce::Point<int> effectsButtonCentre{ 716, 31 };
const juce::Point<int> keyboardKey{ 300, 450 };

TEST_F(EditorWindowLifecycle, OpensAndClosesManyTimesWhileAudioPlays)
{
    auto plugin = loadBuiltBundle(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    RenderThread audio(*plugin, { ScheduledEvent::noteOn(0, 1, 60, 100) });
    auto* echo = plugin->findParameter("Echo");
    ASSERT_NE(echo, nullptr);

    constexpr int openings = 25;
    const int blocksBefore = audio.blocksRendered();
    for (int i = 0; i < openings; ++i)
    {
        SCOPED_TRACE(i);
        auto window = openWindow(*plugin);
        ASSERT_NE(window, nullptr);
        window->pump(40);
        // Automation from the host and the user's clicks while the window shows.
        echo->setValueNotifyingHost(static_cast<float>(i % 5) / 4.0f);
        if (i % 3 == 0)
        {
            EXPECT_TRUE(window->click(keyboardKey));
        }
        if (i % 4 == 1)
        {
            EXPECT_TRUE(window->click(effectsButtonCentre));
        }
        window->pump(20);
    }
    pumpMessages(100);
    RecordProperty("windowOpenings", openings);

    // The audio thread went on all along (about 11 blocks in 60 ms of real time per opening).
    EXPECT_GT(audio.blocksRendered() - blocksBefore, openings * 5);
    // Closing the window wrote nothing back: the last automated value stands.
    EXPECT_FLOAT_EQ(echo->getValue(), static_cast<float>((openings - 1) % 5) / 4.0f);

    // And it still opens and plays.
    auto window = openWindow(*plugin);
    ASSERT_NE(window, nullptr);
    window->pump(100);
}

// A host closing a project with the window open: audio stops, the window goes first, then the
// instance, with the window's queued updates still in the message queue.
TEST_F(EditorWindowLifecycle, InstanceDeletedWithItsWindowOpenWindowFirst)
{
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        auto plugin = loadBuiltBundle(48000.0, 256);
        ASSERT_NE(plugin, nullptr);
        auto audio = std::make_unique<RenderThread>(*plugin, std::vector{ ScheduledEvent::noteOn(0, 1, 60, 100) });
        auto window = openWindow(*plugin);
        ASSERT_NE(window, nullptr);
        window->pump(60);
        // Changes whose updates to the window's controls are queued, not yet delivered.
        for (const auto* name : { "Echo", "Space", "Sample", "Tone", "0_dB" })
            if (auto* parameter = plugin->findParameter(name))
                parameter->setValueNotifyingHost(0.5f);
        if (round % 2 == 1)
        {
            EXPECT_TRUE(window->click(keyboardKey));
        }

        audio.reset();
        window.reset();
        plugin.reset();
        pumpMessages(100);
    }

    // The module is still in a sound state for the next instance.
    auto plugin = loadBuiltBundle(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    BlockDriver driver(*plugin);
    driver.process(256, { 60 });
    EXPECT_GT(driver.processFor(4800).peak, 0.01f);
}

} // namespace
} // namespace vorlan::host::testing
