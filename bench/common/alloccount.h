// Counts the heap allocations made by the calling thread, for the figures that must stay at none.
#pragma once

namespace kvbench {

long ThreadAllocations();

} // namespace kvbench
