// Whole-file reads and replacing writes shared by the file stores.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform::files {

// The file's bytes, or nullopt when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::string& path);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so readers see the old file or the new one, never
// a part. The file gets `mode`. False on any failure (the temporary is removed).
bool replace_file(const std::string& path, std::string_view bytes, mode_t mode);

} // namespace platform::files
