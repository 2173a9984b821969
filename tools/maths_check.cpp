// SPDX-License-Identifier: GPL-3.0-or-later
// Prints, per function of core/maths.h, how many of N results differ from
// the C library's float function and by how many units in the last place
// at most, and the same against its double function rounded to float: the
// table of BENCHMARKS.md's "The game's own maths".
//
// usage: maths_check [SPREAD]   (one input in SPREAD of all floats; 257)
#include <cstdio>
#include <cstdlib>

#include "tools/maths_sweep.h"

int main(int argc, char** argv) {
    const auto spread = static_cast<uint32_t>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 257);
    if (spread == 0) {
        std::fprintf(stderr, "usage: maths_check [SPREAD]\n");
        return 2;
    }
    std::printf(
        "| Function | Results | Differ from glibc's float | At most (ulps) | Differ from glibc's double, rounded | At "
        "most (ulps) |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const SweepFigures& f : sweep_maths(spread))
        std::printf("| %s | %llu | %llu | %llu | %llu | %llu |\n", f.name.c_str(),
                    static_cast<unsigned long long>(f.count), static_cast<unsigned long long>(f.differing),
                    static_cast<unsigned long long>(f.most_ulps),
                    static_cast<unsigned long long>(f.differing_from_double),
                    static_cast<unsigned long long>(f.most_ulps_from_double));
    return 0;
}
