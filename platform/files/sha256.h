// SHA-256 and HMAC-SHA-256, for the record files' keystream and check value
// (no crypto library is part of the build).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform::files {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(std::string_view data);
Digest hmac_sha256(std::string_view key, std::string_view data);

} // namespace platform::files
