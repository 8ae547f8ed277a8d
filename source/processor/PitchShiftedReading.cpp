#include "processor/SampleEngine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vorlan
{

// Above the recording's pitch the read runs `step` times faster than the nominal position and is pulled back
// by whole pitch periods once per hop, so a higher note keeps the sample's duration and onset timing.
WideFrame SampleEngine::readPitchShifted(Voice& voice, const SampleZone& zone, double step) const
{
    const double zoneStep = zone.sampleRate / hostRate;
    const int n = zone.length();

    if (step <= 1.0)
    {
        const WideFrame out = zone.readAt(voice.readPos, n);
        voice.readPos += zoneStep * step;
        voice.fadeLeft = 0.0;
        return out;
    }

    const auto& onsets = zone.onsets;
    const int onsetCount = static_cast<int>(onsets.size());
    const int hop = zone.hop;
    const double nominal = static_cast<double>(voice.age) * zoneStep;

    // Each onset restarts the reading there, cutting off any crossfade.
    while (voice.onsetIndex + 1 < onsetCount && nominal >= onsets[static_cast<std::size_t>(voice.onsetIndex + 1)])
    {
        ++voice.onsetIndex;
        const int onset = onsets[static_cast<std::size_t>(voice.onsetIndex)];
        voice.readPos = onset;
        voice.fadeLeft = 0.0;
        voice.nextSplice = onset + hop;
    }
    // A zone that was never analysed reads as one segment from 0.
    const int segmentStart = onsetCount > 0 ? onsets[static_cast<std::size_t>(voice.onsetIndex)] : 0;
    const int segmentEnd =
        voice.onsetIndex + 1 < onsetCount ? onsets[static_cast<std::size_t>(voice.onsetIndex + 1)] : n;

    if (nominal >= voice.nextSplice && !zone.frames.empty())
    {
        voice.nextSplice = nominal + hop;
        const int frameIndex = std::min(static_cast<int>(zone.frames.size()) - 1, static_cast<int>(nominal) / hop);
        const FrameAnalysis& frame = zone.frames[static_cast<std::size_t>(frameIndex)];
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

    WideFrame out = zone.readAt(voice.readPos, segmentEnd);
    if (voice.fadeLeft > 0.0)
    {
        const WideFrame old = zone.readAt(voice.fadePos, segmentEnd);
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
