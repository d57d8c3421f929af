// SPDX-License-Identifier: MIT
#pragma once
// Sets an environment variable of this process (or removes it) for as long as the object lives,
// then puts back what was there.

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace brelmox::test {

class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), old_(Get(name_)) {
    Set(name_, value);
  }
  ~ScopedEnvironment() { Set(name_, old_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
#ifdef _WIN32
  static std::optional<std::string> Get(const std::string& name) {
    char value[32768];
    const DWORD length = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
    if (length == 0 || length >= sizeof value) return std::nullopt;
    return std::string(value, length);
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
  }
#else
  static std::optional<std::string> Get(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
#endif

  std::string name_;
  std::optional<std::string> old_;
};

// The variable that chooses where the dialogs keep their logs, and the folder under it.
#ifdef _WIN32
inline constexpr const char* kStateFolderVariable = "LOCALAPPDATA";
inline constexpr const char* kLogFolderUnderState = "Brelmox Updater/logs";
#else
inline constexpr const char* kStateFolderVariable = "XDG_STATE_HOME";
inline constexpr const char* kLogFolderUnderState = "brelmox-updater/logs";
#endif

}  // namespace brelmox::test
