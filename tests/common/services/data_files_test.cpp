/*
 * Tests the routines that read the system-info and current-user data files in the program folder's
 * lib folder. Each fixture writes files through the shared helpers (lib, write_system, write_user,
 * write_garbage), calls a common reader and checks what it wrote to its outputs or what it
 * returned. When a file is missing or cannot be read as the expected record, the test expects a
 * fatal message with a per-file code. The remaining tests check how outputs map to record fields,
 * the fallback for an empty program name, that the user file is read again on every call, and the
 * owner-only mode of the written files.
 */
#include "services_fixture.h"

#include <sys/stat.h>

namespace services_test {
namespace {

using common::CurrentUserOutputs;
using common::SystemInfoOutputs;

// No setup of its own: each test writes exactly the data files it needs.
class DataFilesTest : public ProgramFolderTest {};

// Each damaged data file ends the program with its own code.
struct DamagedFileCase {
    const char* name;
    const char* file;
    // Missing writes nothing. Garbage writes unreadable bytes. OtherLayout puts the other reader's
    // record under this name. OtherKey writes a well-formed record under a different key.
    enum { Missing, Garbage, OtherLayout, OtherKey } damage;
    bool system_file; // read through read_system_info, else read_current_user
    const char* message;
};

void PrintTo(const DamagedFileCase& c, std::ostream* os) { *os << c.name; }

class DamagedDataFileTest : public DataFilesTest, public ::testing::WithParamInterface<DamagedFileCase> {};

// title starts as "untouched" and must stay that way. A failing read ends the program before any
// output is written.
TEST_P(DamagedDataFileTest, ShowsItsCodeAndEndsWithExitCodeOne) {
    const DamagedFileCase& c = GetParam();
    switch (c.damage) {
    case DamagedFileCase::Missing: break;
    case DamagedFileCase::Garbage: write_garbage(c.file); break;
    case DamagedFileCase::OtherLayout:
        // A current-user record where a system-info record is expected, and
        // the other way round: the field kinds or their count do not match.
        if (c.system_file) write_user("zhang");
        else write_system("零售");
        // The helper wrote the other file's name, so it is renamed onto the name under test.
        if (c.system_file) std::filesystem::rename(lib("userinfo.dat"), lib(c.file));
        else std::filesystem::rename(lib("systeminfo.dat"), lib(c.file));
        break;
    case DamagedFileCase::OtherKey: {
        // Twelve text fields, as many as the system record has (field1 to field12), so only the
        // key can be what the reader rejects. The table uses this case only for systeminfo.dat.
        std::vector<platform::files::RecordField> fields(12, platform::files::RecordField::text("x"));
        ASSERT_EQ(platform::files::write_record_file(lib(c.file), fields, "a key that is not the data-file key"),
                  platform::files::RecordFileError::None);
        break;
    }
    }
    std::string title = "untouched";
    expect_fatal(
        [&] {
            if (c.system_file) {
                SystemInfoOutputs outputs;
                outputs.title = &title;
                common::read_system_info(outputs);
            } else {
                common::read_current_user();
            }
        },
        c.message);
    EXPECT_EQ(title, "untouched");
}

// A missing file gives the code ending in O; every kind of unreadable file gives the one ending in
// R.
INSTANTIATE_TEST_SUITE_P(
    Codes, DamagedDataFileTest,
    ::testing::Values(DamagedFileCase{"SystemMissing", "systeminfo.dat", DamagedFileCase::Missing, true,
                                      "系统关键文件错误，请与技术人员联系！错误代码：SYSTEMO"},
                      DamagedFileCase{"SystemGarbage", "systeminfo.dat", DamagedFileCase::Garbage, true,
                                      "系统关键文件错误，请与技术人员联系！错误代码：SYSTEMR"},
                      DamagedFileCase{"SystemOtherLayout", "systeminfo.dat", DamagedFileCase::OtherLayout, true,
                                      "系统关键文件错误，请与技术人员联系！错误代码：SYSTEMR"},
                      DamagedFileCase{"SystemOtherKey", "systeminfo.dat", DamagedFileCase::OtherKey, true,
                                      "系统关键文件错误，请与技术人员联系！错误代码：SYSTEMR"},
                      DamagedFileCase{"UserMissing", "userinfo.dat", DamagedFileCase::Missing, false,
                                      "系统关键文件错误，请与技术人员联系！错误代码：USERO"},
                      DamagedFileCase{"UserGarbage", "userinfo.dat", DamagedFileCase::Garbage, false,
                                      "系统关键文件错误，请与技术人员联系！错误代码：USERR"},
                      DamagedFileCase{"UserOtherLayout", "userinfo.dat", DamagedFileCase::OtherLayout, false,
                                      "系统关键文件错误，请与技术人员联系！错误代码：USERR"}),
    [](const auto& info) { return std::string(info.param.name); });

// Outputs map to fields as follows. quote receives a single quote that is not taken from the
// record. program_name receives field11 and title receives field1. caption2 receives field2, and
// field3 to field10 and field12 go to outputs of the same names. Binary values come back
// unchanged.
TEST_F(DataFilesTest, SystemInfoOutputsMapToTheirFields) {
    common::SystemInfoRecord record;
    record.field1 = "零售管理系统";
    record.field2 = "前台";
    // The explicit length keeps the embedded NUL and 0xff bytes. Without it the string would end
    // at the first NUL.
    record.field3 = std::string("\x00\x01\xff", 3);
    record.field4 = "f4";
    record.field5 = "f5";
    record.field6 = "f6";
    record.field7 = "f7";
    record.field8 = "f8";
    record.field9 = std::string("\x89PNG", 4);
    record.field10 = "f10";
    record.field11 = "tillora";
    record.field12 = std::string("\x10\x00", 2);
    ASSERT_TRUE(common::write_system_info(lib("systeminfo.dat"), record));

    std::string out[13];
    SystemInfoOutputs outputs;
    std::string* slots[] = {&out[0], &out[1], &out[2], &out[3],  &out[4],  &out[5], &out[6],
                            &out[7], &out[8], &out[9], &out[10], &out[11], &out[12]};
    outputs.quote = slots[0];
    outputs.program_name = slots[1];
    outputs.title = slots[2];
    outputs.caption2 = slots[3];
    outputs.field3 = slots[4];
    outputs.field4 = slots[5];
    outputs.field5 = slots[6];
    outputs.field6 = slots[7];
    outputs.field7 = slots[8];
    outputs.field8 = slots[9];
    outputs.field9 = slots[10];
    outputs.field10 = slots[11];
    outputs.field12 = slots[12];

    // The return value is field1 whichever outputs are set.
    EXPECT_EQ(common::read_system_info(outputs), "零售管理系统");
    const std::string expected[13] = {"'",  "tillora", "零售管理系统", "前台", record.field3, "f4", "f5", "f6",
                                      "f7", "f8",      record.field9,  "f10",  record.field12};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(out[i], expected[i]) << "output " << (i + 1);
    EXPECT_TRUE(prompter_.shown().empty());
}

// The test expects program_name to be the executable's file name with everything from its last dot
// removed.
TEST_F(DataFilesTest, EmptyProgramNameIsTheExecutableNameWithoutExtension) {
    write_system("零售");
    std::string name = "untouched", caption2 = "untouched";
    SystemInfoOutputs outputs;
    outputs.program_name = &name;
    common::read_system_info(outputs);

    std::string executable = platform::files::executable_name(false);
    const std::size_t dot = executable.rfind('.');
    if (dot != std::string::npos) executable.erase(dot);
    EXPECT_EQ(name, executable);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(caption2, "untouched") << "an output not asked for is not written";
}

// read_current_user returns the login name. The file is read again on each call, so later writes
// and removals show up at once.
TEST_F(DataFilesTest, CurrentUserIsReadAgainOnEveryCall) {
    write_user("zhang", "收银员");
    std::string store, login, role;
    CurrentUserOutputs outputs;
    outputs.store_name = &store;
    outputs.login_name = &login;
    outputs.role = &role;
    EXPECT_EQ(common::read_current_user(outputs), "zhang");
    EXPECT_EQ(store, "城南店");
    EXPECT_EQ(login, "zhang");
    EXPECT_EQ(role, "收银员");

    // The login writes the file again for another operator: nothing cached.
    write_user("李四", "店长");
    EXPECT_EQ(common::read_current_user(outputs), "李四");
    EXPECT_EQ(role, "店长");

    // Deleted while the program runs: the next reader ends the program.
    std::filesystem::remove(lib("userinfo.dat"));
    expect_fatal([] { common::read_current_user(); }, "系统关键文件错误，请与技术人员联系！错误代码：USERO");
}

// Both files written through the shared helpers must have no group or other permission bits.
TEST_F(DataFilesTest, WrittenFilesAreOwnerOnly) {
    write_system("零售");
    write_user("zhang");
    for (const char* name : {"systeminfo.dat", "userinfo.dat"}) {
        struct stat info{};
        ASSERT_EQ(::stat(lib(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

} // namespace
} // namespace services_test
