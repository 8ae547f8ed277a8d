#pragma once

#include "SampleZone.h"
#include "Voice.h"

#include <algorithm>
#include <cmath>

namespace vorlan
{

inline constexpr double spliceFadeHops = 0.5;

// The per-frame reads are folded into the voice loop, where the voice's fields live in registers.
#if defined(__GNUC__)
#define VORLAN_INLINE_READ [[gnu::always_inline]] inline
#else
#define VORLAN_INLINE_READ inline
#endif

// What the splicing read needs of a zone, fetched once per voice and block rather than every frame.
struct SplicingZone
{
    SplicingZone(const SampleZone& zone, double hostRate)
        : left(zone.left.data()), right(zone.right.data()), length(zone.length()), onsets(zone.onsets.data()),
          onsetCount(static_cast<int>(zone.onsets.size())), frames(zone.frames.data()),
          frameCount(static_cast<int>(zone.frames.size())), hop(zone.hop), zoneStep(zone.sampleRate / hostRate)
    {
    }

    const float* left;
    const float* right;
    int length;
    const int* onsets;
    int onsetCount;
    const FrameAnalysis* frames;
    int frameCount;
    int hop;
    double zoneStep; // zone samples per host frame at step 1
};

// The segment a keyed voice reads in: from its current onset to the next one (or the zone's end), and the position
// at which the next onset is passed. It changes only when the voice passes an onset, so the voice loop keeps it
// from frame to frame.
struct SpliceSegment
{
    int start;
    int end;
    double nextOnset; // infinite after the last onset
};

inline SpliceSegment segmentOf(const Voice& voice, const SplicingZone& zone)
{
    // A zone that was never analysed reads as one segment from 0.
    const bool more = voice.onsetIndex + 1 < zone.onsetCount;
    return { zone.onsetCount > 0 ? zone.onsets[voice.onsetIndex] : 0,
             more ? zone.onsets[voice.onsetIndex + 1] : zone.length,
             more ? static_cast<double>(zone.onsets[voice.onsetIndex + 1]) : HUGE_VAL };
}

// One frame of a keyed voice at the given read step; advances the voice's reading state but not its age, and
// keeps `segment` up to date with the voice's onset.
// Above the recording's pitch the read runs `step` times faster than the nominal position and is pulled back
// by whole pitch periods once per hop, so a higher note keeps the sample's duration and onset timing.
VORLAN_INLINE_READ WideFrame readPitchShiftedFrame(Voice& voice, const SplicingZone& zone, SpliceSegment& segment,
                                                   double step)
{
    const double zoneStep = zone.zoneStep;

    if (step <= 1.0)
    {
        const WideFrame out = readInterpolated(zone.left, zone.right, voice.readPos, zone.length);
        voice.readPos += zoneStep * step;
        voice.fadeLeft = 0.0;
        return out;
    }

    const int hop = zone.hop;
    const double nominal = static_cast<double>(voice.age) * zoneStep;

    // Each onset restarts the reading there, cutting off any crossfade.
    while (nominal >= segment.nextOnset)
    {
        ++voice.onsetIndex;
        const int onset = zone.onsets[voice.onsetIndex];
        voice.readPos = onset;
        voice.fadeLeft = 0.0;
        voice.nextSplice = onset + hop;
        segment = segmentOf(voice, zone);
    }
    const int segmentStart = segment.start;
    const int segmentEnd = segment.end;

    if (nominal >= voice.nextSplice && zone.frameCount > 0)
    {
        voice.nextSplice = nominal + hop;
        const int frameIndex = std::min(zone.frameCount - 1, static_cast<int>(nominal) / hop);
        const FrameAnalysis& frame = zone.frames[frameIndex];
        if (frame.sounding)
        {
            // Never back into the first hop of the segment, and leave a hop of reading before its end.
            const int lo = std::min(segmentStart + hop, segmentEnd - 1);
            const double hi = std::max(segmentEnd - hop * step, static_cast<double>(lo));
            double target = nominal > hi ? hi : std::max(static_cast<double>(lo), nominal);
            if (frame.period > 0.0)
                target += std::remainder(voice.readPos - target, frame.period);
            voice.fadePos = voice.readPos;
            voice.readPos = target > segmentEnd - 1 ? segmentEnd - 1 : std::max(static_cast<double>(lo), target);
            voice.fadeLeft = hop * spliceFadeHops;
        }
    }

    WideFrame out = readInterpolated(zone.left, zone.right, voice.readPos, segmentEnd);
    if (voice.fadeLeft > 0.0)
    {
        const WideFrame old = readInterpolated(zone.left, zone.right, voice.fadePos, segmentEnd);
        const double u = voice.fadeLeft / (hop * spliceFadeHops);
        const double w = (3.0 - 2.0 * u) * u * u;
        out.left = out.left + w * (old.left - out.left);
        out.right = out.right + w * (old.right - out.right);
        voice.fadeLeft -= zoneStep;
        voice.fadePos += zoneStep * step;
    }
    voice.readPos += zoneStep * step;
    return out;
}

} // namespace vorlan
