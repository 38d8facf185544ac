// The replacements of the global operator new and delete of the host program: malloc and free
// with a count of the allocations.
#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace host {

namespace allocation_count_detail {

// A relaxed atomic lets each thread's allocations add to one total without ordering any other
// memory; the count is only ever read as a number.
std::atomic<uint64_t> allocations{0};

void* Allocate(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would read as a failure here; asking for one byte gives
    // every zero-size new its own block.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // The size is rounded up to the alignment, and a zero size takes one whole alignment: size 10
    // at alignment 64 asks for 64 bytes, size 0 also asks for 64, and size 100 asks for 128.
    const std::size_t align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment.
    if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align + (size ? 0 : align)))
        return block;
    throw std::bad_alloc();
}

}  // namespace allocation_count_detail

uint64_t AllocationCount()
{
    return allocation_count_detail::allocations.load(std::memory_order_relaxed);
}

}  // namespace host

using host::allocation_count_detail::Allocate;
using host::allocation_count_detail::AllocateAligned;

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
// The nothrow forms share the counting path and turn its bad_alloc into null, so a failed request
// is still counted.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
// Every delete form ends in free, which releases blocks from malloc and aligned_alloc alike; the
// size and alignment arguments are not needed for it.
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
