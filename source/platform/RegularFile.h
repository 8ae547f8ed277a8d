#pragma once

#include "platform/RegularFileWin.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace vorlan::platform
{

// A file opened for reading only when it is a regular file. A named pipe, socket, device or folder in its place is
// refused without blocking, judged on the descriptor that would be read, so nothing can be swapped in between a
// check and the open.
class RegularFile
{
public:
    static RegularFile open(const juce::File& file);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    FileOpening opening() const
    {
        return result;
    }
    bool isOpen() const
    {
        return result == FileOpening::opened;
    }
    // The size when it was opened.
    std::int64_t size() const
    {
        return bytes;
    }
    // Reads up to `count` bytes from `position`; fewer only at the end of the file, -1 on an error.
    std::int64_t readAt(std::int64_t position, void* destination, std::size_t count);

private:
    RegularFile(FileOpening opening, std::intptr_t native, std::int64_t size);
    void close();

    FileOpening result = FileOpening::failed;
    std::intptr_t handle = -1; // a descriptor, or a Windows HANDLE
    std::int64_t bytes = 0;
};

} // namespace vorlan::platform
