// Hints to the system about memory the program is about to fill. They change nothing the
// program can observe; a system without such hints ignores them.
#pragma once

#include <cstddef>

namespace tarsel::platform {

// [data, data + bytes) is a large region about to be filled and kept: where the system can,
// it backs the region with large pages, so that filling it costs a few faults rather than one
// per 4 KiB (a drawing of millions of objects touches hundreds of megabytes while it opens).
void HintLargeRegion(void* data, std::size_t bytes) noexcept;

// [data, data + bytes) is about to be written: where the system can, its pages are made ready
// in one call rather than one fault at a time. What the region holds is left as it is.
void PrepareToFill(void* data, std::size_t bytes) noexcept;

// Memory for a region about to be filled, aligned so that large pages can back all of it (a
// region merely page-aligned loses up to a large page at each end); with largePages it is
// hinted so. Uninitialised; throws std::bad_alloc. Free it with FreeRegion and the same bytes.
[[nodiscard]] char* AllocateRegion(std::size_t bytes, bool largePages);
void FreeRegion(char* region, std::size_t bytes) noexcept;

}  // namespace tarsel::platform
