#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorlan
{

// The sample selector. A choice without a name has no item, so while it is selected JUCE's box steps from no
// item at all: Down goes to the first item and Up nowhere. This box steps from that choice's place in ID order
// instead, to the nearest enabled item after or before it. Its items come in ID order, so from an item that is the
// step JUCE's box takes.
class SampleBox : public juce::ComboBox
{
public:
    SampleBox() = default;

    // Hides juce::ComboBox's setter, which is not virtual, so that the box knows whether it takes the wheel. Set
    // through a juce::ComboBox reference, the wheel steps as JUCE's box does.
    void setScrollWheelEnabled(bool enabled) noexcept;

    bool keyPressed(const juce::KeyPress& key) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    // From the ID the box stands for, item or not, to the nearest enabled item in the direction of delta.
    void nudge(int delta);

    bool wheelEnabled = false;
    float wheelAccumulator = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SampleBox)
};

} // namespace vorlan
