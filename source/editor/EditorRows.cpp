#include "editor/Editor.h"

#include "GlobalParameters.h"
#include "ParameterIds.h"
#include "processor/Processor.h"

#include <cmath>

namespace vorlan
{

namespace
{
struct RowParameter
{
    SampleParameter which;
    const char* suffix;
};

// Gain, pitch and note: the order of each row's captions and sliders.
constexpr std::array<RowParameter, 3> rowParameters{ {
    { SampleParameter::gain, " dB" },
    { SampleParameter::pitch, " st" },
    { SampleParameter::note, " MIDI" },
} };
} // namespace

void Editor::addSampleBoxItems()
{
    // Item ID = choice index + 1, which is how the attachment maps them. An empty choice text gets no item.
    if (auto* choice = processorRef.parameters.getParameter(sampleChoiceId))
    {
        const auto texts = choice->getAllValueStrings();
        for (int k = 0; k < texts.size(); ++k)
            sampleBox.addItem(texts[k], k + 1);
    }
}

void Editor::addSampleRows()
{
    juce::StringArray choiceTexts;
    if (auto* choice = processorRef.parameters.getParameter(sampleChoiceId))
        choiceTexts = choice->getAllValueStrings();

    for (int i = 0; i < processorRef.engine.sampleCount; ++i)
    {
        auto* name = sampleNameLabels.add(new juce::Label());
        name->setText(choiceTexts[i + 1], juce::dontSendNotification);
        samplesPage.addAndMakeVisible(name);

        auto* preview = samplePreviewButtons.add(new juce::TextButton());
        preview->onClick = [this, i] { onRowPreviewClicked(i); };
        samplesPage.addAndMakeVisible(preview);

        for (const auto& row : rowParameters)
        {
            auto* caption = sampleParameterLabels.add(new juce::Label());
            caption->setJustificationType(juce::Justification::centred);
            samplesPage.addAndMakeVisible(caption);

            auto* slider = sampleSliders.add(new juce::Slider());
            slider->setComponentID(sampleParameterId(i, row.which));
            slider->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
            slider->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 76, 22);
            slider->setTextValueSuffix(row.suffix);
            samplesPage.addAndMakeVisible(slider);

            sliderAttachments.push_back(std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
                processorRef.parameters, slider->getComponentID(), *slider));
        }
    }
}

void Editor::addKnobs()
{
    for (std::size_t l = 0; l < globalParameterSpecs.size(); ++l)
    {
        const GlobalParameterSpec& spec = globalParameterSpecs[l];
        const juce::String id(spec.id);
        auto& caption = knobLabels[l];
        auto& knob = knobs[l];

        caption.setJustificationType(juce::Justification::centred);
        caption.setFont(juce::Font(juce::FontOptions(13.0f, juce::Font::bold)));
        caption.setBorderSize(juce::BorderSize<int>(0));

        knob.setComponentID(id);
        knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 78, 21);
        // The wheel scrolls the effects page instead of turning a knob.
        knob.setScrollWheelEnabled(false);
        knob.setWantsKeyboardFocus(true);

        effectsPage.addAndMakeVisible(caption);
        effectsPage.addAndMakeVisible(knob);

        sliderAttachments.push_back(
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(processorRef.parameters, id, knob));

        // After the attachment, which installs the parameter's own conversions.
        // A time in seconds is shown and typed in milliseconds, every other value in percent.
        const bool timeLike = spec.unit == GlobalUnit::seconds;
        knob.textFromValueFunction = [timeLike](double value) { return knobTextFromValue(timeLike, value); };
        // A text that reads as not-a-number leaves the knob where it is, and the box shows its value again.
        knob.valueFromTextFunction = [timeLike, &knob](const juce::String& text)
        {
            const double value = knobValueFromText(timeLike, text);
            return std::isnan(value) ? knob.getValue() : value;
        };
        knob.updateText();
    }
}

} // namespace vorlan
