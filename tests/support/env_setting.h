// Keeps an environment setting for the test and puts the old value back
// when the test ends, so one test's port or folder never leaks into the next.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class EnvSetting {
public:
    explicit EnvSetting(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) previous_ = value;
    }
    ~EnvSetting() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

    void set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }
    void unset() { ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

} // namespace testsupport
