#pragma once

#include "GlobalParameters.h"
#include "editor/Editor.h"
#include "processor/Processor.h"
#include "support/TemporaryFolder.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace vorlan::test
{

// A Resources folder in the temp directory that also takes parsed JSON.
class TemporaryResources : public TemporaryFolder
{
public:
    TemporaryResources() : TemporaryFolder("vorlan-editor-resources") {}

    using TemporaryFolder::write;
    void write(const juce::String& name, const juce::var& json) const
    {
        write(name, juce::JSON::toString(json));
    }
};

inline juce::var object(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* result = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        result->setProperty(name, value);
    return juce::var(result);
}

// instrument.json with the named samples, root notes 36, 37, ... and no other keys.
inline juce::var instrumentWithSamples(const std::vector<juce::String>& names)
{
    juce::Array<juce::var> samples;
    for (const auto& name : names)
        samples.add(object({ { "name", name } }));
    return object({ { "samples", samples } });
}

inline juce::var instrumentWithSampleCount(int count)
{
    std::vector<juce::String> names;
    for (int i = 0; i < count; ++i)
        names.push_back("Sample " + juce::String(i));
    return instrumentWithSamples(names);
}

// Every key the Editor reads: its own texts, then the knobs' captions from the global table. In a route's copy
// object each text is "<route>:<key>".
inline const juce::StringArray copyKeys = []
{
    juce::StringArray keys{ "language",    "effects",      "playback",    "keyboardMode", "padsMode", "preview",
                            "downloadLab", "generated",    "developedBy", "limits",       "volume",   "pitch",
                            "note",        "keyboardHelp", "padsHelp",    "sampleHelp" };
    for (const auto& spec : globalParameterSpecs)
        keys.add(spec.copyKey);
    return keys;
}();

inline juce::var copyForRoute(const juce::String& route, const juce::StringArray& without = {})
{
    auto* texts = new juce::DynamicObject();
    for (const auto& key : copyKeys)
        if (!without.contains(key))
            texts->setProperty(juce::Identifier(key), route + ":" + key);
    return juce::var(texts);
}

inline juce::String copyOf(const juce::String& route, const juce::String& key)
{
    return route + ":" + key;
}

// The usual language files: "es" and "en" left to right, "ar" right to left.
inline void writeLanguageFiles(const TemporaryResources& resources)
{
    resources.write(
        "language-options.json",
        juce::String(R"([{"route":"es","native":"Espa\u00f1ol"},{"route":"en","native":"English"},)"
                     R"({"route":"ar","native":"\u0627\u0644\u0639\u0631\u0628\u064a\u0629","dir":"rtl"}])"));
    resources.write(
        "copy.json",
        object({ { "es", copyForRoute("es") }, { "en", copyForRoute("en") }, { "ar", copyForRoute("ar") } }));
    resources.write("translation-notices.json",
                    object({ { "es", "notice es" }, { "en", "notice en" }, { "ar", "notice ar" } }));
}

// A Processor on a temporary Resources folder and an Editor on it; the Editor goes first.
struct EditorHarness
{
    TemporaryResources resources;
    std::unique_ptr<Processor> processor;
    std::unique_ptr<Editor> editor;

    void createProcessor()
    {
        processor = std::make_unique<Processor>(resources.folder);
    }

    Editor& open()
    {
        if (processor == nullptr)
            createProcessor();
        editor = std::make_unique<Editor>(*processor);
        return *editor;
    }

    Editor& reopen()
    {
        editor.reset();
        return open();
    }

    ~EditorHarness()
    {
        editor.reset();
        processor.reset();
    }
};

// Clicks as the user does: JUCE delivers the click through the message loop.
inline void click(juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

inline juce::String triangle()
{
    return juce::String::fromUTF8("\xe2\x96\xb6");
}

} // namespace vorlan::test
