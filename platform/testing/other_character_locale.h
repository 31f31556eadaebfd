// Test support: an environment that names a character locale other than the process's, so that a
// setlocale(LC_CTYPE, "") anywhere would show; the environment and the locale come back at the end.
#pragma once

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace qv::test {

class OtherCharacterLocale {
 public:
  OtherCharacterLocale() : locale_(std::setlocale(LC_CTYPE, nullptr)), all_(Get("LC_ALL")), ctype_(Get("LC_CTYPE")) {
    ::unsetenv("LC_ALL");
    ::setenv("LC_CTYPE", locale_ == "C.UTF-8" ? "C" : "C.UTF-8", 1);
  }
  ~OtherCharacterLocale() {
    std::setlocale(LC_CTYPE, locale_.c_str());
    Put("LC_ALL", all_);
    Put("LC_CTYPE", ctype_);
  }
  OtherCharacterLocale(const OtherCharacterLocale&) = delete;
  OtherCharacterLocale& operator=(const OtherCharacterLocale&) = delete;

  // The process's character locale when the object was made.
  const std::string& Locale() const { return locale_; }

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Put(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  std::string locale_;
  std::optional<std::string> all_;
  std::optional<std::string> ctype_;
};

}  // namespace qv::test
