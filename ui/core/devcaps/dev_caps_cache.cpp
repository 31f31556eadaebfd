/*
 * Keeps capability answers in two places, the printer's driver data and the current user's
 * registry tree, and decides from time stamps whether a user entry may still be given. Access by
 * entry name to the user's tree goes through GetUserKey first. The validity checks leave results
 * in members: IsUserLongEntryValid records the printer's stamp and the forms time, and
 * StampUserEntry and SaveUserFormsTime later write them, so the check must run first on the same
 * object. Both forms checks share formsTimeSuspect_, which stays set once the forms time proved
 * unusable.
 */
#include "ui/core/devcaps/dev_caps_cache.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/description/support/printer_driver_data.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/kernel/clock.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printers.h"

namespace Qvpf {

namespace {

constexpr char16_t kData[] = u"Data";
constexpr char16_t kResult[] = u"Result";
constexpr char16_t kUpdateTime[] = u"UpdateTime";
constexpr char16_t kFormDbTime[] = u"FormDBTime";

// Zero stands for "no time recorded" in printerUpdateTime_ and userFormsTime_; the methods that
// write those two test for it.
bool IsZero(const FILETIME& time) { return time.dwLowDateTime == 0 && time.dwHighDateTime == 0; }

bool Equal(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) == 0; }

// Exactly eight stored bytes as a FILETIME.
bool QueryUserFileTime(const std::u16string& path, const std::u16string& name, FILETIME& time) {
  CCurrentUserRegAccess key(path);
  DWORD size = 0;
  // The size is checked here and again after the read, since the value can change between the two
  // calls. `time` is written only after both checks, so a failure leaves the caller's value alone.
  if (!key.QueryBinaryValue(name, nullptr, size) || size != sizeof(FILETIME)) return false;
  BYTE bytes[sizeof(FILETIME)];
  size = sizeof bytes;
  if (!key.QueryBinaryValue(name, bytes, size) || size != sizeof bytes) return false;
  std::memcpy(&time, bytes, sizeof time);
  return true;
}

bool QueryPrinterFileTime(HANDLE printer, const std::u16string& subkey, const std::u16string& name, FILETIME& time) {
  DWORD size = 0;
  // The return value is not needed: size starts at 0, and any size but that of a FILETIME ends the
  // call.
  GetPrinterDataBinary(printer, subkey, name, &size, nullptr);
  if (size != sizeof(FILETIME)) return false;
  BYTE bytes[sizeof(FILETIME)];
  if (!GetPrinterDataBinary(printer, subkey, name, &size, bytes) || size != sizeof bytes) return false;
  std::memcpy(&time, bytes, sizeof time);
  return true;
}

// The last-write time of the spooler's forms key, and whether it lies before now (a time not in the
// past cannot tell whether the forms changed since).
bool ReadFormsTime(FILETIME& time, bool& inPast) {
  inPast = false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFormsKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  const LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, &time);
  // Closed before the status is looked at, so that a failed query does not leak the key.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // An equal time is not past: another change in the same clock tick would leave the same
  // last-write time.
  inPast = CompareFileTime(&now, &time) > 0;
  return true;
}

// Whether a stored count can be true and its "Data" holds exactly the bytes it asks for; `expected`
// is then that size. The size is worked out in 64 bits, so no count wraps to the size of absent data.
bool IsSoundEntry(const CDevCapsCache::DataSizeFor& dataSize, DWORD result, DWORD stored, DWORD& expected) {
  // With two bytes an entry, a count of 0x80000001 asks for 0x100000002 bytes. Cut to 32 bits that
  // would be 2 and match two stored bytes; compared in 64 bits it does not.
  const std::optional<std::uint64_t> size = dataSize(result);
  if (!size || *size != stored) return false;
  expected = stored;
  return true;
}

}  // namespace

CDevCapsCache::CDevCapsCache(HANDLE printer, bool stamp) : printer_(printer), stamp_(stamp) {
  // Taken once, so all printer entries stamped through this object carry the same time.
  GetSystemTimeAsFileTime(&creationTime_);
}

std::u16string CDevCapsCache::GetUserEntryPath(const std::u16string& userKey, const std::u16string& name) const {
  return userKey + u"\\" + kDevCapsKey + u"\\" + name;
}

std::u16string CDevCapsCache::GetPrinterEntryPath(const std::u16string& name) const {
  return std::u16string(kDevCapsKey) + u"\\" + name;
}

bool CDevCapsCache::GetUserKey(std::u16string& path) {
  if (!GetPerUserPrinterKeyPath(printer_, path)) return false;
  // Only looks for the key and does not create it. The path is already filled in when a missing
  // key makes this false.
  return CCurrentUserRegAccess(path).KeyExists();
}

bool CDevCapsCache::WriteUserEntry(const std::u16string& name, const BYTE* data, DWORD size, DWORD value,
                                   bool stamp) {
  std::u16string userKey;
  if (!GetUserKey(userKey)) return false;
  CCurrentUserRegAccess key(GetUserEntryPath(userKey, name));
  // "Data" goes before "Result" because a reader needs "Result": a new entry that fails here stays
  // unreadable. When an old entry is replaced, an old count beside data of another size fails the
  // size check.
  if (data && !key.SetBinaryValue(kData, data, size)) return false;
  const bool written = key.SetDwordValue(kResult, value);
  // Stamped last, so that a failed write is not marked fresh. The result tells of the values only,
  // not of the stamp.
  if (written && stamp) StampUserEntryNow(name);
  return written;
}

bool CDevCapsCache::ReadUserEntry(const std::u16string& name, BYTE* buffer, const DataSizeFor& dataSize, DWORD& size,
                                  DWORD& value) {
  size = 0;
  std::u16string userKey;
  if (!GetUserKey(userKey)) return false;
  CCurrentUserRegAccess key(GetUserEntryPath(userKey, name));
  DWORD result = 0;
  if (!key.QueryDwordValue(kResult, result)) return false;
  // The count is only good with its data: an application sizes the buffer of its next question
  // from it, and that question may be answered from the model.
  DWORD stored = 0;
  const bool hasData = key.QueryBinaryValue(kData, nullptr, stored);
  // Missing data counts as zero bytes, which fits an answer that is a single value: its expected
  // size is 0 and "Result" alone is enough.
  if (!hasData) stored = 0;
  DWORD expected = 0;
  if (!IsSoundEntry(dataSize, result, stored, expected)) return false;
  if (buffer) {
    // Even an empty list must have been stored with a "Data" value to be given to a caller who
    // passes a buffer.
    if (!hasData) return false;
    if (expected) {
      // Read into a temporary first, so that the caller's buffer stays untouched when the value
      // has changed size or vanished since it was measured.
      std::vector<BYTE> bytes(expected);
      DWORD got = expected;
      if (!key.QueryBinaryValue(kData, bytes.data(), got) || got != expected) return false;
      std::memcpy(buffer, bytes.data(), expected);
    }
    size = expected;
  }
  value = result;
  return true;
}

bool CDevCapsCache::WritePrinterEntry(const std::u16string& name, const BYTE* data, DWORD size, DWORD value) {
  const std::u16string path = GetPrinterEntryPath(name);
  // Same order as for the user's entries. The stamp is not written here: StampPrinterEntry is a
  // separate step.
  if (data && !SetPrinterDataBinary(printer_, path, kData, data, size)) return false;
  return SetPrinterDataDword(printer_, path, kResult, value);
}

bool CDevCapsCache::ReadPrinterEntry(const std::u16string& name, BYTE* buffer, const DataSizeFor& dataSize,
                                     DWORD& size, DWORD& value) {
  size = 0;
  const std::u16string path = GetPrinterEntryPath(name);
  DWORD result = 0;
  if (!GetPrinterDataDword(printer_, path, kResult, &result)) return false;
  // As for the user's entries: a count whose data disagrees with it is not used either.
  DWORD stored = 0;
  GetPrinterDataBinary(printer_, path, kData, &stored, nullptr);
  DWORD expected = 0;
  if (!IsSoundEntry(dataSize, result, stored, expected)) return false;
  // Unlike in ReadUserEntry, absent data is not told apart from empty data: with an expected size
  // of 0 nothing is copied and the count is given.
  if (buffer) {
    if (expected) {
      std::vector<BYTE> bytes(expected);
      DWORD got = expected;
      if (!GetPrinterDataBinary(printer_, path, kData, &got, bytes.data()) || got != expected) return false;
      std::memcpy(buffer, bytes.data(), expected);
    }
    size = expected;
  }
  value = result;
  return true;
}

void CDevCapsCache::StampUserEntryNow(const std::u16string& name) {
  std::u16string userKey;
  if (!GetUserKey(userKey)) return;
  // A 16-byte SYSTEMTIME in UTC, under the same value name that holds an 8-byte FILETIME in long
  // entries. Readers check the size, so neither kind passes for the other.
  SYSTEMTIME now{};
  GetSystemTime(&now);
  CCurrentUserRegAccess(GetUserEntryPath(userKey, name))
      .SetBinaryValue(kUpdateTime, reinterpret_cast<const BYTE*>(&now), sizeof now);
}

bool CDevCapsCache::StampPrinterEntry(const std::u16string& name) {
  // Without the stamp flag nothing is written, yet this counts as success.
  if (!stamp_) return true;
  return SetPrinterDataBinary(printer_, GetPrinterEntryPath(name), kUpdateTime,
                              reinterpret_cast<const BYTE*>(&creationTime_), sizeof creationTime_);
}

void CDevCapsCache::StampUserEntry(const std::u16string& name) {
  // The time comes from the last IsUserLongEntryValid call, so that call must have been for the
  // same name. Zero means the printer entry had no readable stamp to copy.
  if (IsZero(printerUpdateTime_)) return;
  std::u16string userKey;
  if (!GetUserKey(userKey)) return;
  CCurrentUserRegAccess(GetUserEntryPath(userKey, name))
      .SetBinaryValue(kUpdateTime, reinterpret_cast<const BYTE*>(&printerUpdateTime_), sizeof printerUpdateTime_);
}

bool CDevCapsCache::SavePrinterFormsTime() {
  FILETIME formsTime{};
  bool inPast = false;
  // A forms time that is not yet past is saved all the same; IsPrinterFormsTimeValid judges that
  // when it compares.
  if (!ReadFormsTime(formsTime, inPast)) return false;
  return SetPrinterDataBinary(printer_, kDevCapsKey, kFormDbTime, reinterpret_cast<const BYTE*>(&formsTime),
                              sizeof formsTime);
}

void CDevCapsCache::SaveUserFormsTime() {
  // Set by IsUserLongEntryValid when the user's saved forms time was missing or differed from the
  // current one.
  if (IsZero(userFormsTime_)) return;
  std::u16string userKey;
  if (!GetUserKey(userKey)) return;
  CCurrentUserRegAccess(userKey + u"\\" + kDevCapsKey)
      .SetBinaryValue(kFormDbTime, reinterpret_cast<const BYTE*>(&userFormsTime_), sizeof userFormsTime_);
}

bool IsWithinFreshWindow(const SYSTEMTIME& stamped, const SYSTEMTIME& now) {
  // Only minutes and seconds are subtracted below, so the rest must be equal. An entry stamped
  // 10:59:58 is therefore refused at 11:00:03, though only five seconds old.
  if (now.wYear != stamped.wYear || now.wMonth != stamped.wMonth || now.wDay != stamped.wDay ||
      now.wHour != stamped.wHour)
    return false;
  // Unsigned: a stamp later than now wraps to a large number and is not fresh.
  const std::uint32_t elapsed = (static_cast<std::uint32_t>(now.wMinute) - stamped.wMinute) * 60u +
                                now.wSecond - stamped.wSecond;
  // Stamped 10:05:55 and asked at 10:06:02: 1 * 60 + 2 - 55 = 7, fresh. A stamp one second ahead
  // gives 4294967295.
  return elapsed <= 10;
}

bool CDevCapsCache::IsShortEntryFresh(const std::u16string& name) {
  std::u16string userKey;
  if (!GetUserKey(userKey)) return false;
  CCurrentUserRegAccess key(GetUserEntryPath(userKey, name));
  SYSTEMTIME stored{};
  DWORD size = 0;
  if (!key.QueryBinaryValue(kUpdateTime, nullptr, size) || size != sizeof stored) return false;
  if (!key.QueryBinaryValue(kUpdateTime, reinterpret_cast<BYTE*>(&stored), size) || size != sizeof stored)
    return false;
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return IsWithinFreshWindow(stored, now);
}

bool CDevCapsCache::IsUserLongEntryValid(const std::u16string& userKey, const std::u16string& name, bool paper) {
  // Cleared first, so that StampUserEntry cannot write a stamp left over from another entry.
  printerUpdateTime_ = {};
  FILETIME userTime{};
  const bool userRead = QueryUserFileTime(GetUserEntryPath(userKey, name), kUpdateTime, userTime);
  FILETIME printerTime{};
  const bool printerRead = QueryPrinterFileTime(printer_, GetPrinterEntryPath(name), kUpdateTime, printerTime);
  // Recorded even if the user's stamp is missing or different, as that is when the user entry
  // needs to be stamped anew.
  if (printerRead) printerUpdateTime_ = printerTime;
  if (!userRead || !printerRead || !Equal(userTime, printerTime)) return false;
  if (!paper) return true;
  const bool failedBefore = formsTimeSuspect_;
  // Set before the time is read and put back only after a usable one was found, so the early
  // return below leaves the cache distrustful.
  formsTimeSuspect_ = true;
  userFormsTime_ = {};
  FILETIME userForms{};
  const bool userFormsRead = QueryUserFileTime(userKey + u"\\" + kDevCapsKey, kFormDbTime, userForms);
  FILETIME formsTime{};
  bool inPast = false;
  if (!ReadFormsTime(formsTime, inPast) || !inPast) return false;
  formsTimeSuspect_ = failedBefore;
  if (failedBefore) return false;
  if (userFormsRead && Equal(userForms, formsTime)) return true;
  // Everything but the saved forms time was in order; the current one is kept for
  // SaveUserFormsTime.
  userFormsTime_ = formsTime;
  return false;
}

bool CDevCapsCache::IsPrinterFormsTimeValid() {
  FILETIME stored{};
  // A missing saved time is merely invalid: it returns before the flag is touched and casts no
  // doubt on later checks.
  if (!QueryPrinterFileTime(printer_, kDevCapsKey, kFormDbTime, stored)) return false;
  const bool failedBefore = formsTimeSuspect_;
  formsTimeSuspect_ = true;
  FILETIME formsTime{};
  bool inPast = false;
  if (!ReadFormsTime(formsTime, inPast) || !inPast) return false;
  // A cache that once found the forms time unusable keeps distrusting it.
  formsTimeSuspect_ = failedBefore;
  return !failedBefore && Equal(stored, formsTime);
}

bool CDevCapsCache::IsLocalPrinter() {
  DWORD needed = 0;
  // The sizing call is expected to fail and report the size; success or too small a size means
  // there is nothing to read.
  if (GetPrinterW(printer_, 4, nullptr, 0, &needed) || needed < sizeof(PRINTER_INFO_4W)) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer_, 4, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  return (info->Attributes & PRINTER_ATTRIBUTE_LOCAL) != 0;
}

}  // namespace Qvpf
