/*
 * Copies the print margin settings into a map while the object is built and answers queries from
 * that map alone. The constructor reads the entries through the data manager, and the query
 * methods only look them up by number. A reset works the other way: it writes to the data manager
 * and leaves the map as it was.
 */
#include "ui/core/data/margins.h"

#include <vector>

#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr const char* kNotDefined = "NotDefined";
constexpr const char* kEdgeSuffixes[] = {"_Left", "_Top", "_Right", "_Bottom"};

// Anything but S_OK gives 0, so a setting that cannot be read looks the same as a margin of 0.
LONG ReadNumber(IDataMgr_UI* dataMgr, const std::string& feature) {
  LONG value = 0;
  if (dataMgr->GetCurrentOptionValue(feature, &value) != S_OK) return 0;
  return value;
}

}  // namespace

CMargins::CMargins(IDataMgr_UI* dataMgr) : dataMgr_(dataMgr) {
  // Without a data manager the map stays empty, and each entry number is then treated as unknown.
  if (!dataMgr_) return;
  for (int entry = kFirstMarginsEntry; entry <= kGeneralMarginsEntry; ++entry) {
    const std::string prefix = Prefix(entry);
    Entry& record = entries_[entry];
    if (entry == kGeneralMarginsEntry) {
      record.paperSize = "dummy";
    } else if (dataMgr_->GetValue(prefix + "_PaperSize", record.paperSize) != S_OK) {
      record.paperSize.clear();
    }
    record.margins.left = ReadNumber(dataMgr_, prefix + "_Left");
    record.margins.top = ReadNumber(dataMgr_, prefix + "_Top");
    record.margins.right = ReadNumber(dataMgr_, prefix + "_Right");
    record.margins.bottom = ReadNumber(dataMgr_, prefix + "_Bottom");
  }
}

std::string CMargins::Prefix(int entry) {
  return entry <= kLastNumberedMarginsEntry ? "MarginsEntry" + std::to_string(entry) : std::string("Margins");
}

bool CMargins::IsEntryDefined(int entry) const {
  auto it = entries_.find(entry);
  return it != entries_.end() && it->second.paperSize != kNotDefined;
}

std::string CMargins::GetEntryPaperSize(int entry) const {
  auto it = entries_.find(entry);
  return it == entries_.end() ? std::string() : it->second.paperSize;
}

bool CMargins::GetEntryMargins(int entry, MarginsEdges& margins) const {
  auto it = entries_.find(entry);
  margins = it == entries_.end() ? MarginsEdges{} : it->second.margins;
  return it != entries_.end();
}

bool CMargins::ResetEntryToDefault(int entry) {
  if (!dataMgr_ || entries_.find(entry) == entries_.end()) return false;
  bool allSet = true;
  for (const char* suffix : kEdgeSuffixes) {
    // Entry 3 gives "MarginsEntry3_Left" first; entry 7 gives "Margins_Left".
    const std::string feature = Prefix(entry) + suffix;
    std::vector<std::string> defaults;
    // A failure is only noted, so the loop still reaches the remaining edges.
    if (dataMgr_->GetFeatureKeyword(feature, "DefaultOption", defaults) != S_OK || defaults.empty() ||
        dataMgr_->SetValue(feature, defaults.front()) != S_OK)
      allSet = false;
  }
  return allSet;
}

}  // namespace Qvpf
