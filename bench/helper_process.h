// A helper process of the running bench program (bench_support.h: helper
// mode), spoken to in lines: one to its standard input, one back from its
// standard output. When the object goes, the helper's input closes, which
// ends it, and the process is waited for; a helper whose case stops by a
// signal sees its input close the same way and ends too.
#pragma once

#include "bench/bench_support.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

class HelperProcess {
public:
    HelperProcess(const std::string& helper, const std::vector<std::string>& arguments) {
        // A helper that died must fail the case's write, not stop the program.
        std::signal(SIGPIPE, SIG_IGN);
        std::vector<std::string> words = {"bench-helper", helper_option + helper};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        // Close-on-exec: a helper started later must not hold an earlier
        // one's input open, or that one would never see it close.
        int to_helper[2], from_helper[2];
        if (pipe2(to_helper, O_CLOEXEC) != 0) return;
        if (pipe2(from_helper, O_CLOEXEC) != 0) {
            close(to_helper[0]);
            close(to_helper[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // Only what may run between fork and exec.
            dup2(to_helper[0], STDIN_FILENO);
            dup2(from_helper[1], STDOUT_FILENO);
            // Nor the connections of the program that starts it.
            close_range(3, ~0U, 0);
            execv("/proc/self/exe", argv.data());
            _exit(127);
        }
        close(to_helper[0]);
        close(from_helper[1]);
        if (pid_ < 0) {
            close(to_helper[1]);
            close(from_helper[0]);
            return;
        }
        input_ = fdopen(to_helper[1], "w");
        output_ = fdopen(from_helper[0], "r");
    }

    ~HelperProcess() {
        if (input_) std::fclose(input_);
        if (output_) std::fclose(output_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool send(const std::string& line) {
        return input_ && std::fputs((line + "\n").c_str(), input_) >= 0 && std::fflush(input_) == 0;
    }

    // The helper's next line without its line end; nullopt when it ended.
    std::optional<std::string> receive() {
        if (!output_) return std::nullopt;
        std::string line;
        for (int c = std::fgetc(output_); c != EOF; c = std::fgetc(output_)) {
            if (c == '\n') return line;
            line.push_back(static_cast<char>(c));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    std::FILE* input_ = nullptr;
    std::FILE* output_ = nullptr;
};

} // namespace bench
