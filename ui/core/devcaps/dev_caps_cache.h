// CDevCapsCache: stored DeviceCapabilities answers, so that answers can be given without setting the
// device model up.
//
// Three kinds of entries, each a key holding "Data" (REG_BINARY, the answer's output bytes; absent
// for single values), "Result" (REG_DWORD, the count or value) and "UpdateTime":
// - printer long entries in printer data below "DriverSettings\Capabilities\<DC>_LONGTIME", stamped
//   with the FILETIME of the cache object that stored them (only when its stamp flag is set);
// - user long entries below the user's printer key, same path, stamped with the printer entry's
//   "UpdateTime" they were made against: valid only while that still matches;
// - short entries below the user's printer key at "DriverSettings\Capabilities\<DC>", stamped with a
//   16-byte SYSTEMTIME and fresh for ten seconds within the same hour.
// Paper entries also depend on the last-write time of the spooler's forms key, saved as
// "FormDBTime" next to the entries. Nothing is read or written in the user's tree unless the user's
// key of the printer exists. Every failure answers false and changes nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

// True while an answer or entry stamped at `stamped` may still be given: the same hour of the same
// day as `now` and at most ten seconds before it.
bool IsWithinFreshWindow(const SYSTEMTIME& stamped, const SYSTEMTIME& now);

class CDevCapsCache {
 public:
  CDevCapsCache(HANDLE printer, bool stamp);
  CDevCapsCache(const CDevCapsCache&) = delete;
  CDevCapsCache& operator=(const CDevCapsCache&) = delete;
  virtual ~CDevCapsCache() = default;

  // `size` is the number of "Data" bytes to write; `data` null writes "Result" only.
  virtual bool WriteUserEntry(const std::u16string& name, const BYTE* data, DWORD size, DWORD value, bool stamp);
  // The byte count "Data" must have for a stored "Result": the host gives no buffer size, so only
  // data of exactly the size the count asks for is copied to the caller. nullopt for a count that
  // cannot be true: the entry is then not used, and the answer comes from the model.
  using DataSizeFor = std::function<std::optional<std::uint64_t>(DWORD result)>;
  // With a buffer, "Data" is copied only when its stored size is exactly `dataSize`("Result"); an
  // entry whose data has another size counts as missing. `size` receives the copied size.
  virtual bool ReadUserEntry(const std::u16string& name, BYTE* buffer, const DataSizeFor& dataSize, DWORD& size,
                             DWORD& value);
  virtual bool WritePrinterEntry(const std::u16string& name, const BYTE* data, DWORD size, DWORD value);
  virtual bool ReadPrinterEntry(const std::u16string& name, BYTE* buffer, const DataSizeFor& dataSize, DWORD& size,
                                DWORD& value);
  virtual bool IsShortEntryFresh(const std::u16string& name);
  virtual bool IsUserLongEntryValid(const std::u16string& userKey, const std::u16string& name, bool paper);
  virtual bool IsPrinterFormsTimeValid();
  virtual std::u16string GetUserEntryPath(const std::u16string& userKey, const std::u16string& name) const;
  virtual std::u16string GetPrinterEntryPath(const std::u16string& name) const;
  virtual bool StampPrinterEntry(const std::u16string& name);
  virtual void StampUserEntry(const std::u16string& name);
  virtual bool SavePrinterFormsTime();
  virtual void SaveUserFormsTime();
  virtual bool IsLocalPrinter();
  virtual bool IsFormsTimeSuspect() const { return formsTimeSuspect_; }
  virtual bool GetUserKey(std::u16string& path);
  virtual void StampUserEntryNow(const std::u16string& name);

  const FILETIME& CreationTime() const { return creationTime_; }

 private:
  HANDLE printer_;
  bool formsTimeSuspect_ = false;
  bool stamp_;
  FILETIME printerUpdateTime_{};
  FILETIME userFormsTime_{};
  FILETIME creationTime_{};
};

// Where the entries live, below "PrinterDriverData" and below the user's printer key.
inline constexpr char16_t kDevCapsKey[] = u"DriverSettings\\Capabilities";
// The spooler's forms database, whose last-write time paper entries are checked against.
inline constexpr char16_t kFormsKeyPath[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";

}  // namespace Qvpf
