// The main of every benchmark program: the pay command's popup needs a
// QApplication (offscreen unless a platform is named); the folders and
// server databases the cases made are removed before it returns, and also
// when it is stopped by Ctrl+C, a kill or a timeout (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) or by an exception that nothing caught.
#include "bench/bench_support.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <pthread.h>
#include <thread>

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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::remove_folders();
    return 0;
}
