#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorlan
{

// The window's look-and-feel: palette colours, its own knobs and scroll bars, wide one-column
// menus, and a high-contrast mode read once from the system when the Look is built.
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    ~Look() override;

    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                       int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                          float endAngle, juce::Slider& slider) override;

    bool isHighContrast() const noexcept
    {
        return highContrast;
    }

    // The narrowest menu a combo box opens.
    static constexpr int minimumMenuWidth = 205;

private:
    bool highContrast = false;
};

// Where a rotary knob draws inside its area; shared by the drawing and its tests.
struct KnobGeometry
{
    float centreX = 0.0f;
    float centreY = 0.0f;
    float radius = 0.0f;
    float discDiameter = 0.0f;
    float pointerInner = 0.0f; // distance of the pointer's start from the centre
    float pointerOuter = 0.0f;

    static KnobGeometry forArea(int x, int y, int width, int height);
};

} // namespace vorlan
