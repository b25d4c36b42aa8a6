#pragma once

// Counts the heap allocations made on the threads a test marks. It replaces the program's global
// allocation functions, so exactly one file of a test program includes it.

#include <atomic>
#include <cstdlib>
#include <new>

namespace zabo::test::allocations
{

/** Allocations are counted only on a thread that sets this. */
inline thread_local bool countOnThisThread = false;

/** What the marked threads allocated since the test last reset it. */
inline std::atomic<int> counted { 0 };

inline void* allocate (std::size_t size)
{
    if (countOnThisThread)
        counted.fetch_add (1, std::memory_order_relaxed);

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Kept out of line: inlined into a delete expression, the compiler takes free() for the wrong
// partner of that expression's new.
[[gnu::noinline]] inline void release (void* p) noexcept
{
    std::free (p);
}

} // namespace zabo::test::allocations

void* operator new (std::size_t size)   { return zabo::test::allocations::allocate (size); }
void* operator new[] (std::size_t size) { return zabo::test::allocations::allocate (size); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return zabo::test::allocations::allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return zabo::test::allocations::allocate (size); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept                 { zabo::test::allocations::release (p); }
void operator delete[] (void* p) noexcept               { zabo::test::allocations::release (p); }
void operator delete (void* p, std::size_t) noexcept    { zabo::test::allocations::release (p); }
void operator delete[] (void* p, std::size_t) noexcept  { zabo::test::allocations::release (p); }
