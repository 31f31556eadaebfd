// CPrinterReadScope: while one lives on a thread, what loading a model's settings reads of its printer
// again and again, and what cannot change within one answer to a caller, is read once: the printer's
// per-user key path (its identity under the description's base path), its name and the identity values
// of its layout caches. A DeviceCapabilities question would otherwise read them for every value it loads.
//
// Only the scope's own printer handle is remembered, and the caller keeps it open for the scope's
// life. A key path that could not be worked out is asked for again; the identity values follow the
// writes made through this driver (the only writer of them). Outside a scope every read goes to the
// printer, so that a later answer sees whatever changed in between.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class CPrinterReadScope {
 public:
  explicit CPrinterReadScope(HANDLE printer);
  ~CPrinterReadScope();
  CPrinterReadScope(const CPrinterReadScope&) = delete;
  CPrinterReadScope& operator=(const CPrinterReadScope&) = delete;

  // The innermost scope of the calling thread for `printer`, or null.
  static CPrinterReadScope* For(HANDLE printer);

  const std::u16string* KeyPath() const { return keyPath_ ? &*keyPath_ : nullptr; }
  void RememberKeyPath(const std::u16string& path) { keyPath_ = path; }

  // The printer's name, read once per scope (empty when it cannot be read); outside a scope, read each
  // time.
  static std::u16string PrinterName(HANDLE printer);

  // The remembered answer for the identity value `name`: none when not read yet, else the value or,
  // inside, none for a value that is missing or not four bytes.
  const std::optional<DWORD>* IdentityValue(std::u16string_view name) const;
  void RememberIdentityValue(std::u16string_view name, std::optional<DWORD> value);

 private:
  HANDLE printer_;
  CPrinterReadScope* outer_;
  std::optional<std::u16string> keyPath_;
  std::optional<std::u16string> printerName_;
  std::vector<std::pair<std::u16string, std::optional<DWORD>>> identityValues_;
};

}  // namespace Qvpf
