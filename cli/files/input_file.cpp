// SPDX-License-Identifier: MIT
#include "cli/files/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "image/file_name.h"

namespace brelmox::cli {

Unreadable WhyUnreadable(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path path = PathOfFileName(file);
  const fs::file_status status = fs::status(path, error);
  // Links that lead round in a circle are told from a name that leads nowhere: "no such file"
  // would send the user looking for a file that is there.
  if (error == std::errc::too_many_symbolic_link_levels) {
    return {error_code::kSymlinkLoop, "a loop of symbolic links"};
  }
  if (status.type() == fs::file_type::not_found) return {error_code::kNoSuchFile, "no such file"};
  if (error) return {error_code::kUnreadable, "cannot be read (" + error.message() + ")"};
  if (!fs::is_regular_file(status)) return {error_code::kNotAFile, "not a file"};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return {error_code::kUnreadable, std::string("cannot be read (") + std::strerror(errno) + ")"};
  }
  return {};
}

}  // namespace brelmox::cli
