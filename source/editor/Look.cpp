/*
 * Draws the editor's own knobs and scroll bars in the Theme palette and widens combo box menus.
 * The constructor reads the system high-contrast setting once, and nothing here reads it again.
 * When it is on, scroll bars use system colours and knobs fall back to the stock LookAndFeel_V4
 * drawing. KnobGeometry::forArea turns a slider's area into a centre, radius, disc and pointer
 * span, and drawRotarySlider draws from those numbers.
 */
#include "editor/Look.h"

#include "editor/Theme.h"
#include "platform/HighContrast.h"

namespace vorlan
{

Look::Look()
{
    highContrast = platform::isHighContrastOn();

    // The same colours in both modes: high contrast changes only the scroll bars and knobs.
    setColour(juce::ResizableWindow::backgroundColourId, Theme::background);
    setColour(juce::Label::textColourId, Theme::text);
    setColour(juce::Slider::thumbColourId, Theme::accent);
    setColour(juce::TextButton::buttonColourId, Theme::surface);
    setColour(juce::TextButton::textColourOffId, Theme::text);
    setColour(juce::ComboBox::backgroundColourId, Theme::surface);
    setColour(juce::ComboBox::textColourId, Theme::text);
    setColour(juce::ComboBox::outlineColourId, Theme::line);
    setColour(juce::ComboBox::focusedOutlineColourId, Theme::accent);
    setColour(juce::PopupMenu::backgroundColourId, Theme::panel);
    setColour(juce::PopupMenu::textColourId, Theme::text);
}

Look::~Look() = default;

void Look::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                         int thumbStart, int thumbSize, bool mouseOver, bool mouseDown)
{
    const auto thumb = vertical ? juce::Rectangle<int>(x + 2, thumbStart, width - 4, thumbSize)
                                : juce::Rectangle<int>(thumbStart, y + 2, thumbSize, height - 4);

    // High contrast fills the track with the window colour and the thumb with window text, or gray
    // text when disabled. The thumb has square corners and no hover or press colours.
    if (highContrast)
    {
        g.setColour(platform::systemColour(platform::SystemColour::window));
        g.fillRect(x, y, width, height);
        g.setColour(platform::systemColour(bar.isEnabled() ? platform::SystemColour::windowText
                                                           : platform::SystemColour::grayText));
        g.fillRect(thumb);
        return;
    }

    g.setColour(Theme::scrollTrack);
    g.fillRect(x, y, width, height);

    juce::Colour thumbColour = Theme::scrollThumb;
    // Disabled takes priority over pressed, and pressed over hovered, so a pressed thumb under the
    // mouse shows the pressed colour.
    if (!bar.isEnabled())
        thumbColour = Theme::line;
    else if (mouseDown)
        thumbColour = Theme::text;
    else if (mouseOver)
        thumbColour = Theme::accent;

    g.setColour(thumbColour);
    g.fillRoundedRectangle(thumb.toFloat(), 3.0f);
}

juce::PopupMenu::Options Look::getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label)
{
    // The menu has one column and is never narrower than the box or 205 px, so a 120 px box opens
    // a 205 px menu.
    return juce::LookAndFeel_V2::getOptionsForComboBoxPopupMenu(box, label)
        .withMaximumNumColumns(1)
        .withMinimumWidth(std::max(box.getWidth(), minimumMenuWidth));
}

KnobGeometry KnobGeometry::forArea(int x, int y, int width, int height)
{
    // There is a 7 px margin on every side, and the radius is half the shorter inner side. A 100 ×
    // 60 area gives w 86, h 46, radius 23 and a centre at x + 50, y + 30.
    const auto left = static_cast<float>(x) + 7.0f;
    const auto top = static_cast<float>(y) + 7.0f;
    const auto w = std::max(static_cast<float>(width) - 14.0f, 0.0f);
    const auto h = std::max(static_cast<float>(height) - 14.0f, 0.0f);

    KnobGeometry geometry;
    geometry.radius = std::min(w, h) * 0.5f;
    geometry.centreX = left + w * 0.5f;
    geometry.centreY = top + h * 0.5f;
    // The disc is 10 px narrower than the arc circle. With radius 23 the disc is 36 px across, and
    // the pointer length of 18 runs from 8.64 to 15.48 px from the centre.
    geometry.discDiameter = 2.0f * geometry.radius - 10.0f;
    const auto pointerLength = geometry.radius - 5.0f;
    geometry.pointerInner = 0.48f * pointerLength;
    geometry.pointerOuter = 0.86f * pointerLength;
    return geometry;
}

void Look::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                            float endAngle, juce::Slider& slider)
{
    if (highContrast)
    {
        juce::LookAndFeel_V4::drawRotarySlider(g, x, y, width, height, position, startAngle, endAngle, slider);
        return;
    }

    const auto valueColour = slider.isEnabled() ? Theme::accent : Theme::mutedText;
    const auto knob = KnobGeometry::forArea(x, y, width, height);
    const auto cx = knob.centreX;
    const auto cy = knob.centreY;
    const auto r = knob.radius;
    // Angles are linear in position and measured clockwise from twelve o'clock. That is why the
    // pointer uses sin for x and minus cos for y. Position 0.5 between -2.4 and 2.4 rad gives 0,
    // straight up.
    const auto angle = startAngle + position * (endAngle - startAngle);

    juce::Path track;
    track.addCentredArc(cx, cy, r, r, 0.0f, startAngle, endAngle, true);
    juce::Path value;
    value.addCentredArc(cx, cy, r, r, 0.0f, startAngle, angle, true);

    const juce::PathStrokeType stroke(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour(Theme::line);
    g.strokePath(track, stroke, juce::AffineTransform());
    g.setColour(valueColour);
    g.strokePath(value, stroke, juce::AffineTransform());

    // Areas under 24 px leave no room for the disc and pointer; the arcs alone show the value.
    const auto d = knob.discDiameter;
    if (d <= 0.0f)
        return;

    const juce::Rectangle<float> disc(cx - d * 0.5f, cy - d * 0.5f, d, d);
    g.setGradientFill(
        juce::ColourGradient(Theme::surface, disc.getTopLeft(), Theme::background, disc.getBottomRight(), false));
    g.fillEllipse(disc);

    g.setColour(Theme::line);
    g.drawEllipse(disc, 1.0f);

    // The inner ring sits 2 px inside the disc outline and never has a negative size.
    const auto ringSize = std::max(d - 4.0f, 0.0f);
    g.setColour(Theme::panel);
    g.drawEllipse(juce::Rectangle<float>(disc.getX() + 2.0f, disc.getY() + 2.0f, ringSize, ringSize), 1.0f);

    const auto s = std::sin(angle);
    const auto c = std::cos(angle);
    g.setColour(valueColour);
    g.drawLine(cx + knob.pointerInner * s, cy - knob.pointerInner * c, cx + knob.pointerOuter * s,
               cy - knob.pointerOuter * c, 2.5f);
}

} // namespace vorlan
