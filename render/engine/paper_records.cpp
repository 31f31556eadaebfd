#include "render/engine/paper_records.h"

#include <iterator>

#include "render/engine/render_engine.h"
#include "render/plugin/devicedata/ddd_body_reader.h"
#include "render/plugin/devicedata/ddd_object.h"

namespace {

constexpr WORD kPaperType = 10;

}  // namespace

LONG TenthMmToInternalUnits(LONG tenthMm) { return MicronsToInternalUnits(tenthMm * 100); }

WORD DddFindPaperById(DddFile* main, DddFile* companion, WORD paperId, DddObject** paper) {
  if (!paper) return 1;
  *paper = nullptr;
  if (!main || !companion || paperId == 0) return 1;
  for (DWORD position = 1; position <= 0xFFFF; ++position) {
    DddObject* object = nullptr;
    const WORD status = DddLoadObject(FALSE, main, companion, kPaperType, static_cast<WORD>(position), &object);
    if (status != 0) return status;
    if (object->record == paperId) {
      *paper = object;
      return 0;
    }
    DddFreeObject(&object, kDddOwnType);
  }
  return 2;
}

int FillPaperInfoFromRecord(const DddObject* paper, RenderPaperRecord* record, int noMargins) {
  const SHORT* maximum = DddPaperMaxSize(paper);
  const SHORT* first = nullptr;
  const SHORT* second = nullptr;
  if (!record || !maximum || DddPaperMargins(paper, &first, &second) != 0 || !first || !second) return 0;
  LPCWSTR name = DddObjectName(paper);
  std::size_t n = 0;
  for (; name && name[n] && n + 1 < std::size(record->formName); ++n) record->formName[n] = name[n];
  record->formName[n] = 0;
  const LONG width = maximum[0];
  const LONG height = maximum[1];
  const bool none = noMargins == 1;
  const LONG left = none ? 0 : first[0], top = none ? 0 : first[1];
  const LONG right = none ? 0 : second[0], bottom = none ? 0 : second[1];
  record->width = TenthMmToInternalUnits(width);
  record->height = TenthMmToInternalUnits(height);
  record->imageable[0] = TenthMmToInternalUnits(left);
  record->imageable[1] = TenthMmToInternalUnits(top);
  record->imageable[2] = TenthMmToInternalUnits(width - right);
  record->imageable[3] = TenthMmToInternalUnits(height - bottom);
  return 1;
}

bool IsPaperSizeRange(const DddObject* paper) {
  const SHORT* minimum = DddPaperMinSize(paper);
  const SHORT* maximum = DddPaperMaxSize(paper);
  return minimum && maximum && (minimum[0] != maximum[0] || minimum[1] != maximum[1]);
}

int IsSizeWithinPaperRange(const DddObject* paper, LONG width, LONG height) {
  const SHORT* minimum = DddPaperMinSize(paper);
  const SHORT* maximum = DddPaperMaxSize(paper);
  if (!minimum || !maximum) return 0;
  return width >= minimum[0] && width <= maximum[0] && height >= minimum[1] && height <= maximum[1] ? 1 : 0;
}

int IsSizeBeyondPaperMin(const DddObject* paper, LONG width, LONG height) {
  const SHORT* minimum = DddPaperMinSize(paper);
  if (!minimum) return 0;
  return width > minimum[0] || height > minimum[1] ? 1 : 0;
}

bool IsPaperFlagSet(const DddObject* paper) { return paper && DddPaperFlags(paper) != 0xFFFF; }

bool IsPaperSizeDuplexable(const DddObject* paper) {
  BYTE extended = 0;
  const SHORT* first = nullptr;
  const SHORT* second = nullptr;
  if (!paper || DddPaperExtendedInfo(paper, &extended, &first, &second) != 0) return true;
  return (extended & kPaperOneSidedOnly) == 0;
}
