#include "platform/memory_hint.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarsel::platform {

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::align_val_t kRegionAlign{std::size_t{2} << 20};  // a large page of x86-64 and arm64
#else
constexpr std::align_val_t kRegionAlign{64};
#endif

}  // namespace

void HintLargeRegion(void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Large pages cover 2 MiB-aligned spans; the hint is given for the whole pages inside.
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

char* AllocateRegion(std::size_t bytes, bool largePages) {
    auto* region = static_cast<char*>(::operator new(bytes, kRegionAlign));
    if (largePages) HintLargeRegion(region, bytes);
    return region;
}

void FreeRegion(char* region) noexcept {
    ::operator delete(region, kRegionAlign);
}

}  // namespace tarsel::platform
