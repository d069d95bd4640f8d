// bench_sfg_compare reference.sfg current.sfg: reads both structure files,
// compares them and prints the number of differences (what diff does with
// the same two files, for farm-bench --vs 'diff reference.sfg current.sfg').
#include "admin/structure/structureDump.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_sfg_compare reference.sfg current.sfg\n");
        return 2;
    }
    const auto out = vesk::admin::compareStructures(vesk::admin::readStructureFile(QString::fromLocal8Bit(argv[1])),
                                                    vesk::admin::readStructureFile(QString::fromLocal8Bit(argv[2])));
    std::printf("%zu differences\n", out.differences.size());
    return 0;
}
