// The back office's installed program folder with the demo shop
// (tests/support/installed_folder.h): its module folder holds the test
// module library (libtestmodule.so) and a foreign library (libforeign.so),
// the runtime folder of the single-instance lock is private to the test,
// and a scripted login signs in `login_as` (nobody when it is empty).
#pragma once

#include "backoffice/shell/modules.h"
#include "common/data_access.h"
#include "common/login.h"
#include "db/installation_data.h"
#include "platform/db/database.h"
#include "platform/files/program_folder.h"
#include "tests/support/installed_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace backofficetest {

using testsupport::EnvSetting;

class BackofficeFolder : public testsupport::InstalledFolder {
protected:
    EnvSetting runtime{"XDG_RUNTIME_DIR"};
    std::string login_as = db::administrator_login;
    int login_calls = 0;

    void SetUp() override {
        set_up_folder("office-test");
        std::filesystem::create_directories(test_db.folder() + "/run");
        runtime.set(test_db.folder() + "/run");
        install();
        std::filesystem::create_directories(folder + "/modules");
        std::filesystem::copy_file(RETAIL_TEST_MODULE, folder + "/modules/libtestmodule.so");
        std::filesystem::copy_file(RETAIL_FOREIGN_LIBRARY, folder + "/modules/libforeign.so");
        common::set_login_command([this](int&) {
            ++login_calls;
            if (login_as.empty()) return 0;
            common::record_signed_in_user(db, login_as);
            return 1;
        });
    }

    void install() { install_folder(true, "后台管理"); }

    // Signs `login` in as the login command would.
    void sign_in(const std::string& login) { ASSERT_TRUE(common::record_signed_in_user(db, login)); }

    void add_account(const std::string& login, const std::string& role) {
        ASSERT_TRUE(common::db_insert(
            db, "system_password",
            common::sql_values(db, "system_password", {{"登陆名", login}, {"角色策略", role}, {"帐号状态", "正常"}})));
    }
    void grant(const std::string& role, const std::string& module) {
        ASSERT_TRUE(
            common::db_insert(db, "system_soft_limit",
                              common::sql_values(db, "system_soft_limit", {{"角色策略", role}, {"模块名称", module}})));
    }
    void register_module(const std::string& name, const std::string& code, const std::string& library,
                         const std::string& entry, const std::string& third = "", const std::string& fourth = "") {
        ASSERT_TRUE(common::db_insert(db, "system_varentis",
                                      common::sql_values(db, "system_varentis",
                                                         {{"模块名称", name},
                                                          {"模块身份证", code},
                                                          {"库文件名", library},
                                                          {"函数名称", entry},
                                                          {"第三参数", third},
                                                          {"第四参数", fourth}})));
    }

    // What the test module wrote: "item:content" per call, in order.
    std::vector<std::string> module_calls() {
        std::vector<std::string> calls;
        platform::db::RecordSet rows =
            db.query("select [业务项目],[业务内容] from list_log where [业务对象]='测试模块' order by [ID]");
        for (rows.first(); !rows.at_end(); rows.next())
            calls.push_back(rows.text("业务项目") + ":" + rows.text("业务内容"));
        return calls;
    }

    backoffice::ModuleHost host() {
        backoffice::ModuleHost h;
        h.db = &db;
        h.connection = platform::db::publish_connection(db);
        return h;
    }
};

} // namespace backofficetest
