/*
 * Replaces the C library's allocation functions for the whole process with ones that add to a
 * shared counter and let glibc do the work. Builds without glibc, or with the address sanitizer,
 * get only a count() that answers -1.
 */
#include "bench/Allocations.h"

#include <atomic>
#include <cstddef>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// The program's own malloc family takes precedence over the C library's for every shared
// library too; each forwards to glibc's implementation after counting.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
// Initialised at compile time, so allocations made before static constructors run count too.
// Relaxed order is enough, as only the total matters.
std::atomic<long> made{0};
void note() { made.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

extern "C" {
void* malloc(std::size_t n)
{
    note();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size)
{
    note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n)
{
    note();
    return __libc_realloc(p, n);
}
void* memalign(std::size_t align, std::size_t n)
{
    note();
    return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n)
{
    note();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n)
{
    note();
    void* p = __libc_memalign(align, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
// Not counted: the figure is allocations made, not memory in use.
void free(void* p) { __libc_free(p); }
}

long Allocations::count() { return made.load(std::memory_order_relaxed); }
#else
long Allocations::count() { return -1; }
#endif
