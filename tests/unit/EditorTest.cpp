/*
 * Tests the Editor through EditorHarness. Each test writes an instrument.json into a temporary
 * resources folder, sometimes with language files as well, then opens an Editor on a fresh
 * Processor and inspects its public widgets. The tests cover how rows, slider attachments and
 * selector items grow with the sample count, how repeated names are numbered, and the IDs and unit
 * texts of the controls. They also cover double-click reset, values that survive reopening, the
 * size limits, and how the starting language and sample are chosen.
 */
#include "EditorTestResources.h"

#include "GlobalParameters.h"
#include "ParameterIds.h"
#include "SavedState.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{

using test::EditorHarness;

// Keeps the items in index order, so that the joined string compares the whole list at once.
juce::StringArray itemTexts(const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add(box.getItemText(i));
    return texts;
}

TEST(EditorTest, RowsAttachmentsAndSelectorItemsFollowTheSampleCount)
{
    struct Case
    {
        int samples, boxItems;
        bool controlsEnabled;
    };
    // With no samples the box still has two items, the first entry and a "-" placeholder, and its
    // controls are disabled. Otherwise it has one item per sample plus the first entry, for
    // example 32 samples give 33 items.
    const Case cases[] = { { 0, 2, false }, { 1, 2, true }, { 32, 33, true } };
    for (const auto& c : cases)
    {
        // Each case gets a new harness, so every Editor is built from that case's instrument.json
        // alone.
        EditorHarness harness;
        harness.resources.write("instrument.json", test::instrumentWithSampleCount(c.samples));
        auto& editor = harness.open();

        // One row per sample with a slider per parameter; a slider attachment for each of those and each knob.
        const int rowSliders = parametersPerSample * c.samples;
        EXPECT_EQ(editor.sampleNameLabels.size(), c.samples) << c.samples;
        EXPECT_EQ(editor.samplePreviewButtons.size(), c.samples) << c.samples;
        EXPECT_EQ(editor.sampleParameterLabels.size(), rowSliders) << c.samples;
        EXPECT_EQ(editor.sampleSliders.size(), rowSliders) << c.samples;
        // For example, 32 samples with three sliders per row give 96 row attachments, plus one for
        // each global knob.
        EXPECT_EQ(editor.sliderAttachments.size(), static_cast<std::size_t>(rowSliders) + globalParameterCount)
            << c.samples;
        EXPECT_EQ(editor.sampleBox.getNumItems(), c.boxItems) << c.samples;
        EXPECT_EQ(editor.sampleBox.isEnabled(), c.controlsEnabled) << c.samples;
        EXPECT_EQ(editor.keyboard.isEnabled(), c.controlsEnabled) << c.samples;
        EXPECT_EQ(editor.previewButton.isEnabled(), c.controlsEnabled) << c.samples;
        // The selector is bound to its parameter even when there are no samples.
        EXPECT_NE(editor.sampleAttachment, nullptr);
    }
}

TEST(EditorTest, WithoutSamplesTheSelectorListsBothChoicesAndTheKnobsStillWork)
{
    EditorHarness harness;
    // No instrument.json is written, so the editor opens with no samples.
    auto& editor = harness.open();
    EXPECT_EQ(editor.sampleBox.getItemText(1), "-");
    EXPECT_EQ(editor.sampleBox.getSelectedId(), 1);

    auto& echo = editor.knobs[echoIndex];
    // Synchronous notification lets the attachment write the processor's value before the check,
    // without running the message loop.
    echo.setValue(0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(harness.processor->globalValues[echoIndex]->load(), 0.75f);
}

TEST(EditorTest, RowNamesAndSelectorItemsUseTheNumberedChoiceTexts)
{
    EditorHarness harness;
    test::writeLanguageFiles(harness.resources);
    harness.resources.write("instrument.json", test::instrumentWithSamples({ "A", "A", "", "B", "Key map" }));
    auto& editor = harness.open();

    // The second "A" becomes "A (2)". The expected texts show that "Key map" also gets " (2)", so
    // it too repeats a choice text that comes before it. The empty name keeps its row and stays
    // empty.
    const juce::StringArray names{ "A", "A (2)", "", "B", "Key map (2)" };
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(editor.sampleNameLabels[i]->getText(), names[i]) << i;

    // The empty choice gets a row but no item, so the box has one item fewer than the parameter has choices.
    EXPECT_EQ(editor.sampleBox.getNumItems(), 5);
    // With language files present, the first item is the route's padsMode text rather than a
    // sample name.
    EXPECT_EQ(itemTexts(editor.sampleBox).joinIntoString("|"), "es:padsMode|A|A (2)|B|Key map (2)");
    // An item's ID is its choice index plus one: the first entry is 1 and the samples are 2 to 6.
    // ID 4 belongs to the empty third sample, so it is skipped.
    const int ids[] = { 1, 2, 3, 5, 6 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(editor.sampleBox.getItemId(i), ids[i]) << i;
}

TEST(EditorTest, EveryBoundControlCarriesItsParameterIdAndShowsItsUnits)
{
    EditorHarness harness;
    auto instrument = test::instrumentWithSampleCount(2);
    // Only the second sample gets its own gain and note, so the first keeps the defaults of 0 dB
    // and note 36.
    instrument["samples"][1].getDynamicObject()->setProperty("gain", -6.0);
    instrument["samples"][1].getDynamicObject()->setProperty("note", 60);
    harness.resources.write("instrument.json", instrument);
    auto& editor = harness.open();

    struct Case
    {
        int slider;
        const char* id;
        const char* text;
    };
    const Case cases[] = {
        { 0, "0_gain", "0.0 dB" },  { 1, "0_pitch", "0.00 st" }, { 2, "0_note", "36 MIDI" },
        { 3, "1_gain", "-6.0 dB" }, { 4, "1_pitch", "0.00 st" }, { 5, "1_note", "60 MIDI" },
    };
    for (const auto& c : cases)
    {
        auto* slider = editor.sampleSliders[c.slider];
        EXPECT_EQ(slider->getComponentID(), c.id);
        EXPECT_EQ(slider->getTextFromValue(slider->getValue()), c.text) << c.id;
        EXPECT_EQ(slider->getParentComponent(), &editor.samplesPage);
    }

    // The knobs follow the order of globalParameterSpecs, start at each spec's default, and ignore
    // the scroll wheel.
    for (std::size_t l = 0; l < globalParameterSpecs.size(); ++l)
    {
        EXPECT_EQ(editor.knobs[l].getComponentID(), globalParameterSpecs[l].id);
        EXPECT_EQ(editor.knobs[l].getParentComponent(), &editor.effectsPage);
        EXPECT_DOUBLE_EQ(editor.knobs[l].getValue(), static_cast<double>(globalParameterSpecs[l].defaultValue));
        EXPECT_FALSE(editor.knobs[l].isScrollWheelEnabled());
    }

    const std::pair<juce::Component*, const char*> fixedIds[] = {
        { &editor.effectsButton, "effects" }, { &editor.languageBox, "language" }, { &editor.sampleBox, "sample" },
        { &editor.previewButton, "preview" }, { &editor.keyboard, "keyboard" },
    };
    for (const auto& [component, id] : fixedIds)
        EXPECT_EQ(component->getComponentID(), id);
}

TEST(EditorTest, DoubleClickReturnsToTheParameterDefault)
{
    EditorHarness harness;
    auto instrument = test::instrumentWithSampleCount(1);
    // The instrument sets the gain to -12.5, so the reset below must return there and not to 0.
    instrument["samples"][0].getDynamicObject()->setProperty("gain", -12.5);
    harness.resources.write("instrument.json", instrument);
    auto& editor = harness.open();

    auto& gain = *editor.sampleSliders[0];
    auto& time = editor.knobs[timeIndex];
    gain.setValue(3.0, juce::sendNotificationSync);
    time.setValue(1.2, juce::sendNotificationSync);
    // Confirms that the value really moved, so the reset check below means something.
    ASSERT_NEAR(harness.processor->parameters.getRawParameterValue("0_gain")->load(), 3.0f, 1.0e-4f);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    for (auto* slider : { &gain, &time })
    {
        const auto centre = slider->getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // Builds a double-click by hand, with a click count of 2 at the slider's centre, and
        // passes it straight to mouseDoubleClick. Nothing goes through the message loop.
        const juce::MouseEvent doubleClick(source, centre, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, slider, slider, now,
                                           centre, now, 2, false);
        slider->mouseDoubleClick(doubleClick);
    }

    EXPECT_NEAR(harness.processor->parameters.getRawParameterValue("0_gain")->load(), -12.5f, 1.0e-4f);
    // 0.233 is the time knob's default.
    EXPECT_FLOAT_EQ(harness.processor->globalValues[timeIndex]->load(), 0.233f);
}

TEST(EditorTest, ClosingAndReopeningKeepsTheValues)
{
    EditorHarness harness;
    harness.resources.write("instrument.json", test::instrumentWithSampleCount(3));
    auto& first = harness.open();
    // Sliders are ordered three per sample, so index 4 is sample 1's pitch.
    first.sampleSliders[4]->setValue(7.5, juce::sendNotificationSync); // 1_pitch
    first.knobs[spaceIndex].setValue(0.4, juce::sendNotificationSync);
    // Selector ID 4 maps to choice 3, which is what sampleChoice holds below (ID minus one).
    first.sampleBox.setSelectedId(4, juce::sendNotificationSync); // sample 2 alone

    // The values live in the processor's parameters and state, so a new Editor on the same
    // processor reads them back.
    auto& second = harness.reopen();
    EXPECT_NEAR(second.sampleSliders[4]->getValue(), 7.5, 1.0e-4);
    EXPECT_NEAR(second.knobs[spaceIndex].getValue(), 0.4, 1.0e-6);
    EXPECT_EQ(second.sampleBox.getSelectedId(), 4);
    EXPECT_NEAR(harness.processor->parameters.getRawParameterValue("1_pitch")->load(), 7.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ(harness.processor->sampleChoice->load(), 3.0f);
}

TEST(EditorTest, OpensAt790By475AndStaysWithinItsSizeLimits)
{
    EditorHarness harness;
    auto& editor = harness.open();
    EXPECT_EQ(editor.getWidth(), 790);
    EXPECT_EQ(editor.getHeight(), 475);
    EXPECT_TRUE(editor.isResizable());
    EXPECT_TRUE(editor.samplesViewport.isVisible());
    EXPECT_FALSE(editor.effectsViewport.isVisible());
    EXPECT_FALSE(editor.effectsButton.getToggleState());

    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // Width is clamped to 320 to 1600 and height to 360 to 1200, each on its own. For example,
    // 5000 by 300 becomes 1600 by 360.
    const Case cases[] = { { 100, 100, 320, 360 },     { 319, 359, 320, 360 },     { 320, 360, 320, 360 },
                           { 1600, 1200, 1600, 1200 }, { 1601, 1201, 1600, 1200 }, { 5000, 300, 1600, 360 } };
    for (const auto& c : cases)
    {
        // setBoundsConstrained passes the request through the editor's constrainer, unlike
        // setSize.
        editor.setBoundsConstrained({ 0, 0, c.width, c.height });
        EXPECT_EQ(editor.getWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(editor.getHeight(), c.expectedHeight) << c.width << " x " << c.height;
    }
}

TEST(EditorTest, StartingLanguageComesFromTheStateThenInstrumentThenSpanish)
{
    struct Case
    {
        const char* description;
        bool storeLanguage;
        juce::String stored;
        bool instrumentLanguage;
        juce::String fromInstrument;
        juce::String route;
        int selectedItem;
    };
    // A stored property always wins, even when it is empty or names an unknown route, and those
    // select no item (ID 0). Item IDs follow the order in language-options.json: es 1, en 2, ar 3.
    const Case cases[] = {
        { "neither", false, {}, false, {}, "es", 1 },         { "instrument only", false, {}, true, "en", "en", 2 },
        { "stored wins", true, "ar", true, "en", "ar", 3 },   { "stored empty wins", true, "", true, "en", "", 0 },
        { "stored unknown", true, "zz", false, {}, "zz", 0 },
    };
    for (const auto& c : cases)
    {
        EditorHarness harness;
        test::writeLanguageFiles(harness.resources);
        auto instrument = test::instrumentWithSampleCount(1);
        if (c.instrumentLanguage)
            instrument.getDynamicObject()->setProperty("language", c.fromInstrument);
        harness.resources.write("instrument.json", instrument);
        // The processor is created first so that the language can be put into its state before the
        // Editor reads it.
        harness.createProcessor();
        if (c.storeLanguage)
            harness.processor->parameters.state.setProperty(languageProperty, c.stored, nullptr);

        auto& editor = harness.open();
        EXPECT_EQ(editor.languageRoute, c.route) << c.description;
        EXPECT_EQ(editor.languageBox.getSelectedId(), c.selectedItem) << c.description;
    }
}

TEST(EditorTest, WithoutInstrumentJsonTheRouteIsSpanish)
{
    EditorHarness harness;
    test::writeLanguageFiles(harness.resources);
    auto& editor = harness.open();
    EXPECT_EQ(editor.languageRoute, "es");
    // The box shows the native name given for the es option in language-options.json.
    EXPECT_EQ(editor.languageBox.getText(), juce::String::fromUTF8("Espa\xc3\xb1ol"));
}

TEST(EditorTest, TwoOptionsWithTheSameRouteSelectTheLaterOne)
{
    EditorHarness harness;
    harness.resources.write("language-options.json",
                            juce::String(R"([{"route":"en","native":"First"},{"route":"en","native":"Second"}])"));
    harness.resources.write("instrument.json", test::object({ { "language", "en" } }));
    auto& editor = harness.open();
    // Both options share the route "en". The later one, item 2, is the one selected.
    EXPECT_EQ(editor.languageBox.getSelectedId(), 2);
    EXPECT_EQ(editor.languageBox.getText(), "Second");
}

TEST(EditorTest, SelectorStartsOnTheParametersEntry)
{
    EditorHarness harness;
    auto instrument = test::instrumentWithSampleCount(4);
    // Sample index 2 is choice 3, which shows as item ID 4 (choice plus one).
    instrument.getDynamicObject()->setProperty("selectedSample", 2);
    harness.resources.write("instrument.json", instrument);
    auto& editor = harness.open();
    EXPECT_EQ(editor.sampleBox.getSelectedId(), 4);
    EXPECT_EQ(editor.sampleBox.getText(), "Sample 2");
}

} // namespace
} // namespace vorlan
