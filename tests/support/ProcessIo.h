#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace vorlan::test
{

// A counter of the whole process's reading so far (every thread), where Linux tells it in /proc/self/io: "syscr:"
// for read system calls, "rchar:" for the bytes they returned.
inline std::optional<std::int64_t> processIoSoFar(const std::string& counter)
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value)
        if (key == counter)
            return value;
    return std::nullopt;
}

} // namespace vorlan::test
