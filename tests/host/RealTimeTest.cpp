#include "HostFixture.h"

#include "support/AllocationCounter.h"

#include <dlfcn.h>

#include <functional>
#include <string>
#include <vector>

// The audio thread through the VST3 wrapper: the built plug-in, driven by our host, allocates
// nothing in steady processing. The test executable's operator new is the whole process's, the
// loaded module's included, so the counter sees the plug-in's allocations as well as the host's.
namespace vorlan::host::testing
{
namespace
{

// Counts the allocations of the instance's processBlock alone; the host's buffers are made and
// filled outside the counted scope.
class CountedBlocks
{
public:
    explicit CountedBlocks(HostedPlugin& hosted) : plugin(hosted), buffer(2, hosted.blockSize())
    {
        midi.ensureSize(1 << 16);
    }

    std::size_t process(const std::function<void(juce::MidiBuffer&)>& fill = {})
    {
        midi.clear();
        if (fill)
            fill(midi);
        buffer.clear();
        test::AllocationScope scope;
        plugin.instance().processBlock(buffer, midi);
        return scope.count();
    }

private:
    HostedPlugin& plugin;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

void setParameter(HostedPlugin& plugin, const juce::String& name, float normalised)
{
    auto* parameter = plugin.findParameter(name);
    ASSERT_NE(parameter, nullptr) << name;
    parameter->setValueNotifyingHost(normalised);
}

// Every stage of the effect chain on, with glide, vibrato and both envelope times; Key map selected.
void everythingOn(HostedPlugin& plugin)
{
    const std::pair<const char*, float> settings[] = {
        { "Tone", 0.5f },     { "Vowel", 0.7f },   { "Character", 0.3f },   { "Glide", 0.1f },  { "Vibrato", 0.5f },
        { "Attack", 0.05f },  { "Release", 0.2f }, { "Saturation", 0.5f },  { "Echo", 0.5f },   { "Echo time", 0.2f },
        { "Feedback", 0.6f }, { "Space", 0.5f },   { "Output gain", 0.8f }, { "Sample", 0.0f },
    };
    for (const auto& [name, value] : settings)
        setParameter(plugin, name, value);
}

void notes(juce::MidiBuffer& midi, int block, int count)
{
    for (int k = 0; k < count; ++k)
    {
        const int note = 40 + (block * 7 + k * 5) % 48;
        if ((block + k) % 2 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1 + k % 3, note, 0.7f), (k * 37) % 256);
        else
            midi.addEvent(juce::MidiMessage::noteOff(1 + k % 3, note), (k * 37) % 256);
    }
}

TEST(HostedRealTime, SteadyProcessingWithNotesAndAutomationAllocatesNothing)
{
    auto plugin = loadBuiltBundle(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    everythingOn(*plugin);
    auto* echo = plugin->findParameter("Echo");
    auto* tone = plugin->findParameter("Tone");
    auto* selector = plugin->findParameter("Sample");
    CountedBlocks blocks(*plugin);

    const auto block = [&](int b)
    {
        // Automation every block and the selector switched now and then, as a host sends them.
        echo->setValueNotifyingHost(0.3f + 0.001f * static_cast<float>(b % 100));
        tone->setValueNotifyingHost(0.7f - 0.001f * static_cast<float>(b % 100));
        if (b % 50 == 0)
            selector->setValueNotifyingHost(b % 100 == 0 ? 0.0f
                                                         : 1.0f / static_cast<float>(selector->getNumSteps() - 1));
        return blocks.process([b](juce::MidiBuffer& midi) { notes(midi, b, b % 4 == 0 ? 8 : 1); });
    };
    for (int b = 0; b < 100; ++b) // warm-up: the host's and the wrapper's buffers reach their size
        block(b);

    std::size_t allocations = 0;
    for (int b = 100; b < 600; ++b)
        allocations += block(b);
    EXPECT_EQ(allocations, 0u);
}

// The only growth the audio thread may see is the wrapper's MIDI buffer (JUCE reserves 2048 bytes
// of it when the host sets processing up): a burst beyond that grows it once, and it keeps that size.
TEST(HostedRealTime, MidiBurstGrowsTheEventBuffersOnceAndNeverAgain)
{
    auto plugin = loadBuiltBundle(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    everythingOn(*plugin);
    CountedBlocks blocks(*plugin);
    for (int b = 0; b < 20; ++b)
        blocks.process([b](juce::MidiBuffer& midi) { notes(midi, b, 32); });
    std::size_t ordinary = 0;
    for (int b = 20; b < 40; ++b)
        ordinary += blocks.process([b](juce::MidiBuffer& midi) { notes(midi, b, 32); });
    EXPECT_EQ(ordinary, 0u);

    const auto burst = blocks.process([](juce::MidiBuffer& midi) { notes(midi, 0, 1000); });
    RecordProperty("allocationsOfFirstBurst", static_cast<int>(burst));
    EXPECT_LE(burst, 16u); // a few doublings of the event storage, not one per event

    std::size_t later = 0;
    for (int b = 1; b < 30; ++b)
        later += blocks.process([b](juce::MidiBuffer& midi) { notes(midi, b, b % 2 == 0 ? 1000 : 3); });
    EXPECT_EQ(later, 0u);
}

// System-exclusive messages do reach the plug-in: JUCE converts each into a juce::MidiMessage on both sides of
// the VST3 boundary (our host's and the plug-in's wrapper), which allocates for one that does not fit inside the
// message. The plug-in's own processBlock copies none (the unit tests count it alone); here the whole road adds the
// same few allocations per message whether or not notes play around it.
TEST(HostedRealTime, SystemExclusiveAllocatesOnlyInJucesConversions)
{
    auto plugin = loadBuiltBundle(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    everythingOn(*plugin);
    CountedBlocks blocks(*plugin);
    const auto sysEx = [](juce::MidiBuffer& midi, int bytes, int position)
    {
        std::vector<juce::uint8> data(static_cast<std::size_t>(bytes), 0x42);
        data.front() = 0xf0;
        data.back() = 0xf7;
        midi.addEvent(data.data(), bytes, position);
    };
    // Warm-up, the largest message among notes included: the event buffers reach their size.
    for (int b = 0; b < 20; ++b)
        blocks.process(
            [&](juce::MidiBuffer& midi)
            {
                notes(midi, b, 8);
                if (b == 10)
                    sysEx(midi, 1024, 100);
            });

    for (const int bytes : { 64, 1024 })
    {
        const auto alone = blocks.process([&](juce::MidiBuffer& midi) { sysEx(midi, bytes, 100); });
        const auto withNotes = blocks.process(
            [&](juce::MidiBuffer& midi)
            {
                notes(midi, 2, 8);
                sysEx(midi, bytes, 100);
            });
        const auto notesAlone = blocks.process([](juce::MidiBuffer& midi) { notes(midi, 4, 8); });
        // JUCE's conversions take their memory from malloc, which a sanitizer build does not count: there the
        // figures are all 0, elsewhere 3 per message.
        RecordProperty("allocationsFor" + std::to_string(bytes) + "ByteMessage", static_cast<int>(alone));
        EXPECT_EQ(notesAlone, 0u) << bytes;
        EXPECT_EQ(withNotes, alone) << bytes;
        EXPECT_LE(alone, 8u) << bytes;
    }
}

// The counter is only worth the two tests above if it sees what the module allocates: the module
// takes operator new and malloc from the process's global scope, where this executable's counting
// versions come first, and brings none of its own.
TEST(HostedRealTime, AllocationCounterSeesThePluginModulesAllocations)
{
    auto plugin = loadBuiltBundle(48000.0, 256);
    ASSERT_NE(plugin, nullptr);
    const auto module = builtBundle().getChildFile("Contents/x86_64-linux/VorlanLabEngine.so");
    void* handle = dlopen(module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << "the module is not loaded from " << module.getFullPathName();

    using New = void* (*)(std::size_t);
    using Malloc = void* (*)(std::size_t) noexcept;
    const std::pair<const char*, void*> counted[] = {
        { "_Znwm", reinterpret_cast<void*>(static_cast<New>(&::operator new)) },
        { "malloc", reinterpret_cast<void*>(static_cast<Malloc>(&::malloc)) },
    };
    for (const auto& [symbol, ours] : counted)
    {
        SCOPED_TRACE(symbol);
        EXPECT_EQ(dlsym(RTLD_DEFAULT, symbol), ours);
        Dl_info found{};
        ASSERT_NE(dladdr(dlsym(handle, symbol), &found), 0);
        EXPECT_FALSE(juce::File(found.dli_fname) == module) << "the module brings its own " << symbol;
    }
    dlclose(handle);

    // And it counts: restoring a state allocates in the module (and the host) on this thread.
    const auto state = plugin->saveState();
    test::AllocationScope scope;
    plugin->loadState(state);
    EXPECT_GT(scope.count(), 0u);
}

} // namespace
} // namespace vorlan::host::testing
