#include "editor/Editor.h"

#include "GlobalParameters.h"
#include "editor/JsonMembers.h"
#include "processor/Processor.h"
#include "shared/ProductIdentity.h"

namespace vorlan
{

void Editor::onEffectsToggled()
{
    // The toggle state has already flipped when this runs.
    const bool on = effectsButton.getToggleState();
    effectsViewport.setVisible(on);
    samplesViewport.setVisible(!on);
}

void Editor::onLabLinkClicked()
{
    // Whether a browser could be started is not shown either way.
    openUrl(juce::URL(juce::String(makerWebsite) + "/lab/"));
}

void Editor::onLanguageChanged()
{
    // Option j is item ID j + 1; an option without a "native" has no item, so positions would not do.
    const int index = languageBox.getSelectedId() - 1;
    if (!languageOptions.isArray() || index < 0 || index >= languageOptions.size())
        return;

    languageRoute = jsonMember(languageOptions[index], "route").toString();
    processorRef.storeLanguage(languageRoute);
    refreshTexts();
}

void Editor::onRowPreviewClicked(int sampleIndex)
{
    processorRef.previewRequest.exchange(sampleIndex);
}

void Editor::onPreviewClicked()
{
    // The key map and no selection audition sample 0.
    processorRef.previewRequest.exchange(std::max(ChoiceBoxAttachment::selectedId(sampleBox) - 2, 0));
}

void Editor::onSampleChanged()
{
    showSelectedSampleOnKeyboard();
    refreshHelp();
    samplesViewport.setViewPosition(0, 0);
    resized();
}

void Editor::showSelectedSampleOnKeyboard()
{
    const int sampleCount = processorRef.engine.sampleCount;
    if (sampleCount <= 0)
        return;

    // Under the key map and with no selection, sample 0's root note decides.
    const int k = std::max(ChoiceBoxAttachment::selectedId(sampleBox) - 2, 0);
    if (k >= sampleCount || k >= maxSamples)
        return;
    const auto* note = processorRef.sampleValues[static_cast<std::size_t>(k)].note;
    if (note == nullptr)
        return;

    // One octave below the root note, never below key 0.
    keyboard.setLowestVisibleKey(std::max(juce::roundToInt(note->load()) - 12, 0));
}

juce::String Editor::knobTextFromValue(bool timeLike, double value)
{
    if (timeLike)
        return juce::String(value * 1000.0) + " ms";
    return juce::String(value * 100.0, 1) + " %";
}

double Editor::knobValueFromText(bool timeLike, const juce::String& text)
{
    // A decimal comma reads as a point.
    const auto cleaned = text.trim().replaceCharacter(',', '.');
    const double number = cleaned.getDoubleValue();

    if (!timeLike)
        return number / 100.0;
    if (cleaned.endsWithIgnoreCase("ms"))
        return number / 1000.0;
    if (cleaned.endsWithIgnoreCase("s"))
        return number;
    // A bare number is milliseconds.
    return number / 1000.0;
}

} // namespace vorlan
