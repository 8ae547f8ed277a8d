/*
 * Replaces the global operator new and delete so that allocations made on one thread can be
 * counted while an AllocationScope is alive; builds without a sanitizer also replace malloc,
 * calloc and realloc. The flag and count are thread-local: a scope's constructor zeroes the count
 * and turns counting on, its destructor turns it off, and count() reads the calling thread's
 * total. In malloc-counting builds, operator new is counted through the replaced malloc; in
 * sanitizer builds it counts itself, so each allocation counts once either way. Every delete
 * releases with std::free.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// JUCE's containers (Array, HeapBlock, MidiBuffer, AudioBuffer) take their memory from malloc, not
// operator new, so malloc, calloc and realloc are counted too, and operator new through them.
// A sanitizer's runtime owns malloc, so its builds count operator new alone.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORLAN_COUNTS_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORLAN_COUNTS_MALLOC 0
#endif
#endif
#ifndef VORLAN_COUNTS_MALLOC
#define VORLAN_COUNTS_MALLOC 1
#endif

namespace
{
// Thread-local, so allocations made on other threads, such as an audio or message thread, never
// add to this thread's count.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* allocate(std::size_t size)
{
#if !VORLAN_COUNTS_MALLOC
    if (counting)
        ++allocations;
#endif
    // Operator new must return a unique non-null pointer even for size 0, which malloc(0) need not
    // do, so 0 is asked as 1.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
#if !VORLAN_COUNTS_MALLOC
    if (counting)
        ++allocations;
#endif
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: size 10 at alignment 64
    // rounds to 64, and size 0 rounds to 0, which takes the alignment instead.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

#if VORLAN_COUNTS_MALLOC
// glibc's own allocator behind the replaced entry points; what they return is freed by its free.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* p, std::size_t size);

    // Each call counts as one whatever its size, including a realloc that shrinks a block.
    void* malloc(std::size_t size) noexcept
    {
        if (counting)
            ++allocations;
        return __libc_malloc(size);
    }
    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        if (counting)
            ++allocations;
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, std::size_t size) noexcept
    {
        if (counting)
            ++allocations;
        return __libc_realloc(p, size);
    }
}
#endif

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc thrown by allocate into a null return.
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
// Both allocate and allocateAligned take memory from malloc or aligned_alloc, so std::free
// releases every form, whatever size or alignment is passed.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace vorlan::test
{

// Scopes do not nest: an inner scope zeroes the outer's count, and its destructor stops counting
// for both.
AllocationScope::AllocationScope()
{
    allocations = 0;
    counting = true;
}

AllocationScope::~AllocationScope()
{
    counting = false;
}

std::size_t AllocationScope::count() const
{
    return allocations;
}

} // namespace vorlan::test
