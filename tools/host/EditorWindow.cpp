/*
 * Shows a plug-in's editor in a top-level JUCE window on an X server and drives it for tests,
 * through a separate Xlib connection that walks the window tree, reads the shown pixels and sends
 * synthetic clicks. open checks for an X server and an editor before building the window. Most
 * steps pump JUCE's message loop afterwards so JUCE and the plug-in can react before the next
 * step. captureWhenSettled repeats captures until two in a row match and are not one colour;
 * differingPixels and writePng compare and save such images. prepareXlib belongs before any other
 * Xlib use, since XInitThreads must come first.
 */
#include "EditorWindow.h"

#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

// Xlib last: its macros (None, Bool, KeyPress, ...) would clash with JUCE's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vorlan::host
{

namespace
{
// Reports each kind of error once: a bare X server answers JUCE's window hints with dozens.
int reportXError(Display* display, XErrorEvent* event)
{
    static std::mutex lock;
    // Keyed by error code and request code; the set and its lock are shared by every call.
    static std::set<std::pair<int, int>> reported;
    {
        const std::scoped_lock guard(lock);
        // insert reports false for a pair already seen, which returns without printing.
        if (!reported.insert({ event->error_code, event->request_code }).second)
            return 0;
    }
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::cerr << "X error (carrying on; reported once): " << text << ", request "
              << static_cast<int>(event->request_code) << "\n";
    // Xlib ignores a handler's return value; returning at all lets the program carry on.
    return 0;
}

// Compares every pixel with the top-left one and stops at the first difference.
bool isOneColour(const juce::Image& image)
{
    const auto first = image.getPixelAt(0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y) != first)
                return false;
    return true;
}

// Counts trailing zero bits: a mask of 0xff00 gives 8, and a zero mask gives 0.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

void prepareXlib()
{
    XInitThreads();
    XSetErrorHandler(reportXError);
}

// Our own connection to the X server, to read what it shows and to send clicks; JUCE's
// connection and the plug-in's stay untouched.
struct EditorWindow::XConnection
{
    // Owned: closed when the connection is destroyed.
    Display* display = nullptr;

    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

// The top-level component the editor sits in; it follows the editor's size.
struct EditorWindow::Frame : juce::Component
{
    explicit Frame(juce::AudioProcessorEditor& e) : editor(e)
    {
        // Opaque, so JUCE does not paint behind it; paint fills it black.
        setOpaque(true);
        addAndMakeVisible(editor);
        // Starts at the editor's size so the window opens fitting it.
        setSize(editor.getWidth(), editor.getHeight());
    }

    void childBoundsChanged(juce::Component* child) override
    {
        // Follows the editor's resizes, keeping the frame's top-left at the origin.
        if (child == &editor)
            setBounds(0, 0, editor.getWidth(), editor.getHeight());
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);
    }

    juce::AudioProcessorEditor& editor;
};

std::unique_ptr<EditorWindow> EditorWindow::open(juce::AudioPluginInstance& instance, juce::String& error)
{
    // The display is checked first, so no editor is created without an X server to show it on.
    auto connection = std::make_unique<XConnection>();
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr)
    {
        error = "no X server (DISPLAY is not set or cannot be reached)";
        return nullptr;
    }
    if (!instance.hasEditor())
    {
        error = "the plug-in has no editor";
        return nullptr;
    }
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorAndMakeActive());
    if (editor == nullptr)
    {
        // Each failure sets error and returns null, so a caller checks the pointer before using
        // error.
        error = "the plug-in created no editor (or its window is open already)";
        return nullptr;
    }
    std::unique_ptr<EditorWindow> window(new EditorWindow(std::move(editor), std::move(connection)));
    // Pumped so the window is mapped and the view attached before the caller uses it.
    window->pump(50);
    return window;
}

EditorWindow::EditorWindow(std::unique_ptr<juce::AudioProcessorEditor> e, std::unique_ptr<XConnection> c)
    : x(std::move(c)), editor(std::move(e))
{
    frame = std::make_unique<Frame>(*editor);
    // Creates the native window; only after this does the frame have a window handle.
    frame->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
    frame->setTopLeftPosition(0, 0);
    // Showing the window attaches the plug-in's view to it.
    frame->setVisible(true);
}

EditorWindow::~EditorWindow()
{
    // JUCE's embedding answers a configure event of the plug-in's window with a message to itself
    // that it does not take back when it is deleted: every such message runs first.
    runPostedMessages();
    // As a DAW closes a plug-in window: the view goes first, then the window it sat in.
    editor.reset();
    frame.reset();
    pump(50);
}

void EditorWindow::runPostedMessages()
{
    // Messages run in the order they were posted: when this one runs, the ones before it have.
    for (int round = 0; round < 2; ++round)
    {
        pump(50);
        // Shared, so the callback writes to memory it co-owns even if it runs after a timeout has
        // ended the wait.
        auto arrived = std::make_shared<bool>(false);
        juce::MessageManager::callAsync([arrived] { *arrived = true; });
        // The 5-second wait's result is ignored: a timeout just moves on.
        pumpUntil([arrived] { return *arrived; }, 5000);
    }
}

juce::Rectangle<int> EditorWindow::editorBounds() const
{
    return editor->getLocalBounds();
}

unsigned long EditorWindow::topWindow() const
{
    // On X11 the native handle is the window's id, so it can be handed to Xlib.
    return reinterpret_cast<::Window>(frame->getWindowHandle());
}

juce::Rectangle<int> EditorWindow::pluginWindowBounds() const
{
    // Our window holds JUCE's embedding window, which holds the plug-in's own window; JUCE
    // keeps a few 1 x 1 helper windows beside them. So: down the largest child to the bottom.
    ::Window current = topWindow();
    XWindowAttributes found{};
    // found keeps the attributes of the child last descended into, with x and y relative to its
    // parent; with depth >= 2 at least the embedding window and one below it were passed, as in
    // top to embedding to plug-in window, which gives the plug-in window's bounds.
    for (int depth = 0;; ++depth)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        // A failed query gives an empty rectangle.
        if (XQueryTree(x->display, current, &root, &parent, &children, &count) == 0)
            return {};
        ::Window largest = 0;
        long largestArea = 0;
        XWindowAttributes largestAttributes{};
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(x->display, children[i], &attributes) == 0)
                continue;
            const long area = static_cast<long>(attributes.width) * attributes.height;
            // Strictly greater, so zero-area children are never chosen and ties keep the first
            // child listed.
            if (area > largestArea)
            {
                largest = children[i];
                largestArea = area;
                largestAttributes = attributes;
            }
        }
        if (children != nullptr)
            XFree(children);
        if (largest == 0)
            return depth >= 2 ? juce::Rectangle<int>(found.x, found.y, found.width, found.height)
                              : juce::Rectangle<int>();
        current = largest;
        found = largestAttributes;
    }
}

void EditorWindow::requestSize(int width, int height)
{
    editor->setSize(width, height);
    // Re-anchored at the origin after the editor resizes the frame.
    frame->setTopLeftPosition(0, 0);
}

void EditorWindow::pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

bool EditorWindow::pumpUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return done();
        pump(20);
    }
    return true;
}

juce::Image EditorWindow::capture() const
{
    // XSync makes the server finish earlier drawing requests before the pixels are read.
    XSync(x->display, False);
    XWindowAttributes attributes{};
    // XGetImage needs a viewable window; an unmapped one gives an empty image.
    if (XGetWindowAttributes(x->display, topWindow(), &attributes) == 0 || attributes.map_state != IsViewable)
        return {};
    auto* ximage = XGetImage(x->display, topWindow(), 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (ximage == nullptr)
        return {};

    const int redShift = shiftOf(ximage->red_mask), greenShift = shiftOf(ximage->green_mask),
              blueShift = shiftOf(ximage->blue_mask);
    // Scales each channel to 0 to 255: with a 5-bit mask, a value of 31 gives 255 and 16 gives 16
    // * 255 / 31 = 131.
    const auto channel = [](unsigned long pixel, unsigned long mask, int shift)
    {
        const auto top = mask >> shift;
        return static_cast<juce::uint8>(top == 0 ? 0 : ((pixel & mask) >> shift) * 255 / top);
    };
    // Not cleared, since every pixel is written below.
    juce::Image image(juce::Image::RGB, ximage->width, ximage->height, false);
    {
        // The bitmap data's scope ends before the image is returned, so the writes are in place by
        // then.
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int py = 0; py < ximage->height; ++py)
            for (int px = 0; px < ximage->width; ++px)
            {
                const auto pixel = XGetPixel(ximage, px, py);
                pixels.setPixelColour(px, py,
                                      juce::Colour(channel(pixel, ximage->red_mask, redShift),
                                                   channel(pixel, ximage->green_mask, greenShift),
                                                   channel(pixel, ximage->blue_mask, blueShift)));
            }
    }
    XDestroyImage(ximage);
    return image;
}

juce::Image EditorWindow::captureWhenSettled(int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    juce::Image previous;
    for (;;)
    {
        pump(150);
        auto current = capture();
        // The first pass never counts as settled because previous is still empty, so at least two
        // captures are taken; on timeout the latest capture is returned, settled or not.
        const bool settled = current.isValid() && previous.isValid() && current.getBounds() == previous.getBounds() &&
                             differingPixels(current, previous, current.getBounds()) == 0 && !isOneColour(current);
        if (settled || juce::Time::getMillisecondCounter() >= deadline)
            return current;
        previous = current;
    }
}

bool EditorWindow::click(juce::Point<int> position)
{
    // Down to the deepest window under the point: the plug-in's own, where its editor takes the click.
    auto* display = x->display;
    ::Window target = topWindow();
    int tx = position.x, ty = position.y;
    for (;;)
    {
        ::Window child = 0, unused = 0;
        int cx = 0, cy = 0;
        // Translating within one window reports the child under the point; none means the deepest
        // window is reached.
        if (XTranslateCoordinates(display, target, target, tx, ty, &cx, &cy, &child) == 0 || child == 0)
            break;
        // The point is moved into the child's coordinates before descending.
        XTranslateCoordinates(display, target, child, tx, ty, &cx, &cy, &unused);
        target = child;
        tx = cx;
        ty = cy;
    }
    ::Window root = DefaultRootWindow(display), unused = 0;
    int rx = 0, ry = 0;
    // The event also carries the point in root coordinates.
    XTranslateCoordinates(display, target, root, tx, ty, &rx, &ry, &unused);

    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = target;
        event.xbutton.root = root;
        event.xbutton.time = CurrentTime;
        event.xbutton.x = tx;
        event.xbutton.y = ty;
        event.xbutton.x_root = rx;
        event.xbutton.y_root = ry;
        // A release carries Button1Mask, as the button was held down until then.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        const long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        // Sent to the deepest window with propagation on, so an ancestor selecting the mask can
        // take it; a failed send stops before the release.
        if (XSendEvent(display, target, True, mask, &event) == 0)
            return false;
        XFlush(display);
        // Pumped after each event so the editor handles the press before the release arrives.
        pump(60);
    }
    return true;
}

int differingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Only the area inside both images is compared, so images of different sizes compare their
    // overlap.
    area = area.getIntersection(a.getBounds()).getIntersection(b.getBounds());
    int count = 0;
    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
            if (a.getPixelAt(px, py) != b.getPixelAt(px, py))
                ++count;
    return count;
}

juce::Result writePng(const juce::File& file, const juce::Image& image)
{
    if (!image.isValid())
        return juce::Result::fail("no image to write to " + file.getFullPathName());
    file.getParentDirectory().createDirectory();
    // Deleted first because JUCE's FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
        return juce::Result::fail("cannot write " + file.getFullPathName());
    return juce::Result::ok();
}

} // namespace vorlan::host
