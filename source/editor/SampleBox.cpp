#include "editor/SampleBox.h"

namespace vorlan
{

void SampleBox::setScrollWheelEnabled(bool enabled) noexcept
{
    wheelEnabled = enabled;
    juce::ComboBox::setScrollWheelEnabled(enabled);
}

bool SampleBox::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::leftKey)
    {
        nudge(-1);
        return true;
    }
    if (key == juce::KeyPress::downKey || key == juce::KeyPress::rightKey)
    {
        nudge(1);
        return true;
    }
    return juce::ComboBox::keyPressed(key);
}

void SampleBox::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // JUCE's test and accumulation; each whole step is this box's nudge.
    if (!isPopupActive() && wheelEnabled && e.eventComponent == this && !juce::approximatelyEqual(wheel.deltaY, 0.0f))
    {
        wheelAccumulator += wheel.deltaY * 5.0f;

        while (wheelAccumulator > 1.0f)
        {
            wheelAccumulator -= 1.0f;
            nudge(-1);
        }

        while (wheelAccumulator < -1.0f)
        {
            wheelAccumulator += 1.0f;
            nudge(1);
        }
    }
    else
    {
        juce::ComboBox::mouseWheelMove(e, wheel);
    }
}

void SampleBox::nudge(int delta)
{
    // getSelectedId() answers 0 for an ID without an item; the box's value keeps the ID itself.
    const int fromId = static_cast<int>(getSelectedIdAsValue().getValue());
    int best = -1;
    for (int i = 0; i < getNumItems(); ++i)
    {
        const int id = getItemId(i);
        const bool onItsSide = delta > 0 ? id > fromId : id < fromId;
        const bool nearer = best < 0 || (delta > 0 ? id < getItemId(best) : id > getItemId(best));
        if (onItsSide && nearer && isItemEnabled(id))
            best = i;
    }
    // Selected with the default notification, as JUCE's nudge does, so listeners and onChange hear of it alike.
    if (best >= 0)
        setSelectedItemIndex(best);
}

} // namespace vorlan
