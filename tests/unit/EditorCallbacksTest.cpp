#include "EditorTestResources.h"

#include "GlobalParameters.h"
#include "ParameterIds.h"
#include "SavedState.h"
#include "shared/ProductIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vorlan
{
namespace
{

using test::EditorHarness;

TEST(EditorCallbacksTest, KnobTextFromValue)
{
    struct Case
    {
        bool timeLike;
        double value;
        const char* text;
    };
    const Case cases[] = {
        { true, 0.233, "233 ms" },
        { true, 0.0125, "12.5 ms" },
        { true, 1.5, "1500 ms" },
        { true, 0.0, "0 ms" },
        { true, 0.123456789, "123.457 ms" },
        { false, 0.36, "36.0 %" },
        { false, 1.0, "100.0 %" },
        { false, 0.0, "0.0 %" },
        { false, 0.999, "99.9 %" },
        { true, 0.233f, "233 ms" },
        { false, 0.36f, "36.0 %" }, // the float values the parameters hold
    };
    for (const auto& c : cases)
        EXPECT_EQ(Editor::knobTextFromValue(c.timeLike, c.value), c.text) << c.value;
}

TEST(EditorCallbacksTest, KnobValueFromText)
{
    struct Case
    {
        bool timeLike;
        const char* text;
        double value;
    };
    const Case cases[] = {
        { true, "250 ms", 0.25 }, { true, "250MS", 0.25 }, { true, "250", 0.25 },    { true, "1.5 s", 1.5 },
        { true, "1,5s", 1.5 },    { true, "1.5 S", 1.5 },  { true, "2 sec", 0.002 }, { true, "  20 ms  ", 0.02 },
        { true, "abc", 0.0 },     { false, "45 %", 0.45 }, { false, "45", 0.45 },    { false, "45 ms", 0.45 },
        { false, "0,5", 0.005 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Editor::knobValueFromText(c.timeLike, c.text), c.value, 1.0e-12) << c.text;
}

TEST(EditorCallbacksTest, KnobsShowAndParseTheirOwnFormats)
{
    EditorHarness harness;
    auto& e = harness.open();
    auto& time = e.knobs[timeIndex];
    auto& echo = e.knobs[echoIndex];
    auto& glide = e.knobs[glideIndex];
    auto& feedback = e.knobs[feedbackIndex];

    EXPECT_EQ(time.getTextFromValue(time.getValue()), "233 ms");
    EXPECT_EQ(feedback.getTextFromValue(feedback.getValue()), "36.0 %");
    EXPECT_EQ(glide.getTextFromValue(glide.getValue()), "0 ms");

    const auto type = [](juce::Slider& knob, const juce::String& text)
    { knob.setValue(knob.getValueFromText(text), juce::sendNotificationSync); };
    auto& values = harness.processor->globalValues;

    type(time, "120");
    EXPECT_NEAR(values[timeIndex]->load(), 0.12f, 1.0e-6f);
    type(time, "0.3s");
    EXPECT_NEAR(values[timeIndex]->load(), 0.3f, 1.0e-6f);
    type(echo, "50");
    EXPECT_NEAR(values[echoIndex]->load(), 0.5f, 1.0e-6f);
    // Text without a number reads 0, which the knob's range limits to its minimum.
    type(time, "abc");
    EXPECT_NEAR(values[timeIndex]->load(), 0.02f, 1.0e-6f);
}

// A slider's value box, into which the user types.
juce::Label& valueBox(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child))
            return *box;
    throw std::logic_error("a slider without a value box");
}

// A text that reads as not-a-number leaves the control and its parameter as they were, and the box shows the value
// again; every other text still gives a value within the range.
TEST(EditorCallbacksTest, TypedTextsGiveAValueAndNotANumberLeavesIt)
{
    EditorHarness harness;
    harness.resources.write("instrument.json", test::instrumentWithSampleCount(1));
    auto& e = harness.open();

    struct Control
    {
        juce::Slider& slider;
        double start;
    };
    const Control controls[] = { { e.knobs[releaseIndex], 0.3 },
                                 { e.knobs[echoIndex], 0.4 },
                                 { *e.sampleSliders[0], -10.0 },
                                 { *e.sampleSliders[1], 5.0 },
                                 { *e.sampleSliders[2], 50.0 } };
    const std::pair<const char*, bool> texts[] = { { "nan", true },    { "-nan", true }, { "NaN", true },
                                                   { "nan ms", true }, { "inf", false }, { "1e999", false },
                                                   { "", false },      { "abc", false }, { "12,5", false } };
    for (const auto& c : controls)
        for (const auto& [text, keeps] : texts)
        {
            SCOPED_TRACE(c.slider.getComponentID() + " '" + text + "'");
            auto* parameter = harness.processor->parameters.getParameter(c.slider.getComponentID());
            ASSERT_NE(parameter, nullptr);
            c.slider.setValue(c.start, juce::sendNotificationSync);
            auto& box = valueBox(c.slider);
            const auto shown = box.getText();
            const float stored = parameter->getValue();

            box.setText(text, juce::sendNotificationSync);
            ASSERT_TRUE(std::isfinite(c.slider.getValue()));
            ASSERT_TRUE(std::isfinite(parameter->getValue()));
            EXPECT_GE(c.slider.getValue(), c.slider.getMinimum());
            EXPECT_LE(c.slider.getValue(), c.slider.getMaximum());
            if (keeps)
            {
                // The parameter holds a float: the slider may come back a rounding away from the double set here.
                EXPECT_NEAR(c.slider.getValue(), c.start, 1.0e-6 * (c.slider.getMaximum() - c.slider.getMinimum()));
                EXPECT_EQ(parameter->getValue(), stored);
                EXPECT_EQ(box.getText(), shown);
            }
        }
}

TEST(EditorCallbacksTest, EveryKnobShowsItsDefaultInItsOwnFormat)
{
    EditorHarness harness;
    auto& e = harness.open();

    // Glide, attack, release and echo time are times; every other knob is a percentage.
    const std::pair<const char*, const char*> expected[] = {
        { "tone", "100.0 %" },  { "vowel", "45.0 %" }, { "voice", "50.0 %" },    { "glide", "0 ms" },
        { "vibrato", "0.0 %" }, { "attack", "0 ms" },  { "release", "0 ms" },    { "drive", "0.0 %" },
        { "echo", "0.0 %" },    { "time", "233 ms" },  { "feedback", "36.0 %" }, { "space", "0.0 %" },
        { "gain", "100.0 %" },
    };
    ASSERT_EQ(std::size(expected), e.knobs.size());
    for (std::size_t l = 0; l < e.knobs.size(); ++l)
    {
        auto& knob = e.knobs[l];
        EXPECT_EQ(knob.getComponentID(), juce::String(expected[l].first));
        EXPECT_EQ(knob.getTextFromValue(knob.getValue()), juce::String(expected[l].second)) << expected[l].first;
    }
}

TEST(EditorCallbacksTest, PreviewRequestsTheSelectedSampleOrSampleZero)
{
    EditorHarness harness;
    harness.resources.write("instrument.json", test::instrumentWithSampleCount(4));
    auto& e = harness.open();

    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 1 }, { 5, 3 } };
    for (const auto& [id, sample] : cases)
    {
        harness.processor->previewRequest = -1;
        e.sampleBox.setSelectedId(id, juce::dontSendNotification);
        test::click(e.previewButton);
        EXPECT_EQ(harness.processor->previewRequest.load(), sample) << id;
    }
}

TEST(EditorCallbacksTest, RowPreviewRequestsItsOwnSample)
{
    EditorHarness harness;
    harness.resources.write("instrument.json", test::instrumentWithSampleCount(4));
    auto& e = harness.open();
    for (const int row : { 2, 0, 3 })
    {
        test::click(*e.samplePreviewButtons[row]);
        EXPECT_EQ(harness.processor->previewRequest.load(), row);
    }
}

TEST(EditorCallbacksTest, KeyboardStartsAnOctaveBelowTheSelectedSamplesRootNote)
{
    struct Case
    {
        const char* what;
        int selectedId;
        int rootNote; // given to the sample that the selection names
        int lowestKey;
    };
    const Case cases[] = {
        { "key map, sample 0 at 36", 1, 36, 24 }, { "key map, sample 0 at 5", 1, 5, 0 },
        { "sample 3 alone at 60", 5, 60, 48 },    { "sample 3 alone at 12", 5, 12, 0 },
        { "sample 1 alone at 70", 3, 70, 58 },
    };
    for (const auto& c : cases)
    {
        EditorHarness harness;
        auto instrument = test::instrumentWithSampleCount(4);
        const int sample = std::max(c.selectedId - 2, 0);
        instrument["samples"][sample].getDynamicObject()->setProperty("note", c.rootNote);
        instrument.getDynamicObject()->setProperty("selectedSample", c.selectedId - 2);
        harness.resources.write("instrument.json", instrument);
        auto& e = harness.open();
        ASSERT_EQ(e.sampleBox.getSelectedId(), c.selectedId);
        EXPECT_EQ(e.keyboard.getLowestVisibleKey(), c.lowestKey) << c.what;
    }
}

TEST(EditorCallbacksTest, KeyboardFollowsASampleChangeAndItsNoteParameter)
{
    EditorHarness harness;
    harness.resources.write("instrument.json", test::instrumentWithSampleCount(4));
    auto& e = harness.open();
    EXPECT_EQ(e.keyboard.getLowestVisibleKey(), 24);

    // A note parameter is read at the next selection, not followed by itself.
    auto* note = harness.processor->parameters.getParameter("3_note");
    note->setValueNotifyingHost(note->convertTo0to1(72.0f));
    e.sampleBox.setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(e.keyboard.getLowestVisibleKey(), 60);

    // A host change of "sample" reaches the box and the keyboard.
    auto* choice = harness.processor->parameters.getParameter(sampleChoiceId);
    choice->setValueNotifyingHost(choice->convertTo0to1(2.0f)); // sample 1 alone, note 37
    EXPECT_EQ(e.sampleBox.getSelectedId(), 3);
    EXPECT_EQ(e.keyboard.getLowestVisibleKey(), 25);
}

TEST(EditorCallbacksTest, WithoutSamplesASelectionChangeKeepsTheKeyboardButUpdatesTheRest)
{
    EditorHarness harness;
    test::writeLanguageFiles(harness.resources);
    auto& e = harness.open();
    const int lowestKey = e.keyboard.getLowestVisibleKey();
    ASSERT_EQ(e.helpLabel.getText(), "es:padsHelp");
    e.setSize(790, 360);
    e.samplesViewport.setViewPosition(0, 20);
    ASSERT_EQ(e.samplesViewport.getViewPositionY(), 20);

    auto* choice = harness.processor->parameters.getParameter(sampleChoiceId);
    choice->setValueNotifyingHost(1.0f); // the "-" entry
    EXPECT_EQ(e.sampleBox.getSelectedId(), 2);
    EXPECT_EQ(e.keyboard.getLowestVisibleKey(), lowestKey);
    EXPECT_EQ(e.helpLabel.getText(), "es:sampleHelp");
    EXPECT_EQ(e.samplesViewport.getViewPositionY(), 0);
}

TEST(EditorCallbacksTest, EffectsButtonSwitchesPagesAndTwoClicksReturn)
{
    EditorHarness harness;
    auto& e = harness.open();
    const auto bounds = e.samplesViewport.getBounds();

    const bool expectEffects[] = { true, false, true, false };
    for (const bool effects : expectEffects)
    {
        test::click(e.effectsButton);
        EXPECT_EQ(e.effectsButton.getToggleState(), effects);
        EXPECT_EQ(e.effectsViewport.isVisible(), effects);
        EXPECT_EQ(e.samplesViewport.isVisible(), !effects);
        EXPECT_EQ(e.effectsViewport.getBounds(), bounds);
    }
}

TEST(EditorCallbacksTest, LabButtonOpensTheLabPage)
{
    EditorHarness harness;
    auto& e = harness.open();
    juce::StringArray opened;
    e.openUrl = [&opened](const juce::URL& url)
    {
        opened.add(url.toString(true));
        return false;
    };
    test::click(e.labButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], juce::String(makerWebsite) + "/lab/");
}

TEST(EditorCallbacksTest, PickingALanguageStoresItsRouteAndAppliesIt)
{
    EditorHarness harness;
    test::writeLanguageFiles(harness.resources);
    auto& e = harness.open();
    auto& state = harness.processor->parameters.state;
    ASSERT_EQ(e.languageRoute, "es");

    // Picking the language already selected reports no change, so nothing is written.
    e.languageBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FALSE(state.hasProperty(languageProperty));

    e.languageBox.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(state.getProperty(languageProperty).toString(), "ar");
    EXPECT_EQ(e.languageRoute, "ar");
    EXPECT_TRUE(e.rightToLeft);
    EXPECT_EQ(e.languageLabel.getText(), "ar:language");
    EXPECT_EQ(e.languageBox.getX(), 18);

    e.languageBox.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(state.getProperty(languageProperty).toString(), "en");
    EXPECT_FALSE(e.rightToLeft);

    // The next window opens in the stored language.
    auto& reopened = harness.reopen();
    EXPECT_EQ(reopened.languageRoute, "en");
    EXPECT_EQ(reopened.languageBox.getSelectedId(), 2);
}

TEST(EditorCallbacksTest, LanguageItemStoresTheRouteOfItsOwnOption)
{
    EditorHarness harness;
    // The empty "native" makes no item, so the second item is the third option.
    harness.resources.write("language-options.json",
                            juce::String(R"([{"route":"es","native":"ES"},{"route":"xx","native":""},)"
                                         R"({"route":"en","native":"EN"}])"));
    auto& e = harness.open();
    ASSERT_EQ(e.languageBox.getNumItems(), 2);

    e.languageBox.setSelectedItemIndex(1, juce::sendNotificationSync); // as the menu picks it
    EXPECT_EQ(e.languageBox.getText(), "EN");
    EXPECT_EQ(e.languageRoute, "en");
    EXPECT_EQ(harness.processor->storedLanguage(), juce::String("en"));

    e.languageBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(e.languageRoute, "es");

    e.languageBox.setSelectedId(0, juce::sendNotificationSync); // no selection
    EXPECT_EQ(e.languageRoute, "es");
    EXPECT_EQ(harness.processor->storedLanguage(), juce::String("es"));
}

// Runs the message loop until everything posted so far, such as a combo box's change message, is delivered.
void settle()
{
    bool delivered = false;
    juce::MessageManager::callAsync([&delivered] { delivered = true; });
    while (!delivered)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
}

void turnWheel(juce::ComboBox& box, float deltaY)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &box, &box, now, {}, now, 1, false);
    box.mouseWheelMove(event, juce::MouseWheelDetails{ 0.0f, deltaY, false, false, false });
}

// A box adds five times each wheel delta to a remainder it carries and nudges once per whole unit past ±1. From a
// remainder of 0.625 (an eighth up), notches of 0.375 taken down and up in turn move one item each and restore it.
constexpr float wheelStart = 0.125f;
constexpr float wheelNotch = 0.375f;

struct BoxMove
{
    const char* name;
    int step; // +1 towards higher IDs
    void (*make)(juce::ComboBox&);
};

// In this order, the wheel notches alternate down and up.
const BoxMove boxMoves[] = {
    { "Down", 1, [](juce::ComboBox& box) { box.keyPressed(juce::KeyPress(juce::KeyPress::downKey)); } },
    { "Up", -1, [](juce::ComboBox& box) { box.keyPressed(juce::KeyPress(juce::KeyPress::upKey)); } },
    { "Right", 1, [](juce::ComboBox& box) { box.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)); } },
    { "Left", -1, [](juce::ComboBox& box) { box.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)); } },
    { "wheel down", 1, [](juce::ComboBox& box) { turnWheel(box, -wheelNotch); } },
    { "wheel up", -1, [](juce::ComboBox& box) { turnWheel(box, wheelNotch); } },
};

// Picking from the sample box, or setting "sample" from the host, selects one sample everywhere: the parameter,
// the box, the rows, the keyboard and the preview agree, also when some samples have no name and so no item.
TEST(EditorCallbacksTest, SampleBoxAndParameterAgreeWhateverNamesAreEmpty)
{
    const std::vector<std::vector<juce::String>> nameLists{
        { "", "B", "C" }, { "A", "", "B" }, { "A", "B", "" }, { "", "B", "", "D", "" }, { "", "", "C", "" },
    };
    for (const auto& names : nameLists)
    {
        EditorHarness harness;
        harness.resources.write("instrument.json", test::instrumentWithSamples(names));
        auto& e = harness.open();
        auto* choice = harness.processor->parameters.getParameter(sampleChoiceId);
        const auto choiceTexts = choice->getAllValueStrings();
        const auto list = juce::StringArray(names.data(), static_cast<int>(names.size())).joinIntoString("|");
        const auto soundingChoice = [&] { return juce::roundToInt(harness.processor->sampleChoice->load()); };

        // Sample k alone (-1: the key map) shows its own knobs, keyboard range and preview; default notes 36 + k.
        const auto expectFollows = [&](int k, const juce::String& what)
        {
            const int shown = std::max(k, 0);
            EXPECT_EQ(e.keyboard.getLowestVisibleKey(), 36 + shown - 12) << what;
            for (int row = 0; row < e.sampleNameLabels.size(); ++row)
                EXPECT_EQ(e.sampleSliders[3 * row]->isVisible(), k < 0 || row == k) << what << " row " << row;
            harness.processor->previewRequest = -1;
            test::click(e.previewButton);
            EXPECT_EQ(harness.processor->previewRequest.load(), shown) << what;
        };

        int namedChoices = 0;
        for (const auto& text : choiceTexts)
            namedChoices += text.isNotEmpty() ? 1 : 0;
        ASSERT_EQ(e.sampleBox.getNumItems(), namedChoices) << list;

        for (int position = 0; position < e.sampleBox.getNumItems(); ++position)
        {
            const auto what = list + " item " + juce::String(position);
            e.sampleBox.setSelectedItemIndex(position, juce::sendNotificationSync);
            const int id = e.sampleBox.getItemId(position);
            ASSERT_EQ(soundingChoice(), id - 1) << what;
            if (id > 1)
            {
                EXPECT_EQ(choiceTexts[id - 1], e.sampleBox.getItemText(position)) << what;
            }
            EXPECT_EQ(e.sampleBox.getSelectedItemIndex(), position) << what;
            expectFollows(id - 2, what);
        }

        for (int c = choiceTexts.size() - 1; c >= 0; --c)
        {
            const auto what = list + " choice " + juce::String(c);
            choice->setValueNotifyingHost(choice->convertTo0to1(static_cast<float>(c)));
            ASSERT_EQ(soundingChoice(), c) << what;
            const bool hasItem = c == 0 || choiceTexts[c].isNotEmpty();
            EXPECT_EQ(e.sampleBox.getSelectedId(), hasItem ? c + 1 : 0) << what;
            if (c > 0)
            {
                EXPECT_EQ(e.sampleBox.getText(), choiceTexts[c]) << what;
            }
            expectFollows(c - 1, what);
        }

        const auto select = [&](int c)
        {
            choice->setValueNotifyingHost(choice->convertTo0to1(static_cast<float>(c)));
            ASSERT_EQ(ChoiceBoxAttachment::selectedId(e.sampleBox), c + 1) << list << " choice " << c;
        };

        // Our window leaves the wheel to its parent, as JUCE's boxes do by default.
        for (int c = 0; c < choiceTexts.size(); ++c)
        {
            select(c);
            turnWheel(e.sampleBox, -wheelNotch);
            turnWheel(e.sampleBox, wheelNotch);
            settle();
            EXPECT_EQ(soundingChoice(), c) << list << " choice " << c << " wheel while off";
        }

        // Arrow keys and wheel step to the nearest choice with an enabled item, in ID order: from a choice without
        // an item that is its neighbours in the list (the key map above them all), from an item what JUCE does,
        // which a plain juce::ComboBox with the same items, selection and moves shows. Each step passes once more
        // with that neighbour's item disabled.
        const auto named = [&](int c) { return c == 0 || choiceTexts[c].isNotEmpty(); };
        const auto neighbour = [&](int c, int step, int disabled)
        {
            for (int n = c + step; n >= 0 && n < choiceTexts.size(); n += step)
                if (named(n) && n != disabled)
                    return n;
            return c;
        };
        // Its own texts: without language files the key map's item text is empty, which addItem() refuses.
        juce::ComboBox plain;
        for (int position = 0; position < e.sampleBox.getNumItems(); ++position)
            plain.addItem("Item " + juce::String(position), e.sampleBox.getItemId(position));
        e.sampleBox.setScrollWheelEnabled(true);
        plain.setScrollWheelEnabled(true);
        const int beforeWheel = soundingChoice();
        turnWheel(e.sampleBox, wheelStart);
        turnWheel(plain, wheelStart);
        settle();
        EXPECT_EQ(soundingChoice(), beforeWheel) << list << " a part of a wheel notch";

        for (const bool disabling : { false, true })
        {
            for (int c = 0; c < choiceTexts.size(); ++c)
            {
                for (const auto& move : boxMoves)
                {
                    const int next = neighbour(c, move.step, -1);
                    const int disabled = disabling && next != c ? next : -1;
                    const int expected = neighbour(c, move.step, disabled);
                    auto what = list + " choice " + juce::String(c) + " " + move.name;
                    if (disabled >= 0)
                        what << " with choice " << disabled << " disabled";

                    const auto enableNeighbour = [&](bool enabled)
                    {
                        if (disabled < 0)
                            return;
                        e.sampleBox.setItemEnabled(disabled + 1, enabled);
                        plain.setItemEnabled(disabled + 1, enabled);
                    };

                    select(c);
                    plain.setSelectedId(c + 1, juce::dontSendNotification);
                    enableNeighbour(false);
                    move.make(e.sampleBox);
                    move.make(plain);
                    settle();
                    enableNeighbour(true);

                    EXPECT_EQ(soundingChoice(), expected) << what;
                    EXPECT_EQ(ChoiceBoxAttachment::selectedId(e.sampleBox), expected + 1) << what;
                    EXPECT_EQ(e.keyboard.getLowestVisibleKey(), 36 + std::max(expected - 1, 0) - 12) << what;
                    if (named(c))
                    {
                        EXPECT_EQ(plain.getSelectedId(), expected + 1) << what << " (plain box)";
                    }
                }
            }
        }

        // Uneven wheel events from an item, onto whole units and past them, move both boxes alike. The first takes
        // the remainder the notches above left back to 0.
        select(0);
        plain.setSelectedId(1, juce::dontSendNotification);
        for (const float deltaY :
             { -wheelStart, 0.2f, -0.4f, 0.1f, 0.15f, -0.05f, -0.3f, 0.45f, -0.6f, 0.25f, -0.7f, 0.9f })
        {
            turnWheel(e.sampleBox, deltaY);
            turnWheel(plain, deltaY);
            settle();
            EXPECT_EQ(soundingChoice() + 1, plain.getSelectedId()) << list << " wheel " << deltaY;
        }
    }
}

} // namespace
} // namespace vorlan
