/*
 * Starts a MariaDB server by running the server script with "start" on a fresh temporary folder,
 * then copies the host, port, user and password the script exports into environment settings,
 * along with RETAIL_TEST_ENGINE=mariadb. Each setting puts its old value back when the server
 * object goes. stop and start rerun the script on the same folder. WithPrivateMariaDB keeps one
 * server in a function-local static, made by the first fixture built and destroyed when the
 * program ends.
 */
#include "tests/support/private_server.h"

#include "tests/support/env_setting.h"
#include "tests/support/test_db.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace {

// Runs the server script; its standard output (the settings it exports).
bool run_script(const std::string& command, const std::string& folder, std::string& out) {
    // Standard error is merged into the output, so a failed start's exception carries the script's
    // own error text.
    const std::string line = "'" RETAIL_TEST_DB_SERVER_SCRIPT "' " + command + " '" + folder + "' 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return false;
    std::array<char, 512> buffer{};
    out.clear();
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) out += buffer.data();
    // True only when the pipe opened and the script exited with status zero.
    return ::pclose(pipe) == 0;
}

// The value of "export NAME=value" in the script's output.
std::string exported(const std::string& out, const std::string& name) {
    const std::string key = "export " + name + "=";
    const std::size_t at = out.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    // Without a trailing newline, find gives npos and substr takes the rest; "export
    // RETAIL_TEST_MARIADB_PORT=3307\n" yields "3307".
    return out.substr(start, out.find('\n', start) - start);
}

} // namespace

PrivateMariaDB::PrivateMariaDB() : folder_(make_temp_folder()) {
    std::string out;
    // The folder is removed here because a constructor that throws never runs the destructor.
    if (!run_script("start", folder_, out)) {
        remove_tree(folder_);
        throw std::runtime_error("cannot start a private MariaDB server: " + out);
    }
    const std::pair<std::unique_ptr<EnvSetting>*, const char*> settings[] = {
        {&host_, "RETAIL_TEST_MARIADB_HOST"},
        {&port_, "RETAIL_TEST_MARIADB_PORT"},
        {&user_, "RETAIL_TEST_MARIADB_USER"},
        {&password_, "RETAIL_TEST_MARIADB_PASSWORD"},
    };
    for (const auto& [setting, name] : settings) {
        *setting = std::make_unique<EnvSetting>(name);
        (*setting)->set(exported(out, name));
    }
    engine_ = std::make_unique<EnvSetting>("RETAIL_TEST_ENGINE");
    engine_->set("mariadb");
}

PrivateMariaDB::~PrivateMariaDB() {
    std::string out;
    run_script("stop", folder_, out);
    remove_tree(folder_);
}

bool PrivateMariaDB::stop() {
    std::string out;
    return run_script("stop", folder_, out);
}

bool PrivateMariaDB::start() {
    std::string out;
    // The restart counts only if the script reports the same port as before, so settings already
    // read still reach the server.
    return run_script("start", folder_, out) &&
           exported(out, "RETAIL_TEST_MARIADB_PORT") == std::getenv("RETAIL_TEST_MARIADB_PORT");
}

namespace {
std::unique_ptr<PrivateMariaDB>& private_server_slot() {
    static std::unique_ptr<PrivateMariaDB> server;
    return server;
}
} // namespace

WithPrivateMariaDB::WithPrivateMariaDB() {
    if (!private_server_slot()) private_server_slot() = std::make_unique<PrivateMariaDB>();
}

PrivateMariaDB& WithPrivateMariaDB::server() { return *private_server_slot(); }

} // namespace testsupport
