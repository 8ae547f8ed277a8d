#pragma once

// The plain Windows side of opening a resource file, free of JUCE so that it can be built and run on its own.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlan::platform
{

// What an attempt to open a file for reading came to, on every platform.
enum class FileOpening
{
    opened,
    notRegular,       // a pipe, socket, device or folder: never read
    outOfDescriptors, // the process or the system has no descriptor (handle) left for now
    failed            // missing, not permitted, or anything else
};

#if defined(_WIN32)
struct WindowsFile
{
    void* handle = nullptr; // a HANDLE, null unless opened
    FileOpening opening = FileOpening::failed;
    std::int64_t size = 0;
};

// Opens the file as JUCE's own file stream does (read access, others may read, write and delete it meanwhile) and
// keeps it only when the handle is a disk file: a named pipe or a device such as NUL is closed again unread.
WindowsFile windowsOpenRegularFile(const std::wstring& path);

// Reads up to `bytes` from `position`, wherever an earlier read left the file pointer; fewer only at the end of the
// file. -1 on an error.
std::int64_t windowsReadAt(void* handle, std::int64_t position, void* destination, std::size_t bytes);

void windowsClose(void* handle);
#endif

} // namespace vorlan::platform
