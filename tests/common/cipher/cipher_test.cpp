/*
 * Checks the hex RC4 cipher. Text is converted to GBK bytes, enciphered under a key and written as
 * two uppercase hex digits plus a comma per byte; deciphering reads that text back. Fixed vectors
 * pin the exact output and show it differs from standard RC4 under the same key. The other tests
 * cover empty input, loose hex layouts, round trips over many texts and keys, the hex helpers, and
 * the key taken from RETAIL_TEXT_CIPHER_KEY.
 */
#include "common/cipher.h"

#include "platform/text/text.h"
#include "tests/support/env_setting.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

using namespace common;

namespace {

// Every vector in kFixed and the GBK test's hex were computed under this key, so changing it
// breaks those expectations.
const std::string kKey = "TestKey-For-Hex-RC4-Cipher";

std::string letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// Worked out by tests/fixtures/hex_rc4_reference.py from the cipher's rules,
// with the outputs of published RC4 under the same key beside them.
struct Fixed {
    std::string text;
    std::string hex;
    std::string published_rc4;
};

// Each hex entry has three characters per enciphered byte; 管理员 gives six groups because its GBK
// form is six bytes.
const Fixed kFixed[] = {
    {"A", "94,", "36,"},
    {"password", "A5,96,9C,F6,5A,40,6A,F8,", "07,7C,FB,B2,18,0D,D5,2B,"},
    {"管理员", "6C,2B,2F,68,F9,9E,", "CE,C1,48,2C,BB,D3,"},
    {"Server=127.0.0.1;Port=3306", "86,92,9D,F3,48,5D,25,AD,BC,F9,53,5E,E9,46,F7,A5,A2,17,65,36,35,09,40,6C,64,E5,",
     "24,78,FA,B7,0A,10,9A,7E,B6,6E,D6,E7,13,4D,FF,73,A0,08,9B,89,4C,76,84,D1,7B,5C,"},
    // 200 bytes: x passes 255 and starts again at 1.
    {letters(200),
     "B4,95,8C,E1,48,49,7F,F4,E7,A4,16,02,AA,18,B6,E4,E8,35,79,30,34,42,04,27,2D,A9,71,47,26,30,95,FB,4A,7B,"
     "85,EE,1C,B9,12,34,B5,CA,3E,E9,F8,B8,B3,C1,0C,6E,D6,6F,45,B2,89,D3,F6,AE,ED,BB,35,83,B1,3A,FC,A5,BF,22,"
     "B0,C9,18,24,77,54,7B,88,94,2A,77,CF,6F,06,29,C5,F0,AB,57,90,D3,9A,CC,0D,59,7A,AD,2C,57,7E,F9,8C,88,7C,"
     "B1,83,E6,D9,22,25,9A,C2,B8,B4,AD,CB,B1,A0,C0,AD,A2,06,28,5C,53,88,D7,C2,04,35,B1,F6,C0,1F,F0,46,67,E2,"
     "BD,22,F9,41,27,F5,C5,52,7F,90,0B,9A,4F,D8,55,54,5A,28,3A,1D,3D,D1,63,FA,A6,5C,BA,00,0B,87,2C,AF,BE,28,"
     "87,DE,C1,38,09,F3,45,15,14,7A,71,28,35,0A,83,C5,A8,C6,B6,29,C5,84,D1,77,0B,EC,42,79,0D,AB,",
     "16,7F,EB,A5,0A,04,C0,27,ED,33,93,BB,50,13,BE,32,EA,2A,87,8F,4D,3D,C0,9A,32,10,97,97,CB,F9,5B,2B,1B,3B,"
     "3B,B5,F8,9C,3E,52,52,6B,BF,90,E8,C6,D6,59,A1,19,28,B7,8F,D0,8F,DB,C1,71,4F,31,44,C3,DE,A5,41,D8,6D,DD,"
     "29,BC,71,56,B2,34,3D,77,E0,E2,D4,5C,7D,39,8E,42,97,58,1F,F9,B7,AB,44,5C,E4,A1,6E,64,0A,7B,C9,B1,C5,07,"
     "04,15,EC,F1,F4,8C,52,41,02,E2,24,D9,7D,C2,CF,A1,55,E3,6B,C6,0F,44,48,2B,06,E2,FA,4C,10,B4,1E,F7,FD,1B,"
     "4A,67,85,6D,0B,8D,F0,99,7C,CE,90,2C,9E,B6,62,DE,33,63,BF,C4,C0,F5,D3,33,C7,9F,CA,7F,1B,DB,D7,88,43,CD,"
     "C3,E6,CA,EE,4D,5B,4E,5C,0D,91,7B,BB,E6,38,4F,1A,84,82,B4,40,A3,23,BF,ED,4F,60,83,93,A2,27,"},
};

} // namespace

// Each vector must match exactly, must differ from the standard RC4 output, and must decipher back
// to its text.
TEST(HexRc4, FixedOutputsFollowTheIndexRulesNotPublishedRc4) {
    for (const Fixed& f : kFixed) {
        SCOPED_TRACE(f.text.substr(0, 30));
        std::string hex = rc4_encrypt_hex(f.text, kKey);
        EXPECT_EQ(hex, f.hex);
        EXPECT_NE(hex, f.published_rc4);
        EXPECT_EQ(rc4_decrypt_hex(f.hex, kKey), f.text);
    }
}

// The text functions take UTF-8 and encipher its GBK bytes, so the byte function on the converted
// text must give the same hex. Deciphering with the byte function returns GBK, not UTF-8.
TEST(HexRc4, ChineseTextIsEncipheredAsItsGbkBytes) {
    std::string gbk = platform::text::utf8_to_gbk("管理员");
    ASSERT_EQ(gbk.size(), 6u);
    EXPECT_EQ(rc4_encrypt_hex_bytes(gbk, kKey), rc4_encrypt_hex("管理员", kKey));
    EXPECT_EQ(rc4_decrypt_hex_bytes("6C,2B,2F,68,F9,9E,", kKey), gbk);
}

// Empty text maps to empty hex both ways. The output has no random part, so the same text and key
// always encipher identically.
TEST(HexRc4, TextForm) {
    EXPECT_EQ(rc4_encrypt_hex("", kKey), "");
    EXPECT_EQ(rc4_decrypt_hex("", kKey), "");
    for (char c = ' '; c <= '~'; ++c) {
        std::string hex = rc4_encrypt_hex(std::string(1, c), kKey);
        ASSERT_EQ(hex.size(), 3u) << c;
        EXPECT_EQ(hex[2], ',');
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF,"), std::string::npos) << hex;
    }
    EXPECT_EQ(rc4_encrypt_hex("password", kKey), rc4_encrypt_hex("password", kKey));
}

// The comma-free and lowercase forms of one vector decipher to the same text. In "94A", 94
// deciphers to 'A' as in the first vector, and the lone A is read as 0A.
TEST(HexRc4, DecipherReadsAnyDigitLayout) {
    const Fixed& f = kFixed[1];
    std::string bare;
    for (char c : f.hex)
        if (c != ',') bare += c;
    EXPECT_EQ(rc4_decrypt_hex(bare, kKey), f.text);
    std::string lower;
    for (char c : f.hex) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(rc4_decrypt_hex(lower, kKey), f.text);
    // An odd count: the last lone digit is one byte of its own value.
    std::string plain = rc4_decrypt_hex_bytes("94A", kKey);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0], 'A');
    EXPECT_EQ(plain, rc4_decrypt_hex_bytes("94,0A,", kKey));
}

// The hex length is three per GBK byte, which holds for CRLF, an embedded NUL and 700 letters
// alike. The keys include a single 0xFF byte, 300 letters and Chinese text. Every byte value from
// 0 to 255 survives a round trip, and two different keys give different ciphertexts.
TEST(HexRc4, RoundTripOfAnyTextUnderAnyKey) {
    const std::string texts[] = {"x", "密码 Pass 123", "会员帐号密码：\r\n超级权限用户", letters(700),
                                 std::string("\0\x01\x7f", 3)};
    const std::string keys[] = {"k", "\xff", "ab", kKey, letters(300), "中文钥匙"};
    for (const std::string& key : keys)
        for (const std::string& text : texts) {
            std::string hex = rc4_encrypt_hex(text, key);
            EXPECT_EQ(hex.size(), 3 * platform::text::utf8_to_gbk(text).size());
            EXPECT_EQ(rc4_decrypt_hex(hex, key), text);
        }
    std::string all_bytes;
    for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
    EXPECT_EQ(rc4_decrypt_hex_bytes(rc4_encrypt_hex_bytes(all_bytes, "k"), "k"), all_bytes);
    EXPECT_NE(rc4_encrypt_hex("password", "key1"), rc4_encrypt_hex("password", "key2"));
}

// byte_to_hex writes no leading zero and shows -1 as eight Fs. hex_pair_to_int accepts either case
// and reads only leading hex digits, so "1G" is 1. It gives 0 for empty, invalid or signed text.
TEST(HexRc4, HexHelpers) {
    struct {
        int value;
        const char* hex;
    } to_hex[] = {{0, "0"}, {10, "A"}, {15, "F"}, {16, "10"}, {255, "FF"}, {4096, "1000"}, {-1, "FFFFFFFF"}};
    for (auto& c : to_hex) EXPECT_EQ(byte_to_hex(c.value), c.hex) << c.value;

    struct {
        const char* text;
        int value;
    } to_int[] = {{"FF", 255}, {"ff", 255}, {"0A", 10}, {"a", 10}, {"7", 7},
                  {"", 0},     {"ZZ", 0},   {"G1", 0},  {"1G", 1}, {"-1", 0}};
    for (auto& c : to_int) EXPECT_EQ(hex_pair_to_int(c.text), c.value) << c.text;
}

// EnvSetting controls the variable for this test. While it is unset the key falls back to a
// built-in 26-character printable key; once set, its value is returned unchanged.
TEST(HexRc4, TextCipherKeySetting) {
    testsupport::EnvSetting key{"RETAIL_TEXT_CIPHER_KEY"};
    key.unset();
    std::string builtin = text_cipher_key();
    EXPECT_EQ(builtin.size(), 26u);
    for (char c : builtin) EXPECT_TRUE(c >= ' ' && c <= '~');
    key.set("another key");
    EXPECT_EQ(text_cipher_key(), "another key");
}
