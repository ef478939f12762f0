#include "common/cipher.h"

#include "platform/text/text.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace common {

namespace {

// The stream cipher of every stored hex-RC4 text. Its index rules are not
// those of published RC4 and must stay as they are: the key-schedule swap
// partner is S[p - 1] with p carrying the + 1, x steps 1, 3, ..., 255 and
// wraps to 1, and b carries its + 1 into the next update.
std::string rc4_variant(std::string_view input, std::string_view key) {
    std::array<unsigned char, 256> s, k{};
    for (int m = 0; m < 256; ++m) {
        s[static_cast<std::size_t>(m)] = static_cast<unsigned char>(m);
        // An empty key leaves K all zero rather than dividing by zero.
        if (!key.empty())
            k[static_cast<std::size_t>(m)] = static_cast<unsigned char>(key[static_cast<std::size_t>(m) % key.size()]);
    }
    unsigned p = 0;
    for (std::size_t m = 0; m < 256; ++m) {
        p = (p + s[m] + k[m]) % 256 + 1;
        std::swap(s[m], s[p - 1]);
    }
    std::string out(input);
    unsigned a = 0, b = 0;
    for (char& c : out) {
        a = (a + 1) % 256 + 1;
        unsigned x = a - 1;
        b = (b + s[x]) % 256 + 1;
        unsigned y = b - 1;
        std::swap(s[x], s[y]);
        c = static_cast<char>(static_cast<unsigned char>(c) ^ s[(s[x] + s[y]) % 256]);
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string text_cipher_key() {
    static constexpr char kDefault[] = "Hx4!tWq9#Lp2@Vn7$Rk5%Jm8&Z";
    static_assert(sizeof kDefault - 1 == 26);
    const char* setting = std::getenv("RETAIL_TEXT_CIPHER_KEY");
    return setting && *setting ? setting : kDefault;
}

std::string byte_to_hex(int value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    auto v = static_cast<unsigned>(value); // "%X" reads its argument as unsigned
    std::string out;
    do {
        out.insert(out.begin(), digits[v % 16]);
        v /= 16;
    } while (v != 0);
    return out;
}

int hex_pair_to_int(std::string_view text) {
    // "0x" + text read as hexadecimal: the digits up to the first non-digit;
    // 0 when there are none.
    unsigned value = 0;
    for (char c : text) {
        int d = hex_digit(c);
        if (d < 0) break;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return static_cast<int>(value);
}

std::string rc4_encrypt_hex_bytes(std::string_view bytes, std::string_view key) {
    std::string out;
    for (char c : rc4_variant(bytes, key)) {
        std::string hex = byte_to_hex(static_cast<unsigned char>(c));
        if (hex.size() == 1) hex.insert(0, 1, '0');
        out += hex + ',';
    }
    return out;
}

std::string rc4_decrypt_hex_bytes(std::string_view hex_text, std::string_view key) {
    std::string digits;
    for (char c : hex_text)
        if (c != ',') digits += c;
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes += static_cast<char>(hex_pair_to_int(std::string_view(digits).substr(i, 2)));
    return rc4_variant(bytes, key);
}

std::string rc4_encrypt_hex(std::string_view text, std::string_view key) {
    return rc4_encrypt_hex_bytes(platform::text::utf8_to_gbk(text), key);
}

std::string rc4_decrypt_hex(std::string_view hex_text, std::string_view key) {
    return platform::text::gbk_to_utf8(rc4_decrypt_hex_bytes(hex_text, key));
}

} // namespace common
