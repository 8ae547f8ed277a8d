/*
 * Draws the product artwork in code with JUCE Graphics: an instrument icon, a studio badge and a
 * cover. Each is drawn into a fresh transparent ARGB image sized by its constant, and a PNG
 * encoder is provided for them. Helpers in the artwork namespace supply the palette, a glottal
 * pulse curve, hill ridges built from formant-like peaks and a small seeded generator, so each
 * drawing comes out the same on every run. The cover is painted back to front inside a rounded
 * clip, from the sky down to the foreground pulses.
 */
#include "Artwork.h"

#include <array>
#include <cmath>

namespace vorlan
{

namespace artwork
{

// The window's palette, so the images sit in it without a seam.
const juce::Colour background(0xff181b20);
const juce::Colour panel(0xff262a31);
const juce::Colour surface(0xff353b45);
const juce::Colour text(0xfff0eadb);
const juce::Colour line(0xff606b79);
const juce::Colour accent(0xffdeb497);

constexpr float pi = juce::MathConstants<float>::pi;

// Rosenberg's glottal flow over one period (0..1): the shape of one pulse of the singing voice.
float glottalPulse(float phase)
{
    // Opening and closing take 42% and 18% of the period, and the pulse stays at zero for the
    // rest. The curve is continuous: phase 0.21 gives 0.5, it reaches 1 at 0.42 and returns to 0
    // at 0.6.
    constexpr float opening = 0.42f, closing = 0.18f;
    if (phase < opening)
        return 0.5f * (1.0f - std::cos(pi * phase / opening));
    if (phase < opening + closing)
        return std::cos(pi * (phase - opening) / (2.0f * closing));
    return 0.0f;
}

// A pulse train drawn from left to right; the pulses rise upwards from the baseline.
juce::Path pulseTrain(float left, float right, float baseline, float height, float periods, float startPhase)
{
    juce::Path path;
    // Uses 401 points across the width. Only the fractional part of the phase is kept, so periods
    // may be fractional, such as 9.5 on the cover.
    constexpr int steps = 400;
    for (int n = 0; n <= steps; ++n)
    {
        const float u = static_cast<float>(n) / steps;
        float phase = startPhase + u * periods;
        phase -= std::floor(phase);
        // Screen y grows downwards, so the pulse height is subtracted from the baseline.
        const juce::Point<float> p(left + u * (right - left), baseline - height * glottalPulse(phase));
        if (n == 0)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
    }
    return path;
}

// A ridge line shaped like a vocal spectrum's envelope: a few formant peaks over a falling slope.
struct Peak
{
    float centre, height, width;
};

juce::Path ridge(float width, float bottom, float base, float slope, const std::vector<Peak>& peaks)
{
    juce::Path path;
    path.startNewSubPath(0.0f, bottom);
    // Steps every second pixel. y starts at base and grows by slope across the width, which on
    // screen sinks the line towards the right.
    for (int x = 0; x <= static_cast<int>(width); x += 2)
    {
        const float fx = static_cast<float>(x);
        float y = base + slope * fx / width;
        for (const auto& peak : peaks)
        {
            const float d = (fx - peak.centre) / peak.width;
            // Each peak is a Lorentzian bump: full height at its centre and half height one width
            // away. A peak at 70 that is 70 high and 40 wide lifts x = 110 by 35.
            y -= peak.height / (1.0f + d * d);
        }
        path.lineTo(fx, y);
    }
    // Running down to bottom and closing turns the line into a fillable hill.
    path.lineTo(width, bottom);
    path.closeSubPath();
    return path;
}

// A small fixed generator for the scattered details, independent of any library's random numbers.
class Scatter
{
public:
    explicit Scatter(std::uint32_t seed) : state(seed) {}

    float next()
    {
        // Three xor-shifts of the 32-bit state; the result is taken mod 1000000 and scaled into
        // 0..1, never reaching 1.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state % 1000000u) / 1000000.0f;
    }

private:
    std::uint32_t state;
};

} // namespace artwork

juce::Image drawInstrumentIcon()
{
    using namespace artwork;
    juce::Image image(juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g(image);
    const auto size = static_cast<float>(iconSize);
    // The tile is inset by 2 pixels so the border stroke drawn at the end stays within the image.
    const auto tile = juce::Rectangle<float>(size, size).reduced(2.0f);
    const float corner = 19.0f;

    g.setGradientFill(juce::ColourGradient(surface.brighter(0.15f), tile.getX(), tile.getY(), background,
                                           tile.getRight(), tile.getBottom(), false));
    g.fillRoundedRectangle(tile, corner);

    const auto centre = tile.getCentre();
    // A radial glow of radius 34 that fades from 35% accent to transparent.
    g.setGradientFill(juce::ColourGradient(accent.withAlpha(0.35f), centre.x, centre.y, accent.withAlpha(0.0f),
                                           centre.x + 34.0f, centre.y, true));
    g.fillEllipse(tile.reduced(6.0f));

    // A knob-like arc around the voice, open at the bottom as the instrument's knobs are.
    juce::Path arc;
    // JUCE angles run clockwise from twelve o'clock, so -0.8π to 0.8π leaves a 0.4π gap centred on
    // six o'clock.
    arc.addCentredArc(centre.x, centre.y, 29.0f, 29.0f, 0.0f, -0.8f * pi, 0.8f * pi, true);
    g.setColour(accent);
    g.strokePath(arc, juce::PathStrokeType(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Three glottal pulses: the voice the instrument is made of.
    auto pulses = pulseTrain(centre.x - 22.0f, centre.x + 22.0f, centre.y + 11.0f, 24.0f, 3.0f, 0.8f);
    g.setColour(text);
    g.strokePath(pulses, juce::PathStrokeType(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour(line.withAlpha(0.8f));
    g.drawRoundedRectangle(tile, corner, 2.0f);
    return image;
}

juce::Image drawStudioMark()
{
    using namespace artwork;
    juce::Image image(juce::Image::ARGB, studioMarkSize, studioMarkSize, true);
    juce::Graphics g(image);
    const auto size = static_cast<float>(studioMarkSize);
    const juce::Point<float> centre(size * 0.5f, size * 0.5f);

    // A faceted badge: a hexagon, the maker's shape, with the letter of its name drawn as a ring and a tail.
    juce::Path badge;
    for (int k = 0; k < 6; ++k)
    {
        // Starting at π/6 and stepping by π/3 puts vertices straight above and below the centre,
        // so the hexagon, of radius 37, stands on a point.
        const float angle = pi / 6.0f + static_cast<float>(k) * pi / 3.0f;
        const juce::Point<float> p(centre.x + 37.0f * std::cos(angle), centre.y + 37.0f * std::sin(angle));
        if (k == 0)
            badge.startNewSubPath(p);
        else
            badge.lineTo(p);
    }
    badge.closeSubPath();
    badge = badge.createPathWithRoundedCorners(7.0f);
    g.setGradientFill(juce::ColourGradient(surface, centre.x, 4.0f, panel.darker(0.25f), centre.x, size - 4.0f, false));
    g.fillPath(badge);
    g.setColour(line);
    g.strokePath(badge, juce::PathStrokeType(2.0f));

    juce::Path ring;
    // A full circle raised 2 pixels above the centre; the tail runs down and to the right from
    // inside it.
    ring.addCentredArc(centre.x, centre.y - 2.0f, 18.0f, 18.0f, 0.0f, 0.0f, 2.0f * pi, true);
    g.setColour(text);
    g.strokePath(ring, juce::PathStrokeType(6.5f));

    juce::Path tail;
    tail.startNewSubPath(centre.x + 6.0f, centre.y + 8.0f);
    tail.lineTo(centre.x + 20.0f, centre.y + 22.0f);
    g.setColour(accent);
    g.strokePath(tail, juce::PathStrokeType(6.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    return image;
}

juce::Image drawCover()
{
    using namespace artwork;
    juce::Image image(juce::Image::ARGB, coverWidth, coverHeight, true);
    juce::Graphics g(image);
    const auto w = static_cast<float>(coverWidth);
    const auto h = static_cast<float>(coverHeight);
    const auto frame = juce::Rectangle<float>(w, h).reduced(1.0f);
    const float corner = 18.0f;

    juce::Path clip;
    clip.addRoundedRectangle(frame, corner);
    // The clip is saved so that the border, drawn after restoreState, is not cut by it.
    g.saveState();
    g.reduceClipRegion(clip);

    // Dusk sky, warmer towards the horizon.
    juce::ColourGradient sky(juce::Colour(0xff1a1d24), 0.0f, 0.0f, juce::Colour(0xff3a3036), 0.0f, h * 0.62f, false);
    sky.addColour(0.55, juce::Colour(0xff272a33));
    g.setGradientFill(sky);
    g.fillAll();

    // The fixed seed gives the same 70 stars each time, all in the upper half of the image.
    Scatter scatter(20111);
    for (int n = 0; n < 70; ++n)
    {
        const float x = scatter.next() * w;
        const float y = scatter.next() * h * 0.5f;
        // Multiplying two draws skews the radii towards the small end of 0.6..1.7.
        const float r = 0.6f + 1.1f * scatter.next() * scatter.next();
        g.setColour(text.withAlpha(0.25f + 0.55f * scatter.next()));
        g.fillEllipse(x - r, y - r, 2.0f * r, 2.0f * r);
    }

    // The sun, with the rings of a sound spreading from it.
    const juce::Point<float> sun(w * 0.66f, h * 0.42f);
    g.setGradientFill(juce::ColourGradient(accent.withAlpha(0.45f), sun.x, sun.y, accent.withAlpha(0.0f),
                                           sun.x + 150.0f, sun.y, true));
    g.fillEllipse(sun.x - 150.0f, sun.y - 150.0f, 300.0f, 300.0f);
    for (int ring = 1; ring <= 5; ++ring)
    {
        // Radii run from 69 to 137 in steps of 17, and each ring is 0.055 fainter, from alpha
        // 0.285 down to 0.065.
        const float r = 52.0f + 17.0f * static_cast<float>(ring);
        g.setColour(accent.withAlpha(0.34f - 0.055f * static_cast<float>(ring)));
        g.drawEllipse(sun.x - r, sun.y - r, 2.0f * r, 2.0f * r, 1.6f);
    }
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff3d2b6), sun.x - 20.0f, sun.y - 30.0f, accent.darker(0.1f),
                                           sun.x + 30.0f, sun.y + 40.0f, false));
    g.fillEllipse(sun.x - 50.0f, sun.y - 50.0f, 100.0f, 100.0f);

    // Three ranges of hills, each the envelope of a sung vowel.
    g.setColour(juce::Colour(0xff434452));
    g.fillPath(ridge(w, h, h * 0.64f, 10.0f, { { 70, 70, 40 }, { 180, 40, 55 }, { 330, 80, 30 }, { 420, 30, 40 } }));
    g.setColour(juce::Colour(0xff2e3039));
    g.fillPath(ridge(w, h, h * 0.76f, 14.0f, { { 40, 40, 45 }, { 150, 85, 28 }, { 260, 45, 50 }, { 400, 60, 35 } }));

    // Harmonics rising in front of the last range, as on a spectrum display.
    const std::vector<Peak> frontPeaks{ { 95, 60, 35 }, { 240, 40, 45 }, { 360, 52, 30 } };
    for (int k = 0; k < 24; ++k)
    {
        // Draws 24 bars, 18 apart, from x = 14 to x = 428.
        const float x = 14.0f + 18.0f * static_cast<float>(k);
        float top = h * 0.86f;
        for (const auto& peak : frontPeaks)
        {
            const float d = (x - peak.centre) / peak.width;
            // Uses the front ridge's peaks at 1.6 times their height, so the bars rise above that
            // ridge, which is filled over their feet.
            top -= 1.6f * peak.height / (1.0f + d * d);
        }
        g.setGradientFill(
            juce::ColourGradient(accent.withAlpha(0.55f), x, top, accent.withAlpha(0.0f), x, h * 0.9f, false));
        g.fillRoundedRectangle(x - 2.0f, top, 4.0f, h * 0.9f - top, 2.0f);
    }
    g.setColour(juce::Colour(0xff1d2026));
    g.fillPath(ridge(w, h, h * 0.86f, 8.0f, frontPeaks));

    // The voice itself along the foreground.
    auto pulses = pulseTrain(-10.0f, w + 10.0f, h * 0.93f, 20.0f, 9.5f, 0.7f);
    g.setColour(accent.withAlpha(0.9f));
    g.strokePath(pulses, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.restoreState();
    g.setColour(line);
    g.drawRoundedRectangle(frame, corner, 2.0f);
    return image;
}

juce::MemoryBlock encodePng(const juce::Image& image)
{
    juce::MemoryBlock data;
    {
        juce::MemoryOutputStream stream(data, false);
        // Throws rather than return an empty block when encoding fails. The stream lives in its
        // own scope so it is finished with data before data is returned.
        if (!juce::PNGImageFormat{}.writeImageToStream(image, stream))
            throw std::runtime_error("cannot encode a PNG image");
    }
    return data;
}

} // namespace vorlan
