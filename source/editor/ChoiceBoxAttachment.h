#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vorlan
{

// Binds a choice parameter to a combo box whose item IDs are the choice indices + 1. Unlike JUCE's attachment,
// which maps by item position, it stays right when some choices have no item (a choice with an empty text gets
// none): such a choice leaves the box showing nothing while its ID stays the box's selected ID value.
class ChoiceBoxAttachment : private juce::ComboBox::Listener
{
public:
    // Selects the parameter's current choice at once, notifying the box's listeners synchronously.
    ChoiceBoxAttachment(juce::RangedAudioParameter& parameter, juce::ComboBox& box);
    ~ChoiceBoxAttachment() override;

    // The ID of the choice the box stands for, whether or not the box has an item for it; 0 for none.
    static int selectedId(juce::ComboBox& box);

private:
    void setChoice(float choice);
    void comboBoxChanged(juce::ComboBox*) override;

    juce::ComboBox& box;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE(ChoiceBoxAttachment)
};

} // namespace vorlan
