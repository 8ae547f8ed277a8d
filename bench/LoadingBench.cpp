#include "../tests/support/ChunkedWav.h"
#include "../tests/support/TemporaryFolder.h"
#include "processor/Processor.h"
#include "support/BenchCounters.h"
#include "support/BenchScenarios.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vorlan::bench
{

// A full instrument: 32 stereo 24-bit files of 1048576 frames at 48 kHz, exactly the 256 MiB of channel data an
// instance may hold. Written on first use into a temporary folder, removed again when the program ends.
class FullSampleSet
{
public:
    static constexpr int files = maxSamples;
    static constexpr int frames = 1048576;
    static constexpr double rate = 48000.0;

    FullSampleSet()
    {
        juce::String json = "{ \"playback\": \"keyboard\", \"samples\": [";
        for (int i = 0; i < files; ++i)
        {
            json << (i > 0 ? ", " : "") << "{ \"name\": \"S" << i << "\", \"note\": " << 36 + i << " }";
            writeSample(folder.file("samples/" + juce::String(i).paddedLeft('0', 3) + ".wav"), i);
        }
        folder.write("instrument.json", json + "] }");
    }

    juce::File resources() const
    {
        return folder.folder;
    }

private:
    // Sung phrases: a tone of a few harmonics with a slow vibrato, 1.8 s on and 0.2 s of silence, so the analysis
    // meets onsets, silent and pitched frames as it does in a real library.
    static void writeSample(const juce::File& file, int index)
    {
        constexpr int chunk = 65536;
        file.getParentDirectory().createDirectory();
        std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
        using Options = juce::AudioFormatWriterOptions;
        juce::WavAudioFormat wav;
        auto writer =
            wav.createWriterFor(stream, Options{}.withSampleRate(rate).withNumChannels(2).withBitsPerSample(24));
        std::vector<float> left(chunk), right(chunk);
        const double pitch = 80.0 + 17.0 * index;
        double phase = 0.0;
        for (int start = 0; start < frames; start += chunk)
        {
            for (int k = 0; k < chunk; ++k)
            {
                const int n = start + k;
                const bool sounding = n % 96000 < 86400;
                phase += pitch * (1.0 + 0.01 * std::sin(2.0 * std::numbers::pi * 5.0 * n / rate)) / rate;
                const double x = 2.0 * std::numbers::pi * phase;
                const double tone = 0.5 * std::sin(x) + 0.25 * std::sin(2.0 * x) + 0.12 * std::sin(3.0 * x);
                left[static_cast<std::size_t>(k)] = sounding ? static_cast<float>(0.8 * tone) : 0.0f;
                right[static_cast<std::size_t>(k)] = sounding ? static_cast<float>(0.6 * tone) : 0.0f;
            }
            const float* channels[] = { left.data(), right.data() };
            writer->writeFromFloatArrays(channels, 2, chunk);
        }
    }

    test::TemporaryFolder folder{ "vorlan-bench-samples" };
};

static const FullSampleSet& fullSampleSet()
{
    static const FullSampleSet set;
    return set;
}

// Seconds of audio an instance holds.
static double loadedSeconds(const Processor& processor)
{
    double seconds = 0.0;
    for (const SampleZone& zone : processor.engine.zones)
        seconds += static_cast<double>(zone.left.size()) / zone.sampleRate;
    return seconds;
}

// Creating an instance reads, checks and analyses every sample, possibly on several threads: timed by the clock on
// the wall, and x_realtime is seconds of audio loaded per second of it.
static void constructWithFullSampleSet(benchmark::State& state)
{
    const juce::File resources = fullSampleSet().resources();
    std::size_t loaded = 0;
    for (auto _ : state)
    {
        Processor processor(resources);
        loaded = 0;
        for (const SampleZone& zone : processor.engine.zones)
            loaded += zone.left.size();
        benchmark::DoNotOptimize(loaded);
    }
    if (loaded != static_cast<std::size_t>(FullSampleSet::files) * FullSampleSet::frames)
        state.SkipWithError("not every sample was loaded");
    setPlayingCounters(
        state, static_cast<double>(state.iterations()) * static_cast<double>(loaded) / FullSampleSet::rate, 0.0);
    state.SetLabel("32 x 21.8 s stereo 24-bit, 256 MiB");
}
BENCHMARK(constructWithFullSampleSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shipped demo instrument, as a user opens it.
static void constructWithDemoLibrary(benchmark::State& state)
{
    const juce::File resources = demoResources();
    double seconds = 0.0;
    for (auto _ : state)
    {
        Processor processor(resources);
        seconds = loadedSeconds(processor);
        benchmark::DoNotOptimize(seconds);
    }
    if (!(seconds > 0.0))
        state.SkipWithError("no sample was loaded");
    setPlayingCounters(state, static_cast<double>(state.iterations()) * seconds, 0.0);
    state.SetLabel("resources/");
}
BENCHMARK(constructWithDemoLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

// An instrument of one sample, written on first use into a temporary folder, removed again when the program ends.
class OneSampleFolder
{
public:
    OneSampleFolder(const juce::MemoryBlock& bytes, std::int64_t soundFrames, const juce::String& content)
        : frames(soundFrames), fileBytes(static_cast<std::int64_t>(bytes.getSize())),
          label(juce::String(static_cast<double>(fileBytes) / 1.0e6, 1) + " MB, " + content)
    {
        folder.write("instrument.json", R"({ "samples": [{ "name": "S0", "note": 60 }] })");
        written = test::writeBytes(folder.file("samples/000.wav"), bytes);
    }

    juce::File resources() const
    {
        return folder.folder;
    }

    const std::int64_t frames;
    const std::int64_t fileBytes;
    const juce::String label;
    bool written = false;

private:
    test::TemporaryFolder folder{ "vorlan-bench-one-sample" };
};

// One second of sound behind 1.7 million chunks of 10 bytes, and a file of the same size that is all sound.
constexpr int tinyChunkFrames = 48000;
constexpr int tinyChunkCount = 1700000;

static const OneSampleFolder& tinyChunkSample()
{
    static const OneSampleFolder sample(test::TinyChunkWav::bytes(tinyChunkFrames, tinyChunkCount), tinyChunkFrames,
                                        "1.7 million 10-byte chunks before 1 s of 16-bit mono");
    return sample;
}

static const OneSampleFolder& plainSample()
{
    static const std::size_t size = test::TinyChunkWav::fileBytes(tinyChunkFrames, tinyChunkCount);
    static const OneSampleFolder sample(
        test::PlainWav::bytes(size), test::PlainWav::framesWithin(size),
        juce::String(static_cast<double>(test::PlainWav::framesWithin(size)) / test::PlainWav::rate, 1) +
            " s of 24-bit stereo at 192 kHz");
    return sample;
}

// The header check and decode of a single sample on one thread, by the wall clock: what a host waits for when it
// creates an instance. x_realtime is seconds of sound loaded per second, bytes_per_second the file's bytes.
static void loadOneSample(benchmark::State& state, const OneSampleFolder& (*sample)())
{
    const OneSampleFolder& one = sample();
    std::int64_t loaded = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        Processor processor(one.resources(), 1);
        loaded = processor.engine.zones[0].length();
        seconds = loadedSeconds(processor);
        benchmark::DoNotOptimize(loaded);
    }
    if (!one.written || loaded != one.frames)
        state.SkipWithError("the sample was not loaded");
    const auto iterations = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * one.fileBytes);
    setPlayingCounters(state, static_cast<double>(iterations) * seconds, 0.0);
    state.SetLabel(one.label.toStdString());
}
BENCHMARK_CAPTURE(loadOneSample, tinyChunks, &tinyChunkSample)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(loadOneSample, plain, &plainSample)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace vorlan::bench
