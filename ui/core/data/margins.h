// CMargins: the print-margins entries as the settings hold them, read once. Entries 1 to 6 each
// keep a paper size ("MarginsEntry<i>_PaperSize", "NotDefined" for a free entry) and four margins
// ("MarginsEntry<i>_Left", "_Top", "_Right", "_Bottom"); entry 7 is the general entry for every
// other paper, from "Margins_Left" ... "Margins_Bottom", with the paper text "dummy". Margins are in
// tenths of a millimetre. A value that cannot be read is an empty text or 0.
//
// Built on the stack for one check; later changes of the settings are not followed.
#pragma once

#include <map>
#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class IDataMgr_UI;

// The numbered entries and the general one.
inline constexpr int kFirstMarginsEntry = 1;
inline constexpr int kLastNumberedMarginsEntry = 6;
inline constexpr int kGeneralMarginsEntry = 7;

struct MarginsEdges {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

class CMargins {
 public:
  explicit CMargins(IDataMgr_UI* dataMgr);
  virtual ~CMargins() = default;

  // The entry has a paper: its text is not "NotDefined". False for a number that is no entry.
  bool IsEntryDefined(int entry) const;
  // The entry's paper text; empty for a number that is no entry.
  std::string GetEntryPaperSize(int entry) const;
  // The entry's margins; false (all 0) for a number that is no entry.
  bool GetEntryMargins(int entry, MarginsEdges& margins) const;
  // Sets each of the entry's four margin settings to the first value of its "DefaultOption". False
  // for a number that is no entry, or when a setting has no default or refused it (the others are
  // still reset).
  bool ResetEntryToDefault(int entry);

 private:
  struct Entry {
    std::string paperSize;
    MarginsEdges margins;
  };
  // "MarginsEntry<i>" for a numbered entry, "Margins" for the general one.
  static std::string Prefix(int entry);

  IDataMgr_UI* dataMgr_;
  std::map<int, Entry> entries_;
};

}  // namespace Qvpf
