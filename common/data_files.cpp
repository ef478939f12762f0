/*
 * Reads and writes the two fixed-layout record files under the program folder through the platform
 * record-file reader and writer, using the shared data-file key. Each system-info read goes to
 * disk, unpacks the twelve fields and copies the wanted ones into the caller's non-null output
 * pointers. The current-user read prefers the operator stored by hold_signed_in_user, but only
 * while the program folder's lib/userinfo.dat path equals the one recorded at that call; otherwise
 * it reads the file. The writers emit fields in the same order and kinds as the read layouts.
 */
#include "common/data_files.h"

#include "common/messages.h"
#include "platform/files/program_folder.h"
#include "platform/files/record_file.h"

#include <optional>
#include <vector>

namespace common {

namespace files = platform::files;
using Kind = files::RecordField::Kind;

namespace {

// Field kinds of the system-info record in file order: fields 3, 9 and 12 are byte sets and the
// rest are text. write_system_info emits the same kinds in the same order.
const std::vector<Kind>& system_info_layout() {
    static const std::vector<Kind> layout = {
        Kind::Text, Kind::Text, Kind::Bytes, Kind::Text, Kind::Text, Kind::Text,
        Kind::Text, Kind::Text, Kind::Bytes, Kind::Text, Kind::Text, Kind::Bytes,
    };
    return layout;
}

const std::vector<Kind>& user_info_layout() {
    // Five text fields, in the order write_current_user writes them.
    static const std::vector<Kind> layout(5, Kind::Text);
    return layout;
}

// Reads one record of the given layout or ends the program: a file that
// cannot be opened gives the "O" code, one that cannot be read the "R" code.
std::vector<files::RecordField> read_or_end(const std::string& relative_path, const std::vector<Kind>& layout,
                                            const char* open_code, const char* read_code) {
    std::vector<files::RecordField> fields;
    const files::RecordFileError error =
        files::read_record_file(files::program_path(relative_path), files::data_file_key(), fields, layout);
    if (error == files::RecordFileError::None) return fields;
    // Only a Missing error picks the open code; any other error picks the read code.
    const char* code = error == files::RecordFileError::Missing ? open_code : read_code;
    fatal_message(std::string("系统关键文件错误，请与技术人员联系！错误代码：") + code);
}

// The signed-in operator and the current-user file of the folder it signed
// in to; a program never changes folders, but a test process does.
struct HeldUser {
    std::string path;
    UserInfoRecord record;
};

// One process-wide slot, empty until hold_signed_in_user fills it; being a function-local static,
// it is built on first use.
std::optional<HeldUser>& held_user() {
    static std::optional<HeldUser> held;
    return held;
}

void put(std::string* output, const std::string& value) {
    if (output) *output = value;
}

// The executable's file name without its folder and without what follows
// its last ".".
std::string executable_base_name() {
    // For example shop.exe gives shop and a.b.c gives a.b; a name with no dot is returned whole.
    const std::string name = files::executable_name(false);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool write_record(const std::string& path, std::vector<files::RecordField> fields) {
    return files::write_record_file(path, fields, files::data_file_key()) == files::RecordFileError::None;
}

} // namespace

std::string read_system_info(const SystemInfoOutputs& outputs) {
    const std::vector<files::RecordField> f =
        read_or_end("lib/systeminfo.dat", system_info_layout(), "SYSTEMO", "SYSTEMR");
    // One-based, so field(11) is the eleventh stored field, matching the numbering in
    // SystemInfoRecord.
    auto field = [&](int n) -> const std::string& { return f[static_cast<std::size_t>(n - 1)].value; };

    put(outputs.quote, "'");
    // An empty stored name falls back to the executable's base name, so a record written without
    // field 11 still yields a program name.
    if (outputs.program_name) *outputs.program_name = field(11).empty() ? executable_base_name() : field(11);
    put(outputs.title, field(1));
    put(outputs.caption2, field(2));
    put(outputs.field3, field(3));
    put(outputs.field4, field(4));
    put(outputs.field5, field(5));
    put(outputs.field6, field(6));
    put(outputs.field7, field(7));
    put(outputs.field8, field(8));
    put(outputs.field9, field(9));
    put(outputs.field10, field(10));
    put(outputs.field12, field(12));
    return field(1);
}

std::string read_current_user(const CurrentUserOutputs& outputs) {
    // The held operator is used only while the program folder's current-user path still equals the
    // one captured at hold time. A test process that switches folders therefore reads the new
    // folder's file.
    if (const std::optional<HeldUser>& held = held_user();
        held && held->path == files::program_path("lib/userinfo.dat")) {
        put(outputs.store_name, held->record.store_name);
        put(outputs.field2, held->record.field2);
        put(outputs.login_name, held->record.login_name);
        put(outputs.role, held->record.role);
        put(outputs.field5, held->record.field5);
        return held->record.login_name;
    }
    const std::vector<files::RecordField> f = read_or_end("lib/userinfo.dat", user_info_layout(), "USERO", "USERR");
    put(outputs.store_name, f[0].value);
    put(outputs.field2, f[1].value);
    put(outputs.login_name, f[2].value);
    put(outputs.role, f[3].value);
    put(outputs.field5, f[4].value);
    return f[2].value;
}

void hold_signed_in_user(const UserInfoRecord& record) {
    // The path is resolved now, which ties the held record to the folder in effect at sign-in.
    held_user() = HeldUser{files::program_path("lib/userinfo.dat"), record};
}

bool write_system_info(const std::string& path, const SystemInfoRecord& r) {
    using files::RecordField;
    return write_record(path, {
                                  RecordField::text(r.field1),
                                  RecordField::text(r.field2),
                                  RecordField::bytes(r.field3),
                                  RecordField::text(r.field4),
                                  RecordField::text(r.field5),
                                  RecordField::text(r.field6),
                                  RecordField::text(r.field7),
                                  RecordField::text(r.field8),
                                  RecordField::bytes(r.field9),
                                  RecordField::text(r.field10),
                                  RecordField::text(r.field11),
                                  RecordField::bytes(r.field12),
                              });
}

bool write_current_user(const std::string& path, const UserInfoRecord& r) {
    using files::RecordField;
    return write_record(path, {
                                  RecordField::text(r.store_name),
                                  RecordField::text(r.field2),
                                  RecordField::text(r.login_name),
                                  RecordField::text(r.role),
                                  RecordField::text(r.field5),
                              });
}

} // namespace common
