// Every malloc of the program passes through here and is counted per thread. Linked into a benchmark
// only when it asks for the count.
#include "alloccount.h"

#include <cstddef>

extern "C" void* __libc_malloc(size_t);

namespace {
thread_local long t_allocs = 0;
}

extern "C" void* malloc(size_t n) {
    ++t_allocs;
    return __libc_malloc(n);
}

namespace kvbench {

long ThreadAllocations() {
    return t_allocs;
}

} // namespace kvbench
