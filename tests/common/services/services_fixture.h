// A scratch program folder for the common services: RETAIL_HOME points at
// it (so lib/*.dat are looked up there), message boxes go to a scripted
// prompter, and end_program throws so a fatal path can be followed. The
// program-wide hooks are as a program starts with them, in each test.
#pragma once

#include "common/connection.h"
#include "common/data_files.h"
#include "common/error_log.h"
#include "common/messages.h"
#include "common/program.h"
#include "platform/files/program_folder.h"
#include "platform/files/record_file.h"
#include "platform/ui/core/busy_window.h"
#include "platform/ui/core/end_program.h"
#include "platform/ui/core/prompter.h"
#include "tests/support/env_setting.h"
#include "tests/support/program_hooks.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace services_test {

class ProgramFolderTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        folder_ = testsupport::make_temp_folder();
        std::filesystem::create_directories(folder_ + "/lib");
        home_setting_.set(folder_);
        testsupport::reset_program_hooks();
    }

    void TearDown() override {
        testsupport::remove_tree(folder_);
        ProgramTest::TearDown();
    }

    std::string lib(const std::string& name) const { return folder_ + "/lib/" + name; }

    void write_user(const std::string& login_name, const std::string& role = "收银员") {
        common::UserInfoRecord record;
        record.store_name = "城南店";
        record.login_name = login_name;
        record.role = role;
        ASSERT_TRUE(common::write_current_user(lib("userinfo.dat"), record));
    }

    void write_system(const std::string& title) {
        common::SystemInfoRecord record;
        record.field1 = title;
        ASSERT_TRUE(common::write_system_info(lib("systeminfo.dat"), record));
    }

    void write_garbage(const std::string& name) {
        FILE* file = std::fopen(lib(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("not a record file at all", file);
        std::fclose(file);
    }

    // The last message box shown, which must be the only one.
    const platform::ui::Shown& only_message() {
        auto messages = prompter_.messages();
        EXPECT_EQ(messages.size(), 1u);
        last_messages_ = messages;
        static const platform::ui::Shown none;
        return last_messages_.empty() ? none : last_messages_.back();
    }

    // Runs `action`, which must end the program with exit code 1 after
    // showing exactly `message` as a typed error.
    void expect_fatal(const std::function<void()>& action, const std::string& message) {
        try {
            action();
            ADD_FAILURE() << "the program did not end; expected: " << message;
            return;
        } catch (const platform::ui::ProgramEnded& ended) {
            EXPECT_EQ(ended.code, 1);
        }
        const auto& shown = only_message();
        EXPECT_EQ(shown.text, message);
        EXPECT_EQ(shown.caption, "错误");
        EXPECT_EQ(shown.icon, platform::ui::MessageIcon::Error);
    }

    std::string folder_;
    platform::ui::ScriptedPrompter prompter_;
    platform::ui::PrompterScope prompter_scope_{prompter_};
    platform::ui::EndProgramThrows end_throws_;

private:
    testsupport::EnvSetting home_setting_{"RETAIL_HOME"};
    std::vector<platform::ui::Shown> last_messages_;
};

// The seven fields of a connection-settings file as stored (enciphered).
inline std::vector<std::string> stored_connection_fields(const std::string& path) {
    std::vector<platform::files::RecordField> fields;
    EXPECT_EQ(platform::files::read_record_file(path, platform::files::data_file_key(), fields),
              platform::files::RecordFileError::None);
    std::vector<std::string> values;
    for (const auto& field : fields) values.push_back(field.value);
    return values;
}

inline ino_t inode_of(const std::string& path) {
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_ino;
}

} // namespace services_test
