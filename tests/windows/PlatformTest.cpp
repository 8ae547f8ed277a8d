// Loads the probe DLL from inside plug-in bundles in a temporary folder, the way a host loads a plug-in, and checks
// the Windows answers of the platform code: the module's own path (not the executable's), the Resources folder
// beside it, the high-contrast setting, the byte order of the system colours and which files a resource may be read
// from. Meant to run under Wine.

#include "PlatformProbe.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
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

// Counts outcomes and prints one line for each check; run turns the failed count into the exit
// code.
struct Tally
{
    int passed = 0;
    int failed = 0;

    void check(bool ok, const std::string& what)
    {
        // The conditional picks which counter to increment.
        ++(ok ? passed : failed);
        std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    }
};

// Converts UTF-16 to UTF-8 for printf and for the marker written into each bundle; an empty input
// returns early instead of asking for a zero-length conversion.
std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    // The first call, with no output buffer, only measures the bytes needed; the second fills a
    // string of exactly that size.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

// Ordinal comparison ignoring case; separators and short names are not normalised, so both paths
// must be spelt the same way to match.
bool samePath(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring executablePath()
{
    // 32768 wide characters fits the longest extended-length path, so the deep bundle's path is
    // not cut short here.
    std::vector<wchar_t> buffer(32768, L'\0');
    GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return buffer.data();
}

// An export of the probe DLL; the cast through void (*)() is the sanctioned way to retype GetProcAddress's result.
template <typename Function> Function probeExport(HMODULE module, const char* name)
{
    // A missing export throws; main catches it and fails the whole run.
    const auto address = GetProcAddress(module, name);
    if (address == nullptr)
        throw std::runtime_error(std::string("the probe DLL lacks ") + name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// Asks whether the module is still mapped without adding a reference, so the question itself
// cannot keep it loaded.
bool isLoaded(const std::wstring& modulePath)
{
    HMODULE handle = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, modulePath.c_str(), &handle) != 0;
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as bytes; a file that does not open gives an empty string.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The probe DLL placed as NAME.vst3/Contents/x86_64-win/NAME.vst3 inside folder, with a Contents/Resources folder.
struct Bundle
{
    fs::path module;
    fs::path resources;
};

// Creates the folders, copies the DLL under the bundle's name and writes this folder's path into
// Resources/instrument.json, so a check can tell this bundle's Resources from another's;
// overwriting lets a rerun use the same folders.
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
        // A bundle that does not load skips its remaining checks, so the other cases still run.
        tally.check(false, name + ": the bundle's module loads (error " + std::to_string(GetLastError()) + ")");
        return;
    }
    tally.check(true, name + ": the bundle's module loads");

    const auto probe = probeExport<ProbeModulePath>(module, probeModulePathName);
    std::vector<wchar_t> buffer(32768, L'\0');
    // The probe returns the full length; the next check compares it with the terminated string's
    // size to show nothing was cut.
    const auto length = probe(buffer.data(), buffer.size());
    const std::wstring found(buffer.data());
    std::printf("  %s: %zu characters: %s\n", name.c_str(), length, utf8(found).c_str());

    tally.check(length == found.size() && samePath(found, modulePath), name + ": the module's own file is found");
    // The executable lies outside the bundle, so matching it would mean the process image was
    // found instead of the loaded module.
    tally.check(!samePath(found, executablePath()), name + ": not the executable's file");
    // From NAME.vst3/Contents/x86_64-win/NAME.vst3, two parent_path calls reach Contents, beside
    // which nothing else is needed: Resources sits in it.
    const auto resources = fs::path(found).parent_path().parent_path() / L"Resources";
    std::error_code error;
    // The error-code overload of equivalent returns false instead of throwing when a path is
    // missing; the marker must also name this case's folder, not another bundle's.
    tally.check(fs::equivalent(resources, bundle.resources, error) &&
                    readFile(resources / L"instrument.json") == utf8(folder.wstring()),
                name + ": two folders up, Resources is the bundle's own");

    // The lookup takes no reference of its own: one FreeLibrary lets the module go.
    FreeLibrary(module);
    tally.check(!isLoaded(modulePath), name + ": the module unloads after the host's one FreeLibrary");
}

void checkModulePaths(Tally& tally, const fs::path& root, const fs::path& probeDll)
{
    // Each pass adds a 40-character segment plus a separator until the whole path exceeds
    // MAX_PATH, 260 characters.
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

// Sets or clears the system-wide flag and reports whether the call was accepted; a refusal is
// reported by the caller, not counted as a failure.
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
    // Assumes nothing has turned the setting on in this prefix.
    tally.check(!highContrastOn(), "high contrast: off in a fresh prefix");

    if (!setHighContrast(true))
    {
        std::printf("  note: SPI_SETHIGHCONTRAST refused (error %lu): high contrast cannot be turned on here, only the "
                    "off state is checked\n",
                    GetLastError());
        return;
    }
    tally.check(highContrastOn(), "high contrast: on after the setting is turned on");
    // Turned off again so the setting is left as it was found.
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
    // The current colours are saved before any change so they can be put back afterwards.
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
    // All three colours are set in one call, before any is read back.
    tally.check(SetSysColors(count, indices.data(), wanted.data()) != 0, "system colours: set for the test");
    for (const auto& c : cases)
    {
        const auto rgb = systemColour(c.which);
        char seen[64];
        std::snprintf(seen, sizeof(seen), " (read %02x %02x %02x)", rgb.red, rgb.green, rgb.blue);
        // The bytes read are printed, so a swapped order shows at once, for example 56 34 12 for
        // the window colour.
        tally.check(rgb == c.expected, std::string("system colours: ") + c.name + " as red, green, blue" + seen);
    }
    // Restores the saved colours whatever the checks found; the result of this call is not
    // checked.
    SetSysColors(count, indices.data(), before.data());
}

std::string openingName(platform::FileOpening opening)
{
    switch (opening)
    {
    case platform::FileOpening::opened:
        return "opened";
    case platform::FileOpening::notRegular:
        return "not regular";
    case platform::FileOpening::outOfDescriptors:
        return "out of descriptors";
    case platform::FileOpening::failed:
        return "failed";
    }
    // Reached only for a value outside the four named ones.
    return "unknown";
}

std::string describe(const ProbedFile& probed)
{
    return " (" + openingName(probed.opening) + ", size " + std::to_string(probed.size) + ", read " +
           std::to_string(probed.read) + ")";
}

// No byte repeats at a distance of 256, so a read from the wrong offset shows.
std::string patternedBytes(std::size_t count)
{
    // For example, byte 0 is 1 and byte 256 is (1792 + 13 + 1) & 0xff = 14, so a read shifted by
    // 256 shows a different byte.
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 7 + (i >> 8) * 13 + 1) & 0xffu);
    return bytes;
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Reads through the probe into a buffer of `bytes` and checks the opening, the size, the count and the bytes.
void checkRead(Tally& tally, ProbeReadFile readFile, const std::string& name, const fs::path& file,
               const std::string& content, std::int64_t position, std::size_t bytes, std::int64_t expected)
{
    // Filled with 0xee so bytes the probe did not write keep a known value.
    std::string buffer(bytes, '\xee');
    const auto probed = readFile(file.wstring().c_str(), position, buffer.data(), bytes);
    // An expected error of -1 clamps to zero bytes to compare.
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(expected, 0));
    const bool sameBytes =
        expected <= 0 || buffer.compare(0, count, content, static_cast<std::size_t>(position), count) == 0;
    tally.check(probed.opening == platform::FileOpening::opened &&
                    probed.size == static_cast<std::int64_t>(content.size()) && probed.read == expected && sameBytes,
                name + describe(probed));
}

void checkRegularFiles(Tally& tally, ProbeReadFile readFile, const fs::path& root)
{
    // One content serves both files and every read below, so each read can be compared with it at
    // its position.
    const auto content = patternedBytes(70000);
    const auto size = static_cast<std::int64_t>(content.size());
    const struct
    {
        std::string name;
        fs::path file;
    } files[] = {
        { "regular file", root / L"plain" / L"Resources" / L"samples.bin" },
        { "regular file in a non-ASCII folder",
          root / L"Bibliothèque Ωmega 音色" / L"Resources" / L"échantillons.bin" },
    };
    const struct
    {
        std::string name;
        std::int64_t position;
        std::size_t bytes;
        std::int64_t expected;
    } reads[] = {
        { "the start", 0, 64, 64 },
        { "the middle", 33333, 1000, 1000 },
        { "the whole file at once", 0, content.size(), size },
        { "a read running past the end is short", size - 10, 64, 10 },
        { "a read at the end gives nothing", size, 16, 0 },
        { "a read after the end gives nothing", size + 4096, 16, 0 },
        { "a negative position is an error", -1, 16, -1 },
    };
    for (const auto& f : files)
    {
        // Written before its reads, creating the non-ASCII folders on the way.
        writeFile(f.file, content);
        for (const auto& r : reads)
            checkRead(tally, readFile, f.name + ": " + r.name, f.file, content, r.position, r.bytes, r.expected);
    }
}

// Another program's handle on the file, as a sample editor would hold one while the plug-in loads.
void checkFilesHeldOpen(Tally& tally, ProbeReadFile readFile, const fs::path& root)
{
    const auto content = patternedBytes(5000);
    const struct
    {
        std::string name;
        DWORD access;
        DWORD share;
    } holders[] = {
        { "a file held open for writing", GENERIC_WRITE, FILE_SHARE_READ },
        { "a file held open with delete access", DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE },
    };
    for (const auto& h : holders)
    {
        // &h - holders is the row's index, giving 0.bin and 1.bin, so each holder has its own
        // file.
        const auto file = root / L"held" / (std::to_wstring(&h - holders) + L".bin");
        writeFile(file, content);
        // The holder's share mode decides whether the probe's own opening can succeed beside it.
        const HANDLE holder = CreateFileW(file.wstring().c_str(), h.access, h.share, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (holder == INVALID_HANDLE_VALUE)
        {
            tally.check(false, h.name + ": the test's own handle opens (error " + std::to_string(GetLastError()) + ")");
            continue;
        }
        checkRead(tally, readFile, h.name + ": still read", file, content, 0, content.size(),
                  static_cast<std::int64_t>(content.size()));
        // Closed only after the probe's read, so that read happens while the file is held.
        CloseHandle(holder);
    }
}

void checkRefusedFiles(Tally& tally, ProbeReadFile readFile, const fs::path& root)
{
    const auto folder = root / L"refused";
    fs::create_directories(folder);

    // The server end only: no client has connected and nothing is ever written, so a read would wait forever.
    const auto pipeName = L"\\\\.\\pipe\\vorlan-probe-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE pipe =
        CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        tally.check(false,
                    "named pipe: the test's server end is created (error " + std::to_string(GetLastError()) + ")");

    const struct
    {
        std::string name;
        std::wstring path;
        platform::FileOpening expected;
    } cases[] = {
        { "a missing file fails", (folder / L"missing.bin").wstring(), platform::FileOpening::failed },
        { "a folder fails", folder.wstring(), platform::FileOpening::failed },
        { "a named pipe nobody writes to is not regular, and the call returns", pipeName,
          platform::FileOpening::notRegular },
        { "the NUL device is not regular", L"\\\\.\\NUL", platform::FileOpening::notRegular },
    };
    for (const auto& c : cases)
    {
        // Shown before the call, so a run that hangs in it says where.
        std::printf("  opening %s\n", utf8(c.path).c_str());
        // Flushed so the line is out before a call that might not return.
        std::fflush(stdout);
        char buffer[64];
        const auto probed = readFile(c.path.c_str(), 0, buffer, sizeof(buffer));
        // read must stay -1 in every case, since the probe reads only after a successful opening.
        tally.check(probed.opening == c.expected && probed.read == -1, c.name + describe(probed));
    }
    if (pipe != INVALID_HANDLE_VALUE)
        CloseHandle(pipe);
}

// Holds handles on one file until no more are given, as a host with many plug-ins open may, then opens it through the
// probe: the caller must be told to wait and retry, not that the file is unreadable.
void checkOutOfHandles(Tally& tally, ProbeReadFile readFile, const fs::path& root)
{
    const auto file = root / L"exhaust" / L"one.bin";
    writeFile(file, "x");
    // Wine gives out as many handles as the wineserver has descriptors; Windows allows millions and is not exhausted.
    static constexpr std::size_t mostHeld = 32768;
    std::vector<HANDLE> held;
    // Stays ERROR_SUCCESS when the cap, not a refusal, ends the loop.
    DWORD refusal = ERROR_SUCCESS;
    while (held.size() < mostHeld)
    {
        const HANDLE handle =
            CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
        {
            refusal = GetLastError();
            break;
        }
        held.push_back(handle);
    }
    char byte = 0;
    ProbedFile exhausted;
    // The probe is called while every handle is still held, and only after a refusal of
    // ERROR_TOO_MANY_OPEN_FILES.
    if (refusal == ERROR_TOO_MANY_OPEN_FILES)
        exhausted = readFile(file.wstring().c_str(), 0, &byte, 1);
    // Released before any reporting, so the retry below has handles again.
    for (const auto handle : held)
        CloseHandle(handle);

    if (refusal != ERROR_TOO_MANY_OPEN_FILES)
    {
        std::printf("  note: %zu handles held without running out (last error %lu): the out-of-handles answer is not "
                    "checked here\n",
                    held.size(), refusal);
        return;
    }
    std::printf("  out of handles after %zu\n", held.size());
    tally.check(exhausted.opening == platform::FileOpening::outOfDescriptors,
                "with no handle left, the opening says out of descriptors" + describe(exhausted));
    // The same file through the same probe, now with handles free: one byte, 'x', must come back.
    const auto freed = readFile(file.wstring().c_str(), 0, &byte, 1);
    tally.check(freed.opening == platform::FileOpening::opened && freed.read == 1 && byte == 'x',
                "once handles are free again, the same file opens" + describe(freed));
}

int run()
{
    Tally tally;
    // The probe DLL is expected beside this executable.
    const auto probeDll = fs::path(executablePath()).parent_path() / L"VorlanPlatformProbe.dll";
    // A per-process root; leftovers from an earlier run are removed first, and this remove_all
    // throws on failure, which main reports.
    const auto root = fs::temp_directory_path() / (L"vorlan-platform-test-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(root);

    checkModulePaths(tally, root, probeDll);

    // One more bundle serves all the remaining checks, loaded once.
    const auto bundle = makeBundle(root / L"queries", probeDll);
    if (const auto module = LoadLibraryW(bundle.module.wstring().c_str()))
    {
        checkHighContrast(tally, module);
        checkSystemColours(tally, module);
        const auto readFile = probeExport<ProbeReadFile>(module, probeReadFileName);
        checkRegularFiles(tally, readFile, root / L"files");
        checkFilesHeldOpen(tally, readFile, root / L"files");
        checkRefusedFiles(tally, readFile, root / L"files");
        // Runs last among the file checks because it uses up the process's handles for a while.
        checkOutOfHandles(tally, readFile, root / L"files");
        FreeLibrary(module);
    }
    else
        tally.check(false, "queries: the bundle's module loads");

    std::error_code error;
    // The error-code overload keeps a failed cleanup from throwing after the results are in.
    fs::remove_all(root, error);
    std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
    // Exit code 1 when any check failed.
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
        // An exception, such as a missing export, ends the run with exit code 1.
        std::printf("FAILED: %s\n", e.what());
        return 1;
    }
}
