/*
 * Builds every generated resource file in memory. A fixed table describes each demo sample, and
 * each one is synthesised, normalised and encoded as a WAV. instrument.json lists the same table
 * in the same order, so sample file i matches the i-th JSON entry. The three artwork images are
 * then encoded as PNGs. Nothing touches the disk here; the caller gets path and content pairs.
 */
#include "DemoLibrary.h"

#include "Artwork.h"
#include "shared/ProductIdentity.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace vorlan
{

const std::vector<DemoSample>& demoLibrary()
{
    // Mono and stereo, 44.1 and 48 kHz, 16 and 24 bits, so the loader meets every common layout.
    static const std::vector<DemoSample> library{
        { "Aah Bass", 48, DemoSound::sungVowel, VoiceRange::bass, Vowel::a, 2.4, 44100, 1, 16, 0.0 },
        { "Ooh Baritone", 52, DemoSound::sungVowel, VoiceRange::bass, Vowel::u, 2.2, 48000, 2, 24, -1.0 },
        { "Eeh Tenor", 55, DemoSound::sungVowel, VoiceRange::tenor, Vowel::i, 2.0, 48000, 1, 16, -2.0 },
        { "Oh Tenor", 60, DemoSound::sungVowel, VoiceRange::tenor, Vowel::o, 2.2, 44100, 2, 16, 0.0 },
        { "Aah Alto", 64, DemoSound::sungVowel, VoiceRange::alto, Vowel::a, 2.0, 48000, 2, 24, -1.5 },
        { "Eh Mezzo", 67, DemoSound::sungVowel, VoiceRange::alto, Vowel::e, 1.8, 44100, 1, 24, -2.5 },
        { "Ooh Soprano", 72, DemoSound::sungVowel, VoiceRange::soprano, Vowel::u, 1.8, 48000, 1, 16, -1.0 },
        { "Frame Drum", 36, DemoSound::frameDrum, VoiceRange::bass, Vowel::a, 1.4, 44100, 1, 16, 0.0 },
    };
    return library;
}

juce::MemoryBlock encodeSample(const DemoSample& sample, int index)
{
    // Converts the MIDI root note to Hz, with note 69 at 440 Hz; note 48 gives 440 * 2^(-21/12) ≈
    // 130.8 Hz.
    const double fundamental = 440.0 * std::exp2((sample.rootNote - 69) / 12.0);
    // The seed depends only on the index, so it differs per sample and is the same on every run:
    // index 0 gets 1000 and index 7 gets 1259.
    const auto seed = static_cast<std::uint32_t>(1000 + 37 * index);
    // The drum branch ignores range, vowel and channels, and renderFrameDrum always returns one
    // channel, so a drum entry must declare mono.
    auto audio = sample.sound == DemoSound::sungVowel
                     ? renderSungNote({ fundamental, formantsFor(sample.range, sample.vowel), sample.seconds,
                                        static_cast<double>(sample.sampleRate), sample.channels, seed })
                     : renderFrameDrum({ fundamental, sample.seconds, static_cast<double>(sample.sampleRate), seed });
    // Catches a table entry whose channel count the chosen renderer cannot produce, such as a
    // stereo drum.
    jassert(audio.getNumChannels() == sample.channels);
    // Every file peaks at -3 dBFS whatever its renderer's raw level, leaving headroom before the
    // per-sample gain in instrument.json.
    normaliseToPeak(audio, -3.0);

    juce::MemoryBlock data;
    {
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::MemoryOutputStream>(data, false);
        const auto options = juce::AudioFormatWriterOptions{}
                                 .withSampleRate(sample.sampleRate)
                                 .withNumChannels(sample.channels)
                                 .withBitsPerSample(sample.bitsPerSample);
        auto writer = juce::WavAudioFormat{}.createWriterFor(stream, options);
        // Any encoding failure throws, which aborts the whole generation instead of yielding a
        // partial file list.
        if (writer == nullptr || !writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
            throw std::runtime_error("cannot encode sample " + std::to_string(index));
    } // the writer completes the header and the stream trims the block when they are destroyed
    return data;
}

juce::String instrumentJson()
{
    // Written by hand rather than through juce::JSON so that the layout stays readable and every
    // whole number (note, selectedSample, a gain of 0) is written without a fraction.
    auto number = [](double value)
    { return value == std::floor(value) ? juce::String(static_cast<int>(value)) : juce::String(value, 1); };

    const auto& library = demoLibrary();
    juce::String json;
    json << "{\n";
    json << "  \"version\": \"" << productVersion << "\",\n";
    json << "  \"language\": \"es\",\n";
    json << "  \"playback\": \"keyboard\",\n";
    json << "  \"selectedSample\": 0,\n";
    json << "  \"mappedSampleCount\": " << static_cast<int>(library.size()) << ",\n";
    json << "  \"samples\": [\n";
    for (size_t i = 0; i < library.size(); ++i)
    {
        const auto& s = library[i];
        // Names are written unescaped, so a name must not contain quotes or backslashes. number()
        // gives "0" for 0.0 and "-1.5" for -1.5, keeping only one decimal place.
        json << "    { \"name\": \"" << s.name << "\", \"gain\": " << number(s.gainDb)
             << ", \"pitch\": 0, \"note\": " << s.rootNote << " }" << (i + 1 < library.size() ? ",\n" : "\n");
    }
    json << "  ]\n";
    json << "}\n";
    return json;
}

std::vector<GeneratedFile> generateResourceFiles()
{
    std::vector<GeneratedFile> files;
    const auto& library = demoLibrary();
    for (size_t i = 0; i < library.size(); ++i)
    {
        const auto index = static_cast<int>(i);
        // The path is zero-padded to three digits, so index 7 becomes samples/007.wav.
        files.push_back(
            { "samples/" + juce::String(index).paddedLeft('0', 3) + ".wav", encodeSample(library[i], index) });
    }

    const auto json = instrumentJson();
    // Copies the UTF-8 bytes without the terminating null, so the file holds exactly the text.
    files.push_back({ "instrument.json", juce::MemoryBlock(json.toRawUTF8(), json.getNumBytesAsUTF8()) });
    files.push_back({ "icon.png", encodePng(drawInstrumentIcon()) });
    files.push_back({ "studio.png", encodePng(drawStudioMark()) });
    files.push_back({ "cover.png", encodePng(drawCover()) });
    return files;
}

} // namespace vorlan
