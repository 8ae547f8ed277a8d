#include "platform/ModulePath.h"

#if defined(_WIN32)
#include "platform/ModulePathWin.h"
#else
#include <dlfcn.h>
#endif

namespace vorlan::platform
{

#if defined(_WIN32)

juce::File moduleFile()
{
    return juce::File(juce::String(windowsModulePath().c_str()));
}

#else

namespace detail
{
// Any object inside this module gives its address to the lookup.
const char moduleAnchor = 0;
} // namespace detail

juce::File moduleFile()
{
    Dl_info info{};
    if (dladdr(&detail::moduleAnchor, &info) == 0 || info.dli_fname == nullptr)
        return {};
    const auto path = juce::String::fromUTF8(info.dli_fname);
    // An executable started by a relative path reports it as given.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

#endif

} // namespace vorlan::platform
