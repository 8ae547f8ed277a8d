#include "processor/Processor.h"
#include "support/ChunkedWav.h"
#include "support/ProcessIo.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace vorlan
{
namespace
{

// The read system calls of the whole process so far (every thread), where Linux tells them.
std::optional<std::int64_t> readCallsSoFar()
{
    return test::processIoSoFar("syscr:");
}

class ChunkWalk : public ::testing::TestWithParam<int>
{
};

// A sample whose sound sits behind thousands of tiny unknown chunks is read in buffer-sized pieces, however many
// threads load it: a read call per chunk header holds the host for many seconds on a file of millions of them. The
// bound counts the file as read whole twice (its header checked, then reopened by a worker) in 4 KiB reads, plus
// what the instance reads besides.
TEST_P(ChunkWalk, TinyChunksAreReadInBufferSizedPieces)
{
    constexpr int frames = 4800;
    constexpr int chunks = 20000;
    if (!readCallsSoFar())
        GTEST_SKIP() << "/proc/self/io cannot be read here";

    test::TemporaryFolder resources;
    resources.write("instrument.json", R"({"samples": [{"name": "chunked"}]})");
    const auto bytes = test::TinyChunkWav::bytes(frames, chunks);
    ASSERT_TRUE(test::writeBytes(resources.file("samples/000.wav"), bytes));

    const std::int64_t before = *readCallsSoFar();
    Processor processor(resources.folder, GetParam());
    const std::int64_t reads = *readCallsSoFar() - before;

    const auto bound = 2 * static_cast<std::int64_t>(bytes.getSize()) / 4096 + 64;
    RecordProperty("fileBytes", static_cast<int>(bytes.getSize()));
    RecordProperty("readCalls", static_cast<int>(reads));
    EXPECT_LE(reads, bound) << bytes.getSize() << " bytes in " << chunks << " chunks";

    const SampleZone& zone = processor.engine.zones[0];
    ASSERT_EQ(zone.length(), frames);
    EXPECT_EQ(zone.sampleRate, test::TinyChunkWav::rate);
    for (int n : { 0, 1, 1234, frames - 1 })
        EXPECT_NEAR(zone.left[static_cast<std::size_t>(n)], test::TinyChunkWav::sample(n), 1.0f / 32768.0f)
            << "frame " << n;
}

INSTANTIATE_TEST_SUITE_P(Processor, ChunkWalk, ::testing::Values(1, 4),
                         [](const auto& testInfo)
                         { return testInfo.param == 1 ? "OneLoadingThread" : "FourLoadingThreads"; });

} // namespace
} // namespace vorlan
