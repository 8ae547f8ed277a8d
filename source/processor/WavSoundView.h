#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace vorlan
{

// A WAV file as JUCE's WAV reader is given it: a plain RIFF file of a format chunk and a data chunk alone, the sound
// read from the file where it lies. JUCE's reader parses every metadata chunk it knows (XML, cue labels, ...) in
// ways a hostile file can crash or exhaust, and the instrument uses none of them, so no other chunk reaches it.
//
// The file's top-level chunks are walked once, the way JUCE's reader walks them, so the view holds the format and
// the data JUCE would pick from the whole file and decodes bit for bit the same. An RF64 file becomes a plain RIFF
// view with its sizes from ds64; a data chunk whose 32-bit size is 0xFFFFFFFF there takes its size from ds64, as
// the format means it (JUCE's reader would refuse it).
class WavSoundView final : public juce::InputStream
{
public:
    // The view of a file read from its start, which it then owns; null when the walk finds no format chunk JUCE
    // decodes followed by a data chunk, when the format is one JUCE would hand to its Ogg Vorbis reader, or when the
    // data could not fit a RIFF file (far beyond what a sample may hold).
    static std::unique_ptr<WavSoundView> of(std::unique_ptr<juce::InputStream> file);

    static constexpr int headerBytes = 44; // RIFF, WAVE, a 16-byte format chunk and the data chunk's header

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read(void* destination, int maxBytes) override;
    juce::int64 getPosition() override;
    // A negative position is refused and leaves the position as it was, as a file's stream does.
    bool setPosition(juce::int64 newPosition) override;

private:
    using Header = std::array<char, headerBytes>;
    WavSoundView(std::unique_ptr<juce::InputStream> file, const Header& header, juce::int64 dataStart,
                 juce::int64 dataBytes);

    std::unique_ptr<juce::InputStream> file;
    Header header;
    juce::int64 dataStart; // where the sound starts in the file
    juce::int64 size;      // the header and the data, until a read finds the file ends sooner
    juce::int64 position = 0;
};

} // namespace vorlan
