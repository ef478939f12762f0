// The till's installed program folder (tests/support/installed_folder.h)
// with a scripted login that signs in the cashier (or nobody).
#pragma once

#include "common/login.h"
#include "db/installation_data.h"
#include "platform/files/program_folder.h"
#include "tests/support/installed_folder.h"

namespace tilltest {

using testsupport::EnvSetting;

class TillFolder : public testsupport::InstalledFolder {
protected:
    int login_calls = 0;
    int login_result = 1;
    // What the login writes into the integer it is given.
    static constexpr int login_scribble = 987654;

    void SetUp() override {
        set_up_folder("till-window-test");
        common::set_login_command([this](int& address) {
            ++login_calls;
            address = login_scribble;
            if (login_result != 0) common::record_signed_in_user(db, db::cashier_login);
            return login_result;
        });
    }

    void install(bool demo = false) { install_folder(demo, "收银台"); }
};

} // namespace tilltest
