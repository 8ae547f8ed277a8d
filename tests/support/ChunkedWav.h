#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vorlan::test
{

// WAV files built whole in memory and written with one call: one whose sound sits behind a long run of tiny chunks
// that a reader has to walk past, and a plain one of about the same size that is all sound. Together they tell the
// cost of walking chunks apart from the cost of reading bytes.

namespace riff
{
inline void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void put24(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value);
    out.push_back(static_cast<std::uint8_t>(value >> 16));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value);
    put16(out, value >> 16);
}

inline void putId(std::vector<std::uint8_t>& out, const char (&id)[5])
{
    for (std::size_t k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(id[k]));
}

inline constexpr std::size_t headerBytes = 44; // RIFF and WAVE, a 16-byte fmt chunk and the data chunk's header

// RIFF, WAVE and a PCM fmt chunk; the RIFF size is filled in by finish().
inline void begin(std::vector<std::uint8_t>& out, int channels, int rate, int bits)
{
    const auto blockAlign = static_cast<std::uint32_t>(channels * bits / 8);
    putId(out, "RIFF");
    put32(out, 0);
    putId(out, "WAVE");
    putId(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(channels));
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate) * blockAlign);
    put16(out, blockAlign);
    put16(out, static_cast<std::uint32_t>(bits));
}

inline void finish(std::vector<std::uint8_t>& out)
{
    const auto size = static_cast<std::uint32_t>(out.size() - 8);
    for (std::size_t k = 0; k < 4; ++k)
        out[4 + k] = static_cast<std::uint8_t>(size >> (8 * k));
}
} // namespace riff

// A 440 Hz tone at half scale.
inline double toneAt(std::int64_t frame, int rate)
{
    return 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(frame) / rate);
}

// The tiny-chunk file: 16-bit mono at 48 kHz, its fmt chunk followed by `chunks` chunks of 10 bytes (an id no WAV
// reader acts on, a length of 2 and two bytes), then the data chunk.
struct TinyChunkWav
{
    static constexpr int rate = 48000;
    static constexpr std::size_t chunkBytes = 10;

    static std::int16_t value(std::int64_t frame)
    {
        return static_cast<std::int16_t>(std::lround(32767.0 * toneAt(frame, rate)));
    }
    // What a reader delivers for a frame as a float.
    static float sample(std::int64_t frame)
    {
        return static_cast<float>(value(frame)) / 32768.0f;
    }
    static std::size_t fileBytes(int frames, int chunks)
    {
        return riff::headerBytes + static_cast<std::size_t>(chunks) * chunkBytes + 2 * static_cast<std::size_t>(frames);
    }
    static std::vector<std::uint8_t> bytes(int frames, int chunks)
    {
        std::vector<std::uint8_t> out;
        out.reserve(fileBytes(frames, chunks));
        riff::begin(out, 1, rate, 16);
        for (int k = 0; k < chunks; ++k)
        {
            riff::putId(out, "junk");
            riff::put32(out, 2);
            riff::put16(out, static_cast<std::uint32_t>(k));
        }
        riff::putId(out, "data");
        riff::put32(out, 2 * static_cast<std::uint32_t>(frames));
        for (int n = 0; n < frames; ++n)
            riff::put16(out, static_cast<std::uint16_t>(value(n)));
        riff::finish(out);
        return out;
    }
};

// The plain file: 24-bit stereo at 192 kHz, nothing but its fmt and data chunks, as many whole frames as keep it
// within a size. A 17 MB file holds about 15 s, which the loader still takes.
struct PlainWav
{
    static constexpr int rate = 192000;
    static constexpr int channels = 2;
    static constexpr std::size_t frameBytes = 6;

    static std::int64_t framesWithin(std::size_t fileBytes)
    {
        return static_cast<std::int64_t>((fileBytes - riff::headerBytes) / frameBytes);
    }
    static std::vector<std::uint8_t> bytes(std::size_t fileBytes)
    {
        const auto frames = framesWithin(fileBytes);
        std::vector<std::uint8_t> out;
        out.reserve(riff::headerBytes + static_cast<std::size_t>(frames) * frameBytes);
        riff::begin(out, channels, rate, 24);
        riff::putId(out, "data");
        riff::put32(out, static_cast<std::uint32_t>(static_cast<std::size_t>(frames) * frameBytes));
        for (std::int64_t n = 0; n < frames; ++n)
        {
            const auto v = static_cast<std::int32_t>(std::lround(8388607.0 * toneAt(n, rate)));
            riff::put24(out, static_cast<std::uint32_t>(v));
            riff::put24(out, static_cast<std::uint32_t>(-v));
        }
        riff::finish(out);
        return out;
    }
};

inline bool writeBytes(const juce::File& file, const std::vector<std::uint8_t>& bytes)
{
    return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithData(bytes.data(), bytes.size());
}

} // namespace vorlan::test
