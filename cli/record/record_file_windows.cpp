// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "cli/record/record_file.h"
#include "cli/text/cli_error.h"

namespace brelmox::cli {

namespace {

// The tool takes file names as UTF-8; the system's calls want them wide.
std::wstring Wide(const std::string& text) {
  // Given no buffer and a size of 0, this first call just counts the UTF-16 units needed. The byte
  // count is passed explicitly, so no terminator is counted; std::wstring keeps its own.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

}  // namespace

// _O_BINARY keeps the '\n' that Append adds a single byte; text mode would write "\r\n".
RecordFile::RecordFile(const std::string& path)
    : path_(path),
      fd_(_wopen(Wide(path).c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY,
                 _S_IREAD | _S_IWRITE)) {
  if (fd_ < 0) {
    throw CliError(kExitFailure, path + ": cannot write the record (" + std::strerror(errno) + ")");
  }
}

// A constructor that throws leaves no object to destroy, so fd_ is an open descriptor here.
RecordFile::~RecordFile() {
  _close(fd_);
}

std::optional<std::string> RecordFile::Append(const std::string& line) {
  const std::string text = line + '\n';
  const int written = _write(fd_, text.data(), static_cast<unsigned>(text.size()));
  if (written < 0) return std::strerror(errno);
  // A short count is not an error to _write and sets no errno, hence the fixed text.
  if (static_cast<std::size_t>(written) != text.size()) return "the disk took only part of a line";
  // nullopt is returned after the flush to disk, not merely after the write.
  if (_commit(fd_) != 0) return std::strerror(errno);
  return std::nullopt;
}

}  // namespace brelmox::cli
