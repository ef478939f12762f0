// Hex-RC4 text: the form of stored passwords, connection-settings fields and
// the operator session's identity. Works on the GBK bytes of a text.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The text-cipher key: the setting RETAIL_TEXT_CIPHER_KEY when it is set,
// otherwise the built-in default (26 printable ASCII characters).
std::string text_cipher_key();

// `text` and the result of rc4_decrypt_hex are UTF-8; the cipher runs over
// their GBK bytes. The key is taken as bytes.
std::string rc4_encrypt_hex(std::string_view text, std::string_view key);
std::string rc4_decrypt_hex(std::string_view hex_text, std::string_view key);

// The same over raw bytes (no GBK conversion).
std::string rc4_encrypt_hex_bytes(std::string_view bytes, std::string_view key);
std::string rc4_decrypt_hex_bytes(std::string_view hex_text, std::string_view key);

std::string byte_to_hex(int value);
int hex_pair_to_int(std::string_view text);

} // namespace common
