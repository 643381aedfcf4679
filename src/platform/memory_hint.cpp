#include "platform/memory_hint.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarsel::platform {

// Regions are mapped from the system where it has large pages, except under AddressSanitizer,
// which sees overruns only in memory that comes through the allocator.
#if defined(__SANITIZE_ADDRESS__)
#define TARSEL_REGIONS_FROM_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARSEL_REGIONS_FROM_ALLOCATOR 1
#endif
#endif
#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(TARSEL_REGIONS_FROM_ALLOCATOR)
#define TARSEL_MAPPED_REGIONS 1
#endif

namespace {

constexpr std::uintptr_t kSmallPage = 4096;
constexpr std::size_t kLargePage = std::size_t{2} << 20;  // of x86-64 and arm64

constexpr std::uintptr_t PageDown(std::uintptr_t at) {
    return at & ~(kSmallPage - 1);
}
constexpr std::uintptr_t PageUp(std::uintptr_t at) {
    return PageDown(at + kSmallPage - 1);
}

#if !defined(TARSEL_MAPPED_REGIONS)
// Aligned to a large page only where one could back the region: a sanitizer's allocator pays
// for the alignment of every block, and the fuzz targets open thousands of small drawings.
std::align_val_t RegionAlign(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= kLargePage) return std::align_val_t{kLargePage};
#endif
    (void)bytes;
    return std::align_val_t{64};
}
#endif

}  // namespace

void HintLargeRegion(void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Large pages cover 2 MiB-aligned spans; the hint is given for the whole pages inside.
    const auto begin = PageUp(reinterpret_cast<std::uintptr_t>(data));
    const auto end = PageDown(reinterpret_cast<std::uintptr_t>(data) + bytes);
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void PrepareToFill(void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (bytes == 0) return;
    // A system older than the call refuses it, which leaves the faults to come one at a time.
    const auto begin = PageDown(reinterpret_cast<std::uintptr_t>(data));
    const auto end = PageUp(reinterpret_cast<std::uintptr_t>(data) + bytes);
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

char* AllocateRegion(std::size_t bytes, bool largePages) {
#if defined(TARSEL_MAPPED_REGIONS)
    // Mapped here rather than taken from malloc, whose heuristics a region of megabytes, freed
    // at every close, would change for every other allocation of the process.
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargePage) throw std::bad_alloc();
    const std::size_t size = PageUp(bytes);
    void* mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const auto aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > start) (void)munmap(mapped, aligned - start);
    const std::size_t tail = start + kLargePage - aligned;  // of the mapping, past the region
    if (tail > 0) (void)munmap(reinterpret_cast<void*>(aligned + size), tail);
    auto* region = reinterpret_cast<char*>(aligned);
    if (largePages) HintLargeRegion(region, size);
    return region;
#else
    auto* region = static_cast<char*>(::operator new(bytes, RegionAlign(bytes)));
    if (largePages) HintLargeRegion(region, bytes);
    return region;
#endif
}

void FreeRegion(char* region, std::size_t bytes) noexcept {
#if defined(TARSEL_MAPPED_REGIONS)
    if (region) (void)munmap(region, PageUp(bytes));
#else
    ::operator delete(region, RegionAlign(bytes));
#endif
}

}  // namespace tarsel::platform
