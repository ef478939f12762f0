/*
 * Tests the file helpers: SHA-256 and HMAC digests, the program folder lookup, enciphered record
 * files, GBK ini files, the tab-separated error log and the single-instance lock folder. Each file
 * test runs in a fresh temporary folder from TempFolder and checks raw bytes on disk as well as
 * round trips. Failed reads are checked to leave no partial results. Several tests fork or start
 * threads to show that concurrent writers keep every key or record whole.
 */
#include "platform/files/error_log_file.h"
#include "platform/files/ini_file.h"
#include "platform/files/instance_lock.h"
#include "platform/files/program_folder.h"
#include "platform/files/record_file.h"
#include "platform/files/sha256.h"
#include "platform/text/text.h"
#include "tests/support/env_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform::files;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder from mkdtemp and removes it with all its contents in TearDown, so
// tests never see each other's files.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "retail-files-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so pattern then holds the created path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Reads a whole file as bytes with no newline translation; a missing file gives the empty
    // string.
    static std::string raw(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Replaces a file's contents with exactly these bytes, for planting damaged or hand-written
    // files.
    static void put_raw(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path dir_;
};

using testsupport::EnvSetting;

// Lowercase hex of a digest, two digits per byte, high nibble first.
std::string hex(const Digest& d) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : d) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(Sha256, KnownVectors) {
    EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million-byte input spans many 64-byte blocks, so the state carried between blocks is
    // checked.
    EXPECT_EQ(hex(sha256(std::string(1000000, 'a'))),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // RFC 4231 cases 2 and 6 (a key longer than a block).
    EXPECT_EQ(hex(hmac_sha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // A 131-byte key is longer than the 64-byte block, which sends it through the path that hashes
    // the key before padding.
    EXPECT_EQ(hex(hmac_sha256(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(ProgramFolder, SettingOrExecutableFolder) {
    EnvSetting home("RETAIL_HOME");
    home.set("/srv/shop");
    EXPECT_EQ(program_folder(), "/srv/shop");
    // RETAIL_HOME takes priority over the executable's folder, and program_path joins a relative
    // name to it.
    EXPECT_EQ(program_path("lib/Connect.dat"), "/srv/shop/lib/Connect.dat");
    // A leading slash is still joined under the program folder rather than taken as absolute, and
    // a trailing slash on the setting gives no doubled separator.
    EXPECT_EQ(program_path("/sysset.ini"), "/srv/shop/sysset.ini");
    home.set("/srv/shop/");
    EXPECT_EQ(program_path("sysset.ini"), "/srv/shop/sysset.ini");

    home.unset();
    // With the setting removed, the folder is that of the running executable, read here through
    // /proc/self/exe.
    fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(program_folder(), exe.parent_path().string());
    EXPECT_EQ(executable_name(), "platform_tests");
    EXPECT_EQ(executable_name(true), "platform_tests");
}

// ---- encrypted record files ----

using Kind = RecordField::Kind;

// Shares one key and a four-field sample mixing Chinese text, binary bytes with a NUL, 0xff and
// 0x80, and an empty text.
class RecordFile : public TempFolder {
protected:
    const std::string key = "unit-test-data-file-key-0123";
    std::vector<RecordField> sample() const {
        // The explicit length 8 keeps the bytes after the embedded NUL, which the literal alone
        // would cut off.
        return {RecordField::text("收银系统 Till 1"), RecordField::bytes(std::string("\0\x01\xff\x80 raw", 8)),
                RecordField::text(""), RecordField::text("管理员")};
    }
    const std::vector<Kind> sample_kinds = {Kind::Text, Kind::Bytes, Kind::Text, Kind::Text};

    // Pre-fills fields with a stale entry and checks that any failed read empties the vector, so a
    // caller never acts on a half-decoded record.
    RecordFileError read(const std::string& file, std::vector<RecordField>& fields,
                         const std::vector<Kind>& expected = {}) const {
        fields = {RecordField::text("left over")};
        RecordFileError e = read_record_file(file, key, fields, expected);
        if (e != RecordFileError::None) {
            EXPECT_TRUE(fields.empty()) << "half-read after " << record_file_error_text(e);
        }
        return e;
    }
};

TEST_F(RecordFile, RoundTripKeepsTextsAndBytesWithMode0600) {
    std::string file = path("systeminfo.dat");
    ASSERT_EQ(write_record_file(file, sample(), key), RecordFileError::None);
    std::vector<RecordField> fields;
    ASSERT_EQ(read(file, fields, sample_kinds), RecordFileError::None);
    ASSERT_EQ(fields.size(), 4u);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].kind, sample()[i].kind);
        EXPECT_EQ(fields[i].value, sample()[i].value);
    }
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Enciphered: neither the UTF-8 nor the GBK form of a text shows in the file.
    std::string bytes = raw(file);
    EXPECT_EQ(bytes.find("Till"), std::string::npos);
    EXPECT_EQ(bytes.find(platform::text::utf8_to_gbk("管理员")), std::string::npos);

    // Rewriting replaces the whole record and leaves no temporary beside it.
    ASSERT_EQ(write_record_file(file, {RecordField::text("x")}, key), RecordFileError::None);
    ASSERT_EQ(read(file, fields), RecordFileError::None);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].value, "x");
    // Only the record file remains in the folder, so the rewrite left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // An empty field list is valid and reads back as an empty vector, replacing the stale entry.
    ASSERT_EQ(write_record_file(file, {}, key), RecordFileError::None);
    fields = {RecordField::text("stale")};
    EXPECT_EQ(read_record_file(file, key, fields), RecordFileError::None);
    EXPECT_TRUE(fields.empty());
}

TEST_F(RecordFile, TextsAreStoredAsGbk) {
    // Same key, same keystream: a text field and a byte-set field holding the
    // text's GBK bytes give payloads that differ only in the kind byte.
    std::string a = path("a.dat"), b = path("b.dat");
    ASSERT_EQ(write_record_file(a, {RecordField::text("管理员")}, key), RecordFileError::None);
    ASSERT_EQ(write_record_file(b, {RecordField::bytes("\xB9\xDC\xC0\xED\xD4\xB1")}, key), RecordFileError::None);
    // The payloads are compared after the fixed 43-byte header, which the cut positions in
    // DamagedFilesAreRefusedWhole also straddle.
    const std::size_t header = 43;
    std::string pa = raw(a).substr(header), pb = raw(b).substr(header);
    ASSERT_EQ(pa.size(), pb.size());
    int differing = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) differing += pa[i] != pb[i];
    // Only the kind byte differs, so the text was stored as those exact bytes under the same
    // keystream.
    EXPECT_EQ(differing, 1);
}

TEST_F(RecordFile, DamagedFilesAreRefusedWhole) {
    std::string good = path("good.dat");
    ASSERT_EQ(write_record_file(good, sample(), key), RecordFileError::None);
    const std::string bytes = raw(good);
    std::vector<RecordField> fields;

    EXPECT_EQ(read(path("none.dat"), fields), RecordFileError::Missing);

    // Cuts at 0, inside the header, right after it, and inside the payload must all be reported as
    // Truncated.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{7}, std::size_t{20}, std::size_t{43},
                            bytes.size() / 2, bytes.size() - 1}) {
        put_raw(path("cut.dat"), bytes.substr(0, cut));
        EXPECT_EQ(read(path("cut.dat"), fields), RecordFileError::Truncated) << "cut at " << cut;
    }

    put_raw(path("text.dat"), "[possale]\r\nposstorer=1\r\n");
    EXPECT_EQ(read(path("text.dat"), fields), RecordFileError::Foreign);
    std::string other_version = bytes;
    // Changing byte 6 makes the file Foreign, not Truncated or WrongKey.
    other_version[6] = 2;
    put_raw(path("version.dat"), other_version);
    EXPECT_EQ(read(path("version.dat"), fields), RecordFileError::Foreign);
    put_raw(path("longer.dat"), bytes + "trailing");
    // Extra bytes after a complete record also make the file Foreign.
    EXPECT_EQ(read(path("longer.dat"), fields), RecordFileError::Foreign);

    EXPECT_EQ(read_record_file(good, key + "x", fields), RecordFileError::WrongKey);
    EXPECT_TRUE(fields.empty());
    // An empty key is refused as a wrong key as well.
    EXPECT_EQ(read_record_file(good, "", fields), RecordFileError::WrongKey);
    for (std::size_t at : {std::size_t{20}, std::size_t{50}, bytes.size() - 1}) {
        std::string flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        put_raw(path("flipped.dat"), flipped);
        // One flipped bit, whether in the header at byte 20 or in the payload, is reported as
        // WrongKey, the same as a wrong key.
        EXPECT_EQ(read(path("flipped.dat"), fields), RecordFileError::WrongKey) << "byte " << at;
    }

    // {Text, Text} fails because the second stored field is Bytes, and five kinds fail because
    // only four fields are stored.
    EXPECT_EQ(read(good, fields, {Kind::Text, Kind::Text}), RecordFileError::Layout);
    EXPECT_EQ(read(good, fields, {Kind::Text, Kind::Bytes, Kind::Text, Kind::Text, Kind::Text}),
              RecordFileError::Layout);
    // Fewer kinds than fields is fine: the caller reads what it knows.
    EXPECT_EQ(read(good, fields, {Kind::Text, Kind::Bytes}), RecordFileError::None);
    // All four fields are still returned, though only two kinds were checked.
    EXPECT_EQ(fields.size(), 4u);
}

TEST_F(RecordFile, WriteFailureAndKeySetting) {
    // A missing parent folder is not created, so the write fails.
    EXPECT_EQ(write_record_file(path("no/such/folder/x.dat"), sample(), key), RecordFileError::WriteFailed);

    EnvSetting key("RETAIL_DATA_FILE_KEY");
    key.unset();
    std::string builtin = data_file_key();
    // With no RETAIL_DATA_FILE_KEY setting, a built-in key of 29 printable ASCII characters is
    // used.
    EXPECT_EQ(builtin.size(), 29u);
    for (char c : builtin) EXPECT_TRUE(c >= ' ' && c <= '~');
    key.set("site key");
    EXPECT_EQ(data_file_key(), "site key");
}

// ---- ini files ----

class IniFile : public TempFolder {};

TEST_F(IniFile, ProfileSemantics) {
    std::string ini = path("sysset.ini");
    // A read from a file that does not exist returns the given default.
    EXPECT_EQ(ini_read(ini, "possale", "posstorer", "none"), "none"); // no file yet
    EXPECT_TRUE(ini_sections(ini).empty());

    // Hand-written content with a comment line, mixed line endings and blanks around key and
    // value, then re-encoded to GBK, the form the reader expects on disk.
    put_raw(ini, "; comment\r\n[PosSale]\r\n  PosStorer =  7 \t\r\nadminuser=管\r\n\r\n[print]\nprinter=pdf\n");
    put_raw(ini, platform::text::utf8_to_gbk(raw(ini)));
    // Section and key names match ignoring case, and the value is trimmed of surrounding spaces
    // and tabs.
    EXPECT_EQ(ini_read(ini, "possale", "posstorer"), "7");
    EXPECT_EQ(ini_read(ini, "POSSALE", "ADMINUSER"), "管");
    EXPECT_EQ(ini_read(ini, "print", "printer"), "pdf");
    EXPECT_EQ(ini_read(ini, "print", "posstorer", "dflt"), "dflt");
    EXPECT_EQ(ini_read(ini, "nosection", "printer", "dflt"), "dflt");
    // Names come back in file order, spelled as in the file.
    EXPECT_EQ(ini_sections(ini), (std::vector<std::string>{"PosSale", "print"}));
    EXPECT_EQ(ini_keys(ini, "possale"), (std::vector<std::string>{"PosStorer", "adminuser"}));

    // Writing replaces a key in place, adds a key to its section and a section at the end.
    EXPECT_TRUE(ini_write(ini, "POSSALE", "posstorer", "9"));
    EXPECT_TRUE(ini_write(ini, "possale", "vascasboin", "COM1"));
    EXPECT_TRUE(ini_write(ini, "display", "port", "COM2"));
    EXPECT_EQ(ini_read(ini, "possale", "posstorer"), "9");
    EXPECT_EQ(ini_keys(ini, "possale"), (std::vector<std::string>{"PosStorer", "adminuser", "vascasboin"}));
    EXPECT_EQ(ini_read(ini, "display", "port"), "COM2");
    EXPECT_EQ(ini_read(ini, "print", "printer"), "pdf");
    // The leading comment and its CRLF survive all the rewrites.
    EXPECT_EQ(raw(ini).substr(0, 11), "; comment\r\n");

    EXPECT_TRUE(ini_delete_key(ini, "PosSale", "AdminUser"));
    EXPECT_EQ(ini_read(ini, "possale", "adminuser", "gone"), "gone");
    EXPECT_EQ(ini_read(ini, "possale", "vascasboin"), "COM1");
    EXPECT_TRUE(ini_delete_section(ini, "POSSALE"));
    EXPECT_EQ(ini_sections(ini), (std::vector<std::string>{"print", "display"}));
    EXPECT_EQ(ini_read(ini, "possale", "vascasboin", "gone"), "gone");
    // Deleting a key from a section that does not exist still reports success.
    EXPECT_TRUE(ini_delete_key(ini, "nosection", "x"));

    // A new file is created by the first write.
    std::string fresh = path("new.ini");
    EXPECT_TRUE(ini_write(fresh, "a", "b", "c"));
    // The first write creates the file with CRLF line endings.
    EXPECT_EQ(raw(fresh), "[a]\r\nb=c\r\n");
}

// A read may keep what it read, but never past a change: the same size
// written in place, a file put in its place, a file taken away.
TEST_F(IniFile, EveryReadSeesTheFileAsItIsNow) {
    const std::string ini = path("sysset.ini");
    const std::string other = path("other.ini");
    const std::pair<std::function<void()>, const char*> steps[] = {
        {[&] { put_raw(ini, "[possale]\r\nprintchuku=0\r\n"); }, "0"},
        {[&] { put_raw(ini, "[possale]\r\nprintchuku=1\r\n"); }, "1"},
        {[&] {
             put_raw(other, "[possale]\r\nprintchuku=2\r\n");
             fs::rename(other, ini);
         },
         "2"},
        {[&] { EXPECT_TRUE(ini_write(ini, "possale", "printchuku", "3")); }, "3"},
        {[&] { fs::remove(ini); }, "none"},
        {[&] { put_raw(ini, "[possale]\r\nprintchuku=4\r\n"); }, "4"},
    };
    // Two reads after each change show that nothing cached outlives a same-size overwrite, a
    // rename over the file or its removal.
    for (const auto& [change, expected] : steps) {
        change();
        for (int read = 0; read < 2; ++read)
            EXPECT_EQ(ini_read(ini, "possale", "printchuku", "none"), expected) << "read " << read;
    }
}

TEST_F(IniFile, ChineseIsStoredAsGbkOnDisk) {
    std::string ini = path("form.ini");
    ASSERT_TRUE(ini_write(ini, "表单", "名称", "销售"));
    // The file holds the GBK form, and reading decodes it back to the UTF-8 value.
    EXPECT_EQ(raw(ini), "[\xB1\xED\xB5\xA5]\r\n\xC3\xFB\xB3\xC6=\xCF\xFA\xCA\xDB\r\n");
    EXPECT_EQ(ini_read(ini, "表单", "名称"), "销售");
}

TEST_F(IniFile, ConcurrentWritersLoseNoKey) {
    std::string ini = path("shared.ini");
    auto writer = [&](const std::string& prefix) {
        for (int i = 0; i < 100; ++i) ini_write(ini, "keys", prefix + std::to_string(i), std::to_string(i));
    };
    // A child process, a thread and the parent each add 100 distinct keys to one file at once, so
    // ini_write has to serialise its read-modify-write across processes as well as threads.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        writer("child");
        ::_exit(0);
    }
    std::thread thread(writer, "thread");
    writer("parent");
    thread.join();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::vector<std::string> keys = ini_keys(ini, "keys");
    // 300 distinct keys show that no writer's rewrite dropped a key another writer had added.
    EXPECT_EQ(keys.size(), 300u);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 300u);
    for (const char* prefix : {"child", "thread", "parent"})
        for (int i = 0; i < 100; i += 33)
            EXPECT_EQ(ini_read(ini, "keys", prefix + std::to_string(i)), std::to_string(i));
}

// ---- error log ----

class ErrorLog : public TempFolder {};

TEST_F(ErrorLog, AppendsWholeRecordsThatSurviveAnyText) {
    std::string log = path("errorlog.dat");
    std::vector<ErrorLogRecord> records;
    // An append to a log that was never created fails and must not create the file.
    EXPECT_FALSE(append_error_log(log, {"admin", "2009-03-07 09:05:03", "x"}));
    EXPECT_FALSE(fs::exists(log)); // never created by an append
    EXPECT_FALSE(read_error_log(log, records));

    // A freshly created log reads as zero records.
    ASSERT_TRUE(create_error_log(log));
    ASSERT_TRUE(read_error_log(log, records));
    EXPECT_TRUE(records.empty());

    // The records hold tabs, newlines, backslashes and empty fields that the escaping must carry
    // through. The last one holds characters whose GBK encoding contains a backslash byte that
    // must not be read as an escape.
    const std::vector<ErrorLogRecord> written = {
        {"管理员", "2009-03-07 09:05:03", "对数据表goods改记录时操作错误！改数据记录"},
        {"a\tb", "", "line1\nline2\r\n\ttab \\ back\\n slash"},
        {"", "2024-12-31 23:59:59", ""},
        {"乗", "t", "俓刓\\"}, // in GBK their trail byte is 0x5C, a backslash
    };
    for (const auto& r : written) ASSERT_TRUE(append_error_log(log, r));
    ASSERT_TRUE(read_error_log(log, records));
    ASSERT_EQ(records.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(records[i].login_name, written[i].login_name);
        EXPECT_EQ(records[i].date_time, written[i].date_time);
        EXPECT_EQ(records[i].message, written[i].message);
    }
    // Texts are stored on disk as GBK.
    EXPECT_NE(raw(log).find(platform::text::utf8_to_gbk("管理员")), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // Like record files, the log is readable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ErrorLog, DamageIsReported) {
    std::string log = path("errorlog.dat");
    ASSERT_TRUE(create_error_log(log));
    ASSERT_TRUE(append_error_log(log, {"admin", "2009-03-07 09:05:03", "message"}));
    const std::string good = raw(log);
    std::vector<ErrorLogRecord> records;
    // Each kind of damage must fail the whole read, even when every earlier record is intact.
    const std::string damaged[] = {
        good.substr(0, good.size() - 1),   // last record cut short
        "not a log\n",                      // foreign file
        good + "only\ttwo\n",               // too few fields
        good + "a\tb\tc\td\n",              // too many fields
        good + "a\tb\tbad \\q escape\n",    // unknown escape
    };
    for (const std::string& bytes : damaged) {
        put_raw(log, bytes);
        records = {{"stale", "", ""}};
        // The stale entry shows that a failed read clears records.
        EXPECT_FALSE(read_error_log(log, records)) << bytes;
        EXPECT_TRUE(records.empty());
    }
}

TEST_F(ErrorLog, TwoProcessesAppendingKeepEveryRecordWhole) {
    std::string log = path("errorlog.dat");
    ASSERT_TRUE(create_error_log(log));
    // 200 such records per writer show that appends are kept whole by the log itself and not by
    // the size of the writes.
    const std::string message(3000, 'm'); // larger than a pipe-atomic write
    auto append_all = [&](const std::string& who) {
        for (int i = 0; i < 200; ++i)
            if (!append_error_log(log, {who, std::to_string(i), message + "\n" + std::to_string(i)})) return false;
        return true;
    };
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child's exit status says whether all of its appends succeeded.
    if (child == 0) ::_exit(append_all("child") ? 0 : 1);
    EXPECT_TRUE(append_all("parent"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::vector<ErrorLogRecord> records;
    ASSERT_TRUE(read_error_log(log, records));
    ASSERT_EQ(records.size(), 400u);
    // Tracks the next expected counter for each writer. The two writers' records may interleave,
    // but each writer's own must appear in order from 0 to 199.
    std::map<std::string, int> next = {{"child", 0}, {"parent", 0}};
    for (const auto& r : records) {
        ASSERT_TRUE(next.count(r.login_name)) << r.login_name;
        int& n = next[r.login_name];
        EXPECT_EQ(r.date_time, std::to_string(n)); // each writer's records stay in order
        EXPECT_EQ(r.message, message + "\n" + std::to_string(n));
        ++n;
    }
    EXPECT_EQ(next["child"], 200);
    EXPECT_EQ(next["parent"], 200);
}

// Without XDG_RUNTIME_DIR the single-instance lock lives in retail-<uid> of
// the temporary folder, which anybody could have made first: only a real
// folder of the user's own is taken, closed to others.
TEST(InstanceLockFolder, OnlyAPrivateFolderOfTheUsersOwnHoldsTheLock) {
    namespace fs = std::filesystem;
    testsupport::EnvSetting runtime{"XDG_RUNTIME_DIR"};
    testsupport::EnvSetting temporary{"TMPDIR"};
    runtime.unset();
    // TMPDIR points at a base folder for this process only, so the test never touches a shared
    // retail-<uid> folder.
    const fs::path base = fs::temp_directory_path() / ("retail-lock-test-" + std::to_string(::getpid()));
    fs::create_directories(base);
    temporary.set(base.string());
    const fs::path folder = base / ("retail-" + std::to_string(::getuid()));
    // fallback_runtime_folder only works out the path; user_runtime_folder below also creates and
    // checks the folder.
    EXPECT_EQ(platform::files::fallback_runtime_folder(), folder.string());

    // Made fresh: the user's own, mode 0700; one open to others is closed.
    EXPECT_EQ(platform::files::user_runtime_folder(), folder.string());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    // The folder is opened to everyone, and taking the lock shows that it is closed back to
    // owner-only access.
    fs::permissions(folder, fs::perms::all);
    platform::files::InstanceLock lock;
    EXPECT_TRUE(lock.try_acquire("test"));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    lock.release();

    // A link to somewhere else is refused.
    fs::remove_all(folder);
    fs::create_directories(base / "elsewhere");
    // A symbolic link in the folder's place is refused even though it leads to a real folder, and
    // try_acquire reports this through folder_refused.
    fs::create_directory_symlink(base / "elsewhere", folder);
    EXPECT_EQ(platform::files::user_runtime_folder(), "");
    EXPECT_FALSE(lock.try_acquire("test"));
    EXPECT_TRUE(lock.folder_refused());

    // So is a folder someone else owns (only root can make one here).
    fs::remove(folder);
    fs::create_directory(folder);
    // Only root can hand the folder to another user, so this part runs only as root.
    if (::getuid() == 0 && ::chown(folder.c_str(), 65534, 65534) == 0) {
        EXPECT_EQ(platform::files::user_runtime_folder(), "");
        EXPECT_FALSE(lock.try_acquire("test"));
        EXPECT_TRUE(lock.folder_refused());
    }
    fs::remove_all(base);
}

} // namespace
