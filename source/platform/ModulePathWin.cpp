#include "platform/ModulePathWin.h"

#if defined(_WIN32)
#include <windows.h>

#include <cwchar>
#include <vector>

namespace vorlan::platform
{
namespace detail
{
// Any object inside this module gives its address to the lookup.
const char moduleAnchor = 0;
} // namespace detail

std::wstring windowsModulePath()
{
    HMODULE handle = nullptr;
    // FROM_ADDRESS | UNCHANGED_REFCOUNT (6): name this module, and leave it free to unload when the host lets go.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&detail::moduleAnchor), &handle);
    // The largest path Windows has, so bundles below long folder names are found too.
    static constexpr DWORD bufferSize = 32768;
    std::vector<wchar_t> buffer(bufferSize, L'\0');
    GetModuleFileNameW(handle, buffer.data(), bufferSize);
    // Bounded: a path that fills the buffer may lack its terminator.
    return std::wstring(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
}

} // namespace vorlan::platform
#endif
