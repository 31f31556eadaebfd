// The editing of the special-pages list that the add and edit dialogs run on OK: covers from
// "CoverOptions", inserts and exceptions from their page lists, placed where the element order wants
// them. Exceptions of equal settings merge into maximal ranges; a newer range wins every page it names.
#include <algorithm>
#include <cctype>
#include <climits>
#include <deque>

#include "ui/core/data/data_mgr.h"
#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf {
namespace {

constexpr int kOpenStart = INT_MIN;
constexpr int kOpenEnd = INT_MAX;

std::string Text(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::string value;
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

bool Number(IDataMgr_UI* dataMgr, const std::string& feature, int& value) {
  LONG read = 0;
  if (!dataMgr || dataMgr->GetCurrentOptionValue(feature, &read) != S_OK) return false;
  value = static_cast<int>(read);
  return true;
}

// The value keeps a page in 16 bits: a higher one would print after another page.
constexpr int kHighestStorablePage = 0xFFFF;

// The highest page of a page-list setting: the first value of its "*MaxValue:" (blanks, a sign and
// the digits up to the first other character), at most the highest page the value keeps. Without
// the keyword, or without a number in it, open ends run to that page; a negative one refuses.
int HighestPage(IDataMgr_UI* dataMgr, const char* feature) {
  std::vector<std::string> values;
  if (!dataMgr || dataMgr->GetFeatureKeyword(feature, "*MaxValue:", values) != S_OK || values.empty())
    return kHighestStorablePage;
  const std::string& text = values.front();
  std::size_t at = std::min(text.find_first_not_of(" \t"), text.size());
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  if (at == text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return kHighestStorablePage;
  long long value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
    value = std::min<long long>(value * 10 + (text[at] - '0'), kHighestStorablePage + 1LL);
  if (negative && value > 0) return -1;
  return static_cast<int>(std::min<long long>(value, kHighestStorablePage));
}

// Adding anything puts both cover printing settings back to their description defaults.
void ResetCoverPrinting(IDataMgr_UI* dataMgr) {
  for (const char* feature : {"CoverPrintingOptions", "BackCoverPrintingOptions"}) {
    std::vector<std::string> defaults;
    if (dataMgr && dataMgr->GetFeatureKeyword(feature, "DefaultOption", defaults) == S_OK && !defaults.empty())
      dataMgr->SetValue(feature, defaults.front());
  }
}

// The paper settings of one set: the primary ones, or the back cover's "2nd" ones.
struct Paper {
  std::string size, color, type, tray8, units;
  int length = 0, width = 0;
};

Paper ReadPaper(IDataMgr_UI* dataMgr, bool second, int unreadableSize) {
  const std::string suffix = second ? "2nd" : "";
  Paper paper;
  paper.size = Text(dataMgr, "SPPaperSize" + suffix);
  paper.color = Text(dataMgr, "SPPaperColor" + suffix);
  paper.type = Text(dataMgr, "SPPaperType" + suffix);
  paper.tray8 = Text(dataMgr, "SPTray8Inserter" + suffix);
  paper.units = Text(dataMgr, "Units");
  if (!Number(dataMgr, "SPCustomPageLength" + suffix, paper.length)) paper.length = unreadableSize;
  if (!Number(dataMgr, "SPCustomPageWidth" + suffix, paper.width)) paper.width = unreadableSize;
  return paper;
}

// The "NoChange" settings of an edit of several elements: "On" keeps the element's value.
struct Keep {
  bool size, color, type, duplex;
};

Keep ReadKeep(IDataMgr_UI* dataMgr) {
  return {Text(dataMgr, "SPPaperSizeNoChange") == "On", Text(dataMgr, "SPPaperColorNoChange") == "On",
          Text(dataMgr, "SPPaperTypeNoChange") == "On", Text(dataMgr, "ExceptionDuplexNoChange") == "On"};
}

void ApplyPaper(CSPElement& element, const Paper& paper, const Keep& keep) {
  if (!keep.size) element.SetPaperSize(paper.size);
  if (!keep.color) element.SetPaperColor(paper.color);
  if (!keep.type) element.SetPaperType(paper.type);
}

SPElementList Clones(const SPElementList& list) {
  SPElementList copy;
  for (const auto& element : list)
    if (auto clone = element->Clone()) copy.push_back(std::move(clone));
  return copy;
}

// A value from the settings exchange may hold its exceptions in any order; the overlaps are
// resolved in page order.
void SortByFirstPage(SPElementList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a->GetFirstPage() < b->GetFirstPage(); });
}

bool IsBeforeInsert(const CSPElement& element) { return element.GetKind() == kSPKindInsert && element.GetPage() == 0; }
bool Selected(const std::unique_ptr<CSPElement>& element) { return element->GetState() == kSPStateSelected; }

// Page-list entries with their open ends closed: an open start is page 1, an open end the highest
// page. A first page below `lowest` is raised to it (page 0, "before the first page", is for inserts
// only). A range that runs backwards names no page and is dropped. False when an entry names a page
// the value cannot keep.
bool ClosedEntries(IDataMgr_UI* dataMgr, const char* feature, int lowest, int highest,
                   std::vector<SPPageRange>& closed) {
  std::vector<SPPageRange> entries;
  ParsePageList(Text(dataMgr, feature), entries);
  closed.clear();
  for (SPPageRange entry : entries) {
    if (entry.first == kOpenStart) entry.first = 1;
    else if (entry.first < lowest) entry.first = lowest;
    if (entry.last == kOpenEnd) entry.last = highest;
    if (entry.first > kHighestStorablePage || entry.last > kHighestStorablePage) return false;
    if (entry.last >= entry.first) closed.push_back(entry);
  }
  return true;
}

}  // namespace

int SPHighestPage(IDataMgr_UI* dataMgr, const char* feature) { return HighestPage(dataMgr, feature); }

CSP_ListViewDisplayInfo::KeptUndo CSP_ListViewDisplayInfo::KeepUndo() const { return {Clones(undo_), hasUndo_}; }

void CSP_ListViewDisplayInfo::PutBackUndo(KeptUndo kept) {
  undo_ = std::move(kept.elements);
  hasUndo_ = kept.taken;
}

void ParsePageList(const std::string& text, std::vector<SPPageRange>& entries) {
  entries.clear();
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const auto blank = [](char c) { return std::isblank(static_cast<unsigned char>(c)) != 0; };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string group = text.substr(start, comma - start);
    start = comma + 1;
    // Runs of blanks next to a "-" go, so "1 - 3" is one item; each run is looked at once.
    std::string joined;
    for (std::size_t i = 0; i < group.size();) {
      if (!blank(group[i])) {
        joined += group[i++];
        continue;
      }
      std::size_t next = i;
      while (next < group.size() && blank(group[next])) ++next;
      const bool beforeDash = next < group.size() && group[next] == '-';
      const bool afterDash = !joined.empty() && joined.back() == '-';
      if (!beforeDash && !afterDash) joined += ' ';
      i = next;
    }
    std::size_t at = 0;
    const auto read = [&] {
      long long value = 0;
      for (; at < joined.size() && digit(joined[at]); ++at)
        value = std::min<long long>(value * 10 + (joined[at] - '0'), kOpenEnd - 1);
      return static_cast<int>(value);
    };
    // After a "-": the last page, an open end, or (a character the page-list box never lets
    // through) no entry at all, so one stray character does not name every page to the end.
    const auto range = [&](int first) {
      ++at;
      if (at < joined.size() && digit(joined[at])) entries.push_back({first, read()});
      else if (at >= joined.size() || joined[at] == '-' || joined[at] == ' ') entries.push_back({first, kOpenEnd});
      else
        while (at < joined.size() && joined[at] != ' ') ++at;  // the rest of the item goes
    };
    while (at < joined.size()) {
      if (joined[at] == '-') {
        range(kOpenStart);
      } else if (digit(joined[at])) {
        const int first = read();
        if (at < joined.size() && joined[at] == '-') range(first);
        else entries.push_back({first, first});
      } else {
        ++at;  // a blank between items, or a character the page-list box never lets through
      }
    }
  }
}

// ---- covers

int CSP_ListViewDisplayInfo::ApplyCoverOptions(IDataMgr_UI* dataMgr) {
  const std::string option = Text(dataMgr, "CoverOptions");
  const bool hasFront = !elements_.empty() && elements_.front()->GetKind() == kSPKindFrontCover;
  const bool hasBack = !elements_.empty() && elements_.back()->GetKind() == kSPKindBackCover;
  const auto cover = [&](int kind) {
    const bool back = kind == kSPKindBackCover;
    const Paper paper = ReadPaper(dataMgr, back, 0);
    return std::make_unique<CSP_CoverElement>(kind, option, paper.size, paper.color, paper.type,
                                              Text(dataMgr, back ? "BackCoverPrintingOptions" : "CoverPrintingOptions"),
                                              paper.tray8, paper.units, paper.length, paper.width);
  };
  const auto dropFront = [&] { elements_.erase(elements_.begin()); };
  const auto dropBack = [&] { elements_.pop_back(); };
  // A value holding more than its share of records may leave no room for a new cover: the list then
  // stays as it was, undo copy included.
  KeptUndo keptUndo = KeepUndo();

  if (option == "None") {
    if (!hasFront && !hasBack) return kSPEditDone;
    SaveUndo();
    if (hasFront) dropFront();
    if (hasBack) dropBack();
  } else if (option == "FrontOnly") {
    auto front = cover(kSPKindFrontCover);
    if (hasFront && !hasBack && !front->Differs(elements_.front().get())) return kSPEditDone;
    SaveUndo();
    if (!hasFront && !hasBack) RemoveLeadingBeforeInserts();
    if (hasBack) dropBack();
    if (hasFront) dropFront();
    elements_.insert(elements_.begin(), std::move(front));
  } else if (option == "BackOnly") {
    auto back = cover(kSPKindBackCover);
    if (hasBack && !hasFront && !back->Differs(elements_.back().get())) return kSPEditDone;
    SaveUndo();
    if (hasBack) dropBack();
    if (hasFront) dropFront();
    elements_.push_back(std::move(back));
  } else if (option == "Both" || option == "BothDifferent") {
    auto front = cover(kSPKindFrontCover);
    auto back = cover(kSPKindBackCover);
    if (hasFront && hasBack && !front->Differs(elements_.front().get()) && !back->Differs(elements_.back().get()))
      return kSPEditDone;
    SaveUndo();
    // Without a front cover the list may lead with "Before" inserts, which a front cover cannot follow.
    if (!hasFront) RemoveLeadingBeforeInserts();
    if (hasBack) dropBack();
    if (hasFront) dropFront();
    elements_.insert(elements_.begin(), std::move(front));
    elements_.push_back(std::move(back));
  } else {
    return kSPEditDone;
  }
  if (!Fits(0)) {
    elements_ = std::move(undo_);
    PutBackUndo(std::move(keptUndo));
    return kSPEditDone;
  }
  modified_ = true;
  return kSPEditDone;
}

void CSP_ListViewDisplayInfo::RemoveLeadingBeforeInserts() {
  auto end = elements_.begin();
  while (end != elements_.end() && IsBeforeInsert(**end)) ++end;
  elements_.erase(elements_.begin(), end);
}

// ---- inserts

void CSP_ListViewDisplayInfo::AddInsertAfter(std::unique_ptr<CSPElement> insert) {
  const int page = insert->GetPage();
  const auto at = std::find_if(elements_.begin(), elements_.end(), [page](const std::unique_ptr<CSPElement>& e) {
    const int kind = e->GetKind();
    return (kind == kSPKindInsert && e->GetPage() > page) || (kind == kSPKindException && e->GetFirstPage() > page) ||
           kind == kSPKindBackCover;
  });
  elements_.insert(at, std::move(insert));
}

void CSP_ListViewDisplayInfo::AddInsertBefore(std::unique_ptr<CSPElement> insert) {
  if (elements_.empty()) {
    elements_.push_back(std::move(insert));
    return;
  }
  const int kind = elements_.front()->GetKind();
  if (kind == kSPKindFrontCover) return;  // nothing goes before the front cover
  auto at = elements_.begin();
  if (kind == kSPKindInsert)
    at = std::find_if(elements_.begin(), elements_.end(), [](const auto& e) { return !IsBeforeInsert(*e); });
  elements_.insert(at, std::move(insert));
}

int CSP_ListViewDisplayInfo::AddInserts(IDataMgr_UI* dataMgr) {
  int quantity = -1;
  if (!Number(dataMgr, "InsertQuantity", quantity)) quantity = -1;
  const Paper paper = ReadPaper(dataMgr, false, 0);
  ResetCoverPrinting(dataMgr);
  const auto insert = [&](const char* option, int page) {
    return std::make_unique<CSP_InsertElement>(option, paper.size, paper.color, paper.type, paper.tray8, paper.units,
                                               quantity, page, paper.length, paper.width);
  };
  // "Before" inserts go nowhere behind a front cover; the "After" ones never go in front of it.
  const bool frontCover = !elements_.empty() && elements_.front()->GetKind() == kSPKindFrontCover;
  if (Text(dataMgr, "InsertOptions") == "Before") {
    if (!frontCover && (CountInserts() >= kSPMaxInserts || !Fits(kInsertRecordLength))) return kSPEditRefused;
    SaveUndo();
    AddInsertBefore(insert("Before", 0));
    modified_ = true;
    return kSPEditDone;
  }
  const int highest = HighestPage(dataMgr, "InsertPages");
  if (highest < 0) return kSPEditRefused;
  std::vector<SPPageRange> entries;
  if (!ClosedEntries(dataMgr, "InsertPages", 0, highest, entries)) return kSPEditRefused;
  // 64 bits: an open end under a large highest page must not wrap the count below the limit.
  long long count = 0, before = 0;
  for (const SPPageRange& entry : entries) {
    count += static_cast<long long>(entry.last) - entry.first + 1;
    if (entry.first == 0) ++before;
  }
  if (CountInserts() + count > kSPMaxInserts) return kSPEditRefused;
  // A value holding more than its share of other records may leave no room for these.
  const long long added = count - before + (frontCover ? 0 : before);
  if (!Fits(static_cast<std::size_t>(added) * kInsertRecordLength)) return kSPEditRefused;
  SaveUndo();
  for (const SPPageRange& entry : entries)
    for (int page = std::max(entry.first, 1); page <= entry.last; ++page) AddInsertAfter(insert("After", page));
  for (long long i = 0; i < before; ++i) AddInsertBefore(insert("Before", 0));
  modified_ = true;
  return kSPEditDone;
}

bool CSP_ListViewDisplayInfo::InsertPageChanged(IDataMgr_UI* dataMgr, const CSPElement* element) const {
  std::vector<SPPageRange> entries;
  ParsePageList(Text(dataMgr, "InsertPages"), entries);
  return !(element && entries.size() == 1 && entries.front().first == element->GetPage());
}

int CSP_ListViewDisplayInfo::EditInserts(IDataMgr_UI* dataMgr) {
  const Paper paper = ReadPaper(dataMgr, false, -1);
  int quantity = 0;
  if (!Number(dataMgr, "InsertQuantity", quantity)) quantity = 0;
  const Keep keep = ReadKeep(dataMgr);
  ResetCoverPrinting(dataMgr);
  int count = 0;
  if (GetSelectionKind(&count) != kSPKindInsert) return kSPEditWrongSelection;
  if (count == 1) {
    const auto selected = std::find_if(elements_.begin(), elements_.end(), Selected);
    if (selected == elements_.end()) return kSPEditNoSelection;
    // Moved to other pages: the insert is added anew.
    if (InsertPageChanged(dataMgr, selected->get()))
      return AddInPlaceOf(dataMgr, selected, &CSP_ListViewDisplayInfo::AddInserts);
  }
  SaveUndo();
  for (auto& element : elements_) {
    if (element->GetKind() != kSPKindInsert || !Selected(element)) continue;
    ApplyPaper(*element, paper, keep);
    element->SetQuantity(quantity);
    element->SetTray8Inserter(paper.tray8);
    element->SetCustomLength(paper.length);
    element->SetCustomWidth(paper.width);
  }
  modified_ = true;
  return kSPEditDone;
}

int CSP_ListViewDisplayInfo::AddInPlaceOf(IDataMgr_UI* dataMgr, SPElementList::iterator selected,
                                          int (CSP_ListViewDisplayInfo::*add)(IDataMgr_UI*)) {
  SPElementList kept = Clones(elements_);
  KeptUndo keptUndo = KeepUndo();
  const bool insert = (*selected)->GetKind() == kSPKindInsert;
  elements_.erase(selected);
  const std::size_t without = elements_.size();
  const bool wasModified = modified_;
  int result = (this->*add)(dataMgr);
  // An insert whose new pages name none ("Before" behind a front cover, a backward range) would
  // just vanish: the edit is refused instead.
  if (result == kSPEditDone && insert && elements_.size() <= without) {
    PutBackUndo(std::move(keptUndo));
    modified_ = wasModified;
    result = kSPEditRefused;
  }
  if (result != kSPEditDone) {
    elements_ = std::move(kept);  // a refusal puts the list back
    return result;
  }
  undo_ = std::move(kept);
  hasUndo_ = true;
  modified_ = true;
  return kSPEditDone;
}

// ---- exceptions

SPElementList CSP_ListViewDisplayInfo::TakeExceptions() {
  SPElementList taken, rest;
  for (auto& element : elements_) (element->GetKind() == kSPKindException ? taken : rest).push_back(std::move(element));
  elements_ = std::move(rest);
  return taken;
}

int CSP_ListViewDisplayInfo::NormaliseRanges(IDataMgr_UI* dataMgr, SPElementList& list) {
  if (list.empty()) return 0;
  const std::u16string settings = list.front()->GetSummaryText(dataMgr);
  for (const auto& element : list)
    if (element->GetKind() != kSPKindException || element->GetSummaryText(dataMgr) != settings) return 2;
  SortByFirstPage(list);
  SPElementList merged;
  for (auto& element : list) {
    if (!merged.empty()) {
      CSPElement& prev = *merged.back();
      const long long prevLast = prev.GetLastPage();
      if (element->GetLastPage() <= prevLast) continue;  // inside prev
      if (element->GetFirstPage() <= prevLast + 1) {     // overlapping or adjacent
        prev.SetLastPage(element->GetLastPage());
        continue;
      }
    }
    merged.push_back(std::move(element));
  }
  list = std::move(merged);
  return 0;
}

void CSP_ListViewDisplayInfo::ResolveOverlaps(SPElementList& older, SPElementList& newer) {
  std::deque<std::unique_ptr<CSPElement>> work;
  for (auto& element : older) work.push_back(std::move(element));
  older.clear();
  std::size_t next = 0;  // the newer range the previous older one stopped at
  while (!work.empty()) {
    std::unique_ptr<CSPElement> range = std::move(work.front());
    work.pop_front();
    for (;;) {
      if (next >= newer.size()) {
        newer.push_back(std::move(range));
        next = newer.size();
        break;
      }
      // 64 bits: c - 1 and d + 1 stay exact at the integer limits.
      const long long a = range->GetFirstPage(), b = range->GetLastPage();
      const long long c = newer[next]->GetFirstPage(), d = newer[next]->GetLastPage();
      if (a >= c && b <= d) break;  // covered: gone
      if (a > d) {                  // after this newer range
        ++next;
        continue;
      }
      if (a >= c) {  // runs past its end
        range->SetFirstPage(static_cast<int>(d + 1));
        ++next;
        continue;
      }
      // Starts before it: the part before goes in front of it.
      std::unique_ptr<CSPElement> rest;
      if (b > d) {
        rest = range->Clone();
        rest->SetFirstPage(static_cast<int>(d + 1));
      }
      if (b >= c) range->SetLastPage(static_cast<int>(c - 1));
      newer.insert(newer.begin() + static_cast<std::ptrdiff_t>(next), std::move(range));
      ++next;
      if (rest) {
        ++next;  // the part behind is compared from the newer range after this one
        work.push_front(std::move(rest));
      }
      break;
    }
  }
}

void CSP_ListViewDisplayInfo::MergeExceptions(SPElementList& list) {
  if (elements_.empty()) {
    elements_ = std::move(list);
    list.clear();
    return;
  }
  SPElementList merged;
  std::size_t next = 0;
  for (auto& element : elements_) {
    const int kind = element->GetKind();
    while (next < list.size() &&
           (kind == kSPKindBackCover || (kind == kSPKindInsert && element->GetPage() >= list[next]->GetFirstPage())))
      merged.push_back(std::move(list[next++]));
    merged.push_back(std::move(element));
  }
  while (next < list.size()) merged.push_back(std::move(list[next++]));
  elements_ = std::move(merged);
  list.clear();
}

int CSP_ListViewDisplayInfo::AddExceptions(IDataMgr_UI* dataMgr) {
  KeptUndo keptUndo = KeepUndo();
  SaveUndo();
  return AddExceptionsFrom(dataMgr, std::move(keptUndo));
}

int CSP_ListViewDisplayInfo::AddExceptionsFrom(IDataMgr_UI* dataMgr, KeptUndo keptUndo) {
  const Paper paper = ReadPaper(dataMgr, false, 0);
  const std::string duplex = Text(dataMgr, "ExceptionDuplex");
  ResetCoverPrinting(dataMgr);
  const CSP_ExceptionElement model(paper.size, paper.color, paper.type, duplex, paper.units, 0, 0, paper.length,
                                   paper.width);
  const std::u16string settings = model.GetSummaryText(dataMgr);
  SPElementList equal, other;
  for (auto& element : TakeExceptions())
    (element->GetSummaryText(dataMgr) == settings ? equal : other).push_back(std::move(element));
  const auto refuse = [&](int code) {
    // The undo copy holds the list as it was; it goes back, and so does the undo copy before.
    elements_ = std::move(undo_);
    PutBackUndo(std::move(keptUndo));
    return code;
  };
  const int highest = HighestPage(dataMgr, "ExceptionPages");
  if (highest < 0) return refuse(kSPEditRefused);
  std::vector<SPPageRange> entries;
  if (!ClosedEntries(dataMgr, "ExceptionPages", 1, highest, entries)) return refuse(kSPEditTooManyExceptions);
  // The new ranges would merge among themselves anyway; merged first, a long text makes few elements.
  std::sort(entries.begin(), entries.end(),
            [](const SPPageRange& a, const SPPageRange& b) { return a.first < b.first; });
  std::vector<SPPageRange> merged;
  for (const SPPageRange& entry : entries) {
    if (!merged.empty() && entry.first <= static_cast<long long>(merged.back().last) + 1)
      merged.back().last = std::max(merged.back().last, entry.last);
    else merged.push_back(entry);
  }
  for (const SPPageRange& entry : merged) {
    auto range = model.Clone();
    range->SetFirstPage(entry.first);
    range->SetLastPage(entry.last);
    equal.push_back(std::move(range));
  }
  NormaliseRanges(dataMgr, equal);
  SortByFirstPage(other);
  ResolveOverlaps(other, equal);
  // The list holds no exception now: what is left must have room for all of them.
  if (equal.size() > static_cast<std::size_t>(kSPMaxExceptions) || !Fits(equal.size() * kExceptionRecordLength))
    return refuse(kSPEditTooManyExceptions);
  MergeExceptions(equal);
  modified_ = true;
  return kSPEditDone;
}

int CSP_ListViewDisplayInfo::EditExceptions(IDataMgr_UI* dataMgr) {
  const Paper paper = ReadPaper(dataMgr, false, -1);
  const std::string duplex = Text(dataMgr, "ExceptionDuplex");
  const Keep keep = ReadKeep(dataMgr);
  ResetCoverPrinting(dataMgr);
  int count = 0;
  if (GetSelectionKind(&count) != kSPKindException) return kSPEditWrongSelection;
  if (count == 1) {
    SaveUndo();
    const auto selected = std::find_if(elements_.begin(), elements_.end(), Selected);
    if (selected == elements_.end()) return kSPEditNoSelection;
    return AddInPlaceOf(dataMgr, selected, &CSP_ListViewDisplayInfo::AddExceptions);
  }
  KeptUndo keptUndo = KeepUndo();
  SaveUndo();
  SPElementList edited, rest;
  for (auto& element : elements_) {
    if (element->GetKind() != kSPKindException || !Selected(element)) {
      rest.push_back(std::move(element));
      continue;
    }
    ApplyPaper(*element, paper, keep);
    if (!keep.duplex) element->SetExceptionDuplex(duplex);
    element->SetCustomLength(paper.length);
    element->SetCustomWidth(paper.width);
    edited.push_back(std::move(element));
  }
  elements_ = std::move(rest);
  const std::u16string firstSettings = edited.front()->GetSummaryText(dataMgr);
  SPElementList equal, other;
  for (auto& element : TakeExceptions())
    (element->GetSummaryText(dataMgr) == firstSettings ? equal : other).push_back(std::move(element));
  SortByFirstPage(other);
  for (auto& element : edited) {
    const std::u16string settings = element->GetSummaryText(dataMgr);
    SPElementList unequal;
    for (auto& kept : other) (kept->GetSummaryText(dataMgr) == settings ? equal : unequal).push_back(std::move(kept));
    other = std::move(unequal);
    equal.push_back(std::move(element));
    NormaliseRanges(dataMgr, equal);
    ResolveOverlaps(other, equal);
    other = std::move(equal);
    equal.clear();
  }
  MergeExceptions(other);
  // No limit of 250 here, but the splits of older ranges may leave more records than the value has
  // room for.
  if (!Fits(0)) {
    elements_ = std::move(undo_);
    PutBackUndo(std::move(keptUndo));
    return kSPEditTooManyExceptions;
  }
  modified_ = true;
  return kSPEditDone;
}

bool CSP_ListViewDisplayInfo::Fits(std::size_t extraBytes) const {
  return SerializedSize() + extraBytes <= kSpecialPagesSummarySize;
}

}  // namespace Qvpf
