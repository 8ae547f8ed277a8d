/*
 * Reads one keyed frame outside the voice loop, rebuilding the zone view and segment on each call;
 * only the voice keeps the changes.
 */
#include "PitchShiftedReading.h"
#include "SampleEngine.h"

namespace vorlan
{

WideFrame SampleEngine::readPitchShifted(Voice& voice, const SampleZone& zone, double step) const
{
    const SplicingZone splicing(zone, hostRate);
    SpliceSegment segment = segmentOf(voice, splicing);
    return readPitchShiftedFrame(voice, splicing, segment, step);
}

} // namespace vorlan
