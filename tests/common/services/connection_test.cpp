// Connection texts and fallback chains for every kind. Most drivers named
// here do not exist on Linux, so the component's open operation is replaced
// by one that records the texts it is asked to open.
#include "services_fixture.h"

#include "common/cipher.h"

#include <csignal>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

namespace services_test {
namespace {

using common::ConnectionSettings;

// Base fixture for this file. Connection attempts never reach a driver: they go to a lambda that
// records each text and accepts only the ones a test allows.
class ConnectionTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // Each text is appended to attempts_ in call order, so a test can compare a whole fallback
        // chain. The attempt succeeds only if the text is in accepted_ or accept_all_ is set, so
        // with nothing set every attempt fails.
        common::set_connection_opener([this](platform::db::Database&, const std::string& text) {
            attempts_.push_back(text);
            return accepted_.count(text) > 0 || accept_all_;
        });
    }

    // The defaults build the texts expected throughout this file. The password "p;w" holds a
    // semicolon, and the expected texts show it copied into PWD= as it is. last_connection starts
    // empty, so the first successful connect always rewrites the file.
    void write_settings(const std::string& kind, const std::string& database = "retail",
                        const std::string& server = "10.0.0.5", const std::string& user = "sa",
                        const std::string& password = "p;w", const std::string& port = "3306") {
        ConnectionSettings settings;
        settings.last_connection = "";
        settings.server = server;
        settings.database = database;
        settings.user = user;
        settings.password = password;
        settings.port = port;
        settings.kind = kind;
        ASSERT_TRUE(common::write_connection_file(connect_file(), settings));
    }

    std::string connect_file() const { return lib("Connect.dat"); }

    // Only the last_connection output is set. read_connection_settings leaves outputs it was not
    // given alone, so this reads just field 1 in plain text.
    std::string stored_last_connection() {
        std::string last;
        common::ConnectionSettingsOutputs outputs;
        outputs.last_connection = &last;
        common::read_connection_settings(outputs);
        return last;
    }

    // Every text handed to the opener since the last clear, oldest first.
    std::vector<std::string> attempts_;
    // Exact texts the opener accepts when accept_all_ is false.
    std::set<std::string> accepted_;
    bool accept_all_ = false;
    // Target of connect_database in most tests. The opener ignores it, so it never really opens.
    platform::db::Database db_;
};

// ---- the kind table and the fixed-server texts -----------------------------

struct KindCase {
    const char* kind;
    // The exact and only text expected for that kind when the first attempt is accepted.
    const char* text;
};

// Names each instance after its kind string in failure output instead of a byte dump.
void PrintTo(const KindCase& c, std::ostream* os) { *os << "kind \"" << c.kind << "\""; }

class KindTableTest : public ConnectionTest, public ::testing::WithParamInterface<KindCase> {};

// With everything accepted, each kind makes exactly one attempt. The stored file then differs only
// in field 1, which holds the accepted text encrypted.
TEST_P(KindTableTest, KindChoosesTheConnectionText) {
    write_settings(GetParam().kind);
    const auto before = stored_connection_fields(connect_file());
    accept_all_ = true;
    ASSERT_TRUE(common::connect_database(db_));
    ASSERT_EQ(attempts_, std::vector<std::string>{GetParam().text});

    // Fields 2 to 7 are byte for byte what they were; field 1 is the text.
    const auto after = stored_connection_fields(connect_file());
    ASSERT_EQ(after.size(), 7u);
    for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(after[i], before[i]) << "field " << (i + 1);
    // Both directions are checked: the stored hex must decrypt to the text and must equal a fresh
    // encryption of it. This proves the encryption is deterministic under text_cipher_key, not
    // merely reversible.
    EXPECT_EQ(common::rc4_decrypt_hex(after[0], common::text_cipher_key()), GetParam().text);
    EXPECT_EQ(after[0], common::rc4_encrypt_hex(GetParam().text, common::text_cipher_key()));
}

// Used by kind 0 and by every kind string that matches none of the other kinds.
const char* const mysql_text =
    "DRIVER={MySQL ODBC 3.51 Driver};SERVER=10.0.0.5;DATABASE=retail;UID=sa;PWD=p;w;PORT=3306;";

// The kind is read as a number, not matched as a string. "1", "1.0" and "0.99999999" all give kind
// 1's text, while "1.001", "9", "-1", "", and "abc" fall back to kind 0's text. Kind 3 names the
// server HOSTNAME and adds PROTOCOL. Kind 4's text is the database value alone. Kind 7 puts
// DATABASE before SERVER.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindTableTest,
    ::testing::Values(
        KindCase{"0", mysql_text},
        KindCase{"1", "DRIVER={SQL Server};SERVER=10.0.0.5;DATABASE=retail;UID=sa;PWD=p;w;PORT=3306;"},
        KindCase{"1.0", "DRIVER={SQL Server};SERVER=10.0.0.5;DATABASE=retail;UID=sa;PWD=p;w;PORT=3306;"},
        KindCase{"0.99999999", "DRIVER={SQL Server};SERVER=10.0.0.5;DATABASE=retail;UID=sa;PWD=p;w;PORT=3306;"},
        KindCase{"2", "DRIVER={Microsoft ODBC for Oracle};SERVER=10.0.0.5;DATABASE=retail;UID=sa;PWD=p;w;PORT=3306;"},
        KindCase{"3", "DRIVER={IBM DB2 ODBC DRIVER};HOSTNAME=10.0.0.5;DATABASE=retail;PROTOCOL=TCPIP;UID=sa;PWD=p;w;"
                      "PORT=3306;"},
        KindCase{"4", "retail"},
        KindCase{"7", "DRIVER={PostgreSQL ANSI};DATABASE=retail;SERVER=10.0.0.5;PORT=3306;UID=sa;PWD=p;w;"},
        KindCase{"1.001", mysql_text}, KindCase{"9", mysql_text}, KindCase{"", mysql_text}, KindCase{"abc", mysql_text},
        KindCase{"-1", mysql_text}));

TEST_F(ConnectionTest, EmptyValuesLeaveTheirKeysEmpty) {
    // Every key is still written with an empty value. connect_database returns false because the
    // opener accepts nothing.
    write_settings("1", "", "", "", "", "");
    EXPECT_FALSE(common::connect_database(db_));
    EXPECT_EQ(attempts_, std::vector<std::string>{"DRIVER={SQL Server};SERVER=;DATABASE=;UID=;PWD=;PORT=;"});
}

TEST_F(ConnectionTest, FailedConnectionLeavesTheFileAsItWas) {
    write_settings("2");
    // Comparing inodes catches a replace-by-rename even when the new content is byte-identical.
    const ino_t inode = inode_of(connect_file());
    const auto before = stored_connection_fields(connect_file());
    EXPECT_FALSE(common::connect_database(db_));
    // Kind 2 has no fallback text: a refusal stops after one attempt.
    EXPECT_EQ(attempts_.size(), 1u);
    EXPECT_EQ(stored_connection_fields(connect_file()), before);
    EXPECT_EQ(inode_of(connect_file()), inode);
    EXPECT_TRUE(prompter_.shown().empty()) << "a failed connection is no error of its own";
}

// A rewrite happens only when the accepted text differs from the stored one, and a rewritten file
// is mode 0600.
TEST_F(ConnectionTest, SameConnectionAgainDoesNotRewriteTheFile) {
    write_settings("1");
    accept_all_ = true;
    ASSERT_TRUE(common::connect_database(db_));
    const ino_t inode = inode_of(connect_file());
    struct stat first{};
    ASSERT_EQ(::stat(connect_file().c_str(), &first), 0);
    EXPECT_EQ(first.st_mode & 0777, 0600u);

    // A fresh Database still skips the rewrite. The decision rests on the stored text, not on the
    // object passed in.
    platform::db::Database second;
    ASSERT_TRUE(common::connect_database(second));
    struct stat again{};
    ASSERT_EQ(::stat(connect_file().c_str(), &again), 0);
    EXPECT_EQ(inode_of(connect_file()), inode);
    // Seconds and nanoseconds of the modification time must both match, so even a rewrite with
    // equal content would fail here.
    EXPECT_EQ(again.st_mtim.tv_sec, first.st_mtim.tv_sec);
    EXPECT_EQ(again.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

    // Another text does rewrite it (through a new file renamed into place).
    common::ConnectionOverrides other_server;
    other_server.server = "10.0.0.6";
    ASSERT_TRUE(common::connect_database(second, other_server));
    EXPECT_NE(inode_of(connect_file()), inode);
}

TEST_F(ConnectionTest, OverridesChangeOneCallOnly) {
    write_settings("0");
    accept_all_ = true;
    const auto before = stored_connection_fields(connect_file());

    common::ConnectionOverrides overrides;
    overrides.server = "db.example";
    overrides.password = ""; // a given empty text replaces the stored one
    overrides.kind = "1";
    ASSERT_TRUE(common::connect_database(db_, overrides));
    // The text is built from the override server, the override kind 1 and the empty override
    // password. The stored database, user and port are kept.
    EXPECT_EQ(attempts_.back(), "DRIVER={SQL Server};SERVER=db.example;DATABASE=retail;UID=sa;PWD=;PORT=3306;");
    const auto after = stored_connection_fields(connect_file());
    for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(after[i], before[i]) << "field " << (i + 1);

    // Overrides are not stored: a plain call builds the kind-0 text from the file again and
    // records it.
    ASSERT_TRUE(common::connect_database(db_));
    EXPECT_EQ(attempts_.back(), mysql_text);
    EXPECT_EQ(stored_last_connection(), mysql_text);
}

// ---- PostgreSQL: ANSI first, then Unicode ----------------------------------

TEST_F(ConnectionTest, PostgresqlTriesAnsiThenUnicode) {
    const std::string ansi = "DRIVER={PostgreSQL ANSI};DATABASE=retail;SERVER=10.0.0.5;PORT=3306;UID=sa;PWD=p;w;";
    const std::string unicode = "DRIVER={PostgreSQL Unicode};DATABASE=retail;SERVER=10.0.0.5;PORT=3306;UID=sa;PWD=p;w;";
    write_settings("7");

    // Both fail: false, nothing recorded.
    EXPECT_FALSE(common::connect_database(db_));
    // ANSI is tried first, then Unicode. Neither is accepted, so last_connection stays empty.
    EXPECT_EQ(attempts_, (std::vector<std::string>{ansi, unicode}));
    EXPECT_EQ(stored_last_connection(), "");

    // Only Unicode works: it is the one recorded.
    attempts_.clear();
    accepted_ = {unicode};
    EXPECT_TRUE(common::connect_database(db_));
    EXPECT_EQ(attempts_, (std::vector<std::string>{ansi, unicode}));
    EXPECT_EQ(stored_last_connection(), unicode);

    // ANSI works: Unicode is never tried.
    attempts_.clear();
    accepted_ = {ansi, unicode};
    EXPECT_TRUE(common::connect_database(db_));
    EXPECT_EQ(attempts_, std::vector<std::string>{ansi});
    EXPECT_EQ(stored_last_connection(), ansi);
}

// ---- files: Access and dBase -----------------------------------------------

class FileDatabaseTest : public ConnectionTest {
protected:
    // Working folder is moved into work_, so a relative stored path such as shop.mdb is looked up
    // there. The data/dbf folder is also created for the data-folder lookups.
    void SetUp() override {
        ConnectionTest::SetUp();
        char buffer[4096];
        // getcwd returns null when the path does not fit the 4096-byte buffer.
        ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
        previous_cwd_ = buffer;
        work_ = folder_ + "/work";
        std::filesystem::create_directories(work_);
        std::filesystem::create_directories(folder_ + "/data/dbf");
        ASSERT_EQ(::chdir(work_.c_str()), 0);
    }
    void TearDown() override {
        // The working folder is process-wide. It is restored before the base TearDown, so no later
        // test runs inside work_.
        EXPECT_EQ(::chdir(previous_cwd_.c_str()), 0);
        ConnectionTest::TearDown();
    }
    // Creates an empty file, or empties an existing one. The connection code only checks that the
    // file exists.
    void touch(const std::string& path) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    std::string previous_cwd_, work_;
};

TEST_F(FileDatabaseTest, DataFolderIsTheProgramFoldersDataFolder) {
    // Always ends with a separator, so a file name can be appended directly.
    EXPECT_EQ(common::data_folder(), folder_ + "/data/");
}

// Kind 5 (the database value is a file): it is tried first as stored, relative to the working
// folder, then under the data folder. If neither exists no text is opened at all.
TEST_F(FileDatabaseTest, AccessLooksAtThePathThenInTheDataFolder) {
    write_settings("5", "shop.mdb", "", "", "secret");

    // Neither exists: no attempt at all.
    EXPECT_FALSE(common::connect_database(db_));
    EXPECT_TRUE(attempts_.empty());

    // Once only the data-folder copy exists, the text carries its absolute path and that text is
    // recorded.
    touch(folder_ + "/data/shop.mdb");
    accept_all_ = true;
    EXPECT_TRUE(common::connect_database(db_));
    const std::string in_data =
        "ODBC;DBQ=" + folder_ + "/data/shop.mdb;Driver={Microsoft Access Driver (*.mdb)};Pwd=secret;";
    EXPECT_EQ(attempts_, std::vector<std::string>{in_data});
    EXPECT_EQ(stored_last_connection(), in_data);

    // A file at the stored path itself comes first.
    touch(work_ + "/shop.mdb");
    attempts_.clear();
    EXPECT_TRUE(common::connect_database(db_));
    EXPECT_EQ(attempts_,
              std::vector<std::string>{"ODBC;DBQ=shop.mdb;Driver={Microsoft Access Driver (*.mdb)};Pwd=secret;"});
}

// Kind 6: the stored relative path is resolved under the data folder. The first two texts name the
// file's folder with its trailing separator; the third names the whole file.
TEST_F(FileDatabaseTest, DbaseTriesTwoFolderTextsThenFoxProWithTheWholePath) {
    const std::string file = folder_ + "/data/dbf/goods.dbf";
    touch(file);
    write_settings("6", "dbf/goods.dbf", "", "", "pw");
    const std::string folder = folder_ + "/data/dbf/";
    const std::vector<std::string> chain = {
        "ODBC;DBQ=" + folder + ";Driver={Microsoft dBASE Driver (*.dbf)};Pwd=pw;",
        "ODBC;DefaultDir=" + folder + ";DRIVER=Driver do Microsoft dBase (*.dbf);Pwd=pw;",
        "Driver={Microsoft Visual FoxPro Driver};SourceType=DBF;SourceDB=" + file +
            ";Exclusive=No;Collate=Machine;NULL=NO;Pwd=pw;",
    };
    // working is the index of the only accepted text, and working == 3 means none is accepted.
    // Example: working = 1 gives tried = 2 and connected = true, with chain[1] stored. working = 3
    // gives tried = min(4, 3) = 3 and false.
    for (std::size_t working = 0; working <= chain.size(); ++working) {
        attempts_.clear();
        accepted_.clear();
        if (working < chain.size()) accepted_.insert(chain[working]);
        const bool connected = common::connect_database(db_);
        EXPECT_EQ(connected, working < chain.size()) << working;
        const std::size_t tried = std::min(working + 1, chain.size());
        EXPECT_EQ(attempts_, std::vector<std::string>(chain.begin(), chain.begin() + static_cast<long>(tried)));
        if (connected) {
            EXPECT_EQ(stored_last_connection(), chain[working]);
        }
    }
}

TEST_F(FileDatabaseTest, DbasePathWithoutFolderNamesAnEmptyFolder) {
    touch(work_ + "/goods.dbf");
    // A name with no separator yields an empty folder, so the first two texts carry empty DBQ and
    // DefaultDir values. The last text keeps the bare name. Nothing is accepted, so all three are
    // tried.
    EXPECT_FALSE(common::connect_dbase(db_, common::data_folder(), "goods.dbf", "pw"));
    ASSERT_EQ(attempts_.size(), 3u);
    EXPECT_EQ(attempts_[0], "ODBC;DBQ=;Driver={Microsoft dBASE Driver (*.dbf)};Pwd=pw;");
    EXPECT_EQ(attempts_[1], "ODBC;DefaultDir=;DRIVER=Driver do Microsoft dBase (*.dbf);Pwd=pw;");
    EXPECT_EQ(attempts_[2], "Driver={Microsoft Visual FoxPro Driver};SourceType=DBF;SourceDB=goods.dbf;"
                            "Exclusive=No;Collate=Machine;NULL=NO;Pwd=pw;");
}

TEST(DirectoryOfPath, UpToAndIncludingTheLastSeparator) {
    // Either separator counts and whichever comes last wins; the cut keeps it. A path with none
    // gives "", and a path ending in a separator comes back whole.
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\dbf\\goods.dbf", "D:\\dbf\\"},
        {"/srv/shop/dbf/goods.dbf", "/srv/shop/dbf/"},
        {"goods.dbf", ""},
        {"", ""},
        {"a\\b/c.dbf", "a\\b/"},
        {"a/b\\c.dbf", "a/b\\"},
        {"D:\\dbf\\", "D:\\dbf\\"},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(common::directory_of_path(path), folder) << path;
}

// ---- the settings file itself ----------------------------------------------

TEST_F(ConnectionTest, ReadSettingsFillsOnlyRequestedOutputsAndReturnsTheServer) {
    // Non-ASCII values round-trip. The return value is the server field whether or not it was
    // asked for.
    write_settings("7", "零售库", "服务器一", "u", "pw", "5432");
    std::string kind, user = "untouched";
    common::ConnectionSettingsOutputs outputs;
    outputs.kind = &kind;
    EXPECT_EQ(common::read_connection_settings(outputs), "服务器一");
    EXPECT_EQ(kind, "7");
    EXPECT_EQ(user, "untouched");
}

TEST_F(ConnectionTest, UpdateReplacesOnlyTheGivenFields) {
    write_settings("0");
    const auto before = stored_connection_fields(connect_file());
    common::ConnectionFieldUpdate update;
    // Only port is set, so only field 6 may change; index 5 is left out of the comparison below.
    update.port = "3307";
    common::update_connection_file(update);
    const auto after = stored_connection_fields(connect_file());
    for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 6u}) EXPECT_EQ(after[i], before[i]) << "field " << (i + 1);
    std::string port;
    common::ConnectionSettingsOutputs outputs;
    outputs.port = &port;
    common::read_connection_settings(outputs);
    EXPECT_EQ(port, "3307");
}

// One way Connect.dat can fail, combined with the routine that meets it.
struct FileFailureCase {
    const char* name;
    // Missing means the test never writes Connect.dat at all.
    bool damaged; // else missing
    int routine;  // 0 connect_database, 1 update_connection_file, 2 read_connection_settings
    const char* message;
};

void PrintTo(const FileFailureCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over the six routine and damage combinations listed below.
class ConnectionFileFailureTest : public ConnectionTest, public ::testing::WithParamInterface<FileFailureCase> {};

TEST_P(ConnectionFileFailureTest, ShowsItsCodeAndEndsWithExitCodeOne) {
    const FileFailureCase& c = GetParam();
    // Otherwise nothing is written and the fixture's folder has no Connect.dat.
    if (c.damaged) write_garbage("Connect.dat");
    expect_fatal(
        [&] {
            if (c.routine == 0) common::connect_database(db_);
            if (c.routine == 1) {
                common::ConnectionFieldUpdate update;
                update.last_connection = "x";
                common::update_connection_file(update);
            }
            if (c.routine == 2) common::read_connection_settings();
        },
        c.message);
    // The file is checked before any connection text is built, so the opener is never reached.
    EXPECT_TRUE(attempts_.empty());
}

// Missing gives CONNO from all three routines. A damaged file gives CONND from connect_database
// but CONNR from update and read. The last argument names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Codes, ConnectionFileFailureTest,
    ::testing::Values(FileFailureCase{"ConnectMissing", false, 0, "文件系统错误，请关闭后运行！错误代码：CONNO"},
                      FileFailureCase{"UpdateMissing", false, 1, "文件系统错误，请关闭后运行！错误代码：CONNO"},
                      FileFailureCase{"ReadMissing", false, 2, "文件系统错误，请关闭后运行！错误代码：CONNO"},
                      FileFailureCase{"ConnectDamaged", true, 0, "文件系统错误，请关闭后运行！错误代码：CONND"},
                      FileFailureCase{"UpdateDamaged", true, 1, "文件系统错误，请关闭后运行！错误代码：CONNR"},
                      FileFailureCase{"ReadDamaged", true, 2, "文件系统错误，请关闭后运行！错误代码：CONNR"}),
    [](const auto& info) { return std::string(info.param.name); });

// A successful open whose text differs from the stored one must rewrite the file. Here the rewrite
// cannot be written, so the program ends with CONNW and the old file stays unchanged.
TEST_F(ConnectionTest, FailedRewriteEndsWithConnwAndKeepsTheOldFile) {
    write_settings("1");
    const auto before = stored_connection_fields(connect_file());
    accept_all_ = true;
    // The rewrite cannot be written while files may not grow past a few
    // bytes; the old file must survive whole.
    struct rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The limit and the signal's handler go back however the call ends: the
    // later tests of this process write files.
    struct SmallFiles {
        struct rlimit saved;
        void (*previous_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ~SmallFiles() {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous_handler);
        }
    };
    bool ended = false;
    int code = -1;
    {
        const SmallFiles small_files{saved};
        struct rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft limit back.
        small.rlim_cur = 16;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        try {
            // ProgramEnded is caught here to read its exit code, and the block then closes so the
            // limit is lifted before the checks write anything.
            common::connect_database(db_);
        } catch (const platform::ui::ProgramEnded& e) {
            ended = true;
            code = e.code;
        }
    }

    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 1);
    const auto& shown = only_message();
    EXPECT_EQ(shown.text, "系统关键文件错误，请与技术人员联系！CONNW");
    EXPECT_EQ(shown.caption, "错误");
    EXPECT_EQ(stored_connection_fields(connect_file()), before);
    // rfind with position 0 only matches at the start, so npos means the name does not begin with
    // "Connect.dat.". No temporary from the failed write may remain.
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/lib")) {
        EXPECT_EQ(entry.path().filename().string().rfind("Connect.dat.", 0), std::string::npos)
            << "temporary file left behind: " << entry.path();
    }
}

// A fixed message, checked through expect_fatal like the other ways this file ends the program.
TEST_F(ConnectionTest, ConnectionFailedShowsTheFixedMessageAndEnds) {
    expect_fatal([] { common::connection_failed(); }, "连接数据库服务器失败，请与管理员联系！main");
}

} // namespace
} // namespace services_test
