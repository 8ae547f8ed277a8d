#include "SavedState.h"
#include "editor/Editor.h"
#include "processor/Processor.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <map>
#include <random>
#include <thread>

// The threads a host runs the instance on, all at once: the audio thread renders notes through
// every effect while the message thread opens and closes the window and works its controls, and a
// host thread saves and restores the state and asks for the tail. The thread-sanitizer build runs
// these too.
namespace vorlan::test
{
namespace
{

juce::File productResources()
{
    return juce::File(VORLAN_SOURCE_DIR).getChildFile("resources");
}

juce::MemoryBlock stateOf(Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// States to restore, made on an instance of their own: every parameter moved (every effect on)
// and each with its own language.
std::vector<juce::MemoryBlock> variedStates(int count)
{
    Processor scratch(productResources());
    std::mt19937 random(7);
    std::uniform_real_distribution<float> amount(0.2f, 0.9f);
    const char* languages[] = { "en", "de", "ar", "fr", "he" };
    std::vector<juce::MemoryBlock> states;
    for (int s = 0; s < count; ++s)
    {
        for (auto* parameter : scratch.getParameters())
            parameter->setValueNotifyingHost(amount(random));
        scratch.parameters.state.setProperty(juce::Identifier(languageProperty), languages[s % 5], nullptr);
        states.push_back(stateOf(scratch));
    }
    return states;
}

// Every parameter's value and the language, as the state block holds them.
std::map<juce::String, juce::String> contentsOf(const juce::MemoryBlock& block)
{
    std::map<juce::String, juce::String> contents;
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    if (xml == nullptr)
        return contents;
    contents["language"] = xml->getStringAttribute(languageProperty, "<none>");
    for (const auto* param : xml->getChildIterator())
        contents[param->getStringAttribute("id")] = param->getStringAttribute("value");
    return contents;
}

// The audio thread: blocks of 128 frames with notes coming and going, until told to stop.
class AudioThread
{
public:
    explicit AudioThread(Processor& p) : processor(p)
    {
        processor.prepareToPlay(48000.0, 128);
        thread = std::thread([this] { run(); });
    }
    ~AudioThread()
    {
        stop();
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int blocks() const
    {
        return rendered.load();
    }
    bool allFinite() const
    {
        return finite.load();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, 128);
        juce::MidiBuffer midi;
        midi.ensureSize(1024);
        for (int b = 0; running; ++b)
        {
            midi.clear();
            const int note = 36 + (b * 5) % 48;
            midi.addEvent(juce::MidiMessage::noteOn(1 + b % 2, note, 0.8f), b % 128);
            if (b % 3 == 0)
                midi.addEvent(juce::MidiMessage::noteOff(1 + b % 2, 36 + ((b - 9) * 5 + 480) % 48), 64);
            processor.processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < 128; ++j)
                    if (!std::isfinite(buffer.getSample(ch, j)) || std::abs(buffer.getSample(ch, j)) > 1.0f)
                        finite = false;
            ++rendered;
        }
    }

    Processor& processor;
    std::atomic<bool> running{ true };
    std::atomic<bool> finite{ true };
    std::atomic<int> rendered{ 0 };
    std::thread thread;
};

// One turn of a user at the window: knobs, the sample selector, the language menu if asked, the
// preview buttons and the on-screen keyboard, with the message loop run in between.
void workTheWindow(Editor& editor, Processor& processor, std::mt19937& random, bool pickLanguage)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto pick = [&](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };

    auto& knob = editor.knobs[static_cast<std::size_t>(pick(static_cast<int>(editor.knobs.size())))];
    knob.setValue(knob.getMinimum() + unit(random) * (knob.getMaximum() - knob.getMinimum()),
                  juce::sendNotificationSync);
    if (editor.sampleSliders.size() > 0)
    {
        auto* slider = editor.sampleSliders[pick(editor.sampleSliders.size())];
        slider->setValue(slider->getMinimum() + unit(random) * (slider->getMaximum() - slider->getMinimum()),
                         juce::sendNotificationSync);
    }
    editor.sampleBox.setSelectedItemIndex(pick(editor.sampleBox.getNumItems()), juce::sendNotificationSync);
    if (pickLanguage)
        editor.languageBox.setSelectedItemIndex(pick(editor.languageBox.getNumItems()), juce::sendNotificationSync);
    editor.previewButton.onClick();
    if (editor.samplePreviewButtons.size() > 0)
        editor.samplePreviewButtons[pick(editor.samplePreviewButtons.size())]->onClick();
    const int key = 48 + pick(24);
    processor.keyboardState.noteOn(1, key, 0.9f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    processor.keyboardState.noteOff(1, key, 0.0f);
}

// The host thread: saves and asks for the tail, and in the restoring phase also restores one of the
// states and then what it saved, until told to stop; then restores the last state.
class HostThread
{
public:
    HostThread(Processor& p, const std::vector<juce::MemoryBlock>& s) : processor(p), states(s)
    {
        thread = std::thread([this] { run(); });
    }
    ~HostThread()
    {
        finish();
    }

    std::atomic<bool> restoring{ false };
    std::atomic<int> restores{ 0 };
    std::atomic<bool> tailsFinite{ true };

    // Stops the loop, restores the last state and waits for that, running the message loop meanwhile.
    void finish()
    {
        working = false;
        while (thread.joinable() && !done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        if (thread.joinable())
            thread.join();
    }

private:
    void run()
    {
        for (std::size_t i = 0; working; ++i)
        {
            const auto saved = stateOf(processor);
            if (restoring)
            {
                const auto& state = states[i % states.size()];
                processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
            }
            const double tail = processor.getTailLengthSeconds();
            tailsFinite = tailsFinite && std::isfinite(tail) && tail >= 0.0;
            if (restoring)
            {
                processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
                ++restores;
            }
        }
        processor.setStateInformation(states.back().getData(), static_cast<int>(states.back().getSize()));
        done = true;
    }

    Processor& processor;
    const std::vector<juce::MemoryBlock>& states;
    std::atomic<bool> working{ true };
    std::atomic<bool> done{ false };
    std::thread thread;
};

TEST(Concurrency, AudioWindowAndStateThreadsTogetherEndOnTheLastRestoredState)
{
    const auto states = variedStates(4);
    Processor processor(productResources());
    for (const auto& spec : globalParameterSpecs) // every effect on from the first block
        processor.parameters.getParameter(spec.id)->setValueNotifyingHost(0.6f);
    AudioThread audio(processor);
    HostThread host(processor, states);
    std::mt19937 random(11);

    // The window opened and closed again and again while the host saves.
    std::unique_ptr<juce::AudioProcessorEditor> window;
    for (int opening = 0; opening < 10; ++opening)
    {
        window.reset(processor.createEditor());
        for (int turn = 0; turn < 6; ++turn)
            workTheWindow(static_cast<Editor&>(*window), processor, random, false);
    }
    // The open window worked while the host also restores.
    host.restoring = true;
    for (int turn = 0; turn < 60 || host.restores < 20; ++turn)
        workTheWindow(static_cast<Editor&>(*window), processor, random, false);
    host.finish(); // the window stays open, untouched, through the last restore
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200); // queued control updates land
    window.reset();
    audio.stop();

    EXPECT_GE(host.restores, 20);
    EXPECT_GT(audio.blocks(), 0);
    EXPECT_TRUE(audio.allFinite());
    EXPECT_TRUE(host.tailsFinite);
    EXPECT_EQ(contentsOf(stateOf(processor)), contentsOf(states.back()));
    RecordProperty("restores", host.restores.load());
    RecordProperty("audioBlocks", audio.blocks());
}

// Opening the window and picking languages while the host restores: the window's reads and
// writes of the stored language must take the lock the restore holds, or the state tree is
// changed under the restore's feet (a race the thread sanitizer reports, and sometimes a crash).
TEST(Concurrency, WindowLanguageWhileTheHostRestores)
{
    const auto states = variedStates(4);
    Processor processor(productResources());
    AudioThread audio(processor);
    HostThread host(processor, states);
    host.restoring = true;
    std::mt19937 random(13);
    std::unique_ptr<juce::AudioProcessorEditor> window;
    for (int opening = 0; opening < 12; ++opening)
    {
        window.reset(processor.createEditor());
        for (int turn = 0; turn < 8; ++turn)
            workTheWindow(static_cast<Editor&>(*window), processor, random, true);
    }
    host.finish();
    window.reset();
    audio.stop();

    EXPECT_TRUE(audio.allFinite());
    EXPECT_EQ(contentsOf(stateOf(processor)), contentsOf(states.back()));
}

// The language the window stores, against a host thread that saves and restores all along.
TEST(Concurrency, LanguageStoredWhileAnotherThreadSavesAndRestores)
{
    Processor processor(productResources());
    const juce::StringArray routes{ "es", "en", "ar", "" };
    processor.storeLanguage("es"); // every saved state carries a language
    std::atomic<bool> storing{ true };
    std::thread host(
        [&]
        {
            while (storing)
            {
                const auto saved = stateOf(processor);
                processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
            }
        });
    bool alwaysKnown = true;
    for (int i = 0; i < 3000; ++i)
    {
        processor.storeLanguage(routes[i % routes.size()]);
        const auto stored = processor.storedLanguage();
        alwaysKnown = alwaysKnown && stored.has_value() && routes.contains(*stored);
    }
    storing = false;
    host.join();
    processor.storeLanguage("he");

    EXPECT_TRUE(alwaysKnown);
    EXPECT_EQ(contentsOf(stateOf(processor))["language"], "he");
}

} // namespace
} // namespace vorlan::test
