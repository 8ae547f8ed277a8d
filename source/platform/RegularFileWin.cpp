#include "platform/RegularFileWin.h"

#if defined(_WIN32)
#include <windows.h>

#include <algorithm>

namespace vorlan::platform
{

WindowsFile windowsOpenRegularFile(const std::wstring& path)
{
    // The same call as JUCE's FileInputStream, so a file another program holds open (even for writing or deleting)
    // reads as it always has. Without FILE_FLAG_BACKUP_SEMANTICS a folder fails to open here already.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return { nullptr,
                 GetLastError() == ERROR_TOO_MANY_OPEN_FILES ? FileOpening::outOfDescriptors : FileOpening::failed, 0 };

    // Judged on the handle that would be read: a pipe may never be written to, so it is closed before any read
    // could wait on it, and a character device such as NUL or a console is no resource either.
    if (GetFileType(handle) != FILE_TYPE_DISK)
    {
        CloseHandle(handle);
        return { nullptr, FileOpening::notRegular, 0 };
    }

    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size))
    {
        CloseHandle(handle);
        return { nullptr, FileOpening::failed, 0 };
    }
    return { handle, FileOpening::opened, size.QuadPart };
}

std::int64_t windowsReadAt(void* handle, std::int64_t position, void* destination, std::size_t bytes)
{
    if (handle == nullptr || position < 0)
        return -1;

    // Each ReadFile takes a DWORD count; a power of two well inside it keeps every chunk aligned.
    static constexpr std::size_t largestChunk = std::size_t{ 1 } << 30;
    auto* out = static_cast<char*>(destination);
    std::size_t done = 0;
    while (done < bytes)
    {
        // The offset travels with the request, so the read does not depend on where an earlier one left the file
        // pointer. On this synchronous handle ReadFile returns only once the read is complete.
        const auto offset = static_cast<std::uint64_t>(position) + done;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);

        const auto chunk = static_cast<DWORD>(std::min(bytes - done, largestChunk));
        DWORD got = 0;
        if (!ReadFile(static_cast<HANDLE>(handle), out + done, chunk, &got, &at))
        {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            return done > 0 ? static_cast<std::int64_t>(done) : -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<std::int64_t>(done);
}

void windowsClose(void* handle)
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        CloseHandle(static_cast<HANDLE>(handle));
}

} // namespace vorlan::platform
#endif
