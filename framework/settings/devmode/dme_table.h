// The DEVMODE emulation table: how public DEVMODE values that applications wrote for another driver
// (paper-source and media-type numbers, collation, resolution, dmFields bits) are read by this one.
// It comes from the section "DME,<n>" of the driver's ".cfg" INI file; without the file or the
// section the emulation is off. Every operation answers one of the module's status codes.
//
// Section lines are "row.key=number": row "fields", "collate", "resolution", "bin", "media" or
// "formdb"; key a setting ("merge", "mode", "default", "WindowsValue", where the row allows it) or a
// named value of the row (e.g. "bin.TRAY1=15": the application's source 15 means the driver's
// TRAY1). Numbers are decimal digits or "0x" and hexadecimal digits; anything else is ignored.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"

namespace Qvpf {

// Status codes.
inline constexpr int kDmeOk = 1;
inline constexpr int kDmeValueRead = 2;
inline constexpr int kDmeMissingArgument = -1;
inline constexpr int kDmeIndexNotAllowed = -2;
inline constexpr int kDmeNoMemory = -3;
inline constexpr int kDmeNoRecord = -4;
inline constexpr int kDmeIndexOutside = -5;

// Entry indexes.
inline constexpr int kDmeFields = 0;
inline constexpr int kDmeCollate = 1;
inline constexpr int kDmeResolution = 2;
inline constexpr int kDmeBin = 3;
inline constexpr int kDmeMedia = 4;
inline constexpr int kDmeColor = 5;
inline constexpr int kDmeEntryCount = 6;

// Key bits of the settings a row allows.
inline constexpr WORD kDmeKeyMerge = 1;
inline constexpr WORD kDmeKeyMode = 2;
inline constexpr WORD kDmeKeyDefault = 4;
inline constexpr WORD kDmeKeyWindowsValue = 8;

struct DmeRecord {
  DWORD value = 0;         // the driver's value
  DWORD windowsValue = 0;  // the application's value; for "fields" the operation (1 clear, 2 set, 0 leave)
  BYTE isExplicit = 0;     // 1 when the two differ
};

struct DmeEntry {
  WORD id = 0;
  bool changed = false;  // some value of the entry came from the file
  SHORT merge = -1;
  SHORT defaultValue = -1;
  SHORT mode = -1;
  SHORT windowsValue = -1;
  std::vector<DmeRecord> records;
};

struct DmeTableHead {
  WORD sectionPresent = 0;
  WORD formDbMode = 0;
  WORD entryCount = kDmeEntryCount;
  DmeEntry entries[kDmeEntryCount];
};

// {value, Windows value} of one explicit record, as GetWindowsValues hands them out.
struct DmeValuePair {
  DWORD value = 0;
  DWORD windowsValue = 0;
};

// The table of a ".cfg" path and section number: null when the file does not exist or holds no such
// section (a table whose section is missing emulates nothing). Release it with DmeFreeTable.
DmeTableHead* DmeLoadTable(const std::u16string& path, int section);
// True when a table was freed.
bool DmeFreeTable(DmeTableHead* table);

class CDmeTable {
 public:
  CDmeTable() = default;
  CDmeTable(const std::u16string& path, int section) { Load(path, section); }
  CDmeTable(const CDmeTable&) = delete;
  CDmeTable& operator=(const CDmeTable&) = delete;
  virtual ~CDmeTable() { Free(); }

  // Builds the table with its built-in values and, when the file has the section, the file's
  // values. A missing file leaves no table; a file without the section a table with the section
  // flag 0.
  void Load(const std::u16string& path, int section);
  void Free();
  bool IsLoaded() const { return head_ != nullptr; }
  WORD HasSection() const { return head_ ? head_->sectionPresent : 0; }
  bool IsFormDbModeOn() const { return head_ && head_->formDbMode == 1; }
  // Index 1-4.
  int GetMerge(int index, SHORT* out) const;
  // Index 2 or 5.
  int GetMode(int index, SHORT* out) const;
  // dmCollate, dmDefaultSource and dmMediaType read through their entries, written back. `devmode`
  // is the whole DEVMODE the caller may touch (its public part).
  int MapWindowsValues(DEVMODEW* devmode, std::size_t size) const;
  int ComputeFields(DWORD dmFields, SHORT dmCollate, DWORD* out) const;
  // The explicit records of entry 1, 3 or 4.
  int GetWindowsValues(int index, WORD* count, std::vector<DmeValuePair>* list) const;
  // The driver value an application's value stands for in an entry.
  DWORD Lookup(int index, DWORD windowsValue) const;
  const DmeTableHead* Head() const { return head_.get(); }

 private:
  std::unique_ptr<DmeTableHead> head_;
};

}  // namespace Qvpf
