#pragma once

// Counts every heap allocation of the process (operator new and the C allocator alike, so SDL's
// own temporary surfaces count too), for the allocations-per-frame figures.
namespace Allocations {
// Allocations made so far; -1 when this build cannot count them.
long count();
}  // namespace Allocations
