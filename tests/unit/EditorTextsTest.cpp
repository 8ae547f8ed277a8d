#include "EditorTestResources.h"

#include "GlobalParameters.h"
#include "support/NamedPipes.h"

#include <gtest/gtest.h>

namespace vorlan
{
namespace
{

using test::copyOf;
using test::EditorHarness;

// The credit line the Editor puts after the developedBy text in the info block. The expected info
// strings reuse it word for word.
const juce::String credits =
    juce::String::fromUTF8(" Quasmir Company 3 - Kestramon Ombrevast Sulvaneth LLC / Pelzimar Vorlan");

// Gives every instrument version "1.2.3", which appears in the info text, and playback "keyboard"
// only on request.
Editor& openWithSamples(EditorHarness& harness, int samples, const juce::String& route, bool keyboardPlayback = false)
{
    auto instrument = test::instrumentWithSampleCount(samples);
    instrument.getDynamicObject()->setProperty("language", route);
    instrument.getDynamicObject()->setProperty("version", "1.2.3");
    if (keyboardPlayback)
        instrument.getDynamicObject()->setProperty("playback", "keyboard");
    harness.resources.write("instrument.json", instrument);
    return harness.open();
}

TEST(EditorTextsTest, WithoutAnyFileEveryTextIsEmpty)
{
    EditorHarness harness;
    auto& e = harness.open();

    // With no copy.json, every text that comes from a key is empty.
    const std::pair<const char*, juce::String> texts[] = {
        { "language caption", e.languageLabel.getText() },
        { "playback caption", e.playbackLabel.getText() },
        { "language title", e.languageBox.getTitle() },
        { "effects title", e.effectsButton.getTitle() },
        { "effects tooltip", e.effectsButton.getTooltip() },
        { "effects text", e.effectsButton.getButtonText() },
        { "preview text", e.previewButton.getButtonText() },
        { "sample box title", e.sampleBox.getTitle() },
        { "keyboard title", e.keyboard.getTitle() },
        { "lab button", e.labButton.getButtonText() },
        { "help", e.helpLabel.getText() },
        { "first item", e.sampleBox.getItemText(0) },
        { "tone caption", e.knobLabels[toneIndex].getText() },
        { "tone tooltip", e.knobs[toneIndex].getTooltip() },
    };
    for (const auto& [what, text] : texts)
        EXPECT_EQ(text, juce::String()) << what;

    EXPECT_EQ(e.languageBox.getNumItems(), 0);
    // Only the separators remain: the language tooltip is caption plus " / " plus native name, and
    // both parts are empty.
    EXPECT_EQ(e.languageBox.getTooltip(), " / ");
    // The info text is generated text, " / ", version, newline, developedBy text, credits,
    // newline, limits text, newline, notice. With no version and no files, that leaves " / \n",
    // the credits and two newlines.
    EXPECT_EQ(e.infoText.getText(), " / \n" + credits + "\n\n");
    EXPECT_FALSE(e.rightToLeft);
}

#if defined(__linux__)
// The window reads its texts and images through the same door as the samples: a pipe or a folder in a file's place
// is a missing file, and the window opens at once with the rest.
TEST(EditorTextsTest, PipesAndFoldersInPlaceOfItsFilesCountAsMissing)
{
    EditorHarness harness;
    test::writeLanguageFiles(harness.resources);
    // A real 6 by 4 PNG is written as studio.png, so one image does load while the others fail.
    juce::Image picture(juce::Image::ARGB, 6, 4, true);
    picture.setPixelAt(1, 1, juce::Colours::orange);
    juce::MemoryOutputStream png;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(picture, png));
    ASSERT_TRUE(harness.resources.file("studio.png").replaceWithData(png.getData(), png.getDataSize()));
    const auto copy = harness.resources.file("copy.json"), icon = harness.resources.file("icon.png");
    // copy.json and icon.png become named pipes with no writer, so naively opening them would
    // wait.
    ASSERT_TRUE(test::makeNamedPipe(copy) && test::makeNamedPipe(icon));
    // cover.png is a folder.
    ASSERT_TRUE(harness.resources.file("cover.png").createDirectory());

    // The processor is built beforehand, so only the Editor's construction is timed.
    harness.createProcessor();
    Editor* opened = nullptr;
    EXPECT_TRUE(test::returnsPromptly([&] { opened = &harness.open(); }, { copy, icon }));
    // If the open never ran, opened stays null and the test stops here.
    ASSERT_NE(opened, nullptr);
    auto& e = *opened;
    EXPECT_EQ(e.languageBox.getNumItems(), 3);            // language-options.json is a file
    EXPECT_EQ(e.languageLabel.getText(), juce::String()); // copy.json is not
    // studio.png still loads at its width of 6.
    EXPECT_EQ(e.studioImage.getImage().getWidth(), 6);
    EXPECT_FALSE(e.iconImage.getImage().isValid());
    EXPECT_FALSE(e.coverImage.getImage().isValid());
}
#endif

TEST(EditorTextsTest, TextsGoToTheirWidgets)
{
    EditorHarness harness;
    test::writeLanguageFiles(harness.resources);
    auto& e = openWithSamples(harness, 2, "en");
    // ID 3 is sample 1 alone, so the preview and selector tooltips name "Sample 1".
    e.sampleBox.setSelectedId(3, juce::sendNotificationSync); // sample 1 alone

    // Row 1's labels and sliders are at indices 3 to 5, giving gain, pitch and note.
    const std::pair<const char*, std::pair<juce::String, juce::String>> cases[] = {
        { "language caption", { e.languageLabel.getText(), copyOf("en", "language") } },
        { "language title", { e.languageBox.getTitle(), copyOf("en", "language") } },
        { "language tooltip", { e.languageBox.getTooltip(), copyOf("en", "language") + " / English" } },
        { "effects tooltip", { e.effectsButton.getTooltip(), copyOf("en", "effects") } },
        { "playback caption", { e.playbackLabel.getText(), copyOf("en", "playback") } },
        { "keyboard title", { e.keyboard.getTitle(), copyOf("en", "keyboardMode") } },
        { "preview title", { e.previewButton.getTitle(), copyOf("en", "preview") } },
        { "preview tooltip", { e.previewButton.getTooltip(), copyOf("en", "preview") + " Sample 1" } },
        { "sample box tooltip", { e.sampleBox.getTooltip(), "Sample 1" } },
        { "sample box description", { e.sampleBox.getDescription(), copyOf("en", "sampleHelp") } },
        { "keyboard description", { e.keyboard.getDescription(), copyOf("en", "sampleHelp") } },
        { "lab button", { e.labButton.getButtonText(), copyOf("en", "downloadLab") } },
        { "row 1 preview", { e.samplePreviewButtons[1]->getButtonText(), copyOf("en", "preview") } },
        { "row 1 preview title", { e.samplePreviewButtons[1]->getTitle(), copyOf("en", "preview") + " Sample 1" } },
        { "row 1 gain caption", { e.sampleParameterLabels[3]->getText(), copyOf("en", "volume") } },
        { "row 1 note caption", { e.sampleParameterLabels[5]->getText(), copyOf("en", "note") } },
        { "row 1 pitch title", { e.sampleSliders[4]->getTitle(), "Sample 1 " + copyOf("en", "pitch") } },
        { "time caption", { e.knobLabels[timeIndex].getText(), copyOf("en", "fxTime") } },
        { "gain title", { e.knobs[gainIndex].getTitle(), copyOf("en", "fxGain") } },
        { "voice tooltip", { e.knobs[voiceIndex].getTooltip(), copyOf("en", "voice") } },
    };
    for (const auto& [what, pair] : cases)
        EXPECT_EQ(pair.first, pair.second) << what;

    // For route "en" with version 1.2.3 this matches the layout traced in the empty-file test,
    // ending with en's notice.
    EXPECT_EQ(e.infoText.getText(), copyOf("en", "generated") + " / 1.2.3\n" + copyOf("en", "developedBy") + credits +
                                        "\n" + copyOf("en", "limits") + "\nnotice en");
}

TEST(EditorTextsTest, RouteMissingFromCopyStillEndsTheInfoWithItsNotice)
{
    EditorHarness harness;
    test::writeLanguageFiles(harness.resources);
    // Only "fr" has a notice, and copy.json has no "fr" entry.
    harness.resources.write("translation-notices.json", test::object({ { "fr", "notice fr" } }));
    auto& e = openWithSamples(harness, 1, "fr");

    EXPECT_EQ(e.languageLabel.getText(), juce::String());
    EXPECT_EQ(e.sampleBox.getItemText(0), juce::String());
    EXPECT_EQ(e.labButton.getButtonText(), juce::String());
    EXPECT_EQ(e.helpLabel.getText(), juce::String());
    // Every copy text is empty, but the version, the credits and fr's notice still appear.
    EXPECT_EQ(e.infoText.getText(), " / 1.2.3\n" + credits + "\n\nnotice fr");
}

TEST(EditorTextsTest, RightToLeftOnlyForTheLastMatchingOptionWithLowerCaseRtl)
{
    struct Case
    {
        const char* options;
        bool rightToLeft;
    };
    // Only the exact lowercase "rtl" counts. Among options with the same route, the last one
    // decides. An option for another route, or a file that is an object rather than an array,
    // gives left to right.
    const Case cases[] = {
        { R"([{"route":"x","native":"X"}])", false },
        { R"([{"route":"x","native":"X","dir":"rtl"}])", true },
        { R"([{"route":"x","native":"X","dir":"RTL"}])", false },
        { R"([{"route":"x","native":"X","dir":"Rtl"}])", false },
        { R"([{"route":"x","native":"X","dir":"rtl"},{"route":"x","native":"Y"}])", false },
        { R"([{"route":"x","native":"X"},{"route":"x","native":"Y","dir":"rtl"}])", true },
        { R"([{"route":"y","native":"Y","dir":"rtl"}])", false },
        { R"({"route":"x","dir":"rtl"})", false },
    };
    for (const auto& c : cases)
    {
        EditorHarness harness;
        harness.resources.write("language-options.json", juce::String(c.options));
        auto& e = openWithSamples(harness, 1, "x");
        EXPECT_EQ(e.rightToLeft, c.rightToLeft) << c.options;
    }
}

TEST(EditorTextsTest, UnknownRouteKeepsTheDirectionAndSelectsNoLanguage)
{
    EditorHarness harness;
    test::writeLanguageFiles(harness.resources);
    auto& e = openWithSamples(harness, 1, "zz");
    EXPECT_FALSE(e.rightToLeft);
    EXPECT_EQ(e.languageBox.getSelectedId(), 0);

    // Item 3 is ar, the right-to-left option in the usual language files.
    e.languageBox.setSelectedId(3, juce::sendNotificationSync); // ar, right to left
    ASSERT_TRUE(e.rightToLeft);
    // Setting an unknown route directly and refreshing shows that the direction from the previous
    // route is kept.
    e.languageRoute = "zz";
    e.refreshTexts();
    EXPECT_TRUE(e.rightToLeft);
}

TEST(EditorTextsTest, HelpTextFollowsTheSelectionAndItsFallbacks)
{
    struct Case
    {
        const char* description;
        bool keyboardPlayback;
        int selectedId;
        juce::StringArray without; // keys missing from the route's copy
        bool emptySampleHelp;      // "sampleHelp" present but empty
        juce::String help;
    };
    // The key-map entry (ID 1) uses padsHelp, or keyboardHelp under keyboard playback. A sample
    // alone or no selection uses sampleHelp. If sampleHelp is missing, the keyboardMode text is
    // used, and with both missing the help is empty. A present but empty sampleHelp stays empty
    // and does not fall back.
    const Case cases[] = {
        { "pads key map", false, 1, {}, false, "es:padsHelp" },
        { "keyboard key map", true, 1, {}, false, "es:keyboardHelp" },
        { "sample alone", false, 3, {}, false, "es:sampleHelp" },
        { "no selection", false, 0, {}, false, "es:sampleHelp" },
        { "sampleHelp missing", false, 3, { "sampleHelp" }, false, "es:keyboardMode" },
        { "both missing", false, 3, { "sampleHelp", "keyboardMode" }, false, "" },
        { "sampleHelp empty", false, 3, {}, true, "" },
    };
    for (const auto& c : cases)
    {
        EditorHarness harness;
        test::writeLanguageFiles(harness.resources);
        auto copy = test::copyForRoute("es", c.without);
        if (c.emptySampleHelp)
            copy.getDynamicObject()->setProperty("sampleHelp", "");
        harness.resources.write("copy.json", test::object({ { "es", copy } }));
        auto& e = openWithSamples(harness, 2, "es", c.keyboardPlayback);

        // The change is made without notification and refreshHelp is called directly, so only the
        // help logic is tested.
        e.sampleBox.setSelectedId(c.selectedId, juce::dontSendNotification);
        e.refreshHelp();
        EXPECT_EQ(e.helpLabel.getText(), c.help) << c.description;
        EXPECT_EQ(e.keyboard.getDescription(), c.help) << c.description;
    }
}

TEST(EditorTextsTest, PlaybackModeChangesOnlyTheFirstItemAndTheKeyMapHelp)
{
    for (const bool keyboardPlayback : { false, true })
    {
        EditorHarness harness;
        test::writeLanguageFiles(harness.resources);
        auto& e = openWithSamples(harness, 2, "es", keyboardPlayback);
        // Playback changes the first item and the key-map help, while the keyboard's title stays
        // the keyboardMode text.
        EXPECT_EQ(e.sampleBox.getItemText(0), keyboardPlayback ? "es:keyboardMode" : "es:padsMode");
        EXPECT_EQ(e.sampleBox.getText(), e.sampleBox.getItemText(0));
        EXPECT_EQ(e.helpLabel.getText(), keyboardPlayback ? "es:keyboardHelp" : "es:padsHelp");
        EXPECT_EQ(e.keyboard.getTitle(), "es:keyboardMode");
    }
}

TEST(EditorTextsTest, RightToLeftMirrorsAlignmentsAndScrollBars)
{
    for (const bool rightToLeft : { false, true })
    {
        EditorHarness harness;
        test::writeLanguageFiles(harness.resources);
        auto& e = openWithSamples(harness, 2, rightToLeft ? "ar" : "es");
        ASSERT_EQ(e.rightToLeft, rightToLeft);

        // Captions and boxes mirror their side, multi-line texts mirror their top corner, and the
        // viewports move their vertical scroll bar to the left.
        const auto side = rightToLeft ? juce::Justification::centredRight : juce::Justification::centredLeft;
        const auto top = rightToLeft ? juce::Justification::topRight : juce::Justification::topLeft;
        EXPECT_EQ(e.languageLabel.getJustificationType(), side);
        EXPECT_EQ(e.playbackLabel.getJustificationType(), side);
        EXPECT_EQ(e.languageBox.getJustificationType(), side);
        EXPECT_EQ(e.sampleBox.getJustificationType(), side);
        EXPECT_EQ(e.sampleNameLabels[1]->getJustificationType(), side);
        EXPECT_EQ(e.helpLabel.getJustificationType(), top);
        EXPECT_EQ(e.infoText.getJustificationType(), top);
        EXPECT_EQ(e.samplesViewport.isVerticalScrollbarOnTheRight(), !rightToLeft);
        EXPECT_EQ(e.effectsViewport.isVerticalScrollbarOnTheRight(), !rightToLeft);
        // Row captions stay centred in both directions.
        EXPECT_EQ(e.sampleParameterLabels[0]->getJustificationType(), juce::Justification::centred);
    }
}

TEST(EditorTextsTest, ChangingLanguageKeepsTheFirstItemSelectedWithoutASampleChange)
{
    EditorHarness harness;
    test::writeLanguageFiles(harness.resources);
    auto& e = openWithSamples(harness, 8, "es");
    // A 400-pixel height makes eight rows taller than the viewport, so the page can scroll by 50
    // pixels.
    e.setSize(790, 400);
    ASSERT_EQ(e.sampleBox.getSelectedId(), 1);
    ASSERT_GT(e.samplesPage.getHeight(), e.samplesViewport.getHeight() + 50);

    // A sample change would scroll the page back to the top.
    e.samplesViewport.setViewPosition(0, 50);
    // Item 2 is en.
    e.languageBox.setSelectedId(2, juce::sendNotificationSync); // en

    EXPECT_EQ(e.sampleBox.getSelectedId(), 1);
    EXPECT_EQ(e.sampleBox.getText(), "en:padsMode");
    EXPECT_EQ(e.helpLabel.getText(), "en:padsHelp");
    EXPECT_EQ(e.samplesViewport.getViewPositionY(), 50);
    // sampleChoice 0 is the first entry, so the language change did not touch the sample
    // parameter.
    EXPECT_FLOAT_EQ(harness.processor->sampleChoice->load(), 0.0f);
}

} // namespace
} // namespace vorlan
