// Encrypted record files: what the runtime's encrypted record file was for
// lib/systeminfo.dat, lib/userinfo.dat and lib/Connect.dat. Our own
// container: a magic, a version, then typed fields (text or byte set),
// enciphered with the data-file key. Texts are UTF-8 in memory and GBK on disk.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform::files {

struct RecordField {
    enum class Kind : std::uint8_t { Text = 1, Bytes = 2 };
    Kind kind = Kind::Text;
    std::string value; // UTF-8 text, or raw bytes for a byte set

    static RecordField text(std::string v) { return {Kind::Text, std::move(v)}; }
    static RecordField bytes(std::string v) { return {Kind::Bytes, std::move(v)}; }
};

enum class RecordFileError {
    None,
    Missing,      // the file does not exist or cannot be opened
    Truncated,    // shorter than its header or its fields say
    Foreign,      // not one of our record files (wrong magic or version)
    WrongKey,     // the check value does not match under this key
    Layout,       // fields of other kinds or count than the caller expects
    WriteFailed,  // could not write or rename into place
};

const char* record_file_error_text(RecordFileError error);

// The data-file key: the setting RETAIL_DATA_FILE_KEY when it is set,
// otherwise the built-in default (29 printable ASCII characters).
std::string data_file_key();

// Writes the record whole: to a temporary file beside it, then a rename.
// The file gets mode 0600.
RecordFileError write_record_file(const std::string& path, const std::vector<RecordField>& fields,
                                  const std::string& key);

// Reads the record. `expected` (when not empty) gives the kinds the caller
// reads, in order; a file with fewer fields or other kinds is Layout. Nothing
// is returned from a file that fails any check: it is never half-read.
RecordFileError read_record_file(const std::string& path, const std::string& key, std::vector<RecordField>& fields,
                                 const std::vector<RecordField::Kind>& expected = {});

} // namespace platform::files
