#pragma once

#include <cstddef>

namespace vorlan::test
{

// Counts heap allocations made through operator new on the calling thread while an
// AllocationScope is alive. Allocations elsewhere and at other times are not counted.
class AllocationScope
{
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    std::size_t count() const;
};

} // namespace vorlan::test
