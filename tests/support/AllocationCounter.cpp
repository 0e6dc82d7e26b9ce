/*
 * Replaces every global operator new and delete so that a thread can count its own allocations
 * while a ScopedAllocationCounter lives on it. Each new form goes through allocate or
 * allocateAligned, which bump a thread-local count when counting is armed and then take memory
 * from malloc or aligned_alloc; each delete form hands it back to free. Counters nest: each starts
 * from zero and gives its count to the one it replaced when it ends. The nothrow forms turn
 * bad_alloc into a null result.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals with constant initialisation: using them inside operator new
// never allocates or runs a constructor.
thread_local bool countingArmed = false;
thread_local std::size_t allocationCount = 0;

void* allocate (std::size_t size)
{
    // The flag and count are thread-local, so allocations made on other threads are never counted
    // here.
    if (countingArmed)
        ++allocationCount;

    // A zero-byte request is raised to one byte, so that a null from malloc always means failure
    // and is thrown as bad_alloc.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingArmed)
        ++allocationCount;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc takes only sizes that are whole multiples of the alignment: 10 bytes at
    // 64-byte alignment give (10 + 63) / 64 * 64 = 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : wasArmed (countingArmed), previousCount (allocationCount)
{
    countingArmed = true;
    allocationCount = 0;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    // An outer counter at 3 and an inner one that counted 2 leave the outer at 5.
    allocationCount = previousCount + allocationCount;
    countingArmed = wasArmed;
}

std::size_t ScopedAllocationCounter::getAllocationCount() const noexcept
{
    return allocationCount;
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

// free also takes memory from aligned_alloc, so the aligned delete forms need no other path.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
