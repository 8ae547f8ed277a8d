#include "editor/ChoiceBoxAttachment.h"

namespace vorlan
{

ChoiceBoxAttachment::ChoiceBoxAttachment(juce::RangedAudioParameter& parameter, juce::ComboBox& comboBox)
    : box(comboBox), attachment(parameter, [this](float choice) { setChoice(choice); })
{
    attachment.sendInitialUpdate();
    box.addListener(this);
}

ChoiceBoxAttachment::~ChoiceBoxAttachment()
{
    box.removeListener(this);
}

int ChoiceBoxAttachment::selectedId(juce::ComboBox& box)
{
    // getSelectedId() answers 0 for an ID without an item; the box's value keeps the ID itself.
    return static_cast<int>(box.getSelectedIdAsValue().getValue());
}

void ChoiceBoxAttachment::setChoice(float choice)
{
    const int id = juce::roundToInt(choice) + 1;
    if (id == selectedId(box))
        return;
    // An ID without an item empties the box's text; the change is still notified, so the window follows it.
    const juce::ScopedValueSetter<bool> ignore(ignoreCallbacks, true);
    box.setSelectedId(id, juce::sendNotificationSync);
}

void ChoiceBoxAttachment::comboBoxChanged(juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;
    // Only a real item can be picked; clearing the box leaves the parameter as it is.
    const int id = box.getSelectedId();
    if (id > 0)
        attachment.setValueAsCompleteGesture(static_cast<float>(id - 1));
}

} // namespace vorlan
