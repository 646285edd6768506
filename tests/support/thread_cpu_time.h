#pragma once
// Processor time the calling thread has used: what a test bounds instead of the clock, so that a
// loaded machine does not decide the result.

#include <ctime>

namespace qv::test {

// In milliseconds.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

} // namespace qv::test
