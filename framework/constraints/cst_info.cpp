/*
 * Collects the results of constraint checks and resolutions in lists that keep insertion order.
 * The collectors differ in how they treat a repeated name: keep the first, replace, keep the
 * higher level or append again. Reasons, macro switches and solutions are heap records owned by
 * their collector, so pointers taken from its getters become invalid once it is cleared or
 * destroyed. Feature and option states are held by value and share one merge rule.
 */
#include "framework/constraints/cst_info.h"

#include <algorithm>

namespace Qvpf {

namespace {

// Emptying the vector after the deletes lets Clear run again, as it does from the destructor,
// without deleting a record twice.
void DeleteAll(std::vector<CstSettingRecord*>& records) {
  for (CstSettingRecord* record : records) delete record;
  records.clear();
}

// The forced arrays' entries into the normal ones: a forced level of 5 or more, or one over a
// normal level below 5, wins; new names go after all existing ones, in the forced order.
template <typename Entry, typename Name, typename Assign>
void MergeEntries(std::vector<Entry>& entries, const std::vector<Entry>& forced, Name name, Assign assign) {
  // New entries wait here so that the search covers only the original ones. A name listed twice in
  // `forced` would be appended twice; Add prevents that by keeping names unique.
  std::vector<Entry> added;
  for (const Entry& entry : forced) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return name(e) == name(entry); });
    if (it == entries.end()) {
      added.push_back(entry);
    } else if (entry.level >= 5 || it->level <= 4) {
      // The forced level may also lower the normal one: 2 replaces 3, and 5 replaces 7, but 4
      // leaves 6 in place.
      assign(*it, entry);
    }
  }
  entries.insert(entries.end(), added.begin(), added.end());
}

}  // namespace

// A virtual call in a destructor reaches this class's own Clear, so an override must release its
// additions in its own destructor.
CWhyCstInfo::~CWhyCstInfo() { Clear(); }

void CWhyCstInfo::Clear() {
  DeleteAll(reasons_);
  DeleteAll(solutions_);
  DeleteAll(macroSwitches_);
  level_ = 0;
  messageKey_.clear();
}

// Only the feature is compared, so a later reason with another option or a higher level is dropped
// as well.
void CWhyCstInfo::AddReason(const std::string& feature, const std::string& option, int level) {
  for (const CstSettingRecord* reason : reasons_)
    if (reason->feature == feature) return;
  reasons_.push_back(new CstSettingRecord{feature, option, level});
}

void CWhyCstInfo::AddMacroSwitch(const std::string& feature, const std::string& value, int level) {
  macroSwitches_.push_back(new CstSettingRecord{feature, value, level});
}

void CWhyCstInfo::AddSolution(const std::string& feature, const std::string& option, int level) {
  solutions_.push_back(new CstSettingRecord{feature, option, level});
}

CFinalSolutionsInfo::~CFinalSolutionsInfo() { Clear(); }

bool CFinalSolutionsInfo::Contains(const std::string& feature, const std::string& option) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const CstSettingRecord* e) { return e->feature == feature && e->option == option; });
}

// Keeps at most one entry per feature. Replacing the option in place preserves the entry's
// position, its level and pointers already handed out.
void CFinalSolutionsInfo::SetSolution(const std::string& feature, const std::string& option) {
  for (CstSettingRecord* entry : entries_) {
    if (entry->feature == feature) {
      entry->option = option;
      return;
    }
  }
  entries_.push_back(new CstSettingRecord{feature, option, 0});
}

// Only the entries go; the warning flags and PartialSolution keep their values.
void CFinalSolutionsInfo::Clear() { DeleteAll(entries_); }

void CCstFeaturesInfo::Add(const std::string& feature, int level) {
  for (CstFeatureState& entry : entries_) {
    if (entry.feature == feature) {
      entry.level = std::max(entry.level, level);
      return;
    }
  }
  entries_.push_back({feature, level});
}

void CCstFeaturesInfo::Merge(const CCstFeaturesInfo& forced) {
  MergeEntries(
      entries_, forced.entries_, [](const CstFeatureState& e) -> const std::string& { return e.feature; },
      [](CstFeatureState& to, const CstFeatureState& from) { to.level = from.level; });
}

// The message key belongs to the level that won: after level 3 with key A, level 3 with key B
// changes nothing, while level 5 with key B replaces both.
void CCstOptionsInfo::Add(const std::string& option, int level, const std::string& messageKey) {
  for (CstOptionState& entry : entries_) {
    if (entry.option == option) {
      if (level > entry.level) {
        entry.level = level;
        entry.messageKey = messageKey;
      }
      return;
    }
  }
  entries_.push_back({option, level, messageKey});
}

void CCstOptionsInfo::Merge(const CCstOptionsInfo& forced) {
  MergeEntries(
      entries_, forced.entries_, [](const CstOptionState& e) -> const std::string& { return e.option; },
      [](CstOptionState& to, const CstOptionState& from) {
        // Level and key move together, so the message shown matches the forced state even where
        // that lowers the level.
        to.level = from.level;
        to.messageKey = from.messageKey;
      });
}

}  // namespace Qvpf
