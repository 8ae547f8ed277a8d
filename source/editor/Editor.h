#pragma once

#include "GlobalParameters.h"
#include "editor/ChoiceBoxAttachment.h"
#include "editor/Look.h"
#include "editor/SampleBox.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vorlan
{

class Processor;

// The plug-in's window. Its widgets are public so that tests can drive them as a user would.
class Editor : public juce::AudioProcessorEditor
{
public:
    explicit Editor(Processor& owner);
    ~Editor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Applies the current language to every text, alignment and mirrored setting.
    void refreshTexts();
    // The help text and the texts that follow the sample selector's current entry.
    void refreshHelp();

    // The effect knobs' own value formats: milliseconds for time-like knobs, percent otherwise.
    static juce::String knobTextFromValue(bool timeLike, double value);
    static double knobValueFromText(bool timeLike, const juce::String& text);

    Processor& processorRef;
    Look look;
    juce::Viewport samplesViewport;
    juce::Viewport effectsViewport;
    juce::Component samplesPage;
    juce::Component effectsPage;
    std::array<juce::Slider, globalParameterCount> knobs;
    std::array<juce::Label, globalParameterCount> knobLabels;
    juce::TextButton effectsButton;
    juce::ImageComponent iconImage;
    juce::ImageComponent studioImage;
    juce::ImageComponent coverImage;
    juce::Label languageLabel;
    juce::Label playbackLabel;
    juce::Label helpLabel;
    SampleBox sampleBox;
    juce::ComboBox languageBox;
    juce::TextButton previewButton;
    juce::TextButton labButton;
    juce::MidiKeyboardComponent keyboard;
    juce::TextEditor infoText;
    juce::var languageOptions;
    juce::var copyStrings;
    juce::var translationNotices;
    juce::String languageRoute;
    bool rightToLeft = false;
    juce::Rectangle<int> titleArea;
    juce::OwnedArray<juce::Label> sampleNameLabels;
    juce::OwnedArray<juce::Label> sampleParameterLabels;
    juce::OwnedArray<juce::TextButton> samplePreviewButtons;
    juce::OwnedArray<juce::Slider> sampleSliders;
    // Declared after every control they bind, so they are released first.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::unique_ptr<ChoiceBoxAttachment> sampleAttachment;
    // Replaceable so that tests need no browser.
    std::function<bool(const juce::URL&)> openUrl = std::mem_fn(&juce::URL::launchInDefaultBrowser);

private:
    // Control handlers.
    void onEffectsToggled();
    void onLabLinkClicked();
    void onLanguageChanged();
    void onRowPreviewClicked(int sampleIndex);
    void onPreviewClicked();
    void onSampleChanged();

    // Construction steps for the parameter controls.
    void addSampleBoxItems();
    void addSampleRows();
    void addKnobs();

    // The copy text of a key in the current language; empty when missing.
    juce::String copyText(const juce::String& key) const;
    juce::String infoTextForLanguage() const;
    void showSelectedSampleOnKeyboard();
    void layOutEffectsPage(int pageWidth, int innerWidth, int viewportHeight);
    void layOutSamplesPage(int pageWidth, int innerWidth, int viewportHeight);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Editor)
};

} // namespace vorlan
