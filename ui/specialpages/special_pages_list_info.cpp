/*
 * Keeps an ordered list of cover, insert and exception elements and converts it to and from a
 * packed byte value of fixed size. A load copies the bytes, rebuilds the number-to-keyword maps
 * from the data manager and then turns the records into elements; serialising goes back through
 * the same maps, so its numbers depend on the last time they were built. The move and delete
 * operations first set aside an undo copy, one level deep, which Undo puts back and uses up. The
 * selection lives in the state of the elements themselves, and moving, deleting and cover pairing
 * work from it. A locked map owns the lists and hands them out by id.
 */
#include "ui/specialpages/special_pages_list_info.h"

#include <algorithm>
#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "ui/core/data/data_mgr.h"
#include "ui/specialpages/special_pages_constraint_mgr.h"

namespace Qvpf {

namespace {

constexpr const char* kSummaryFeature = "SpecialPagesSummary";
constexpr int kStateDisabled = 8;

bool IsCover(int kind) { return kind == kSPKindFrontCover || kind == kSPKindBackCover; }

// Sizing and writing both step by this length, so it has to agree with the last offset each
// Write...Record fills. A kind not listed takes no room.
std::size_t RecordLength(int kind) {
  switch (kind) {
    case kSPKindFrontCover:
    case kSPKindBackCover: return kCoverRecordLength;
    case kSPKindInsert: return kInsertRecordLength;
    case kSPKindException: return kExceptionRecordLength;
    default: return 0;
  }
}

// A number the value keeps in 16 bits; one outside them (an unread -1, say) is written as 0 rather
// than wrapped to a large count or size.
WORD Cut16(int value) { return value < 0 || value > 0xFFFF ? 0 : static_cast<WORD>(value); }

void PutWord(BYTE* at, int value) { qv::StoreLE(at, Cut16(value)); }

// The first "*Value:" of an option as a number: leading blanks skipped, digits up to the first other
// character, 0 without digits; the caller cuts it to its key's width.
bool OptionNumber(IDataMgr_UI* dataMgr, const std::string& feature, const std::string& option, unsigned& number) {
  std::vector<std::string> values;
  if (dataMgr->GetOptionKeyword(feature, option, "*Value:", values) != S_OK || values.empty()) return false;
  const std::string& text = values.front();
  // For an empty or blank text this is npos, which fails the loop's bound check at once and leaves
  // the number at 0.
  std::size_t at = text.find_first_not_of(" \t");
  number = 0;
  // The arithmetic is unsigned, so a very long run of digits wraps round instead of overflowing.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    number = number * 10 + static_cast<unsigned>(text[at] - '0');
  return true;
}

// Several features can feed one map. They are read in the order given, and a number met again
// replaces the option stored before, so the later feature wins. A feature that cannot be
// enumerated is skipped and the others still count.
template <typename Key>
void FillMap(IDataMgr_UI* dataMgr, std::map<Key, std::string>& map, std::initializer_list<const char*> features) {
  for (const char* feature : features) {
    std::vector<std::string> options;
    if (dataMgr->EnumOptions(feature, options, 0) != S_OK) continue;
    for (const std::string& option : options) {
      unsigned number = 0;
      // The cast cuts the number to the key: with a BYTE key, 300 is stored under 44.
      if (OptionNumber(dataMgr, feature, option, number)) map[static_cast<Key>(number)] = option;
    }
  }
}

}  // namespace

CSP_ListViewDisplayInfo::CSP_ListViewDisplayInfo() = default;
CSP_ListViewDisplayInfo::~CSP_ListViewDisplayInfo() = default;

void CSP_ListViewDisplayInfo::SetLastAction(const int* action) {
  if (action) lastAction_ = *action;
}

void CSP_ListViewDisplayInfo::SetOpenDialog(const int* dialog) {
  if (dialog) openDialog_ = *dialog;
}

bool CSP_ListViewDisplayInfo::DeleteSelected(IDataMgr_UI* dataMgr) {
  const bool deleted = DeleteSelectedElements();
  // Runs even when nothing was deleted, so the setting is brought in line with the list either
  // way.
  SyncCoverOptions(dataMgr);
  return deleted;
}

bool CSP_ListViewDisplayInfo::DeleteAll(IDataMgr_UI* dataMgr) {
  // A missing value means nothing was loaded or serialised since construction or Clear. Loading
  // first gives the deletion the stored elements to remove and to keep for undo.
  if (!summary_) LoadFromSettings(dataMgr);
  const bool deleted = DeleteAllElements();
  SyncCoverOptions(dataMgr);
  return deleted;
}

bool CSP_ListViewDisplayInfo::Undo(IDataMgr_UI* dataMgr) {
  // Without an undo copy there is nothing to go back to: the list would be emptied.
  if (!hasUndo_ || lastAction_ == kSPActionNone || lastAction_ == kSPActionUndo) return false;
  // Other actions skip this and come back with the selection saved in the undo copy.
  if (lastAction_ == kSPActionCovers || lastAction_ == kSPActionInserts || lastAction_ == kSPActionExceptions) {
    // Select the restored element that stood just before the first addition.
    for (auto& element : undo_) element->SetState(0);
    CSPElement* before = nullptr;
    bool stopped = false;
    // Walks the current list until an element has no equal in the undo copy, remembering the last
    // match. With A, B, C kept and A, B, X, C now, X stops the walk and B is selected; if X stood
    // first, there is no match yet and the first kept element is taken.
    for (const auto& element : elements_) {
      auto equal = std::find_if(undo_.begin(), undo_.end(),
                                [&](const std::unique_ptr<CSPElement>& kept) { return !kept->Differs(element.get()); });
      if (equal != undo_.end()) {
        before = equal->get();
        continue;
      }
      if (!before && !undo_.empty()) before = undo_.front().get();
      if (before) before->SetState(kSPStateSelected);
      stopped = true;
      break;
    }
    // Each current element had an equal, so no place of addition was found and the first restored
    // element is selected.
    if (!stopped && !undo_.empty()) undo_.front()->SetState(kSPStateSelected);
  }
  elements_ = std::move(undo_);
  // A moved-from vector is only promised to be valid, so it is emptied explicitly.
  undo_.clear();
  hasUndo_ = false;
  // Has to follow the exchange, since it looks at the first and last of the restored elements.
  PairCoverSelection();
  modified_ = true;
  SyncCoverOptions(dataMgr);
  return true;
}

bool CSP_ListViewDisplayInfo::MoveUp() {
  SaveUndo();
  // Going upwards lets a selected block move as one: a, S1, S2 becomes S1, a, S2 and then S1, S2,
  // a. Going downwards would swap S1 and S2 with each other. A selected element at position 0
  // stays put and the next selected one would jump over it, which is why CanMoveUp has to be asked
  // first.
  for (std::size_t i = 1; i < elements_.size(); ++i)
    if (elements_[i]->GetState() == kSPStateSelected) std::swap(elements_[i], elements_[i - 1]);
  modified_ = true;
  return true;
}

bool CSP_ListViewDisplayInfo::MoveDown() {
  SaveUndo();
  // The mirror of MoveUp, from the end so that a block keeps its order. The index runs from size -
  // 1 down to 1, and the test before the decrement keeps an empty list from wrapping below zero.
  for (std::size_t i = elements_.size(); i-- > 1;)
    if (elements_[i - 1]->GetState() == kSPStateSelected) std::swap(elements_[i - 1], elements_[i]);
  modified_ = true;
  return true;
}

// A selection of mixed kinds answers false here, while AnySelected answers true for it.
bool CSP_ListViewDisplayInfo::HasSelection() const {
  int count = 0;
  return GetSelectionKind(&count) != kSPSelectionMixed && count > 0;
}

namespace {

// Every element of [from, to] is an insert with `page` as its page text.
bool InsertsOfPage(const SPElementList& list, std::size_t from, std::size_t to, const std::u16string& page,
                   IDataMgr_UI* dataMgr) {
  // The end is inclusive, so callers must pass a position inside the list.
  for (std::size_t i = from; i <= to; ++i)
    if (list[i]->GetKind() != kSPKindInsert || list[i]->GetPageText(dataMgr) != page) return false;
  return true;
}

// The first and last selected positions; false without a selection.
bool SelectedSpan(const SPElementList& list, std::size_t& first, std::size_t& last) {
  auto selected = [](const std::unique_ptr<CSPElement>& e) { return e->GetState() == kSPStateSelected; };
  const auto from = std::find_if(list.begin(), list.end(), selected);
  if (from == list.end()) return false;
  // Needs no check of its own, as the forward search has already found a selected element.
  const auto to = std::find_if(list.rbegin(), list.rend(), selected);
  first = static_cast<std::size_t>(from - list.begin());
  // The distance to rend is one more than the index: in a list of 5 with the last selection at
  // index 3, it is 4, giving 3.
  last = static_cast<std::size_t>(list.rend() - to) - 1;
  return true;
}

}  // namespace

bool CSP_ListViewDisplayInfo::CanMoveUp(IDataMgr_UI* dataMgr) const {
  std::size_t first = 0, last = 0;
  if (!SelectedSpan(elements_, first, last) || first == 0) return false;
  // The range takes in the neighbour to be jumped over and any unselected elements inside the
  // span. With 3 and 4 selected, elements 2 to 4 must be inserts of one page.
  return InsertsOfPage(elements_, first - 1, last, elements_[first]->GetPageText(dataMgr), dataMgr);
}

bool CSP_ListViewDisplayInfo::CanMoveDown(IDataMgr_UI* dataMgr) const {
  std::size_t first = 0, last = 0;
  if (!SelectedSpan(elements_, first, last) || last + 1 == elements_.size()) return false;
  // Here the neighbour is the one after the span: with 3 and 4 selected, elements 3 to 5 are
  // checked.
  return InsertsOfPage(elements_, first, last + 1, elements_[first]->GetPageText(dataMgr), dataMgr);
}

bool CSP_ListViewDisplayInfo::CanUndo(IDataMgr_UI* dataMgr) const {
  if (!hasUndo_ || lastAction_ == kSPActionNone || lastAction_ == kSPActionUndo) return false;
  // Undo itself does not look for conflicts, so a caller that cares about them has to ask here
  // first.
  return !UndoHasConflict(dataMgr);
}

bool CSP_ListViewDisplayInfo::AnySelected() const {
  return std::any_of(elements_.begin(), elements_.end(),
                     [](const std::unique_ptr<CSPElement>& e) { return e->GetState() == kSPStateSelected; });
}

int CSP_ListViewDisplayInfo::CountKind(int kind) const {
  return static_cast<int>(std::count_if(elements_.begin(), elements_.end(),
                                        [kind](const std::unique_ptr<CSPElement>& e) { return e->GetKind() == kind; }));
}

std::size_t CSP_ListViewDisplayInfo::SerializedSize() const {
  // Four bytes of element count and one of end mark. Two covers, 250 inserts and 250 exceptions
  // come to 5 + 28 + 4250 + 4000 = 8283, exactly the value's size.
  std::size_t size = 4 + 1;
  for (const auto& element : elements_) size += RecordLength(element->GetKind());
  return size;
}

bool CSP_ListViewDisplayInfo::CanAddInsert() const {
  // The count alone is not enough, because a loaded value may hold more of another kind than
  // usual. An insert takes 17 bytes, so the list may use at most 8266 before it.
  return CountKind(kSPKindInsert) < kSPMaxInserts && SerializedSize() + kInsertRecordLength <= kSpecialPagesSummarySize;
}

bool CSP_ListViewDisplayInfo::CanAddException() const {
  return CountKind(kSPKindException) < kSPMaxExceptions &&
         SerializedSize() + kExceptionRecordLength <= kSpecialPagesSummarySize;
}

int CSP_ListViewDisplayInfo::GetSelectionKind(int* count) const {
  // Doubles as the answer when nothing is selected; the count tells the two cases apart.
  int kind = kSPSelectionMixed;
  int selected = 0;
  for (const auto& element : elements_) {
    if (element->GetState() != kSPStateSelected) continue;
    const int own = element->GetKind();
    if (selected++ == 0) {
      kind = own;
    } else if (kind != kSPSelectionMixed && kind != own && !(IsCover(kind) && IsCover(own))) {
      kind = kSPSelectionMixed;
    }
  }
  if (count) *count = selected;
  return kind;
}

// Takes no undo copy and leaves the modified flag and the cover setting alone; those are up to the
// caller.
bool CSP_ListViewDisplayInfo::RemoveFrontOnlyCover() {
  if (elements_.empty() || elements_.front()->GetKind() != kSPKindFrontCover ||
      elements_.front()->GetCoverOption() != "FrontOnly")
    return false;
  elements_.erase(elements_.begin());
  return true;
}

// Works on the first and last positions, so it relies on the covers standing at the two ends. It
// can add to the selection but does not clear one.
void CSP_ListViewDisplayInfo::PairCoverSelection() {
  if (elements_.size() < 2) return;
  CSPElement& front = *elements_.front();
  CSPElement& back = *elements_.back();
  if (front.GetKind() != kSPKindFrontCover || back.GetKind() != kSPKindBackCover) return;
  if (back.GetState() == kSPStateSelected) front.SetState(kSPStateSelected);
  else if (front.GetState() == kSPStateSelected) back.SetState(kSPStateSelected);
}

bool CSP_ListViewDisplayInfo::RefreshNumberInSequence(IDataMgr_UI* dataMgr) {
  LONG number = 0;
  // A failed read keeps the number held so far and reports no change.
  if (!dataMgr || dataMgr->GetCurrentOptionValue("NumberInSequence", &number) != S_OK) return false;
  const bool changed = number != numberInSequence_;
  numberInSequence_ = number;
  return changed;
}

const BYTE* CSP_ListViewDisplayInfo::Serialize(DWORD* size) {
  // A value no list of ours wrote may hold more records than the value has room for; they are not
  // written at all rather than past its end.
  if (SerializedSize() > kSpecialPagesSummarySize) {
    if (size) *size = 0;
    return nullptr;
  }
  // The list owns this buffer and callers get a pointer into it. The next successful Serialize or
  // a rebuilding load overwrites it, and Clear frees it.
  if (!summary_) summary_ = std::make_unique<Summary>();
  BYTE* out = summary_->data();
  // Wipes the previous value, so the bytes after the end mark are 0 and equal lists give equal
  // bytes for the comparison in LoadFromBuffer.
  std::memset(out, 0, kSpecialPagesSummarySize);
  qv::StoreLE(out, static_cast<std::int32_t>(elements_.size()));
  BYTE* at = out + 4;
  for (const auto& element : elements_) {
    const int kind = element->GetKind();
    if (IsCover(kind)) WriteCoverRecord(at, *element);
    else if (kind == kSPKindInsert) WriteInsertRecord(at, *element);
    else if (kind == kSPKindException) WriteExceptionRecord(at, *element);
    at += RecordLength(kind);
  }
  *at = kSpecialPageEnd;
  // The size is that of the whole value, not of the part the records fill.
  if (size) *size = static_cast<DWORD>(kSpecialPagesSummarySize);
  return out;
}

bool CSP_ListViewDisplayInfo::LoadFromSettings(IDataMgr_UI* dataMgr) {
  // Starts as zeros, so that without a data manager the load goes on with zero bytes.
  Summary value{};
  if (dataMgr) dataMgr->GetFeatureData(kSummaryFeature, value.data(), static_cast<DWORD>(value.size()));
  // Unchanged bytes leave the elements, the selection, the undo copy and the modified flag as they
  // are.
  if (!LoadFromBuffer(dataMgr, value.data(), static_cast<DWORD>(value.size()))) return true;
  if (reader_.RecordCount() > 0) {
    // The record count does not prove that an element was made, since reading stops at the first
    // record that cannot be read.
    if (!elements_.empty()) elements_.front()->SetState(kSPStateSelected);
    SyncCoverOptions(dataMgr);
    // Runs after the first element was selected, so a front cover there brings its back cover into
    // the selection.
    PairCoverSelection();
    LONG number = 0;
    if (dataMgr && dataMgr->GetCurrentOptionValue("NumberInSequence", &number) == S_OK) numberInSequence_ = number;
  }
  modified_ = true;
  return true;
}

bool CSP_ListViewDisplayInfo::LoadFromBuffer(IDataMgr_UI* dataMgr, const BYTE* buffer, DWORD size) {
  // The list keeps its own 8283 bytes: the caller's buffer is copied, never adopted, and bytes past
  // the value's size are not taken.
  const DWORD taken = buffer ? std::min<DWORD>(size, kSpecialPagesSummarySize) : 0;
  // Compares with the bytes last loaded or serialised, not with the elements as they stand now, so
  // loading what Serialize just returned keeps the list and its undo copy. Just the bytes taken
  // are compared: a null or empty buffer counts as equal once a value is held. The inner choice
  // keeps a null pointer away from memcmp, which does not allow one even for length 0.
  if (summary_ && std::memcmp(summary_->data(), buffer ? buffer : summary_->data(), taken) == 0) return false;
  if (!summary_) summary_ = std::make_unique<Summary>();
  // Clears the tail that a shorter value does not cover.
  summary_->fill(0);
  if (taken > 0) std::memcpy(summary_->data(), buffer, taken);
  // Must come before the records are read, because the Read methods turn their numbers into
  // keywords through these maps.
  BuildValueMaps(dataMgr);
  undo_.clear();
  hasUndo_ = false;
  elements_.clear();
  // The undo copy is gone, so there is nothing left to undo.
  lastAction_ = kSPActionNone;
  // Parses the list's own copy, not the caller's buffer. Without records the list stays empty,
  // which still counts as rebuilt.
  if (reader_.Parse(summary_->data(), taken) == 0) return true;
  // Each pass relies on the read moving on to the next record. The end, or a kind not known here,
  // leaves `read` false and stops the loop, so records after an unknown one are not taken.
  for (;;) {
    const BYTE kind = reader_.PeekKind();
    bool read = false;
    if (kind == kSpecialPageFrontCover || kind == kSpecialPageBackCover) read = ReadCoverElement();
    else if (kind == kSpecialPageInsert) read = ReadInsertElement();
    else if (kind == kSpecialPageException) read = ReadExceptionElement();
    if (!read) break;
  }
  return true;
}

std::u16string CSP_ListViewDisplayInfo::GetPageRangeText(const CSPElement* element) const {
  if (!element || element->GetKind() != kSPKindException) return {};
  const int first = element->GetFirstPage();
  const int last = element->GetLastPage();
  std::string text = std::to_string(first);
  if (first != last) text += "-" + std::to_string(last);
  return qv::Utf8ToUtf16(text);
}

void CSP_ListViewDisplayInfo::Clear() {
  // Without a held value the next load rebuilds even from the same bytes, and DeleteAll loads
  // first. The value maps and the number in sequence are not reset.
  summary_.reset();
  undo_.clear();
  hasUndo_ = false;
  elements_.clear();
  lastAction_ = kSPActionNone;
  openDialog_ = 0;
  modified_ = false;
}

bool CSP_ListViewDisplayInfo::DeleteSelectedElements() {
  if (elements_.empty() || !AnySelected()) return false;
  // Has to come before the loop, which moves the elements out of the list.
  SaveUndo();
  // The element after the first deleted one that stays takes the selection.
  bool picked = false;
  SPElementList kept;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (elements_[i]->GetState() != kSPStateSelected) {
      kept.push_back(std::move(elements_[i]));
      continue;
    }
    // Waits for the end of a selected run: with A, B, C, D, E and B and C selected, B is dropped
    // without a pick, C picks D, and A, D, E remain. The kept elements were otherwise unselected,
    // so just one ends up selected.
    if (!picked && i + 1 < elements_.size() && elements_[i + 1]->GetState() != kSPStateSelected) {
      elements_[i + 1]->SetState(kSPStateSelected);
      picked = true;
      // The picked element is kept whatever its new state says.
      kept.push_back(std::move(elements_[++i]));
    }
  }
  elements_ = std::move(kept);
  // Nothing unselected followed a deleted element, as when the last one goes, so the selection
  // falls back to the first.
  if (!picked && !elements_.empty()) elements_.front()->SetState(kSPStateSelected);
  modified_ = true;
  return true;
}

bool CSP_ListViewDisplayInfo::DeleteAllElements() {
  // An empty list returns before the undo copy is touched, so an earlier copy survives.
  if (elements_.empty()) return false;
  // The elements themselves become the undo copy, with their states, so no cloning is needed.
  undo_ = std::move(elements_);
  hasUndo_ = true;
  elements_.clear();
  modified_ = true;
  return true;
}

void CSP_ListViewDisplayInfo::SyncCoverOptions(IDataMgr_UI* dataMgr) {
  if (!dataMgr) return;
  // Looks at the first element alone, so the setting depends on covers leading the list.
  if (!elements_.empty() && IsCover(elements_.front()->GetKind()))
    dataMgr->SetValue("CoverOptions", elements_.front()->GetCoverOption());
  else
    dataMgr->SetValue("CoverOptions", "None");
}

std::string CSP_ListViewDisplayInfo::KeywordOf(const std::map<BYTE, std::string>& map, BYTE value) {
  const auto found = map.find(value);
  return found == map.end() ? std::string() : found->second;
}

std::string CSP_ListViewDisplayInfo::PaperSizeKeyword(WORD value) const {
  const auto found = paperSizes_.find(value);
  return found == paperSizes_.end() ? std::string() : found->second;
}

// The offsets used on `r` are those of the record the reader hands out, not of the packed bytes:
// the cover option is Byte(1) here but out[2] in WriteCoverRecord. A change to one layout does not
// carry over to the other.
bool CSP_ListViewDisplayInfo::ReadCoverElement() {
  SpecialPagesRecord r;
  if (!reader_.ReadCover(&r)) return false;
  elements_.push_back(std::make_unique<CSP_CoverElement>(
      r.Kind(), KeywordOf(coverOptions_, r.Byte(1)), PaperSizeKeyword(r.Word(4)), KeywordOf(paperColors_, r.Byte(11)),
      KeywordOf(paperTypes_, r.Byte(10)), KeywordOf(coverPrinting_, r.Byte(2)), KeywordOf(tray8Inserter_, r.Byte(12)),
      KeywordOf(units_, r.Byte(14)), r.Word(6), r.Word(8)));
  return true;
}

bool CSP_ListViewDisplayInfo::ReadInsertElement() {
  SpecialPagesRecord r;
  if (!reader_.ReadItem(&r)) return false;
  // The arguments follow the constructor's order, not the record's, which is why Word(16) comes
  // before Word(14).
  elements_.push_back(std::make_unique<CSP_InsertElement>(
      KeywordOf(insertOptions_, r.Byte(1)), PaperSizeKeyword(r.Word(2)), KeywordOf(paperColors_, r.Byte(9)),
      KeywordOf(paperTypes_, r.Byte(8)), KeywordOf(tray8Inserter_, r.Byte(10)), KeywordOf(units_, r.Byte(12)),
      r.Word(16), r.Word(14), r.Word(4), r.Word(6)));
  return true;
}

// ReadItem also serves inserts, but the offsets mean different things: Byte(12) is the duplex
// option here and the units in an insert.
bool CSP_ListViewDisplayInfo::ReadExceptionElement() {
  SpecialPagesRecord r;
  if (!reader_.ReadItem(&r)) return false;
  elements_.push_back(std::make_unique<CSP_ExceptionElement>(
      PaperSizeKeyword(r.Word(2)), KeywordOf(paperColors_, r.Byte(9)), KeywordOf(paperTypes_, r.Byte(8)),
      KeywordOf(exceptionDuplex_, r.Byte(12)), KeywordOf(units_, r.Byte(13)), r.Word(14), r.Word(16), r.Word(4),
      r.Word(6)));
  return true;
}

// Searches backwards from keyword to number in ascending order, so a keyword stored under 1 and 4
// is written as 1. The 0 for an unknown keyword looks the same as an option whose number is 0.
BYTE CSP_ListViewDisplayInfo::ByteOf(const std::map<BYTE, std::string>& map, const std::string& keyword) const {
  for (const auto& [value, option] : map)
    if (option == keyword) return value;
  return 0;
}

WORD CSP_ListViewDisplayInfo::PaperSizeOf(const std::string& keyword) const {
  for (const auto& [value, option] : paperSizes_)
    if (option == keyword) return value;
  return 0;
}

bool CSP_ListViewDisplayInfo::WriteCoverRecord(BYTE* out, const CSPElement& e) const {
  // Any kind other than a front cover is marked as a back cover, so callers must pass covers only.
  out[0] = e.GetKind() == kSPKindFrontCover ? kSpecialPageFrontCover : kSpecialPageBackCover;
  out[1] = kCoverRecordLength;
  out[2] = ByteOf(coverOptions_, e.GetCoverOption());
  qv::StoreLE(out + 3, PaperSizeOf(e.GetPaperSize()));
  out[5] = ByteOf(paperColors_, e.GetPaperColor());
  out[6] = ByteOf(paperTypes_, e.GetPaperType());
  out[7] = ByteOf(coverPrinting_, e.GetCoverPrintingOption());
  out[8] = ByteOf(tray8Inserter_, e.GetTray8Inserter());
  out[9] = ByteOf(units_, e.GetUnits());
  PutWord(out + 10, e.GetCustomLength());
  // Fills offsets 12 and 13, the last of the 14 bytes that out[1] announces.
  PutWord(out + 12, e.GetCustomWidth());
  return true;
}

bool CSP_ListViewDisplayInfo::WriteInsertRecord(BYTE* out, const CSPElement& e) const {
  out[0] = kSpecialPageInsert;
  out[1] = kInsertRecordLength;
  out[2] = ByteOf(insertOptions_, e.GetInsertOption());
  // The packed layout has no padding, so this word starts at an odd offset and is stored through
  // StoreLE rather than through a WORD pointer.
  qv::StoreLE(out + 3, PaperSizeOf(e.GetPaperSize()));
  out[5] = ByteOf(paperColors_, e.GetPaperColor());
  out[6] = ByteOf(paperTypes_, e.GetPaperType());
  out[7] = ByteOf(tray8Inserter_, e.GetTray8Inserter());
  out[8] = ByteOf(units_, e.GetUnits());
  PutWord(out + 9, e.GetQuantity());
  PutWord(out + 11, e.GetPage());
  PutWord(out + 13, e.GetCustomLength());
  PutWord(out + 15, e.GetCustomWidth());
  return true;
}

// There is no option byte as in the other two records, so the paper size starts at 2 and the
// fields up to the paper type sit one byte earlier.
bool CSP_ListViewDisplayInfo::WriteExceptionRecord(BYTE* out, const CSPElement& e) const {
  out[0] = kSpecialPageException;
  out[1] = kExceptionRecordLength;
  qv::StoreLE(out + 2, PaperSizeOf(e.GetPaperSize()));
  out[4] = ByteOf(paperColors_, e.GetPaperColor());
  out[5] = ByteOf(paperTypes_, e.GetPaperType());
  out[6] = ByteOf(exceptionDuplex_, e.GetExceptionDuplex());
  out[7] = ByteOf(units_, e.GetUnits());
  PutWord(out + 8, e.GetFirstPage());
  PutWord(out + 10, e.GetLastPage());
  PutWord(out + 12, e.GetCustomLength());
  PutWord(out + 14, e.GetCustomWidth());
  return true;
}

bool CSP_ListViewDisplayInfo::UndoHasConflict(IDataMgr_UI* dataMgr) const {
  if (undo_.empty()) return false;
  // Without a data manager no feature counts as disabled, and the constraint check alone decides.
  const auto disabled = [dataMgr](const char* feature) {
    return dataMgr && dataMgr->GetFeatureState(feature) == kStateDisabled;
  };
  for (const auto& element : undo_) {
    const int kind = element->GetKind();
    if (IsCover(kind) && disabled("OpenAddCovers")) return true;
    if (kind == kSPKindInsert && disabled("OpenAddInserts")) return true;
    if (kind == kSPKindException && disabled("OpenAddExceptions")) return true;
    if (GetSPConstraintMgr()->IsConstrained(dataMgr, element.get())) return true;
  }
  return false;
}

void CSP_ListViewDisplayInfo::BuildValueMaps(IDataMgr_UI* dataMgr) {
  // Emptied first: the maps of one description must not carry codes into another's.
  for (auto* map : {&coverOptions_, &paperColors_, &paperTypes_, &coverPrinting_, &insertOptions_, &exceptionDuplex_,
                    &tray8Inserter_, &units_})
    map->clear();
  // Cleared apart from the loop because its WORD key makes it a different map type.
  paperSizes_.clear();
  // With the maps left empty, keywords are read as empty text and written as 0.
  if (!dataMgr) return;
  FillMap(dataMgr, coverOptions_, {"CoverOptions"});
  FillMap(dataMgr, paperSizes_, {"SPPaperSize", "SPPaperSize2nd"});
  FillMap(dataMgr, paperColors_, {"SPPaperColor", "SPPaperColor2nd"});
  FillMap(dataMgr, paperTypes_, {"SPPaperType", "SPPaperType2nd"});
  FillMap(dataMgr, coverPrinting_, {"CoverPrintingOptions", "BackCoverPrintingOptions"});
  FillMap(dataMgr, insertOptions_, {"InsertOptions"});
  FillMap(dataMgr, exceptionDuplex_, {"ExceptionDuplex"});
  FillMap(dataMgr, tray8Inserter_, {"SPTray8Inserter", "SPTray8Inserter2nd"});
  FillMap(dataMgr, units_, {"Units"});
}

// Call it before changing the list. The previous copy is dropped, so there is a single step back.
void CSP_ListViewDisplayInfo::SaveUndo() {
  hasUndo_ = true;
  undo_.clear();
  // An element whose Clone gives nothing is left out, which makes the copy shorter than the list.
  for (const auto& element : elements_)
    if (auto copy = element->Clone()) undo_.push_back(std::move(copy));
}

bool CSP_ListViewDisplayInfo::IsMultiEdit() const {
  int count = 0;
  const int kind = GetSelectionKind(&count);
  // Two covers selected together do not count, nor does a mix of inserts and exceptions.
  return openDialog_ == 4 && (kind == kSPKindInsert || kind == kSPKindException) && count > 1;
}

int CSP_ListViewDisplayInfo::CountInserts() const { return CountKind(kSPKindInsert); }

// ---- the process's lists

CSP_ListViewDisplayInfo* CSPListInfoMap::GetListInfo(int listId) {
  // The lock covers the lookup and creation, not later use of the returned list, which callers on
  // several threads must order themselves.
  std::lock_guard<std::mutex> guard(lock_);
  auto& list = lists_[listId];
  if (!list) list = std::make_unique<CSP_ListViewDisplayInfo>();
  // The list lives on the heap, so this pointer stays good while other ids are added, until Clear.
  return list.get();
}

void CSPListInfoMap::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  // Destroys the lists, so pointers handed out earlier must no longer be used.
  lists_.clear();
}

CSPListInfoMap* GetSPListInfoMap() {
  // Built on the first call, which the language makes safe when several threads arrive at once.
  static CSPListInfoMap map;
  return &map;
}

}  // namespace Qvpf
