#include "platform/ModulePath.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vorlan::platform
{
namespace detail
{
// Any object inside this module gives its address to the lookup.
const char moduleAnchor = 0;
} // namespace detail

juce::File moduleFile()
{
#if defined(_WIN32)
    HMODULE handle = nullptr;
    // FROM_ADDRESS | UNCHANGED_REFCOUNT: name this module, not the host's executable.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&detail::moduleAnchor), &handle);
    static constexpr DWORD bufferSize = 32768;
    std::vector<wchar_t> buffer(bufferSize, 0);
    GetModuleFileNameW(handle, buffer.data(), bufferSize);
    return juce::File(juce::String(buffer.data()));
#else
    Dl_info info{};
    if (dladdr(&detail::moduleAnchor, &info) == 0 || info.dli_fname == nullptr)
        return {};
    const auto path = juce::String::fromUTF8(info.dli_fname);
    // An executable started by a relative path reports it as given.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
#endif
}

} // namespace vorlan::platform
