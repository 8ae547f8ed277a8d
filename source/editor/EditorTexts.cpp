/*
 * Fills the visible and accessible texts from copyStrings for the current languageRoute and
 * applies that language's reading direction. refreshTexts first derives rightToLeft from the
 * matching language option. It then sets the titles, tooltips, captions and justifications and
 * rebuilds the info text. It ends with refreshHelp, resized and repaint, so the layout mirrors as
 * well. refreshHelp also runs on its own when the sample selector changes.
 */
#include "editor/Editor.h"

#include "GlobalParameters.h"
#include "editor/JsonMembers.h"
#include "editor/Theme.h"
#include "processor/Processor.h"

namespace vorlan
{

namespace
{
// Not translated; it begins with a blank so that it follows the "developedBy" text directly.
constexpr const char* creditsText = " Quasmir Company 3 - Kestramon Ombrevast Sulvaneth LLC / Pelzimar Vorlan";

// Each sample row's captions, in the order gain, pitch, note.
constexpr std::array<const char*, 3> rowCaptionKeys{ "volume", "pitch", "note" };
} // namespace

// A missing route and a missing key both come back from jsonMember as void, which toString turns
// into an empty string.
juce::String Editor::copyText(const juce::String& key) const
{
    return jsonMember(jsonMember(copyStrings, languageRoute), key).toString();
}

juce::String Editor::infoTextForLanguage() const
{
    const auto version = jsonMember(processorRef.instrument, "version").toString();
    const auto notice = jsonMember(translationNotices, languageRoute).toString();
    // The text has four lines: the generated text with the version, the developer credit followed
    // by the untranslated credits, the limits, and the notice. A missing notice still leaves the
    // final newline.
    return copyText("generated") + " / " + version + "\n" + copyText("developedBy") +
           juce::String::fromUTF8(creditsText) + "\n" + copyText("limits") + "\n" + notice;
}

void Editor::refreshTexts()
{
    // A route with no matching option leaves rightToLeft unchanged. Any dir other than exactly
    // "rtl" means left-to-right, and with duplicate routes the last match wins.
    if (languageOptions.isArray())
        for (const auto& option : *languageOptions.getArray())
            if (jsonMember(option, "route").toString() == languageRoute)
                rightToLeft = jsonMember(option, "dir").toString() == "rtl";

    const auto side = rightToLeft ? juce::Justification::centredRight : juce::Justification::centredLeft;
    const auto top = rightToLeft ? juce::Justification::topRight : juce::Justification::topLeft;

    const auto languageText = copyText("language");
    languageBox.setTitle(languageText);
    languageBox.setTooltip(languageText + " / " + languageBox.getText());

    const auto effectsText = copyText("effects");
    effectsButton.setTitle(effectsText);
    effectsButton.setTooltip(effectsText);

    sampleBox.setTitle(copyText("playback"));
    keyboard.setTitle(copyText("keyboardMode"));
    previewButton.setTitle(copyText("preview"));

    // The visible labels copy the titles set just above, so each caption matches its control's
    // accessible title.
    languageLabel.setText(languageBox.getTitle(), juce::dontSendNotification);
    playbackLabel.setText(sampleBox.getTitle(), juce::dontSendNotification);

    for (auto* caption : { &languageLabel, &playbackLabel })
    {
        caption->setFont(juce::Font(juce::FontOptions(13.0f, juce::Font::bold)));
        caption->setColour(juce::Label::textColourId, Theme::accent);
        caption->setJustificationType(side);
        caption->setBorderSize(juce::BorderSize<int>(0));
    }

    languageBox.setJustificationType(side);
    sampleBox.setJustificationType(side);

    // Re-selecting shows a selected first item's new text without changing the selection.
    const auto selectedId = ChoiceBoxAttachment::selectedId(sampleBox);
    sampleBox.changeItemText(1, copyText(processorRef.engine.keyboardMode ? "keyboardMode" : "padsMode"));
    sampleBox.setSelectedId(selectedId, juce::dontSendNotification);

    labButton.setButtonText(copyText("downloadLab"));

    infoText.setText(infoTextForLanguage(), false);
    infoText.setJustification(top);

    helpLabel.setJustificationType(top);
    helpLabel.setFont(juce::Font(juce::FontOptions(14.0f)));
    helpLabel.setColour(juce::Label::textColourId, Theme::mutedText);

    const auto previewText = copyText("preview");
    for (int i = 0; i < sampleNameLabels.size(); ++i)
    {
        auto* name = sampleNameLabels[i];
        // The name was set once from the choice texts when the rows were built. It is read back
        // here so the preview button and slider titles name their sample.
        const auto sampleName = name->getText();
        name->setJustificationType(side);

        auto* preview = samplePreviewButtons[i];
        preview->setButtonText(previewText);
        preview->setTitle(previewText + " " + sampleName);

        for (int k = 0; k < 3; ++k)
        {
            const auto caption = copyText(rowCaptionKeys[static_cast<std::size_t>(k)]);
            sampleParameterLabels[3 * i + k]->setText(caption, juce::dontSendNotification);
            sampleSliders[3 * i + k]->setTitle(sampleName + " " + caption);
        }
    }

    for (std::size_t l = 0; l < globalParameterSpecs.size(); ++l)
    {
        const auto caption = copyText(globalParameterSpecs[l].copyKey);
        knobLabels[l].setText(caption, juce::dontSendNotification);
        knobs[l].setTitle(caption);
        knobs[l].setTooltip(caption);
    }

    // In right-to-left mode the vertical scroll bar moves to the left; the horizontal one stays at
    // the bottom.
    effectsViewport.setScrollBarPosition(!rightToLeft, true);
    samplesViewport.setScrollBarPosition(!rightToLeft, true);

    // These must run last. The samples page is sized from the help text, and resized also picks up
    // rightToLeft and the texts of the compact buttons.
    refreshHelp();
    resized();
    repaint();
}

void Editor::refreshHelp()
{
    const auto id = ChoiceBoxAttachment::selectedId(sampleBox);

    juce::String help;
    // ID 1, the mode entry, shows that mode's help. Any other ID, including no selection, shows
    // the sample help.
    if (id == 1)
    {
        help = copyText(processorRef.engine.keyboardMode ? "keyboardHelp" : "padsHelp");
    }
    else
    {
        // "sampleHelp" counts when present, even empty; without it the mode name stands in.
        const auto routeCopy = jsonMember(copyStrings, languageRoute);
        help = hasJsonMember(routeCopy, "sampleHelp") ? jsonMember(routeCopy, "sampleHelp").toString()
                                                      : copyText("keyboardMode");
    }

    helpLabel.setText(help, juce::dontSendNotification);
    sampleBox.setTooltip(sampleBox.getText());
    sampleBox.setDescription(help);
    keyboard.setDescription(help);
    previewButton.setTooltip(copyText("preview") + " " + sampleBox.getText());
}

} // namespace vorlan
