// Loading module libraries and calling their entries: the file-name rule,
// the declared entries, and each way a call is refused.
#include "platform/files/program_folder.h"
#include "platform/modules/module_loader.h"
#include "tests/support/env_setting.h"
#include "tests/support/test_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace mod = platform::modules;

// A registry name maps to a library file name by one rule: a name ending in .dll, in any letter
// case, becomes lib plus its lowercased stem plus .so, so "VARENBA.DLL" gives "libvarenba.so" and
// "销售.dll" gives "lib销售.so". A bare .so name is kept as given. A path, a parent or current folder,
// an empty name or a name with a line break gives no file name.
TEST(ModuleFileName, BareNamesAreTakenAndWindowsNamesMapByOneRule) {
    const struct {
        const char* registry;
        std::optional<std::string> file;
    } cases[] = {
        {"libsalvane.so", "libsalvane.so"},
        {"Salvane.dll", "libsalvane.so"},
        {"VARENBA.DLL", "libvarenba.so"},
        {"销售.dll", "lib销售.so"},
        {"../x", std::nullopt},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"sub/lib.so", std::nullopt},
        {"c:\\lib.dll", std::nullopt},
        {"/usr/lib/libzint.so", std::nullopt},
        {"lib\n.so", std::nullopt},
    };
    // The registry name is streamed on failure, so a mismatch shows which case broke.
    for (const auto& c : cases) EXPECT_EQ(mod::module_file_name(c.registry), c.file) << c.registry;
}

// Each test gets its own program folder, pointed to by RETAIL_HOME, with both built libraries
// under modules/; TearDown removes the whole folder.
class ModuleCalls : public ::testing::Test {
protected:
    testsupport::EnvSetting home{"RETAIL_HOME"};
    std::string folder = testsupport::make_temp_folder();

    void SetUp() override {
        home.set(folder);
        std::filesystem::create_directories(folder + "/modules");
        // The copies take lib*.so names, so the rule maps TestModule.dll to this file;
        // RETAIL_TEST_MODULE and RETAIL_FOREIGN_LIBRARY give the built files' paths.
        std::filesystem::copy_file(RETAIL_TEST_MODULE, folder + "/modules/libtestmodule.so");
        std::filesystem::copy_file(RETAIL_FOREIGN_LIBRARY, folder + "/modules/libforeign.so");
    }
    void TearDown() override { testsupport::remove_tree(folder); }

    // The optional is dereferenced unchecked, so only names the file-name rule accepts may be
    // passed; every name used below is one.
    std::string path(const std::string& name) { return *mod::module_library_path(name); }
};

TEST_F(ModuleCalls, TheModuleFolderLiesUnderTheProgramFolder) {
    EXPECT_EQ(mod::module_folder(), platform::files::program_path("modules/"));
    EXPECT_EQ(path("TestModule.dll"), folder + "/modules/libtestmodule.so");
}

TEST_F(ModuleCalls, ALibraryListsTheEntriesItDeclares) {
    const auto names = mod::declared_entries(path("libtestmodule.so"));
    ASSERT_TRUE(names);
    // The names come back in the order the library lists them; the exported but undeclared 未声明入口
    // is not among them.
    EXPECT_EQ(*names, (std::vector<std::string>{"测试窗口", "记录调用"}));
    std::string why;
    // The foreign library exports 记录调用 but no entry list, so it is refused and the reason names
    // it.
    EXPECT_FALSE(mod::declared_entries(path("libforeign.so"), &why));
    EXPECT_NE(why.find("not a module library"), std::string::npos) << why;
}

// The menu keeps the library's order and captions and only its declared
// entries; the group that starts on a left-out item starts on the next.
TEST_F(ModuleCalls, ALibraryDeclaresTheMenuOfItsWindows) {
    std::string why;
    const auto menu = mod::declared_menu(path("libtestmodule.so"), &why);
    ASSERT_TRUE(menu) << why;
    std::vector<std::string> items;
    for (const mod::MenuItem& item : *menu)
        items.push_back((item.starts_group ? "-" : "") + item.entry + ">" + item.caption);
    // The menu's middle item, 未声明入口, starts a group and is dropped; the "-" on 记录调用 shows the
    // group start moved to it.
    EXPECT_EQ(items, (std::vector<std::string>{"测试窗口>打开测试窗口", "-记录调用>记录一次调用"}));
    EXPECT_FALSE(mod::declared_menu(path("libforeign.so"), &why));
    EXPECT_NE(why.find("not a module library"), std::string::npos) << why;
    // With no reason pointer given, a library file that does not exist still yields no menu.
    EXPECT_FALSE(mod::declared_menu(path("libmissing.so")));
}

TEST_F(ModuleCalls, OnlyADeclaredEntryOfAModuleLibraryRuns) {
    const struct {
        const char* library;
        const char* entry;
        int status;
    } cases[] = {
        {"libtestmodule.so", "记录调用", mod::call_ran},
        {"libtestmodule.so", "未声明入口", mod::call_entry_not_found}, // exported, not declared
        {"libtestmodule.so", "没有这个", mod::call_entry_not_found},
        {"libforeign.so", "记录调用", mod::call_load_failed},        // exports it, declares nothing
        {"libmissing.so", "记录调用", mod::call_missing_file},
    };
    for (const auto& c : cases) {
        // Window 0 and empty texts are passed; 记录调用 returns 7, which must come back in
        // entry_result.
        const mod::CallOutcome outcome = mod::call_module_entry(path(c.library), c.entry, 0, "", "", "");
        EXPECT_EQ(outcome.status, c.status) << c.library << " " << c.entry << ": " << outcome.detail;
        // Every refused call must explain itself in detail.
        if (c.status == mod::call_ran) EXPECT_EQ(outcome.entry_result, 7);
        else EXPECT_FALSE(outcome.detail.empty());
    }
}

TEST_F(ModuleCalls, AFileThatIsNoLibraryFailsToLoad) {
    // A folder named like a library is reported as a missing file, while an existing file that is
    // no shared library fails to load.
    std::filesystem::create_directories(folder + "/modules/folder.so");
    {
        std::FILE* file = std::fopen((folder + "/modules/text.so").c_str(), "w");
        std::fputs("not a library", file);
        std::fclose(file);
    }
    EXPECT_EQ(mod::call_module_entry(path("text.so"), "记录调用", 0, "", "", "").status, mod::call_load_failed);
    EXPECT_EQ(mod::call_module_entry(path("folder.so"), "记录调用", 0, "", "", "").status, mod::call_missing_file);
}

} // namespace
