// CSP_ListViewDisplayInfo: the covers, inserts and exceptions of one sheet, in list order, with the
// undo copy of the last change and the packed "SpecialPagesSummary" value they are read from and
// written to. CSPListInfoMap holds the process's lists by id: 0 the property sheet's, 1 the
// saved-settings preview's.
//
// The value (layout in ui/specialpages/summary/special_pages_stream_reader.h) is always 8283 bytes, the room of
// two covers, 250 inserts and 250 exceptions. Option keywords go in and out as the "*Value:" numbers
// of their settings' options (value maps, rebuilt at every load): an unknown keyword is written as
// 0 and an unknown number read as "". Numbers outside 0..65535 are written as 0. The element count
// at offset 0 is written but never read.
//
// The list keeps the element order (front cover first, back cover last, then inserts and exceptions
// in page order) only as its callers keep it. The caller sets the last action after each change and
// stores the serialised value; the list resets it to 0 in one place only: a load that rebuilds the
// elements drops the undo copy, and an undo left at the old action would then empty the list.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "ui/core/data/special_pages_list_access.h"
#include "ui/specialpages/special_pages_element.h"
#include "ui/specialpages/summary/special_pages_stream_reader.h"

namespace Qvpf {

class IDataMgr_UI;

// Last action codes.
inline constexpr int kSPActionNone = 0;
inline constexpr int kSPActionCovers = 1;
inline constexpr int kSPActionInserts = 2;
inline constexpr int kSPActionExceptions = 3;
inline constexpr int kSPActionEdit = 4;
inline constexpr int kSPActionDeleteSelected = 5;
inline constexpr int kSPActionDeleteAll = 6;
inline constexpr int kSPActionUndo = 7;
inline constexpr int kSPActionMove = 8;

// GetSelectionKind's answer for no selection or a mixed one.
inline constexpr int kSPSelectionMixed = 5;
inline constexpr int kSPMaxInserts = 250;
inline constexpr int kSPMaxExceptions = 250;

using SPElementList = std::vector<std::unique_ptr<CSPElement>>;

// Codes of the editing operations: done; refused (too many inserts, or a negative highest page);
// refused (more than 250 exceptions); the selection is not of the edited kind; nothing selected.
inline constexpr int kSPEditDone = 0;
inline constexpr int kSPEditRefused = 1;
inline constexpr int kSPEditTooManyExceptions = 3;
inline constexpr int kSPEditWrongSelection = 5;
inline constexpr int kSPEditNoSelection = 6;

// One entry of a page list: first and last page, an open start as INT_MIN and an open end as INT_MAX.
struct SPPageRange {
  int first = 0;
  int last = 0;
  bool operator==(const SPPageRange&) const = default;
};

// "1, 3-5, 8-" as entries in text order: groups split at commas (empty ones skipped), blanks
// around "-" dropped, items split at blanks; "-N" {open, N}, "-" {open, open}, "N-M", "N-" {N,
// open}, "N" {N, N}; reading goes on after the digits, so "1-3-5" gives {1, 3} and {open, 5}. A
// character the page-list box never lets through is skipped.
void ParsePageList(const std::string& text, std::vector<SPPageRange>& entries);
// The highest page a page-list setting names: its first "*MaxValue:", at most 65535, which is also
// the answer without the keyword; -1 for a negative one.
int SPHighestPage(IDataMgr_UI* dataMgr, const char* feature);

class CSP_ListViewDisplayInfo : public ISPList {
 public:
  CSP_ListViewDisplayInfo();
  CSP_ListViewDisplayInfo(const CSP_ListViewDisplayInfo&) = delete;
  CSP_ListViewDisplayInfo& operator=(const CSP_ListViewDisplayInfo&) = delete;
  virtual ~CSP_ListViewDisplayInfo();

  virtual int GetLastAction() const { return lastAction_; }
  void SetLastAction(const int* action) override;
  virtual int GetOpenDialog() const { return openDialog_; }
  virtual void SetOpenDialog(const int* dialog);

  // DeleteSelectedElements, then SyncCoverOptions.
  virtual bool DeleteSelected(IDataMgr_UI* dataMgr);
  // Loads first when nothing was loaded, then DeleteAllElements and SyncCoverOptions.
  bool DeleteAll(IDataMgr_UI* dataMgr) override;
  // Puts the undo copy back as the list; after an adding action the element that stood where the
  // additions went is selected. False without an undo copy, or when the last action is none or an
  // undo.
  virtual bool Undo(IDataMgr_UI* dataMgr);
  // Each selected element one place towards the front (back); callers ask CanMoveUp (CanMoveDown).
  virtual bool MoveUp();
  virtual bool MoveDown();
  virtual bool HasSelection() const;
  // Only a run of inserts of one page moves, and never past its page's end.
  virtual bool CanMoveUp(IDataMgr_UI* dataMgr) const;
  virtual bool CanMoveDown(IDataMgr_UI* dataMgr) const;
  virtual bool CanUndo(IDataMgr_UI* dataMgr) const;
  virtual bool AnySelected() const;
  virtual bool IsNotEmpty() const { return !elements_.empty(); }
  // Below 250 of the kind and room in the value for one more record.
  virtual bool CanAddInsert() const;
  virtual bool CanAddException() const;
  // The kind all selected elements share (any covers count as one kind) and their number; 5 for a
  // mixed selection or none (count 0).
  virtual int GetSelectionKind(int* count) const;
  virtual bool RemoveFrontOnlyCover();
  // A selected back cover selects the front cover too, and the other way round.
  virtual void PairCoverSelection();
  virtual bool IsModified() const { return modified_; }
  // Reads "NumberInSequence"; true when it changed.
  virtual bool RefreshNumberInSequence(IDataMgr_UI* dataMgr);
  virtual void SetModified(bool modified) { modified_ = modified; }
  // The 8283-byte value of the elements. Elements that do not fit give null and size 0, and the
  // held value stays as it was.
  const BYTE* Serialize(DWORD* size) override;
  // Reads "SpecialPagesSummary"; a new value selects the first element. Always true.
  virtual bool LoadFromSettings(IDataMgr_UI* dataMgr);
  // Copies the value in (the first 8283 bytes of a longer one) and rebuilds the elements, with
  // nothing left to undo (last action 0); false when the bytes equal the held ones (nothing rebuilt).
  virtual bool LoadFromBuffer(IDataMgr_UI* dataMgr, const BYTE* buffer, DWORD size);
  // An exception's "F" or "F-L"; empty text for other kinds.
  virtual std::u16string GetPageRangeText(const CSPElement* element) const;
  // Empties the list, its undo copy and its value; last action, open dialog and modified to 0.
  virtual void Clear();
  virtual bool DeleteSelectedElements();
  virtual bool DeleteAllElements();
  // "CoverOptions" to the leading cover's option, else "None".
  virtual void SyncCoverOptions(IDataMgr_UI* dataMgr);
  // An element from the reader's current record, appended; false at the reader's end.
  virtual bool ReadCoverElement();
  virtual bool ReadInsertElement();
  virtual bool ReadExceptionElement();
  // The element's record at `out` (14, 17 or 16 bytes).
  virtual bool WriteCoverRecord(BYTE* out, const CSPElement& element) const;
  virtual bool WriteInsertRecord(BYTE* out, const CSPElement& element) const;
  virtual bool WriteExceptionRecord(BYTE* out, const CSPElement& element) const;
  // An element of the undo copy that could not be added now: its add feature is disabled (state 8)
  // or the special-pages constraints name one of its values.
  virtual bool UndoHasConflict(IDataMgr_UI* dataMgr) const;

  // The editing the add and edit dialogs run on OK, from the settings they leave behind. Each
  // saves the undo copy before it changes the list, keeps the element order and sets the modified
  // flag; a refusal leaves the list and its undo copy as they were. Open ends run to the first
  // "*MaxValue:" of the page list (65535 without one, at most 65535); a page above 65535, which the
  // value cannot keep, and a result whose records no longer fit the value are refused (1 inserts,
  // 3 exceptions; covers then leave the list and answer 0).
  // The covers "CoverOptions" asks for (None, FrontOnly, BackOnly, Both, BothDifferent); always 0.
  virtual int ApplyCoverOptions(IDataMgr_UI* dataMgr);
  // Inserts for the pages of "InsertPages" ("Before": one before the first page); 0 or 1.
  virtual int AddInserts(IDataMgr_UI* dataMgr);
  // The selected inserts take the settings; one whose page list names another page is replaced by
  // AddInserts. 0, 1, 5 or 6.
  virtual int EditInserts(IDataMgr_UI* dataMgr);
  // Exceptions for the pages of "ExceptionPages": equal settings merge, newer ranges win. 0, 1 or 3.
  virtual int AddExceptions(IDataMgr_UI* dataMgr);
  virtual int EditExceptions(IDataMgr_UI* dataMgr);
  // False when "InsertPages" names exactly the insert's page, true otherwise.
  virtual bool InsertPageChanged(IDataMgr_UI* dataMgr, const CSPElement* element) const;

  // The value maps from the options' "*Value:" numbers of the description the data manager reads.
  void BuildValueMaps(IDataMgr_UI* dataMgr);
  // The undo copy becomes clones of the elements, states included.
  void SaveUndo();
  // Whether there is an undo copy: a list just loaded has none, and an empty copy (covers added to
  // an empty list) is still one.
  bool HasUndoCopy() const { return hasUndo_; }
  bool IsMultiEdit() const;
  int CountInserts() const;

  const SPElementList& Elements() const { return elements_; }
  const SPElementList& UndoCopy() const { return undo_; }
  int NumberInSequence() const { return numberInSequence_; }
  // The reader of the last load, for its parsed records.
  const CSPStreamReader& Reader() const { return reader_; }
  // Appends an element (the editing of the add dialogs places its own).
  void Append(std::unique_ptr<CSPElement> element) { elements_.push_back(std::move(element)); }

 private:
  using Summary = std::array<BYTE, kSpecialPagesSummarySize>;
  // The editing's placing rules.
  void AddInsertAfter(std::unique_ptr<CSPElement> insert);
  void AddInsertBefore(std::unique_ptr<CSPElement> insert);
  void RemoveLeadingBeforeInserts();
  static int NormaliseRanges(IDataMgr_UI* dataMgr, SPElementList& list);
  static void ResolveOverlaps(SPElementList& older, SPElementList& newer);
  void MergeExceptions(SPElementList& list);
  // The exceptions taken out of the list, in list order.
  SPElementList TakeExceptions();
  // One selected element edited into new pages: it goes and `add` runs; on a refusal the list is as
  // it was, else the list before becomes the undo copy.
  int AddInPlaceOf(IDataMgr_UI* dataMgr, SPElementList::iterator selected,
                   int (CSP_ListViewDisplayInfo::*add)(IDataMgr_UI*));
  // The undo copy as it was before an edit that may be refused, and its return.
  struct KeptUndo {
    SPElementList elements;
    bool taken = false;
  };
  KeptUndo KeepUndo() const;
  void PutBackUndo(KeptUndo kept);
  // AddExceptions after its undo copy was taken; `keptUndo` is the undo copy before the call.
  int AddExceptionsFrom(IDataMgr_UI* dataMgr, KeptUndo keptUndo);
  // The bytes the elements take in the value, end mark included.
  std::size_t SerializedSize() const;
  // Whether the elements and `extraBytes` more of records still fit the value.
  bool Fits(std::size_t extraBytes) const;
  int CountKind(int kind) const;
  BYTE ByteOf(const std::map<BYTE, std::string>& map, const std::string& keyword) const;
  WORD PaperSizeOf(const std::string& keyword) const;
  static std::string KeywordOf(const std::map<BYTE, std::string>& map, BYTE value);
  std::string PaperSizeKeyword(WORD value) const;

  int lastAction_ = kSPActionNone;
  int openDialog_ = 0;
  bool modified_ = false;
  SPElementList elements_;
  SPElementList undo_;
  bool hasUndo_ = false;
  std::unique_ptr<Summary> summary_;
  CSPStreamReader reader_;
  int numberInSequence_ = 1;
  std::map<BYTE, std::string> coverOptions_;
  std::map<WORD, std::string> paperSizes_;
  std::map<BYTE, std::string> paperColors_;
  std::map<BYTE, std::string> paperTypes_;
  std::map<BYTE, std::string> coverPrinting_;
  std::map<BYTE, std::string> insertOptions_;
  std::map<BYTE, std::string> exceptionDuplex_;
  std::map<BYTE, std::string> tray8Inserter_;
  std::map<BYTE, std::string> units_;
};

class CSPListInfoMap {
 public:
  // The list of the id, made empty on first use; the map keeps it for the process.
  CSP_ListViewDisplayInfo* GetListInfo(int listId);
  // Deletes every list (process exit, and tests between cases).
  void Clear();

 private:
  std::mutex lock_;
  std::map<int, std::unique_ptr<CSP_ListViewDisplayInfo>> lists_;
};

CSPListInfoMap* GetSPListInfoMap();

}  // namespace Qvpf
