// CJobInfo: the job information record the document events fill for each job and the job-control
// header builder and the renderer read. It holds 33 numbered fields, each with a fixed type and a
// fixed capacity in bytes, over one data area that keeps the fields in number order:
//
//   type 1 short (2 bytes) | 2 long (4 bytes) | 3 block (exactly its capacity)
//   type 4 text: narrow text in the ANSI code page, NUL-terminated, capacity counts the NUL
//
// A store that does not fit its field fails and leaves the field as it was. The record travels as
// its serialised form ('QvJI', little-endian, no padding):
//
//   0 u32 signature 'QvJI' | 4 u32 version 2 | 8 u32 entry count | 12 u32 bytes of the entries
//   16 entries in ascending field number: {u32 number, u32 type, u32 value size, value bytes}
//
// A text's value size is its length plus its NUL, a block's its capacity.
//
// Filling the record from the printer, the spooler and the settings belongs to the document
// events (ui/docevents/job_info_fill.h); SetJobOwnerStrings is defined beside the job-owner library
// proxy (ui/controls/outside), which the header builder and the renderer do not link.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;

enum JobInfoItem : int {
  kJobInfoJobId = 1,          // long: the spooler's job id
  kJobInfoDocumentName = 2,   // at most 260 bytes
  kJobInfoUserName = 3,       // "UnknownUser" when the system gives none
  kJobInfoPrinterName = 4,
  kJobInfoHostName = 5,       // "UnknownHost" when the system gives none
  kJobInfoHostIpAddress = 6,  // IPv4 text with the security marking on, else IPv6
  kJobInfoPortName = 7,
  kJobInfoPagesPerSheet = 8,   // short
  kJobInfoRenderShort = 9,     // short, written only on the rendering side
  kJobInfoMonitorJobId = 10,   // job identifier given by the monitoring tool
  kJobInfoOutputDestination = 11,
  kJobInfoJobOwnerName = 12,
  kJobInfoJobOwnerPassword = 13,
  kJobInfoJobOwnerString = 14,  // ready-made attribute text of the job-owner library
  kJobInfoHostAddress = 15,     // ready-made attribute text of the job-owner library
  kJobInfoAccountBlock = 16,    // AccountBlock, 536 bytes
  kJobInfoJobType = 17,         // "NormalPrint", "SecurePrint", ...
  kJobInfoSecureUserId = 18,
  kJobInfoSecurePasscode = 19,
  kJobInfoRenderText = 20,  // written only on the rendering side
  kJobInfoMailAddress = 21,
  kJobInfoFaxLines = 22,           // ready-made fax lines, each closed by a line feed
  kJobInfoFaxAnswer1 = 23,         // first line of the fax dialog's answer
  kJobInfoFaxAnswer2 = 24,         // second line
  kJobInfoOutputMethod = 25,       // "OutputMethod" of the printer's per-user default
  kJobInfoAccountPopupFlags = 26,  // short: which of fields 27 to 33 the pop-ups filled
  kJobInfoPopupOwner = 27,
  kJobInfoPopupOwnerPassword = 28,
  kJobInfoPopupAccountId = 29,
  kJobInfoPopupAccountPassword = 30,
  kJobInfoPopupDepartmentId = 31,
  kJobInfoPopupUserName = 32,
  kJobInfoPopupAccountName = 33,
};

inline constexpr int kJobInfoItemCount = 33;

// The stored type numbers of the serialised form.
enum class JobInfoKind : DWORD { kShort = 1, kLong = 2, kBlock = 3, kText = 4 };

inline constexpr DWORD kJobInfoSignature = 0x51764A49;  // 'QvJI'
inline constexpr DWORD kJobInfoVersion = 2;
inline constexpr std::size_t kJobInfoHeaderBytes = 16;
inline constexpr std::size_t kJobInfoEntryHeaderBytes = 12;

// Flag word of the account block (field 16).
inline constexpr DWORD kAccountFlagEnterName = 0x1;
inline constexpr DWORD kAccountFlagPopup = 0x2;
inline constexpr DWORD kAccountFlagFromTool = 0x80000000u;

// The account block (field 16): u32 flags, then two sets of five UTF-16 strings, each in a fixed
// slot that it may fill without a terminator. Set 1 (the settings of the account mode, or the
// accounting tool's answer) starts at byte 4, set 2 (the pop-up settings) at byte 270.
struct AccountBlock {
  static constexpr std::size_t kSize = 536;
  static constexpr std::size_t kFirstSet = 4;
  static constexpr std::size_t kSecondSet = 270;
  // Slots of one set, in order, in UTF-16 units: owner name, account id, owner password, billing
  // id, billing password.
  enum Field { kOwner, kAccountId, kOwnerPassword, kBillingId, kBillingPassword };
  static constexpr std::array<std::size_t, 5> kSlotUnits = {33, 33, 17, 33, 17};
  static constexpr std::size_t kSetSize = 266;

  DWORD flags = 0;
  std::array<std::array<std::u16string, 5>, 2> sets;

  // Set 2 when flag bit 1 is set.
  bool UsesSecondAccountSet() const { return (flags & kAccountFlagPopup) != 0; }
  const std::u16string& Selected(Field field) const { return sets[UsesSecondAccountSet() ? 1 : 0][field]; }

  // Reads a block of exactly kSize bytes; each string ends at its first NUL or at the end of its
  // slot, whichever comes first. False (block left empty) for any other size.
  bool Parse(const BYTE* data, std::size_t size);
  // The stored form; a string longer than its slot is cut to the slot.
  std::vector<BYTE> Serialize() const;
};
static_assert(AccountBlock::kFirstSet + AccountBlock::kSetSize == AccountBlock::kSecondSet);
static_assert(AccountBlock::kSecondSet + AccountBlock::kSetSize == AccountBlock::kSize);
static_assert((33 + 33 + 17 + 33 + 17) * 2 == AccountBlock::kSetSize);

class CJobInfo {
 public:
  // Reset.
  CJobInfo();
  virtual ~CJobInfo();
  CJobInfo(const CJobInfo&) = default;
  CJobInfo& operator=(const CJobInfo&) = default;

  // The type and capacity in bytes (a text's counts its NUL) of a field; a block of capacity 0 for
  // a number outside 1..33.
  static JobInfoKind KindOf(int item);
  static std::size_t CapacityOf(int item);

  // Every field absent, then 16 a zero block, 3 "UnknownUser" and 5 "UnknownHost", then 3 and 5
  // the current user and computer names when the system gives them.
  void Reset();
  // The model the job-type fields are read from; not owned.
  void Bind(CDeviceModelMgr* model) { model_ = model; }
  CDeviceModelMgr* BoundModel() const { return model_; }

  // Only for a field of the matching type; mark the field present.
  bool SetShort(int item, SHORT value);
  bool SetLong(int item, DWORD value);
  // At most the capacity; the rest of the block is zero.
  bool SetBlock(int item, const void* data, std::size_t size);
  // A text up to its first NUL, when it fits the capacity with its NUL; false otherwise, the field
  // keeps its state.
  bool SetString(int item, std::string_view text);
  // Converted to the ANSI code page first (characters it lacks become its default character).
  bool SetStringW(int item, std::u16string_view text);

  // The field's text; the empty text when the field is unset or not a text.
  const char* GetStringA(int item) const;
  // The text converted from the ANSI code page to UTF-16, when the field is a text and a buffer of
  // `bufferBytes` holds twice its stored size (text + NUL); false otherwise, `text` untouched.
  bool GetStringW(int item, std::u16string& text, std::size_t bufferBytes) const;
  // 0 when the field is unset or of another type.
  SHORT GetShort(int item) const;
  DWORD GetLong(int item) const;
  // Copies a present block field's whole capacity when the buffer holds it.
  bool GetBlock(int item, void* buffer, std::size_t bufferBytes) const;
  // 0 when absent; else 2, 4, the capacity, or the text length + 1.
  DWORD GetValueSize(int item) const;
  // Fields 27 to 33, only while field 26 is not 0: 27 to 31 need bit 0x1 to 0x10 of field 26 and
  // the accounting-tool flag of the account block clear, 32 and 33 bit 0x20 and 0x40. Read as
  // GetStringW reads.
  bool GetAccountStringW(int item, std::u16string& text, std::size_t bufferBytes) const;
  // The account block (field 16), read bounded by its slots; an empty block when unset.
  AccountBlock GetAccountBlock() const;
  bool SetAccountBlock(const AccountBlock& block);

  // Size of the serialised form.
  DWORD GetPackageSize() const;
  // Writes the serialised form; the bytes written, 0 when the buffer is null or too small.
  DWORD Serialise(BYTE* buffer, std::size_t size) const;
  std::vector<BYTE> Serialise() const;

  // The job type fields from the bound model: 17 "JobType" (or "NormalPrint") while it is empty,
  // 18 "SecurePrintUserID", 19 "SecurePrintPasscode", 21 "EMailAddress" while "MailNotify" is "On".
  // `caller` tells who asks (1 start of document, 2 the form registration); both fill alike. False
  // without a bound model.
  bool SetJobTypeFields(int caller);
  // 14 and 15 from the job-owner library of the bound model; false when either is not given.
  bool SetJobOwnerStrings();

 private:
  struct Field {
    bool present = false;
    std::uint32_t offset = 0;  // into data_
  };
  bool Store(int item, JobInfoKind kind, const void* data, std::size_t size);
  const BYTE* Present(int item, JobInfoKind kind) const;

  std::array<Field, kJobInfoItemCount> fields_{};
  std::vector<BYTE> data_;
  CDeviceModelMgr* model_ = nullptr;
};

// Pages per sheet of the settings, as field 8 takes it: "MultipleUp" ("None" 1, "2Up" 2 ... "32Up"
// 32, anything else 1), doubled for a booklet unless "pfsst_Set_N_toNlpp" is there and not "Off".
SHORT PagesPerSheetOf(CDeviceModelMgr* model);

}  // namespace Qvpf
