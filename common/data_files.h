// lib/systeminfo.dat and lib/userinfo.dat: who the program is and who signed
// in. The system-info record is read from its file by every caller. The
// operator who signed in to this program is held in memory once the sign-in
// has written lib/userinfo.dat (hold_signed_in_user): every machine of a
// shop may share one program folder, and a later sign-in elsewhere rewrites
// the file but never changes who this program runs as. A damaged file is
// fatal: its fixed message, then the program ends.
#pragma once

#include <string>

namespace common {

struct SystemInfoRecord {
    std::string field1;  // program title
    std::string field2;  // second part of the main window's caption
    std::string field3;  // byte set (a picture)
    std::string field4, field5, field6, field7, field8;
    std::string field9;  // byte set
    std::string field10;
    std::string field11; // program name; empty means the executable's name
    std::string field12; // byte set
};

struct UserInfoRecord {
    std::string store_name; // field 1
    std::string field2;
    std::string login_name; // field 3
    std::string role;       // field 4
    std::string field5;
};

// The thirteen optional outputs of read_system_info; each is written only
// when the caller supplies it (a null pointer is an omitted output).
struct SystemInfoOutputs {
    std::string* quote = nullptr;        // 1: the constant "'"
    std::string* program_name = nullptr; // 2: field 11, or the executable's name without extension
    std::string* title = nullptr;        // 3: field 1
    std::string* caption2 = nullptr;     // 4: field 2
    std::string* field3 = nullptr;       // 5
    std::string* field4 = nullptr;       // 6..10: fields 4 to 8
    std::string* field5 = nullptr;
    std::string* field6 = nullptr;
    std::string* field7 = nullptr;
    std::string* field8 = nullptr;
    std::string* field9 = nullptr;       // 11
    std::string* field10 = nullptr;      // 12
    std::string* field12 = nullptr;      // 13
};

// Returns field 1. Missing/unopenable file: SYSTEMO; unreadable record:
// SYSTEMR (error message, then end_program).
std::string read_system_info(const SystemInfoOutputs& outputs = {});

struct CurrentUserOutputs {
    std::string* store_name = nullptr;
    std::string* field2 = nullptr;
    std::string* login_name = nullptr;
    std::string* role = nullptr;
    std::string* field5 = nullptr;
};

// Returns the login name (field 3): of the operator held in memory when this
// program signed one in to its program folder, else from lib/userinfo.dat.
// USERO / USERR on a damaged file.
std::string read_current_user(const CurrentUserOutputs& outputs = {});

// Holds the operator who signed in to this program, for the program folder
// it runs on now (the sign-in writes the file too).
void hold_signed_in_user(const UserInfoRecord& record);

// Writers, for the login and the installation tool (the programs themselves
// only read these files). Files get mode 0600.
bool write_system_info(const std::string& path, const SystemInfoRecord& record);
bool write_current_user(const std::string& path, const UserInfoRecord& record);

} // namespace common
