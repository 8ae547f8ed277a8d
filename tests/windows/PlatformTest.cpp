// Loads the probe DLL from inside plug-in bundles in a temporary folder, the way a host loads a plug-in, and checks
// the Windows answers of the platform code: the module's own path (not the executable's), the Resources folder
// beside it, the high-contrast setting and the byte order of the system colours. Meant to run under Wine.

#include "PlatformProbe.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlan::platform_test
{

namespace fs = std::filesystem;

struct Tally
{
    int passed = 0;
    int failed = 0;

    void check(bool ok, const std::string& what)
    {
        ++(ok ? passed : failed);
        std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    }
};

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

bool samePath(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring executablePath()
{
    std::vector<wchar_t> buffer(32768, L'\0');
    GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return buffer.data();
}

// An export of the probe DLL; the cast through void (*)() is the sanctioned way to retype GetProcAddress's result.
template <typename Function> Function probeExport(HMODULE module, const char* name)
{
    const auto address = GetProcAddress(module, name);
    if (address == nullptr)
        throw std::runtime_error(std::string("the probe DLL lacks ") + name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

bool isLoaded(const std::wstring& modulePath)
{
    HMODULE handle = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, modulePath.c_str(), &handle) != 0;
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The probe DLL placed as NAME.vst3/Contents/x86_64-win/NAME.vst3 inside folder, with a Contents/Resources folder.
struct Bundle
{
    fs::path module;
    fs::path resources;
};

Bundle makeBundle(const fs::path& folder, const fs::path& probeDll)
{
    const auto contents = folder / L"VorlanPlatformProbe.vst3" / L"Contents";
    Bundle bundle{ contents / L"x86_64-win" / L"VorlanPlatformProbe.vst3", contents / L"Resources" };
    fs::create_directories(bundle.module.parent_path());
    fs::create_directories(bundle.resources);
    fs::copy_file(probeDll, bundle.module, fs::copy_options::overwrite_existing);
    std::ofstream(bundle.resources / L"instrument.json", std::ios::binary) << utf8(folder.wstring());
    return bundle;
}

void checkModulePath(Tally& tally, const std::string& name, const fs::path& folder, const fs::path& probeDll)
{
    const auto bundle = makeBundle(folder, probeDll);
    const auto modulePath = bundle.module.wstring();
    const auto module = LoadLibraryW(modulePath.c_str());
    if (module == nullptr)
    {
        tally.check(false, name + ": the bundle's module loads (error " + std::to_string(GetLastError()) + ")");
        return;
    }
    tally.check(true, name + ": the bundle's module loads");

    const auto probe = probeExport<ProbeModulePath>(module, probeModulePathName);
    std::vector<wchar_t> buffer(32768, L'\0');
    const auto length = probe(buffer.data(), buffer.size());
    const std::wstring found(buffer.data());
    std::printf("  %s: %zu characters: %s\n", name.c_str(), length, utf8(found).c_str());

    tally.check(length == found.size() && samePath(found, modulePath), name + ": the module's own file is found");
    tally.check(!samePath(found, executablePath()), name + ": not the executable's file");
    const auto resources = fs::path(found).parent_path().parent_path() / L"Resources";
    std::error_code error;
    tally.check(fs::equivalent(resources, bundle.resources, error) &&
                    readFile(resources / L"instrument.json") == utf8(folder.wstring()),
                name + ": two folders up, Resources is the bundle's own");

    // The lookup takes no reference of its own: one FreeLibrary lets the module go.
    FreeLibrary(module);
    tally.check(!isLoaded(modulePath), name + ": the module unloads after the host's one FreeLibrary");
}

void checkModulePaths(Tally& tally, const fs::path& root, const fs::path& probeDll)
{
    auto deep = root / L"long";
    while (deep.wstring().size() <= MAX_PATH)
        deep /= std::wstring(40, L'd');

    const struct
    {
        std::string name;
        fs::path folder;
    } cases[] = {
        { "plain folder", root / L"plain" },
        { "non-ASCII folder", root / L"Bibliothèque Ωmega 音色" },
        { "bundle path beyond MAX_PATH", deep },
    };
    for (const auto& c : cases)
        checkModulePath(tally, c.name, c.folder, probeDll);
}

bool setHighContrast(bool on)
{
    HIGHCONTRASTW record{};
    record.cbSize = sizeof(record);
    record.dwFlags = on ? HCF_HIGHCONTRASTON : 0;
    return SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(record), &record, 0) != 0;
}

void checkHighContrast(Tally& tally, HMODULE module)
{
    const auto highContrastOn = probeExport<ProbeHighContrastOn>(module, probeHighContrastOnName);
    tally.check(!highContrastOn(), "high contrast: off in a fresh prefix");

    if (!setHighContrast(true))
    {
        std::printf("  note: SPI_SETHIGHCONTRAST refused (error %lu): high contrast cannot be turned on here, only the "
                    "off state is checked\n",
                    GetLastError());
        return;
    }
    tally.check(highContrastOn(), "high contrast: on after the setting is turned on");
    setHighContrast(false);
    tally.check(!highContrastOn(), "high contrast: off again after the setting is turned off");
}

void checkSystemColours(Tally& tally, HMODULE module)
{
    using platform::SystemColour;
    using platform::SystemRgb;
    const auto systemColour = probeExport<ProbeSystemColour>(module, probeSystemColourName);

    // Distinct values in every byte, so a swapped byte or a swapped colour shows.
    const struct
    {
        const char* name;
        SystemColour which;
        int index;
        COLORREF set;
        SystemRgb expected;
    } cases[] = {
        { "window", SystemColour::window, COLOR_WINDOW, RGB(0x12, 0x34, 0x56), { 0x12, 0x34, 0x56 } },
        { "window text", SystemColour::windowText, COLOR_WINDOWTEXT, RGB(0xfe, 0x01, 0x80), { 0xfe, 0x01, 0x80 } },
        { "grey text", SystemColour::grayText, COLOR_GRAYTEXT, RGB(0x00, 0x7f, 0xff), { 0x00, 0x7f, 0xff } },
    };
    std::vector<INT> indices;
    std::vector<COLORREF> wanted;
    std::vector<COLORREF> before;
    for (const auto& c : cases)
    {
        indices.push_back(c.index);
        wanted.push_back(c.set);
        before.push_back(GetSysColor(c.index));
    }
    const auto count = static_cast<int>(indices.size());
    tally.check(SetSysColors(count, indices.data(), wanted.data()) != 0, "system colours: set for the test");
    for (const auto& c : cases)
    {
        const auto rgb = systemColour(c.which);
        char seen[64];
        std::snprintf(seen, sizeof(seen), " (read %02x %02x %02x)", rgb.red, rgb.green, rgb.blue);
        tally.check(rgb == c.expected, std::string("system colours: ") + c.name + " as red, green, blue" + seen);
    }
    SetSysColors(count, indices.data(), before.data());
}

int run()
{
    Tally tally;
    const auto probeDll = fs::path(executablePath()).parent_path() / L"VorlanPlatformProbe.dll";
    const auto root = fs::temp_directory_path() / (L"vorlan-platform-test-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(root);

    checkModulePaths(tally, root, probeDll);

    const auto bundle = makeBundle(root / L"queries", probeDll);
    if (const auto module = LoadLibraryW(bundle.module.wstring().c_str()))
    {
        checkHighContrast(tally, module);
        checkSystemColours(tally, module);
        FreeLibrary(module);
    }
    else
        tally.check(false, "queries: the bundle's module loads");

    std::error_code error;
    fs::remove_all(root, error);
    std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
    return tally.failed == 0 ? 0 : 1;
}

} // namespace vorlan::platform_test

int main()
{
    try
    {
        return vorlan::platform_test::run();
    }
    catch (const std::exception& e)
    {
        std::printf("FAILED: %s\n", e.what());
        return 1;
    }
}
