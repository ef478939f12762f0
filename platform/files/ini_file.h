// Ini files with the semantics of Windows profile files: sections and keys
// match without regard to case, a missing key gives the caller's default,
// writing creates the section and the key, a key or a whole section can be
// deleted. GBK on disk, UTF-8 in memory. Every write rewrites the file
// through a temporary file and a rename, under an advisory lock, so several
// writers keep it whole.
#pragma once

#include <string>
#include <vector>

namespace platform::files {

std::string ini_read(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& default_value = "");
bool ini_write(const std::string& path, const std::string& section, const std::string& key, const std::string& value);
bool ini_delete_key(const std::string& path, const std::string& section, const std::string& key);
bool ini_delete_section(const std::string& path, const std::string& section);
std::vector<std::string> ini_sections(const std::string& path);
std::vector<std::string> ini_keys(const std::string& path, const std::string& section);

} // namespace platform::files
