/*
 * Reads a pitch-shifted frame for a voice, viewing the zone as a SplicingZone at the host's rate.
 */
#include "processor/PitchShiftedReading.h"
#include "processor/SampleEngine.h"

namespace vorlan
{

WideFrame SampleEngine::readPitchShifted(Voice& voice, const SampleZone& zone, double step) const
{
    return readPitchShiftedFrame(voice, SplicingZone(zone, hostRate), step);
}

} // namespace vorlan
