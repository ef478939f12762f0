/*
 * Stores a list of typed fields as one keyed file and reads it back. The writer serializes the
 * fields, writes the header, computes the check value over the plain header and plain payload,
 * then enciphers the payload and replaces the file whole. The reader runs the same steps in
 * reverse: it checks the header, deciphers, recomputes the check, and only then parses. Both sides
 * use the same key, and each field's kind decides whether its text is converted between UTF-8 and
 * GBK.
 */
#include "platform/files/record_file.h"

#include "platform/files/sha256.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"

#include <cstdlib>
#include <cstring>

namespace platform::files {

// On disk: magic (6) | version (1) | payload length (4, little-endian) |
// check value (32) | payload enciphered with the key's keystream.
// Payload: field count (4), then per field kind (1), length (4), bytes.
// The check value is an HMAC under the key over the plain header and the
// plain payload, so a wrong key (or a changed byte) never reads as data.
namespace {

constexpr char kMagic[] = {'R', 'S', 'R', 'E', 'C', '\x1A'};
constexpr std::size_t kMagicSize = sizeof kMagic;
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kPlainHeaderSize = kMagicSize + 1 + 4;
constexpr std::size_t kHeaderSize = kPlainHeaderSize + 32;

// Keeps casual readers out, as the runtime's files did: a counter-mode
// keystream of HMAC blocks under the key.
void apply_keystream(std::string& data, const std::string& key) {
    // The same XOR serves both to encipher and to decipher. Block n's pad is the HMAC of
    // "keystream" followed by n as eight little-endian bytes. A 70-byte payload takes blocks 0, 1
    // and 2, and only 6 bytes of the third pad are used.
    for (std::size_t block = 0; block * 32 < data.size(); ++block) {
        std::string counter = "keystream";
        for (int i = 0; i < 8; ++i) counter += static_cast<char>(std::uint64_t(block) >> (8 * i));
        Digest pad = hmac_sha256(key, counter);
        for (std::size_t i = 0; i < 32 && block * 32 + i < data.size(); ++i)
            data[block * 32 + i] ^= static_cast<char>(pad[i]);
    }
}

Digest check_value(const std::string& key, std::string_view plain_header, std::string_view payload) {
    // The "check" prefix keeps these HMAC inputs apart from the "keystream" counter inputs under
    // the same key.
    std::string data = "check";
    data.append(plain_header).append(payload);
    return hmac_sha256(key, data);
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

std::uint32_t get_u32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)])) << (8 * i);
    return v;
}

RecordFileError parse_payload(std::string_view p, std::vector<RecordField>& fields) {
    if (p.size() < 4) return RecordFileError::Truncated;
    std::uint32_t count = get_u32(p, 0);
    std::size_t at = 4;
    for (std::uint32_t n = 0; n < count; ++n) {
        // Here at never exceeds p.size(), so the subtraction cannot wrap; five bytes are needed
        // for a field's kind and length before its value is read.
        if (p.size() - at < 5) return RecordFileError::Truncated;
        auto kind = static_cast<RecordField::Kind>(static_cast<unsigned char>(p[at]));
        std::uint32_t length = get_u32(p, at + 1);
        at += 5;
        if (p.size() - at < length) return RecordFileError::Truncated;
        std::string_view value = p.substr(at, length);
        at += length;
        if (kind == RecordField::Kind::Text) fields.push_back(RecordField::text(text::gbk_to_utf8(value)));
        else if (kind == RecordField::Kind::Bytes) fields.push_back(RecordField::bytes(std::string(value)));
        else return RecordFileError::Layout;
    }
    // Bytes left over after the counted fields make the payload Layout, not None.
    return at == p.size() ? RecordFileError::None : RecordFileError::Layout;
}

} // namespace

const char* record_file_error_text(RecordFileError error) {
    switch (error) {
    case RecordFileError::None: return "no error";
    case RecordFileError::Missing: return "the file does not exist or cannot be opened";
    case RecordFileError::Truncated: return "the file is shorter than it says";
    case RecordFileError::Foreign: return "the file is not a record file";
    case RecordFileError::WrongKey: return "the file does not open with this key";
    case RecordFileError::Layout: return "the file holds other fields than expected";
    case RecordFileError::WriteFailed: return "the file could not be written";
    }
    return "unknown error";
}

std::string data_file_key() {
    static constexpr char kDefault[] = "q7Rm#Lw2xT9!vKp4&Zs8NcY3@hJd6";
    static_assert(sizeof kDefault - 1 == 29);
    // An empty setting counts as unset and gives the built-in default.
    const char* setting = std::getenv("RETAIL_DATA_FILE_KEY");
    return setting && *setting ? setting : kDefault;
}

RecordFileError write_record_file(const std::string& path, const std::vector<RecordField>& fields,
                                  const std::string& key) {
    std::string payload;
    put_u32(payload, static_cast<std::uint32_t>(fields.size()));
    for (const RecordField& f : fields) {
        std::string value = f.kind == RecordField::Kind::Text ? text::utf8_to_gbk(f.value) : f.value;
        payload += static_cast<char>(f.kind);
        put_u32(payload, static_cast<std::uint32_t>(value.size()));
        payload += value;
    }
    std::string file(kMagic, kMagicSize);
    file += static_cast<char>(kVersion);
    put_u32(file, static_cast<std::uint32_t>(payload.size()));
    // At this point file holds exactly the 11-byte plain header, so the check covers magic,
    // version and length. The payload is enciphered only after the check is taken, because the
    // reader verifies the deciphered bytes.
    Digest check = check_value(key, file, payload);
    file.append(reinterpret_cast<const char*>(check.data()), check.size());
    apply_keystream(payload, key);
    file += payload;
    return replace_file(path, file, 0600) ? RecordFileError::None : RecordFileError::WriteFailed;
}

RecordFileError read_record_file(const std::string& path, const std::string& key, std::vector<RecordField>& fields,
                                 const std::vector<RecordField::Kind>& expected) {
    fields.clear();
    std::optional<std::string> file = read_whole_file(path);
    if (!file) return RecordFileError::Missing;
    std::string_view f = *file;
    // This is a prefix comparison: a file shorter than the magic that matches as far as it goes is
    // not Foreign and falls through to Truncated. The version byte is tested only when the file
    // reaches it.
    if (f.substr(0, kMagicSize) != std::string_view(kMagic, kMagicSize).substr(0, f.size()))
        return RecordFileError::Foreign;
    if (f.size() > kMagicSize && static_cast<std::uint8_t>(f[kMagicSize]) != kVersion) return RecordFileError::Foreign;
    if (f.size() < kHeaderSize) return RecordFileError::Truncated;
    std::size_t length = get_u32(f, kMagicSize + 1);
    if (f.size() - kHeaderSize < length) return RecordFileError::Truncated;
    // The stored length must match the bytes after the 43-byte header exactly; extra bytes mark
    // the file as not ours.
    if (f.size() - kHeaderSize > length) return RecordFileError::Foreign;

    std::string payload(f.substr(kHeaderSize));
    // The payload is deciphered before the check because the HMAC was taken over plain bytes; with
    // a wrong key both the pad and the check differ, so the result is WrongKey.
    apply_keystream(payload, key);
    Digest check = check_value(key, f.substr(0, kPlainHeaderSize), payload);
    if (std::memcmp(check.data(), f.data() + kPlainHeaderSize, check.size()) != 0) return RecordFileError::WrongKey;

    std::vector<RecordField> read;
    RecordFileError error = parse_payload(payload, read);
    // Only the first expected.size() kinds are compared; a file with more fields than expected
    // still passes, and the extra fields are returned too.
    if (error == RecordFileError::None && read.size() < expected.size()) error = RecordFileError::Layout;
    for (std::size_t i = 0; error == RecordFileError::None && i < expected.size(); ++i)
        if (read[i].kind != expected[i]) error = RecordFileError::Layout;
    // The caller's vector, cleared at entry, is filled only on success.
    if (error == RecordFileError::None) fields = std::move(read);
    return error;
}

} // namespace platform::files
