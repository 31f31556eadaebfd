// CJobInfo: the job information record the document events fill for each job and the job-control
// header builder reads. It holds 33 numbered items, each with a fixed kind (text, 16-bit number,
// 32-bit number or block of bytes) and a fixed capacity; a store that does not fit the item's
// capacity fails and leaves the item as it was.
//
// Texts are narrow text in the system's ANSI code page. This is the part of the record the header
// builder needs; filling it from the settings and the printer belongs to the document events.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

// Items the header builder reads.
enum JobInfoItem : int {
  kJobInfoDocumentName = 2,   // at most 260 characters
  kJobInfoUserName = 3,       // "UnknownUser" when the system gives none
  kJobInfoHostName = 5,       // "UnknownHost" when the system gives none
  kJobInfoPagesPerSheet = 8,  // 16-bit
  kJobInfoMonitorJobId = 10,  // job identifier given by the monitoring tool
  kJobInfoHostAddress = 15,   // ready-made attribute text of the job-owner library
  kJobInfoAccountBlock = 16,  // AccountBlock, 536 bytes
  kJobInfoJobType = 17,       // "NormalPrint", "SecurePrint", ...
  kJobInfoSecureUserId = 18,
  kJobInfoSecurePasscode = 19,
  kJobInfoMailAddress = 21,
  kJobInfoFaxLines = 22,           // ready-made fax lines, each closed by a line feed
  kJobInfoOutputMethod = 25,       // "OutputMethod" of the printer's per-user default, at most 81 bytes
  kJobInfoAccountPopupFlags = 26,  // 32-bit: which of items 27 to 33 the pop-ups filled
  kJobInfoPopupOwner = 27,
  kJobInfoPopupOwnerPassword = 28,
  kJobInfoPopupAccountId = 29,
  kJobInfoPopupAccountPassword = 30,
  kJobInfoPopupDepartmentId = 31,
  kJobInfoPopupUserName = 32,
  kJobInfoPopupAccountName = 33,
};

inline constexpr int kJobInfoItemCount = 33;

enum class JobInfoKind { kText, kShort, kDword, kBytes };

// The account block (item 16): u32 flags, then two sets of five UTF-16 strings, each in a fixed
// slot that it may fill without a terminator. Set 1 starts at byte 4, set 2 at byte 270.
struct AccountBlock {
  static constexpr std::size_t kSize = 536;
  static constexpr std::size_t kFirstSet = 4;
  static constexpr std::size_t kSecondSet = 270;
  // Slots of one set, in order, in UTF-16 units.
  enum Field { kOwner, kDepartmentId, kOwnerPassword, kAccountId, kAccountPassword };
  static constexpr std::array<std::size_t, 5> kSlotUnits = {33, 33, 17, 33, 17};
  static constexpr std::size_t kSetSize = 266;

  DWORD flags = 0;
  std::array<std::array<std::u16string, 5>, 2> sets;

  // Set 2 when flag bit 1 is set.
  bool UsesSecondAccountSet() const { return (flags & 0x2) != 0; }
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
  CJobInfo();
  virtual ~CJobInfo();

  // The kind and capacity in bytes (a text's capacity leaves out its terminator) of an item;
  // kBytes with capacity 0 for a number outside 1..33.
  static JobInfoKind KindOf(int item);
  static std::size_t CapacityOf(int item);

  // Stores bytes into a block item; false when the item is not a block or the data exceed its
  // capacity. Marks the item present.
  bool SetBytes(int item, const void* data, std::size_t size);
  bool SetShort(int item, SHORT value);
  bool SetDword(int item, DWORD value);
  // Stores a text up to its first NUL; false when the item is not a text or the text is longer
  // than its capacity.
  bool SetStringA(int item, std::string_view text);

  // The item's text; the empty text when the item is unset or not a text.
  const char* GetStringA(int item) const;
  // The text converted from the ANSI code page to UTF-16, when the item is a text and a buffer of
  // `bufferBytes` holds twice its stored length (text + terminator); false otherwise, `text`
  // untouched.
  bool GetStringW(int item, std::u16string& text, std::size_t bufferBytes) const;
  // 0 when the item is unset or not of that kind.
  SHORT GetShort(int item) const;
  DWORD GetDword(int item) const;
  // Copies a present block item when the buffer is large enough.
  bool GetBytes(int item, void* buffer, std::size_t bufferBytes) const;
  // Size in bytes of a present item (text length + 1 for a text); 0 when unset.
  DWORD GetValueSize(int item) const;
  // Items 27 to 33, when the pop-up flags (item 26) allow them: 27 bit 0, 28 bit 1, 29 bit 2,
  // 30 bit 3, 31 bit 4 (these five only while the account block's flags word is not negative),
  // 32 bit 5, 33 bit 6. Read as GetStringW reads.
  bool GetAccountStringW(int item, std::u16string& text, std::size_t bufferBytes) const;
  // The account block (item 16), read bounded by its slots; an empty block when unset.
  AccountBlock GetAccountBlock() const;

 private:
  struct Item {
    bool present = false;
    std::vector<BYTE> data;  // a text with its terminator; numbers little-endian
  };
  const Item* Present(int item, JobInfoKind kind) const;

  std::array<Item, kJobInfoItemCount> items_;
};

}  // namespace Qvpf
