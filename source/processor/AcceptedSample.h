#pragma once

#include "SampleZone.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace vorlan
{

class ResourceFiles;

// A sample file as its header was when it was taken and counted against the budget. Decoding fills exactly this
// shape, whatever the file holds by then: a file that changed in between can never bring in more frames or
// channels than were counted.
struct AcceptedSample
{
    juce::File file;
    std::int64_t frames = 0;
    bool stereo = false;
    double sampleRate = 0.0;

    static AcceptedSample fromHeader(const juce::File& file, const juce::AudioFormatReader& reader);

    struct Opened
    {
        std::unique_ptr<juce::AudioFormatReader> reader; // null for a file that cannot be read as WAV
        bool outOfDescriptors = false;
    };
    // A sample file through the resource door, given to JUCE's WAV reader alone as its format and data chunks
    // (WavSoundView): no metadata chunk reaches the reader.
    static Opened open(ResourceFiles& files, const juce::File& file);

    // What a sample file's header must say, when it is taken and again when it is reopened: read by JUCE's own WAV
    // decoding (an Ogg Vorbis format, which JUCE would hand to its Ogg reader, is refused before it reads a byte), in
    // a depth that decoding knows, with one or two channels at a rate within the limits. JUCE's reader can spin for
    // ever on a file of thousands of channels, and gives silence for a depth it does not know.
    static bool hasUsableFormat(const juce::AudioFormatReader& reader);

    // Decodes into the zone's zeroed channels and analyses it; what the reader does not deliver stays zero. A
    // mono sample's channel is copied to the right.
    void decodeInto(SampleZone& zone, juce::AudioFormatReader& reader) const;
    enum class Reopened
    {
        decoded,
        refused,  // gone, or no longer a usable file: the zone stays untouched, as for a missing file
        notOpened // descriptors stayed short for longer than the door waits: the zone stays untouched
    };
    // Opens the file again and decodes it into the zone if its format is still usable.
    Reopened reopenInto(SampleZone& zone, ResourceFiles& files) const;
};

} // namespace vorlan
