// The main of every benchmark program: the pay command's popup needs a
// QApplication (offscreen unless a platform is named); a program started as
// one of its own helpers runs that helper instead; the folders and
// server databases the cases made are removed before it returns, and also
// when it is stopped by Ctrl+C, a kill or a timeout (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) or by an exception that nothing caught.
#include "bench/bench_support.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The stop signals are blocked in every thread (threads inherit the mask of
// the thread that starts them) and taken by one thread of their own, which
// may talk to the servers, as a signal handler may not.
sigset_t stop_signals() {
    sigset_t stop;
    sigemptyset(&stop);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&stop, signal);
    return stop;
}

void remove_leftovers_when_stopped() {
    const sigset_t stop = stop_signals();
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::thread([stop] {
        int signal = 0;
        if (sigwait(&stop, &signal) != 0) return;
        std::fprintf(stderr, "stopped by signal %d: removing the benchmark folders and databases\n", signal);
        bench::remove_every_leftover();
        std::_Exit(128 + signal);
    }).detach();
    std::set_terminate([] {
        bench::remove_every_leftover();
        std::abort();
    });
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    remove_leftovers_when_stopped();
    QApplication app(argc, argv);
    if (argc > 1 && std::strncmp(argv[1], bench::helper_option, std::strlen(bench::helper_option)) == 0) {
        const auto helper = bench::helpers().find(argv[1] + std::strlen(bench::helper_option));
        if (helper == bench::helpers().end()) return 2;
        return helper->second(std::vector<std::string>(argv + 2, argv + argc));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::remove_folders();
    return 0;
}
