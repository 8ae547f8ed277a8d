/*
 * Builds the plugin window: it reads language options, copy strings and translation notices from
 * the processor's resources folder, and picks the language route from the stored state, then
 * instrument.json, then "es". It then adds the child components, places the cover, info text and
 * link button on a scrolling samples page, and fills the language and sample boxes. The sample box
 * is bound to the sample choice parameter through ChoiceBoxAttachment only after the handlers
 * exist. Sizing, text refresh and one sample-change pass come last. The destructor detaches both
 * scrolled pages and the look and feel before the members go.
 */
#include "editor/Editor.h"

#include "GlobalParameters.h"
#include "ParameterIds.h"
#include "SavedState.h"
#include "editor/JsonMembers.h"
#include "editor/Theme.h"
#include "editor/WindowImage.h"
#include "processor/Processor.h"
#include "processor/ResourceFiles.h"
#include "shared/ProductIdentity.h"

namespace vorlan
{

namespace
{
// The route when neither the state nor instrument.json names one.
constexpr const char* fallbackRoute = "es";
} // namespace

// The keyboard shares the processor's keyboard state, so keys pressed here change that state.
Editor::Editor(Processor& owner)
    : juce::AudioProcessorEditor(owner), processorRef(owner),
      keyboard(owner.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // The editor holds only a pointer to the member look, so the destructor must clear it.
    setLookAndFeel(&look);

    const auto resources = processorRef.resourcesFolder;
    ResourceFiles files;
    languageOptions = files.readJson(resources.getChildFile("language-options.json"));
    copyStrings = files.readJson(resources.getChildFile("copy.json"));
    translationNotices = files.readJson(resources.getChildFile("translation-notices.json"));

    // A stored language wins even when empty; then instrument.json's; then the fallback.
    if (const auto stored = processorRef.storedLanguage())
        languageRoute = *stored;
    else if (hasJsonMember(processorRef.instrument, languageProperty))
        languageRoute = jsonMember(processorRef.instrument, languageProperty).toString();
    else
        languageRoute = fallbackRoute;

    // Children added later paint above earlier ones where they overlap.
    addAndMakeVisible(iconImage);
    addAndMakeVisible(studioImage);
    addAndMakeVisible(languageBox);
    addAndMakeVisible(languageLabel);
    addAndMakeVisible(sampleBox);
    addAndMakeVisible(playbackLabel);
    addAndMakeVisible(samplesViewport);
    addAndMakeVisible(keyboard);
    addAndMakeVisible(previewButton);
    addAndMakeVisible(effectsButton);

    effectsButton.setComponentID("effects");
    effectsButton.setClickingTogglesState(true);
    effectsButton.setColour(juce::TextButton::buttonOnColourId, Theme::accent);
    effectsButton.setColour(juce::TextButton::textColourOnId, Theme::background);
    effectsButton.onClick = [this] { onEffectsToggled(); };

    // Added hidden, unlike its siblings: the effects page is not visible at first.
    addChildComponent(effectsViewport);
    // The viewport does not own the page, which is a member, so the destructor detaches it.
    effectsViewport.setViewedComponent(&effectsPage, false);
    // Vertical scroll bar only; no horizontal one.
    effectsViewport.setScrollBarsShown(true, false, false, false);
    samplesViewport.setViewedComponent(&samplesPage, false);
    samplesViewport.setScrollBarsShown(true, false, false, false);

    // These go on the page rather than on the editor, so they scroll with the samples viewport.
    samplesPage.addAndMakeVisible(coverImage);
    samplesPage.addAndMakeVisible(infoText);
    samplesPage.addAndMakeVisible(labButton);
    samplesPage.addAndMakeVisible(helpLabel);

    iconImage.setImage(WindowImage::read(files, resources.getChildFile("icon.png")));
    studioImage.setImage(WindowImage::read(files, resources.getChildFile("studio.png")));
    coverImage.setImage(WindowImage::read(files, resources.getChildFile("cover.png")));
    studioImage.setTitle(juce::String::fromUTF8("Quasmir Company"));
    iconImage.setTitle(juce::String::fromUTF8("Pelzimar Vorlan"));
    coverImage.setTitle(juce::String::fromUTF8(pluginDisplayName));

    infoText.setReadOnly(true);
    infoText.setMultiLine(true, true);
    infoText.setScrollbarsShown(true);
    // Escape and return go on to the parent and the host.
    infoText.setEscapeAndReturnKeysConsumed(false);
    infoText.setCaretVisible(false);
    infoText.setColour(juce::TextEditor::backgroundColourId, Theme::background);
    infoText.setColour(juce::TextEditor::textColourId, Theme::mutedText);
    infoText.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    infoText.setColour(juce::TextEditor::focusedOutlineColourId, Theme::accent);
    infoText.setFont(juce::Font(juce::FontOptions(12.0f)));
    labButton.onClick = [this] { onLabLinkClicked(); };

    languageBox.setComponentID("language");
    // Item IDs are the option index + 1, because a combo box takes 0 as no selection. For example,
    // the third option gets ID 3. When no route matches, nothing is selected.
    for (int j = 0; j < languageOptions.size(); ++j)
    {
        const auto& option = languageOptions[j];
        languageBox.addItem(jsonMember(option, "native").toString(), j + 1);
        if (jsonMember(option, "route").toString() == languageRoute)
            languageBox.setSelectedId(j + 1, juce::dontSendNotification);
    }
    // Installed after filling, so filling calls no handler.
    languageBox.onChange = [this] { onLanguageChanged(); };

    // The component ID is the parameter ID that the sample binding looks up below.
    sampleBox.setComponentID(sampleChoiceId);
    previewButton.setComponentID("preview");
    keyboard.setComponentID("keyboard");
    // The keyboard covers the full MIDI range, and middle C (note 60) is labelled as octave 5.
    keyboard.setMidiChannel(1);
    keyboard.setAvailableRange(0, 127);
    keyboard.setOctaveForMiddleC(5);
    keyboard.setColour(juce::MidiKeyboardComponent::whiteNoteColourId, Theme::text);
    keyboard.setColour(juce::MidiKeyboardComponent::blackNoteColourId, Theme::panel);
    keyboard.setColour(juce::MidiKeyboardComponent::keySeparatorLineColourId, Theme::line);
    keyboard.setColour(juce::MidiKeyboardComponent::keyDownOverlayColourId, Theme::accent.withAlpha(0.85f));
    keyboard.setColour(juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Theme::accent.withAlpha(0.36f));
    keyboard.setColour(juce::MidiKeyboardComponent::textLabelColourId, Theme::background);

    // These are filled before the binding, so its first selection can land on an existing item.
    addSampleBoxItems();
    addSampleRows();
    addKnobs();

    // Without samples, the three controls that would start or choose a sample are disabled.
    const bool hasSamples = processorRef.engine.sampleCount > 0;
    sampleBox.setEnabled(hasSamples);
    keyboard.setEnabled(hasSamples);
    previewButton.setEnabled(hasSamples);

    // The binding's first update selects an item synchronously, so the handlers come first.
    previewButton.onClick = [this] { onPreviewClicked(); };
    sampleBox.onChange = [this] { onSampleChanged(); };
    sampleAttachment =
        std::make_unique<ChoiceBoxAttachment>(*processorRef.parameters.getParameter(sampleChoiceId), sampleBox);

    // The window gets a corner resizer and is kept within these limits. setSize then lays out the
    // children.
    setResizable(true, true);
    setResizeLimits(320, 360, 1600, 1200);
    setSize(790, 475);

    refreshTexts();
    // The same steps as a new sample selection, now that the window has its size and texts.
    onSampleChanged();
}

// The pages are detached without deleting them, since they are members destroyed with the editor.
Editor::~Editor()
{
    effectsViewport.setViewedComponent(nullptr, false);
    samplesViewport.setViewedComponent(nullptr, false);
    setLookAndFeel(nullptr);
}

} // namespace vorlan
