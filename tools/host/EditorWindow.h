#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorlan::host
{

// Call first in main(), before JUCE opens its display. A console host is no JUCE application,
// so JUCE leaves Xlib without thread support and with its default error handler, which ends the
// process on the first harmless error (a bare X server without a window manager provokes some).
void prepareXlib();

// The hosted instance's editor in a top-level window of its own, as a DAW shows it. The
// plug-in draws into an X window embedded in ours; what the X server shows of our window is
// what a user sees. Everything here runs on the thread that owns JUCE's message manager, and
// the plug-in only handles its messages, timers and painting while pump() runs the loop.
class EditorWindow
{
public:
    // Opens the editor at the top left of the screen; null with the reason when it cannot.
    static std::unique_ptr<EditorWindow> open(juce::AudioPluginInstance& instance, juce::String& error);
    // Closes the window: the plug-in's view is removed and its editor deleted.
    ~EditorWindow();

    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // The editor's size on the host's side.
    juce::Rectangle<int> editorBounds() const;
    // The size of the plug-in's own window as the X server has it; empty before it exists.
    juce::Rectangle<int> pluginWindowBounds() const;

    // Asks for a new size as a host does; the plug-in's size limits decide what it gets.
    void requestSize(int width, int height);

    // Runs the message loop for this long.
    void pump(int milliseconds);
    // Runs the message loop until done() holds or the time is up; gives done()'s last answer.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMilliseconds);

    // The X server's image of the whole window; a null image when the server gives none.
    juce::Image capture() const;
    // Pumps until two captures in a row agree and show more than one colour (the plug-in has
    // painted and finished painting) or the time is up, and returns the last capture.
    juce::Image captureWhenSettled(int timeoutMilliseconds);

    // A left click at this point of the editor, delivered to the X window under it.
    bool click(juce::Point<int> position);

private:
    struct Frame;
    struct XConnection;

    EditorWindow(std::unique_ptr<juce::AudioProcessorEditor>, std::unique_ptr<XConnection>);
    unsigned long topWindow() const;
    void runPostedMessages();

    std::unique_ptr<XConnection> x;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Frame> frame;
};

// How many pixels of this area differ between two images (the area is clipped to both).
int differingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

juce::Result writePng(const juce::File& file, const juce::Image& image);

} // namespace vorlan::host
