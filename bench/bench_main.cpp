// The main of every benchmark program: the pay command's popup needs a
// QApplication (offscreen unless a platform is named); a program started as
// one of its own helpers runs that helper instead; the folders and
// server databases the cases made are removed before it returns, and also
// when it is stopped by Ctrl+C, a kill or a timeout (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) or by an exception that nothing caught. A case that
// ends with an error fails the whole run: the program names it and exits
// with 1, so that no figure is read from a table with a hole in it (a
// server case whose server is not started is skipped, not failed).
#include "bench/bench_support.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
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

// The default display, with every case that ended with an error noted.
class FailureNotingReporter : public benchmark::BenchmarkReporter {
public:
    FailureNotingReporter() : shown_(benchmark::CreateDefaultDisplayReporter()) {}
    bool ReportContext(const Context& context) override {
        shown_->SetOutputStream(&GetOutputStream());
        shown_->SetErrorStream(&GetErrorStream());
        return shown_->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred && !bench::is_no_server(run.error_message))
                failures_.push_back(run.benchmark_name() + ": " + run.error_message);
        shown_->ReportRuns(runs);
    }
    void Finalize() override { shown_->Finalize(); }
    const std::vector<std::string>& failures() const { return failures_; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> shown_;
    std::vector<std::string> failures_;
};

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
    FailureNotingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::remove_folders();
    if (reporter.failures().empty()) return 0;
    std::fprintf(stderr, "\nFAILED: %zu benchmark case(s) ended with an error; their figures are missing:\n",
                 reporter.failures().size());
    for (const std::string& failure : reporter.failures()) std::fprintf(stderr, "  %s\n", failure.c_str());
    return 1;
}
