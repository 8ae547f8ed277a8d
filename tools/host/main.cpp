// vorlan-host: loads a VST3 bundle as a DAW does and drives it from the command line.
//   vorlan-host describe <bundle>
//   vorlan-host render <bundle> <events.txt> <out.wav> [--rate R] [--block B] [--seconds S]
//                      [--state-in FILE] [--state-out FILE]
//   vorlan-host save-state <bundle> <out.state>
//   vorlan-host screenshot <bundle> <out.png> [--width W --height H] [--state-in FILE]
#include "EditorWindow.h"
#include "HostedPlugin.h"
#include "RenderThread.h"
#include "WavFile.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace vorlan::host;

// Prints the command forms and returns 2, an exit code kept apart from the 1 of a failed load or
// write.
int usage()
{
    std::cerr << "usage:\n"
                 "  vorlan-host describe <bundle>\n"
                 "  vorlan-host render <bundle> <events.txt> <out.wav> [--rate R] [--block B] [--seconds S]\n"
                 "                     [--state-in FILE] [--state-out FILE]\n"
                 "  vorlan-host save-state <bundle> <out.state>\n"
                 "  vorlan-host screenshot <bundle> <out.png> [--width W --height H] [--state-in FILE]\n";
    return 2;
}

juce::String option(const juce::StringArray& args, const juce::String& name, const juce::String& fallback)
{
    const int i = args.indexOf(name);
    // The value is the argument after the first occurrence of name. If name comes last, with
    // nothing after it, the fallback is returned.
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

juce::File argumentFile(const juce::String& path)
{
    // Relative paths are resolved against the working directory; an absolute path stands as given.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// Loads the state named by --state-in, if any; false when it cannot be read.
bool loadStateOption(const juce::StringArray& args, HostedPlugin& plugin)
{
    const auto stateIn = option(args, "--state-in", {});
    // An empty result means the option was not given, which counts as success.
    if (stateIn.isEmpty())
        return true;
    juce::MemoryBlock state;
    if (!argumentFile(stateIn).loadFileAsData(state))
    {
        std::cerr << "vorlan-host: cannot read " << stateIn << "\n";
        return false;
    }
    plugin.loadState(state);
    return true;
}

// Opens the plug-in's window while audio renders on its own thread, waits for the plug-in to
// finish painting and writes what the X server shows of the window.
int screenshot(const juce::StringArray& args, HostedPlugin& plugin)
{
    // The state is loaded before rendering starts and before the editor opens, so both see it.
    if (!loadStateOption(args, plugin))
        return 1;
    // Declared before the window, so the window is destroyed first and audio keeps rendering until
    // the editor has closed.
    RenderThread audio(plugin, {});
    juce::String error;
    auto window = EditorWindow::open(plugin.instance(), error);
    if (window == nullptr)
    {
        std::cerr << "vorlan-host: " << error << "\n";
        return 1;
    }
    const auto opened = window->editorBounds();
    // Width and height each default to the editor's opened size, so either may be given alone. A
    // non-number reads as 0 and is refused.
    const int width = option(args, "--width", juce::String(opened.getWidth())).getIntValue();
    const int height = option(args, "--height", juce::String(opened.getHeight())).getIntValue();
    if (width <= 0 || height <= 0)
        return usage();
    window->requestSize(width, height);
    // Allows up to five seconds for the plug-in to paint and settle.
    const auto image = window->captureWhenSettled(5000);
    const auto written = writePng(argumentFile(args[2]), image);
    if (written.failed())
    {
        std::cerr << "vorlan-host: " << written.getErrorMessage() << "\n";
        return 1;
    }
    // Prints the captured size, which can differ from the size asked for because the plug-in's
    // limits decide.
    std::cout << "window " << image.getWidth() << " x " << image.getHeight() << "\n";
    return 0;
}

int run(const juce::StringArray& args)
{
    if (args.size() < 2)
        return usage();
    // args holds no program name, so the command is args[0] and the bundle is args[1].
    const auto command = args[0];
    const auto bundle = argumentFile(args[1]);
    // Rate and block size are read and checked for every command, because loading activates the
    // plug-in with them. They default to 48000 Hz and 512.
    const double rate = option(args, "--rate", "48000").getDoubleValue();
    const int block = option(args, "--block", "512").getIntValue();
    if (!(rate > 0.0) || block <= 0)
        return usage();

    juce::String error;
    auto plugin = HostedPlugin::load(bundle, rate, block, error);
    if (plugin == nullptr)
    {
        std::cerr << "vorlan-host: " << error << "\n";
        return 1;
    }

    if (command == "describe")
    {
        std::cout << plugin->describe();
        return 0;
    }
    // A command with too few arguments falls through to usage(), after the plug-in has already
    // loaded.
    if (command == "save-state" && args.size() >= 3)
    {
        const auto state = plugin->saveState();
        return argumentFile(args[2]).replaceWithData(state.getData(), state.getSize()) ? 0 : 1;
    }
    if (command == "screenshot" && args.size() >= 3)
        return screenshot(args, *plugin);
    if (command == "render" && args.size() >= 4)
    {
        if (!loadStateOption(args, *plugin))
            return 1;
        std::vector<ScheduledEvent> events;
        const auto parsed = parseEventList(argumentFile(args[2]).loadFileAsString(), events);
        if (parsed.failed())
        {
            std::cerr << "vorlan-host: " << parsed.getErrorMessage() << "\n";
            return 1;
        }
        const double seconds = option(args, "--seconds", "4").getDoubleValue();
        // The count is truncated to whole frames: the default 4 s at 48000 Hz gives 192000.
        const auto frames = static_cast<juce::int64>(seconds * rate);
        const auto audio = plugin->render(events, frames);
        const auto written = writeWav(argumentFile(args[3]), audio, rate);
        if (written.failed())
        {
            std::cerr << "vorlan-host: " << written.getErrorMessage() << "\n";
            return 1;
        }
        // The state is saved after the render, so it includes any parameter changes made by the
        // events.
        const auto stateOut = option(args, "--state-out", {});
        if (stateOut.isNotEmpty())
        {
            const auto state = plugin->saveState();
            argumentFile(stateOut).replaceWithData(state.getData(), state.getSize());
        }
        // Prints the largest absolute sample over all channels and frames.
        std::cout << "peak " << audio.getMagnitude(0, audio.getNumSamples()) << "\n";
        return 0;
    }
    return usage();
}
} // namespace

int main(int argc, char** argv)
{
    vorlan::host::prepareXlib();
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    return run(args);
}
