#include "EditorWindow.h"
#include "HostFixture.h"
#include "PluginState.h"
#include "RenderThread.h"

#include <set>

// The plug-in's window in a real X window, opened through our host on the built bundle while
// audio renders on its own thread. These tests need an X server; CTest runs them under Xvfb.
namespace vorlan::host::testing
{
namespace
{

constexpr int settleMilliseconds = 8000;

juce::File screenshotFolder()
{
    return juce::File(VORLAN_SCREENSHOT_DIR);
}

struct Size
{
    int width;
    int height;
};

// One note held from the audio thread, so the keyboard shows a key down as with a played note.
std::vector<ScheduledEvent> heldNote()
{
    return { ScheduledEvent::noteOn(0, 1, 60, 100) };
}

std::unique_ptr<EditorWindow> openWindow(HostedPlugin& plugin)
{
    juce::String error;
    auto window = EditorWindow::open(plugin.instance(), error);
    EXPECT_NE(window, nullptr) << error;
    return window;
}

// The plug-in resizes its own window through its own X connection: give it time to arrive.
void expectSize(EditorWindow& window, Size expected)
{
    window.pumpUntil(
        [&]
        {
            const auto own = window.pluginWindowBounds();
            return own.getWidth() == expected.width && own.getHeight() == expected.height;
        },
        3000);
    EXPECT_EQ(window.editorBounds().getWidth(), expected.width);
    EXPECT_EQ(window.editorBounds().getHeight(), expected.height);
    // What the plug-in really draws into, as the X server has it.
    EXPECT_EQ(window.pluginWindowBounds().getWidth(), expected.width);
    EXPECT_EQ(window.pluginWindowBounds().getHeight(), expected.height);
}

// A loaded instance rendering on its audio thread, as in a session with the window open.
class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadBuiltBundle();
        ASSERT_NE(plugin, nullptr);
        audio = std::make_unique<RenderThread>(*plugin, heldNote());
    }

    std::unique_ptr<HostedPlugin> plugin;
    std::unique_ptr<RenderThread> audio; // stops before the instance goes
};

TEST_F(EditorWindowTest, OpensAtItsDefaultSizeAndKeepsResizesWithinItsLimits)
{
    auto window = openWindow(*plugin);
    ASSERT_NE(window, nullptr);
    window->pump(300);
    expectSize(*window, { 790, 475 });

    struct Request
    {
        Size asked;
        Size expected;
    };
    const Request requests[] = {
        { { 320, 360 }, { 320, 360 } },   { { 1600, 1200 }, { 1600, 1200 } }, { { 319, 359 }, { 320, 360 } },
        { { 100, 40 }, { 320, 360 } },    { { 1601, 1201 }, { 1600, 1200 } }, { { 2600, 1900 }, { 1600, 1200 } },
        { { 300, 1300 }, { 320, 1200 } }, { { 1700, 200 }, { 1600, 360 } },   { { 1000, 700 }, { 1000, 700 } },
        { { 790, 475 }, { 790, 475 } },
    };
    for (const auto& request : requests)
    {
        SCOPED_TRACE(juce::String(request.asked.width) + " x " + juce::String(request.asked.height));
        window->requestSize(request.asked.width, request.asked.height);
        window->pump(300);
        expectSize(*window, request.expected);
        const auto image = window->capture();
        EXPECT_EQ(image.getWidth(), request.expected.width);
        EXPECT_EQ(image.getHeight(), request.expected.height);
    }
    EXPECT_GT(audio->blocksRendered(), 0);
}

TEST_F(EditorWindowTest, ReopensAtItsDefaultSizeShowingTheSameWindow)
{
    juce::Image first;
    {
        auto window = openWindow(*plugin);
        ASSERT_NE(window, nullptr);
        first = window->captureWhenSettled(settleMilliseconds);
        window->requestSize(1600, 1200);
        window->pump(300);
        expectSize(*window, { 1600, 1200 });
    }
    auto window = openWindow(*plugin);
    ASSERT_NE(window, nullptr);
    window->pump(300);
    expectSize(*window, { 790, 475 });
    const auto again = window->captureWhenSettled(settleMilliseconds);
    ASSERT_TRUE(first.isValid() && again.isValid());
    ASSERT_EQ(again.getBounds(), first.getBounds());
    EXPECT_EQ(differingPixels(first, again, first.getBounds()), 0);
}

// One view of the window: how it is reached and where its parts are (editor coordinates).
struct View
{
    const char* file;
    Size size;
    const char* language; // stored in the state before opening; null keeps the default
    const char* sample;   // entry of the "Sample" parameter set while open; null keeps the default
    bool effectsPage;     // clicks the page button
    juce::Rectangle<int> header;
    juce::Rectangle<int> page;
    juce::Rectangle<int> keyboard;
};

const juce::Rectangle<int> wideHeader{ 18, 10, 754, 44 }, widePage{ 18, 119, 754, 259 },
    wideKeyboard{ 18, 386, 754, 79 };
const juce::Rectangle<int> effectsButton{ 660, 17, 112, 29 };
const juce::Rectangle<int> controlsRow{ 18, 63, 754, 47 };
const juce::Rectangle<int> headerImages{ 18, 10, 90, 44 };

const View defaultView{
    "default-790x475.png", { 790, 475 }, nullptr, nullptr, false, wideHeader, widePage, wideKeyboard
};
const View rightToLeftView{
    "arabic-790x475.png", { 790, 475 }, "ar", nullptr, false, wideHeader, widePage, wideKeyboard
};
const View keyMapView{ "key-map-790x475.png", { 790, 475 }, nullptr, "Key map", false, wideHeader, widePage,
                       wideKeyboard };
const View oneSampleView{
    "oh-tenor-790x475.png", { 790, 475 }, nullptr, "Oh Tenor", false, wideHeader, widePage, wideKeyboard
};
const View effectsView{
    "effects-790x475.png", { 790, 475 }, nullptr, nullptr, true, wideHeader, widePage, wideKeyboard
};
const View smallestView{ "smallest-320x360.png", { 320, 360 },        nullptr, nullptr, false, { 10, 10, 300, 38 },
                         { 10, 113, 300, 167 },  { 10, 288, 300, 62 } };
const View largestView{ "largest-1600x1200.png", { 1600, 1200 },         nullptr, nullptr, false, { 18, 10, 1564, 44 },
                        { 18, 119, 1564, 958 },  { 18, 1085, 1564, 105 } };

bool setChoice(juce::AudioProcessorParameter& parameter, const juce::String& entry)
{
    const int steps = parameter.getNumSteps();
    for (int i = 0; i < steps; ++i)
    {
        const float value = steps > 1 ? static_cast<float>(i) / static_cast<float>(steps - 1) : 0.0f;
        if (parameter.getText(value, 256) == entry)
        {
            parameter.setValueNotifyingHost(value);
            return true;
        }
    }
    return false;
}

int distinctColours(const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            colours.insert(image.getPixelAt(x, y).getARGB());
    return static_cast<int>(colours.size());
}

// The host's own black shows wherever the plug-in's window leaves ours unpainted.
double blackShare(const juce::Image& image)
{
    int black = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getARGB() == 0xff000000)
                ++black;
    return static_cast<double>(black) / (image.getWidth() * image.getHeight());
}

// Each view on an instance of its own, loaded, played and shown as a user would reach it.
class EditorWindowViews : public ::testing::Test
{
protected:
    // Opens the window on this view, writes its screenshot and returns it.
    static juce::Image shoot(const View& view)
    {
        SCOPED_TRACE(view.file);
        auto plugin = loadBuiltBundle();
        if (plugin == nullptr)
            return {};
        if (view.language != nullptr)
        {
            const auto state = withStateAttribute(plugin->saveState(), "language", view.language);
            EXPECT_GT(state.getSize(), 0u);
            plugin->loadState(state);
        }
        RenderThread audio(*plugin, heldNote());
        auto window = openWindow(*plugin);
        if (window == nullptr)
            return {};
        window->requestSize(view.size.width, view.size.height);
        if (view.sample != nullptr)
        {
            auto* selector = plugin->findParameter("Sample");
            EXPECT_NE(selector, nullptr);
            if (selector != nullptr)
            {
                EXPECT_TRUE(setChoice(*selector, view.sample)) << view.sample;
            }
        }
        window->pump(300);
        if (view.effectsPage)
        {
            EXPECT_TRUE(window->click(effectsButton.getCentre()));
        }
        expectSize(*window, view.size);
        auto image = window->captureWhenSettled(settleMilliseconds);
        const auto written = writePng(screenshotFolder().getChildFile(view.file), image);
        EXPECT_TRUE(written.wasOk()) << written.getErrorMessage();
        return image;
    }

    static void expectShown(const View& view, const juce::Image& image)
    {
        SCOPED_TRACE(view.file);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), view.size.width);
        EXPECT_EQ(image.getHeight(), view.size.height);
        EXPECT_LT(blackShare(image), 0.01);
        EXPECT_GT(distinctColours(image, view.header), 1);
        EXPECT_GT(distinctColours(image, view.page), 1);
        EXPECT_GT(distinctColours(image, view.keyboard), 1);
    }
};

TEST_F(EditorWindowViews, EverySizeShowsHeaderPageAndKeyboard)
{
    for (const auto* view : { &defaultView, &smallestView, &largestView })
        expectShown(*view, shoot(*view));
}

TEST_F(EditorWindowViews, RightToLeftMirrorsTheControlsButKeepsHeaderImagesAndKeyboard)
{
    const auto leftToRight = shoot(defaultView);
    const auto rightToLeft = shoot(rightToLeftView);
    expectShown(rightToLeftView, rightToLeft);
    ASSERT_TRUE(leftToRight.isValid());
    EXPECT_EQ(differingPixels(leftToRight, rightToLeft, headerImages), 0);
    EXPECT_EQ(differingPixels(leftToRight, rightToLeft, wideKeyboard), 0);
    EXPECT_GT(differingPixels(leftToRight, rightToLeft, controlsRow), controlsRow.getWidth());
}

TEST_F(EditorWindowViews, SampleSelectionAndPageButtonChangeWhatTheyShould)
{
    // Against the opening view (the instrument's default sample alone, samples page).
    struct Change
    {
        const View* view;
        int pageAtLeast;       // pixels of the page that differ, at least
        bool keyboardMoves;    // the keyboard starts an octave below the selected sample's note
        bool pageButtonLights; // the page button shows it is on
    };
    const Change changes[] = {
        { &keyMapView, widePage.getWidth(), false, false },
        // Same three knobs, another note value.
        { &oneSampleView, 1, true, false },
        { &effectsView, widePage.getWidth(), false, true },
    };
    const auto opening = shoot(defaultView);
    ASSERT_TRUE(opening.isValid());
    for (const auto& change : changes)
    {
        const auto image = shoot(*change.view);
        expectShown(*change.view, image);
        SCOPED_TRACE(change.view->file);
        EXPECT_EQ(differingPixels(opening, image, headerImages), 0);
        EXPECT_GE(differingPixels(opening, image, widePage), change.pageAtLeast);
        EXPECT_EQ(differingPixels(opening, image, wideKeyboard) > 0, change.keyboardMoves);
        EXPECT_EQ(differingPixels(opening, image, effectsButton) > 0, change.pageButtonLights);
    }
}

} // namespace
} // namespace vorlan::host::testing
