// What every stand-in of an outside library shares: its services from the loader, the record of
// each call, the fail knob, handles that are pointer tokens, and small text and profile helpers.
// Compiled into each stand-in, which links no platform library; everything here is hidden, so
// that two stand-ins (or a host linking this code) never bind to each other's copies.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outside/standin_host.h"

// Marks an entry point that the stand-in exports.
#define QV_STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

// Defines QvStandInAttach for a stand-in.
#define QV_STANDIN_ATTACH \
  QV_STANDIN_EXPORT void QvStandInAttach(const QvStandInHost* host) { qvout::SetHost(host); }

namespace qvout {

// The library's file name (as recorded) and its knob key ("standin.<key>.fail").
struct Library {
  const char* file;
  const char* key;
};

void SetHost(const QvStandInHost* host);
// Null until the loader attached the stand-in.
const QvStandInHost* Host();

// One call of an entry: asks the fail knob when made, records the call when it returns.
class Call {
 public:
  // `failure` is what the entry answers when it cannot serve: no services, or a fail knob that
  // does not parse.
  Call(const Library& library, const char* entry, std::int64_t failure);
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  // True when the call must answer Result() at once and do nothing.
  bool Failed() const { return failed_; }
  std::int64_t Result() const { return result_; }
  // The call's arguments as they are recorded.
  Call& Arg(std::string_view name, std::int64_t value);
  Call& Arg(std::string_view name, const char* text);
  Call& Arg(std::string_view name, const char16_t* text);
  Call& Arg(std::string_view name, const void* pointer);  // "null" or "set"
  Call& Note(std::string_view name, std::string_view text);
  // Records the call with its result and answers it.
  template <class T>
  T Return(T result) {
    Finish(static_cast<std::int64_t>(result));
    return result;
  }
  // The fail result in the entry's own type.
  template <class T>
  T Fail() {
    Finish(result_);
    return static_cast<T>(result_);
  }

 private:
  void Finish(std::int64_t result);
  const Library& library_;
  const char* entry_;
  std::string arguments_;
  std::int64_t result_ = 0;
  bool failed_ = false;
};

// A library's objects reached by handles that are pointer tokens of the loader's table: a handle
// never comes back, not even after the library was unloaded and loaded again.
template <class T>
class HandleTable {
 public:
  ~HandleTable() {
    if (const QvStandInHost* host = Host())
      for (auto& [handle, object] : objects_) host->release_token(handle);
  }
  // The handle is the token of `tokenOf` (memory the object owns), else of the object itself.
  std::uint32_t Add(std::unique_ptr<T> object, const void* tokenOf = nullptr) {
    const QvStandInHost* host = Host();
    std::uint32_t handle = host ? host->token_of(tokenOf ? tokenOf : object.get()) : 0;
    if (handle) objects_[handle] = std::move(object);
    return handle;
  }
  T* Find(std::uint32_t handle) {
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second.get();
  }
  bool Remove(std::uint32_t handle) {
    auto it = objects_.find(handle);
    if (it == objects_.end()) return false;
    if (const QvStandInHost* host = Host()) host->release_token(handle);
    objects_.erase(it);
    return true;
  }

 private:
  std::map<std::uint32_t, std::unique_ptr<T>> objects_;
};

std::string Utf16ToUtf8(const char16_t* text);
std::u16string Utf8ToUtf16(std::string_view text);
// A text service of the host (knob, path, system text) as a string; nullopt when it has none.
std::optional<std::string> KnobText(const std::string& name);
std::optional<std::string> HostPathOf(const void* windowsPath, bool wide);
std::optional<std::string> SystemText(const char* what);
std::optional<std::string> ToAnsi(const char16_t* text);
// The host folder of the stand-in's own file, with a trailing '/'.
std::string OwnFolder();

// An INI profile: sections of KEY=VALUE lines (';' starts a comment line). Names keep their case.
struct Profile {
  std::map<std::string, std::map<std::string, std::string>> sections;
  const std::string* Find(const std::string& section, const std::string& key) const;
};
// The profile named by the knob (a Windows path), else the file `fallback` in the stand-in's own
// folder; `source` names the one read, for messages. On failure nullopt and `problem` says what is
// wrong, naming the knob or file.
// The text of that file, unparsed.
std::optional<std::string> LoadProfileText(const std::string& knob, const std::string& fallback, std::string& source,
                                           std::string& problem);
std::optional<Profile> LoadProfile(const std::string& knob, const std::string& fallback, std::string& source,
                                   std::string& problem);
std::optional<Profile> ParseProfile(std::string_view text, std::string& problem);

// Whole decimal numbers (a leading '-' allowed); nullopt for anything else.
std::optional<std::int64_t> ParseInteger(std::string_view text);

}  // namespace qvout
