#pragma once

#include "TestWav.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vorlan::test
{

// WAV files built whole in memory: one whose sound sits behind a long run of tiny chunks that a reader has to walk
// past, and a plain one of about the same size that is all sound. Together they tell the cost of walking chunks
// apart from the cost of reading bytes.

// RIFF and WAVE, a 16-byte fmt chunk and the data chunk's header.
inline constexpr std::size_t wavHeaderBytes = 44;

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
        return wavHeaderBytes + static_cast<std::size_t>(chunks) * chunkBytes + 2 * static_cast<std::size_t>(frames);
    }
    static juce::MemoryBlock bytes(int frames, int chunks)
    {
        juce::MemoryOutputStream between;
        between.preallocate(static_cast<std::size_t>(chunks) * chunkBytes);
        for (int k = 0; k < chunks; ++k)
        {
            between.write("junk", 4);
            between.writeInt(2);
            between.writeShort(static_cast<short>(k));
        }
        juce::MemoryOutputStream data;
        for (int n = 0; n < frames; ++n)
            data.writeShort(value(n));
        return rawWav({ .channels = 1, .rate = rate, .bits = 16 }, data.getData(), data.getDataSize(),
                      between.getMemoryBlock());
    }
};

// The plain file: 24-bit stereo at 192 kHz, nothing but its fmt and data chunks, as many whole frames as keep it
// within a size. A 17 MB file holds about 15 s, which the loader still takes.
struct PlainWav
{
    static constexpr int rate = 192000;
    static constexpr std::size_t frameBytes = 6;

    static std::int64_t framesWithin(std::size_t fileBytes)
    {
        return static_cast<std::int64_t>((fileBytes - wavHeaderBytes) / frameBytes);
    }
    static juce::MemoryBlock bytes(std::size_t fileBytes)
    {
        const auto frames = framesWithin(fileBytes);
        std::vector<std::uint8_t> data(static_cast<std::size_t>(frames) * frameBytes);
        for (std::size_t n = 0; n < static_cast<std::size_t>(frames); ++n)
        {
            const auto v =
                static_cast<std::int32_t>(std::lround(8388607.0 * toneAt(static_cast<std::int64_t>(n), rate)));
            for (std::size_t side = 0; side < 2; ++side)
            {
                const auto sample = static_cast<std::uint32_t>(side == 0 ? v : -v);
                for (std::size_t b = 0; b < 3; ++b)
                    data[n * frameBytes + side * 3 + b] = static_cast<std::uint8_t>(sample >> (8 * b));
            }
        }
        return rawWav({ .channels = 2, .rate = rate, .bits = 24 }, data.data(), data.size());
    }
};

} // namespace vorlan::test
