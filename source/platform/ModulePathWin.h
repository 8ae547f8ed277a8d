#pragma once

// The plain Windows lookup behind moduleFile(), free of JUCE so that it can be built and run on its own.

#if defined(_WIN32)
#include <string>

namespace vorlan::platform
{

// The full path of the module (DLL or executable) this code is linked into: the module that holds one of our own
// objects, so a plug-in loaded by a host names its own file and not the host's executable. The calls' results are
// not checked: a failed handle lookup names the executable, a failed name lookup gives an empty path.
std::wstring windowsModulePath();

} // namespace vorlan::platform
#endif
