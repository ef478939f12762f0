// The main of every benchmark program: the pay command's popup needs a
// QApplication (offscreen unless a platform is named); the folders and
// server databases the cases made are removed before it returns.
#include "bench/bench_support.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::remove_folders();
    return 0;
}
