#include "processor/AcceptedSample.h"

#include "processor/ResourceFiles.h"
#include "processor/SampleLimits.h"
#include "processor/WavSoundView.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vorlan
{

namespace
{
void replaceNonFinite(std::vector<float>& values)
{
    for (auto& v : values)
        if (!std::isfinite(v))
            v = 0.0f;
}
} // namespace

AcceptedSample AcceptedSample::fromHeader(const juce::File& file, const juce::AudioFormatReader& reader)
{
    return { .file = file,
             .frames = reader.lengthInSamples,
             .stereo = reader.numChannels == 2,
             .sampleRate = reader.sampleRate };
}

AcceptedSample::Opened AcceptedSample::open(ResourceFiles& files, const juce::File& file)
{
    auto opened = files.open(file);
    if (opened.stream == nullptr)
        return { nullptr, opened.outOfDescriptors };
    auto sound = WavSoundView::of(std::move(opened.stream));
    if (sound == nullptr)
        return {};
    // The WAV format alone: a format manager would offer bytes that are not WAV to its other readers.
    juce::WavAudioFormat wav;
    return { std::unique_ptr<juce::AudioFormatReader>(wav.createReaderFor(sound.release(), true)) };
}

bool AcceptedSample::hasUsableFormat(const juce::AudioFormatReader& reader)
{
    static const juce::String wavFormatName = juce::WavAudioFormat().getFormatName();
    const auto bits = reader.bitsPerSample;
    const bool decodableDepth = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // A rate that is not a number fails both comparisons.
    return reader.getFormatName() == wavFormatName && decodableDepth && reader.numChannels >= 1 &&
           reader.numChannels <= 2 && reader.sampleRate <= maxSampleRate && reader.sampleRate >= minSampleRate;
}

void AcceptedSample::decodeInto(SampleZone& zone, juce::AudioFormatReader& reader) const
{
    const auto length = static_cast<std::size_t>(frames);
    zone.left.assign(length, 0.0f);
    zone.right.assign(stereo ? length : 0, 0.0f);
    // A reader with fewer channels than asked for zeroes the rest; one with more gives only those asked for.
    float* const channels[] = { zone.left.data(), stereo ? zone.right.data() : nullptr };
    reader.read(channels, 2, 0, static_cast<int>(frames));
    zone.sampleRate = sampleRate;
    if (!stereo)
        zone.right = zone.left;

    replaceNonFinite(zone.left);
    replaceNonFinite(zone.right);
    zone.analyse();
}

AcceptedSample::Reopened AcceptedSample::reopenInto(SampleZone& zone, ResourceFiles& files) const
{
    const auto opened = open(files, file);
    if (opened.outOfDescriptors)
        return Reopened::notOpened;
    // The file may have been removed or replaced since its header was checked.
    if (opened.reader == nullptr || !hasUsableFormat(*opened.reader))
        return Reopened::refused;
    decodeInto(zone, *opened.reader);
    return Reopened::decoded;
}

} // namespace vorlan
