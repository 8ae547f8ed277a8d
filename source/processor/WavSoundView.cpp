#include "processor/WavSoundView.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace vorlan
{

namespace
{
constexpr int chunkId(const char (&name)[5])
{
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 16 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(name[3])) << 24);
}

constexpr int formatId = chunkId("fmt ");
constexpr int dataId = chunkId("data");

// The chunks JUCE's reader parses. Any other chunk that claims no bytes ends its walk.
bool parsedByJuce(int type)
{
    for (const int known :
         { formatId, dataId, chunkId("bext"), chunkId("smpl"), chunkId("inst"), chunkId("INST"), chunkId("cue "),
           chunkId("axml"), chunkId("iXML"), chunkId("LIST"), chunkId("acid"), chunkId("Trkn") })
        if (type == known)
            return true;
    return false;
}

constexpr std::uint16_t pcmTag = 1, floatTag = 3, extensibleTag = 0xfffe;

// The Ogg Vorbis modes, which JUCE's reader hands with the whole file to its Ogg reader.
bool isOggVorbisTag(std::uint16_t tag)
{
    return tag == 0x674f || tag == 0x6750 || tag == 0x6751 || tag == 0x676f || tag == 0x6770 || tag == 0x6771;
}

// WAVE_FORMAT_EXTENSIBLE's sub-format, as JUCE's reader reads it field by field.
struct SubFormat
{
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0, data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    bool operator==(const SubFormat&) const = default;
};
constexpr SubFormat pcmSubFormat{ 1, 0, 0x10, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
constexpr SubFormat floatSubFormat{ 3, 0, 0x10, { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };
constexpr SubFormat ambisonicSubFormat{ 1, 0x721, 0x11d3, { 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 } };

// The fields of the last format chunk as JUCE's reader read them, and the frame size it counted from them.
struct Format
{
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
    int frameBytes = 0; // 0 for a format JUCE does not decode
};

int frameBytesOf(const Format& format)
{
    // JUCE takes both fields as signed 16-bit values widened to unsigned ones.
    const auto channels = static_cast<unsigned int>(static_cast<std::int16_t>(format.channels));
    const auto bits = static_cast<unsigned int>(static_cast<int>(static_cast<std::int16_t>(format.bits)));
    if (bits > 64 && format.rate > 0)
        return static_cast<int>(format.bytesPerSecond / format.rate);
    return static_cast<int>(channels * bits / 8);
}

// Reads a format chunk from its body's start as JUCE's reader does, beyond its end too when it is shorter than the
// fields. Null for an Ogg Vorbis format.
std::optional<Format> readFormat(juce::InputStream& in, std::uint32_t length, bool& floating)
{
    Format format;
    const auto tag = static_cast<std::uint16_t>(in.readShort());
    format.channels = static_cast<std::uint16_t>(in.readShort());
    format.rate = static_cast<std::uint32_t>(in.readInt());
    format.bytesPerSecond = static_cast<std::uint32_t>(in.readInt());
    format.blockAlign = static_cast<std::uint16_t>(in.readShort());
    format.bits = static_cast<std::uint16_t>(in.readShort());
    format.frameBytes = frameBytesOf(format);

    if (tag == floatTag)
    {
        floating = true;
    }
    else if (tag == extensibleTag)
    {
        if (length < 40)
        {
            format.frameBytes = 0;
        }
        else
        {
            in.readInt(); // the extension's size, the valid bits
            in.readInt(); // the channel mask
            SubFormat sub;
            sub.data1 = static_cast<std::uint32_t>(in.readInt());
            sub.data2 = static_cast<std::uint16_t>(in.readShort());
            sub.data3 = static_cast<std::uint16_t>(in.readShort());
            in.read(sub.data4.data(), static_cast<int>(sub.data4.size()));
            if (sub == floatSubFormat)
                floating = true;
            else if (sub != pcmSubFormat && sub != ambisonicSubFormat)
                format.frameBytes = 0;
        }
    }
    else if (isOggVorbisTag(tag))
    {
        return std::nullopt;
    }
    else if (tag != pcmTag)
    {
        format.frameBytes = 0;
    }
    return format;
}

struct Data
{
    juce::int64 start = 0;
    juce::int64 bytes = 0;
    int frameBytes = 0; // the frame size in force when JUCE's reader counted its frames
};

struct Sound
{
    Format format;
    bool floating = false;
    juce::int64 dataStart = 0;
    juce::int64 dataBytes = 0;
};

// The RIFF size field holds the format chunk, the data chunk's header and the data.
constexpr juce::int64 largestDataBytes = 0xffffffffLL - (WavSoundView::headerBytes - 8);

// Walks the top-level chunks as JUCE's reader walks them, through the same calls on the stream, so that it stops
// where that walk stops and keeps the format and data chunks that walk keeps (the last of each; a chunk that claims
// more bytes than are left ends it). What that walk would parse inside other chunks never matters to the sound.
std::optional<Sound> walk(juce::InputStream& in)
{
    bool rf64 = false;
    std::uint64_t end = 0;
    juce::int64 ds64DataBytes = 0;

    const auto first = in.readInt();
    if (first == chunkId("RF64"))
    {
        in.readInt(); // the size, which ds64 holds
        rf64 = true;
    }
    else if (first == chunkId("RIFF"))
    {
        const auto riffBytes = static_cast<std::uint32_t>(in.readInt());
        end = riffBytes + static_cast<std::uint64_t>(in.getPosition());
    }
    else
    {
        return std::nullopt;
    }

    const auto riffStart = in.getPosition();
    if (in.readInt() != chunkId("WAVE"))
        return std::nullopt;
    if (rf64)
    {
        if (in.readInt() != chunkId("ds64"))
            return std::nullopt;
        const auto length = static_cast<std::uint32_t>(in.readInt());
        if (length < 28)
            return std::nullopt;
        const auto ds64End = in.getPosition() + length + (length & 1);
        end = static_cast<std::uint64_t>(in.readInt64()) + static_cast<std::uint64_t>(riffStart);
        ds64DataBytes = in.readInt64();
        in.setPosition(ds64End);
    }

    Format format;
    bool floating = false;
    std::optional<Data> data;
    while (static_cast<std::uint64_t>(in.getPosition()) < end && !in.isExhausted())
    {
        const auto type = in.readInt();
        const auto length = static_cast<std::uint32_t>(in.readInt());
        const auto available = in.getNumBytesRemaining();
        const auto bodyStart = in.getPosition();
        auto chunkEnd = bodyStart + length + (length & 1);

        // RF64 marks a data chunk whose size is in ds64 with a 32-bit size of 0xFFFFFFFF.
        const bool sizeInDs64 = rf64 && type == dataId && length == 0xffffffff && ds64DataBytes > 0;
        if (available >= 0 && !sizeInDs64)
        {
            if (static_cast<juce::int64>(length) > available)
                break;
            // The padding byte of the file's last chunk may be missing.
            chunkEnd = std::min(chunkEnd, bodyStart + available);
        }

        if (type == formatId)
        {
            const auto read = readFormat(in, length, floating);
            if (!read)
                return std::nullopt;
            format = *read;
        }
        else if (type == dataId)
        {
            juce::int64 bytes = length;
            if (rf64)
            {
                bytes = ds64DataBytes;
                // A size near 2^63 wraps the end negative: a file's stream refuses to go there, so the walk ends.
                if (bytes > 0)
                    chunkEnd = static_cast<juce::int64>(static_cast<std::uint64_t>(bodyStart) +
                                                        static_cast<std::uint64_t>(bytes) +
                                                        static_cast<std::uint64_t>(bytes & 1));
            }
            data = Data{ bodyStart, bytes, format.frameBytes };
        }
        else if (chunkEnd <= in.getPosition() && !parsedByJuce(type))
        {
            break;
        }

        if (chunkEnd < 0 || !in.setPosition(chunkEnd))
            break;
    }

    // A format chunk after the data one that changes the frame size would have JUCE count frames of one size and
    // read frames of another, past the data chunk's end; such a file is refused, like one without a format chunk
    // before its data.
    if (!data || format.frameBytes <= 0 || data->frameBytes != format.frameBytes)
        return std::nullopt;
    if (data->bytes < 0 || data->bytes > largestDataBytes)
        return std::nullopt;
    return Sound{ format, floating, data->start, data->bytes };
}

void putLittleEndian(char* out, std::uint32_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out[k] = static_cast<char>((value >> (8 * k)) & 0xff);
}

// A plain RIFF header from which JUCE's reader takes exactly the format and frame count it would have taken from
// the whole file: the same fields, and a tag that gives the same floating-point reading (in JUCE's reader it stays
// on once any format chunk asked for it).
std::array<char, WavSoundView::headerBytes> headerOf(const Sound& sound)
{
    std::array<char, WavSoundView::headerBytes> header{};
    const auto dataBytes = static_cast<std::uint32_t>(sound.dataBytes);
    char* out = header.data();
    std::memcpy(out, "RIFF", 4);
    putLittleEndian(out + 4, dataBytes + (WavSoundView::headerBytes - 8), 4);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    putLittleEndian(out + 16, 16, 4);
    putLittleEndian(out + 20, sound.floating ? floatTag : pcmTag, 2);
    putLittleEndian(out + 22, sound.format.channels, 2);
    putLittleEndian(out + 24, sound.format.rate, 4);
    putLittleEndian(out + 28, sound.format.bytesPerSecond, 4);
    putLittleEndian(out + 32, sound.format.blockAlign, 2);
    putLittleEndian(out + 34, sound.format.bits, 2);
    std::memcpy(out + 36, "data", 4);
    putLittleEndian(out + 40, dataBytes, 4);
    return header;
}
} // namespace

std::unique_ptr<WavSoundView> WavSoundView::of(std::unique_ptr<juce::InputStream> file)
{
    if (file == nullptr)
        return nullptr;
    const auto sound = walk(*file);
    if (!sound)
        return nullptr;
    return std::unique_ptr<WavSoundView>(
        new WavSoundView(std::move(file), headerOf(*sound), sound->dataStart, sound->dataBytes));
}

WavSoundView::WavSoundView(std::unique_ptr<juce::InputStream> opened, const Header& head, juce::int64 start,
                           juce::int64 dataBytes)
    : file(std::move(opened)), header(head), dataStart(start), size(headerBytes + dataBytes)
{
}

juce::int64 WavSoundView::getTotalLength()
{
    return size;
}

bool WavSoundView::isExhausted()
{
    return position >= size;
}

juce::int64 WavSoundView::getPosition()
{
    return position;
}

bool WavSoundView::setPosition(juce::int64 newPosition)
{
    if (newPosition < 0)
        return false;
    position = newPosition;
    return true;
}

int WavSoundView::read(void* destination, int maxBytes)
{
    auto* out = static_cast<char*>(destination);
    int done = 0;
    if (maxBytes > 0 && position < headerBytes)
    {
        const auto count = static_cast<int>(std::min<juce::int64>(maxBytes, headerBytes - position));
        std::memcpy(out, header.data() + position, static_cast<std::size_t>(count));
        position += count;
        done = count;
    }
    if (done < maxBytes && position >= headerBytes && position < size)
    {
        const auto wanted = static_cast<int>(std::min<juce::int64>(maxBytes - done, size - position));
        const int got = file->setPosition(dataStart + (position - headerBytes)) ? file->read(out + done, wanted) : 0;
        if (got > 0)
        {
            position += got;
            done += got;
        }
        // The file ends sooner than its header says (an RF64 size beyond it, or a file cut shorter since it was
        // opened): so does the view, so that readers that go on until it is exhausted stop here. JUCE's reader
        // reads zeros where the bytes are missing.
        if (got < wanted)
            size = position;
    }
    return done;
}

} // namespace vorlan
