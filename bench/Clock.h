// The clock of the benchmarks: CLOCK_MONOTONIC, one clock for the driver and
// the programs it starts. Header only, so that a bare program links nothing
// more for it.
#pragma once

#include <time.h>

#include <cstdint>

namespace bench {

inline std::int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

}  // namespace bench
