/*
 * Owns a descriptor or Windows handle opened read-only for a regular file, together with the
 * outcome of the opening and the file's size. open judges the file on the opened descriptor itself
 * and builds the object through the private constructor. readAt reads at absolute offsets, so no
 * seek is needed and reads do not depend on one another. close releases the handle and marks the
 * object failed; moves hand the handle over and leave the source failed with handle -1, so its
 * destructor closes nothing.
 */
#include "platform/RegularFile.h"

#include <utility>

#if !defined(_WIN32)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vorlan::platform
{

RegularFile::RegularFile(FileOpening opening, std::intptr_t native, std::int64_t size)
    : result(opening), handle(native), bytes(size)
{
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : result(std::exchange(other.result, FileOpening::failed)), handle(std::exchange(other.handle, -1)),
      bytes(std::exchange(other.bytes, 0))
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other)
    {
        // The handle this object held is released first, so assigning over an open file does not
        // leak it.
        close();
        result = std::exchange(other.result, FileOpening::failed);
        handle = std::exchange(other.handle, -1);
        bytes = std::exchange(other.bytes, 0);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    close();
}

#if defined(_WIN32)

RegularFile RegularFile::open(const juce::File& file)
{
    const auto opened = windowsOpenRegularFile(file.getFullPathName().toWideCharPointer());
    if (opened.opening != FileOpening::opened)
        return RegularFile(opened.opening, -1, 0);
    return RegularFile(FileOpening::opened, reinterpret_cast<std::intptr_t>(opened.handle), opened.size);
}

std::int64_t RegularFile::readAt(std::int64_t position, void* destination, std::size_t count)
{
    if (!isOpen())
        return -1;
    return windowsReadAt(reinterpret_cast<void*>(handle), position, destination, count);
}

void RegularFile::close()
{
    if (isOpen())
        windowsClose(reinterpret_cast<void*>(handle));
    result = FileOpening::failed;
    handle = -1;
}

#else

RegularFile RegularFile::open(const juce::File& file)
{
    // Non-blocking, so a FIFO without a writer opens at once instead of waiting for one; it is then refused below.
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // EMFILE or ENFILE mean descriptors have run out for now, and this is reported apart from
    // other failures such as a missing file.
    if (fd < 0)
        return RegularFile(errno == EMFILE || errno == ENFILE ? FileOpening::outOfDescriptors : FileOpening::failed, -1,
                           0);

    // Judged on the descriptor itself: whatever the path names by now is not what is read.
    struct stat status = {};
    // A failed fstat also counts as notRegular, and the descriptor is closed before returning.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(fd);
        return RegularFile(FileOpening::notRegular, -1, 0);
    }
    // Reads of a regular file wait for the disk as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    // If F_GETFL fails, the descriptor stays non-blocking, and the file is still returned as
    // opened.
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return RegularFile(FileOpening::opened, fd, static_cast<std::int64_t>(status.st_size));
}

std::int64_t RegularFile::readAt(std::int64_t position, void* destination, std::size_t count)
{
    if (!isOpen() || position < 0)
        return -1;
    auto* out = static_cast<char*>(destination);
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop carries on from the new offset.
    // Example: with 10 bytes asked at offset 100 and 6 read, the next pread asks for 4 at offset
    // 106.
    while (done < count)
    {
        const auto got = ::pread(static_cast<int>(handle), out + done, count - done,
                                 static_cast<off_t>(position + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes already read are returned rather than lost to a later error.
        if (got < 0)
            return done > 0 ? static_cast<std::int64_t>(done) : -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

void RegularFile::close()
{
    if (isOpen())
        ::close(static_cast<int>(handle));
    result = FileOpening::failed;
    handle = -1;
}

#endif

} // namespace vorlan::platform
