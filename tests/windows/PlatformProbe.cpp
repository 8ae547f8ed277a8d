// The probe DLL's exports: thin wrappers over the platform code linked into this DLL.

#include "PlatformProbe.h"

#include "platform/ModulePathWin.h"
#include "platform/RegularFileWin.h"

#include <algorithm>

extern "C" __declspec(dllexport) std::size_t vorlanProbeModulePath(wchar_t* out, std::size_t capacity)
{
    // windowsModulePath is called on every call, even when only the length is wanted.
    const auto path = vorlan::platform::windowsModulePath();
    // With zero capacity nothing is written, so a caller may pass a null buffer just to learn the
    // length.
    if (capacity > 0)
    {
        // One slot is kept for the terminator: a 10-character path into capacity 4 copies 3
        // characters and puts L'\0' at index 3.
        const auto copied = std::min(path.size(), capacity - 1);
        std::copy_n(path.c_str(), copied, out);
        out[copied] = L'\0';
    }
    // The full length comes back even when the copy was cut, so a result of capacity or more tells
    // the caller the copy was truncated.
    return path.size();
}

extern "C" __declspec(dllexport) bool vorlanProbeHighContrastOn()
{
    return vorlan::platform::windowsHighContrastOn();
}

extern "C" __declspec(dllexport) vorlan::platform::SystemRgb
    vorlanProbeSystemColour(vorlan::platform::SystemColour which)
{
    return vorlan::platform::windowsSystemColour(which);
}

extern "C" __declspec(dllexport) vorlan::platform_test::ProbedFile
    vorlanProbeReadFile(const wchar_t* path, std::int64_t position, void* out, std::size_t bytes)
{
    const auto file = vorlan::platform::windowsOpenRegularFile(path);
    // read starts at -1, so a file that did not open reports no read; size is passed on whatever
    // the opening was.
    vorlan::platform_test::ProbedFile probed{ file.opening, file.size, -1 };
    if (file.opening == vorlan::platform::FileOpening::opened)
    {
        probed.read = vorlan::platform::windowsReadAt(file.handle, position, out, bytes);
        vorlan::platform::windowsClose(file.handle);
    }
    return probed;
}
