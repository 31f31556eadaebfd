// The render engine's record made at DrvEnablePDEV and for GetPDEVAdjustment's surface size: the
// plug-in side of the record's life, since it reads the device attributes, the settings and the
// device data. Carrying the record over and freeing it are the engine's (render_device_lifecycle).
#include "render/plugin/entry/render_keywords.h"
#include "render/plugin/entry/render_pdev_enable.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/engine.h"
#include "platform/kernel/sync.h"
#include "render/engine/gdi_info_builder.h"
#include "render/engine/paper_records.h"
#include "render/engine/render_engine.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/support/ddi_trace_log.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/device_fonts.h"
#include "render/plugin/entry/paper_utility.h"
#include "render/plugin/entry/plugin_locks.h"
#include "render/plugin/entry/render_settings_bridge.h"
#include "render/plugin/support/resource_string_library.h"
#include "render/plugin/support/spooler_forms.h"

namespace {

// Id under which the device data files the custom paper's object. SetUpOutputPaper turns the
// owner's kCustomPaperId into this id before it looks the object up.
constexpr WORD kCustomPaperObjectId = 262;
// The answer of GetDeviceModeClass for the word "DIRECTFAX".
constexpr int kDirectFaxClass = 2;

// The lock exists once the DLL is attached; code linked without the attach runs unlocked.
struct LockGuard {
  // A null lock makes both ends do nothing. The destructor leaves the lock on every way out of the
  // scope, which MakeRecord relies on for its early return.
  explicit LockGuard(CRITICAL_SECTION* lock) : lock_(lock) {
    if (lock_) EnterCriticalSection(lock_);
  }
  ~LockGuard() {
    if (lock_) LeaveCriticalSection(lock_);
  }
  CRITICAL_SECTION* lock_;
};

// Points into the record's own device data, so the pointer must not outlive it; null until
// MakeRecord has stored that data.
DddFile* MainFile(RenderPdev* record) {
  auto* data = static_cast<DeviceDataRecord*>(record->deviceData);
  return data ? &data->main : nullptr;
}
DddFile* CompanionFile(RenderPdev* record) {
  auto* data = static_cast<DeviceDataRecord*>(record->deviceData);
  return data ? &data->companion : nullptr;
}

// Clears the caller's slot after the free, so a second call on the same slot finds null and does
// nothing.
void FreePaperObject(void** object) {
  auto* paper = static_cast<DddObject*>(*object);
  if (paper) DddFreeObject(&paper, kDddOwnType);
  *object = nullptr;
}

// Replaces the record's paper object; an object the other paper record holds is not freed.
void AttachPaper(RenderPdev* record, RenderPaperRecord& paper, DddObject* object) {
  // The page and the output paper may hold the same object, so an old object is freed only when
  // the other record does not hold it and it is not the one being attached again. Without these
  // tests a shared object would be freed while still in use.
  RenderPaperRecord& other = &paper == &record->pagePaper ? record->outputPaper : record->pagePaper;
  if (paper.paperObject && paper.paperObject != other.paperObject && paper.paperObject != object)
    FreePaperObject(&paper.paperObject);
  // From here the record holds the object; the caller must not free it after this call.
  paper.paperObject = object;
}

DddObject* FindPaper(RenderPdev* record, WORD id) {
  DddObject* paper = nullptr;
  // The caller owns the object returned and must either attach it or free it with DddFreeObject.
  // Any nonzero status gives null, whatever its reason.
  return DddFindPaperById(MainFile(record), CompanionFile(record), id, &paper) == 0 ? paper : nullptr;
}

// Text too long for the field is cut, the terminator is always written, and a null keyword gives
// an empty one.
void CopyKeyword(const char* keyword, RenderPaperRecord& paper) {
  std::size_t n = 0;
  for (; keyword && keyword[n] && n + 1 < sizeof paper.keyword; ++n) paper.keyword[n] = keyword[n];
  paper.keyword[n] = 0;
}

// Counts wide characters, not bytes: std::size is the array's length, where sizeof would allow a
// write past its end.
void CopyFormName(LPCWSTR name, RenderPaperRecord& paper) {
  std::size_t n = 0;
  for (; name && name[n] && n + 1 < std::size(paper.formName); ++n) paper.formName[n] = name[n];
  paper.formName[n] = 0;
}

// The default paper's object: its margins (and size) give the page when nothing else does.
bool ApplyDefaultPaper(RenderPdev* record, RenderPaperRecord& paper, bool keepSize) {
  // GetDefaultPaper gives both the id for the object lookup and the keyword, which is stored only
  // when the default paper's size is taken too.
  char keyword[32] = {};
  const WORD id = GetDefaultPaper(record->owner, keyword, sizeof keyword);
  DddObject* object = FindPaper(record, id);
  if (!object) return false;
  const LONG width = paper.width, height = paper.height;
  // The work is done on a copy, so a failed fill leaves the caller's paper as it was.
  RenderPaperRecord filled = paper;
  if (!FillPaperInfoFromRecord(object, &filled, 0)) {
    DddFreeObject(&object, kDddOwnType);
    return false;
  }
  // A page without a positive size cannot keep it and takes the default paper's size and keyword
  // instead.
  if (keepSize && width > 0 && height > 0) {
    // The default paper's margins on the page's own size.
    const LONG right = filled.width - filled.imageable[2];
    // imageable holds edges, not margins, so the margins must be worked out before the size
    // changes. With a default width of 1000 and a right edge of 960 the margin is 40; on a page
    // 800 wide the right edge becomes 760.
    const LONG bottom = filled.height - filled.imageable[3];
    filled.width = width;
    filled.height = height;
    filled.imageable[2] = width - right;
    filled.imageable[3] = height - bottom;
    std::copy(std::begin(paper.formName), std::end(paper.formName), filled.formName);
  } else {
    CopyKeyword(keyword, filled);
  }
  filled.defaultPaper = TRUE;
  // The old object pointer goes through the structure copy unchanged, so that AttachPaper can
  // still see the old object and free it.
  filled.paperObject = paper.paperObject;
  paper = filled;
  AttachPaper(record, paper, object);
  return true;
}

// The paper object whose size range holds the requested size (0.1 mm), its margins on that size.
// When the object prints less than the requested size less its margins, the printable area is
// centred instead; a device alignment step puts the remainders of the size into the right and
// bottom margins.
bool BestFit(RenderPdev* record, LONG width, LONG height, RenderPaperRecord& paper) {
  // Positions are tried from 1 upwards and the first fitting object wins, so the order in the
  // device data matters. The first position that cannot be loaded ends the search. The counter is
  // wider than a WORD because a WORD could never pass 0xFFFF and the loop would not end.
  for (DWORD position = 1; position <= 0xFFFF; ++position) {
    DddObject* object = nullptr;
    if (DddLoadObject(FALSE, MainFile(record), CompanionFile(record), 10, static_cast<WORD>(position), &object) != 0)
      return false;
    const SHORT* printable = DddPaperImageableMax(object);
    const SHORT* first = nullptr;
    const SHORT* second = nullptr;
    // An object that does not fit or lacks its margins is freed before the next one is loaded;
    // only the fitting one leaves the loop alive.
    if (!printable || !IsSizeWithinPaperRange(object, width, height) ||
        DddPaperMargins(object, &first, &second) != 0 || !first || !second) {
      DddFreeObject(&object, kDddOwnType);
      continue;
    }
    LONG left = first[0], top = first[1], right = second[0], bottom = second[1];
    // For a width of 2101, a printable width of 2000 and margins of 40 each, 2080 is less than
    // 2101: left becomes (101 + 1) / 2 = 51 and right 50, so an odd remainder goes to the left.
    if (printable[0] + left + right < width) {
      left = (width - printable[0] + 1) / 2;
      right = width - printable[0] - left;
    }
    if (printable[1] + top + bottom < height) {
      top = (height - printable[1] + 1) / 2;
      bottom = height - printable[1] - top;
    }
    const LONG step = record->pageGeometry.alignmentStep;
    // With a step of 8 and a width of 2100 the remainder 4 is added to the right margin. The test
    // also keeps a step of zero out of the division.
    if (step > 1) {
      right += width % step;
      bottom += height % step;
    }
    // The fit is computed in 0.1 mm and converted only here; the right and bottom entries are
    // stored as edges measured from the left and top.
    paper.width = TenthMmToInternalUnits(width);
    paper.height = TenthMmToInternalUnits(height);
    paper.imageable[0] = TenthMmToInternalUnits(left);
    paper.imageable[1] = TenthMmToInternalUnits(top);
    paper.imageable[2] = TenthMmToInternalUnits(width - right);
    paper.imageable[3] = TenthMmToInternalUnits(height - bottom);
    AttachPaper(record, paper, object);
    return true;
  }
  return false;
}

// The custom paper object becomes the page's; without it the default paper's margins apply to the
// page's size.
bool AttachCustomPaper(RenderPdev* record) {
  // Expects the page's size to be set already: the custom object changes neither size nor margins
  // here, while the fallback keeps the size and replaces the margins.
  RenderPaperRecord& page = record->pagePaper;
  if (DddObject* custom = FindPaper(record, kCustomPaperObjectId)) {
    AttachPaper(record, page, custom);
    return true;
  }
  return ApplyDefaultPaper(record, page, true);
}

// Tries the sources of a page size in a fixed order: the current paper with a known form, the
// current paper's dimension, a requested size, the named form, a form by position, and last the
// default paper. The first that works ends the search, so moving a step changes which paper wins.
bool SetUpPage(RenderPdev* record) {
  RenderPdevOwner* owner = record->owner;
  RenderPaperRecord& page = record->pagePaper;
  const DWORD flags6 = GetDeviceAttributeFlags(record, 6);
  char keyword[32] = {};
  GetPaperSizeKeyword(owner, keyword, sizeof keyword);
  CopyKeyword(keyword, page);
  // The form name from attribute 19 steps in only when the owner has none for this keyword and
  // flag 0x10000 is set.
  if (!GetPaperFormName(owner, keyword, page.formName) && (flags6 & 0x10000))
    CopyFormName(GetDeviceAttributeString(record, 19), page);

  const WORD paperId = GetPaperId(owner);
  FormRecord form{};
  // The form is kept beyond this test, because its size is used again for the best fit further
  // down.
  const bool formExists = page.formName[0] && GetFormRecord(record->printer, page.formName, 0, &form) == kFormFound;
  if (paperId != 0 && paperId != kCustomPaperId && formExists) {
    if (DddObject* object = FindPaper(record, paperId)) {
      LONG width = 0, height = 0;
      // An object that stands for a range of sizes has no single size to fill from, so it is left
      // to the later steps.
      if (!IsPaperSizeRange(object) && GetPaperSizeDimension(owner, keyword, &width, &height)) {
        RenderPaperRecord filled = page;
        if (FillPaperInfoFromRecord(object, &filled, GetDeviceAttributeLong(record, 383) == 1)) {
          // The form's size with the object's margins.
          const LONG right = filled.width - filled.imageable[2];
          const LONG bottom = filled.height - filled.imageable[3];
          filled.width = MicronsToInternalUnits(width);
          filled.height = MicronsToInternalUnits(height);
          filled.imageable[2] = filled.width - right;
          filled.imageable[3] = filled.height - bottom;
          std::copy(std::begin(page.formName), std::end(page.formName), filled.formName);
          // Keeps the pointer to the old object for AttachPaper, which would otherwise compare
          // with whatever the filled copy holds.
          filled.paperObject = page.paperObject;
          page = filled;
          AttachPaper(record, page, object);
          return true;
        }
      }
      // Reached when the object was found but not attached; nothing else holds it, so it is freed
      // here.
      DddFreeObject(&object, kDddOwnType);
    }
  }

  LONG width = 0, height = 0;
  if (GetPaperSizeDimension(owner, keyword, &width, &height)) {
    page.width = MicronsToInternalUnits(width);
    page.height = MicronsToInternalUnits(height);
    LONG a = 0, b = 0, c = 0, d = 0;
    if (GetImageableArea(owner, keyword, &a, &b, &c, &d)) {
      // The model lists the printable area as bottom edge, top, right edge and left, so the four
      // answers are a left, b bottom edge, c right edge and d top (top-down micrometres).
      page.imageable[0] = MicronsToInternalUnits(a);
      page.imageable[1] = MicronsToInternalUnits(d);
      page.imageable[2] = MicronsToInternalUnits(c);
      page.imageable[3] = MicronsToInternalUnits(b);
    } else {
      // Without a printable area from the model the whole sheet counts as printable.
      page.imageable[0] = page.imageable[1] = 0;
      page.imageable[2] = page.width;
      page.imageable[3] = page.height;
    }
    // For keywords that start with "QVC" the object is looked up by the paper's size in
    // micrometres. If none is found, the custom paper is used as for other keywords.
    if (std::strncmp(keyword, "QVC", 3) == 0) {
      if (DddObject* object = FindPaper(record, GetPaperIdForSize(owner, width, height))) {
        AttachPaper(record, page, object);
        return true;
      }
    }
    return AttachCustomPaper(record);
  }

  // Attribute 10 is the width and attribute 9 the height, both in the 0.1 mm that BestFit takes.
  const LONG requestedWidth = GetDeviceAttributeLong(record, 10);
  const LONG requestedHeight = GetDeviceAttributeLong(record, 9);
  if ((flags6 & 0xC) && requestedWidth > 0 && requestedHeight > 0) {
    // BestFit supplies the size and margins, then its object gives way to the custom paper's.
    // Where there is no custom object, the default paper's margins replace the fitted ones and the
    // size stays.
    if (BestFit(record, requestedWidth, requestedHeight, page)) return AttachCustomPaper(record);
  }
  if ((flags6 & 0x10000) && formExists && BestFit(record, form.width, form.height, page)) return true;
  if (flags6 & 0x2) {
    const LONG position = GetDeviceAttributeLong(record, 8);
    FormRecord positioned{};
    // A null name asks for the form by its position, so position 0 or less is ruled out first. The
    // form's name is stored only once its size has found a paper.
    if (position > 0 && GetFormRecord(record->printer, nullptr, static_cast<DWORD>(position), &positioned) == kFormFound &&
        BestFit(record, positioned.width, positioned.height, page)) {
      CopyFormName(positioned.name, page);
      return true;
    }
  }
  return ApplyDefaultPaper(record, page, false);
}

// The page size in 0.1 mm, as the paper objects measure it.
LONG InternalToTenthMm(LONG units) { return (InternalUnitsToMicrons(units) + 50) / 100; }

// Needs a finished page paper, since all but the first source compare with the page's size or copy
// it. A chosen output paper comes first, then the page's own object, the custom paper and the
// default paper.
bool SetUpOutputPaper(RenderPdev* record) {
  RenderPdevOwner* owner = record->owner;
  RenderPaperRecord& page = record->pagePaper;
  RenderPaperRecord& output = record->outputPaper;
  if (GetDeviceAttributeLong(record, 262) != kInitialOutputPaperId) {
    WORD id = GetOutputPaperId(owner);
    // The device data knows the custom paper under its object id, so the owner's id has to be
    // translated before the lookup.
    if (id == kCustomPaperId) id = kCustomPaperObjectId;
    if (DddObject* object = FindPaper(record, id)) {
      char keyword[32] = {};
      LONG width = 0, height = 0;
      RenderPaperRecord filled = output;
      if (GetOutputPaperSizeKeyword(owner, keyword, sizeof keyword) &&
          GetOutputPaperDimension(owner, keyword, &width, &height) &&
          FillPaperInfoFromRecord(object, &filled, GetDeviceAttributeLong(record, 383) == 1)) {
        // Margins are taken from the object and carried over to the size the model gives for the
        // output paper, as SetUpPage does for a form.
        const LONG right = filled.width - filled.imageable[2];
        const LONG bottom = filled.height - filled.imageable[3];
        filled.width = MicronsToInternalUnits(width);
        filled.height = MicronsToInternalUnits(height);
        filled.imageable[2] = filled.width - right;
        filled.imageable[3] = filled.height - bottom;
        CopyKeyword(keyword, filled);
        GetPaperFormName(owner, keyword, filled.formName);
        filled.paperObject = output.paperObject;
        output = filled;
        AttachPaper(record, output, object);
        return true;
      }
      DddFreeObject(&object, kDddOwnType);
    }
  }
  // The page is stored in internal units but the range tests expect 0.1 mm. The conversion rounds
  // to the nearest: 210049 micrometres give 2100 and 210050 give 2101.
  const LONG pageWidth = InternalToTenthMm(page.width);
  const LONG pageHeight = InternalToTenthMm(page.height);
  auto* pageObject = static_cast<DddObject*>(page.paperObject);
  DddObject* own = nullptr;
  // `own` marks an object loaded here, which this function must attach or free; an object taken
  // from the page belongs to the page and must not be freed here.
  if (!pageObject) {
    const WORD status = DddFindPaperById(MainFile(record), CompanionFile(record), kCustomPaperObjectId, &own);
    // Status 2 is let through with no object, and the later choices are tried; any other failure
    // ends the set-up.
    if (status != 0 && status != 2) return false;
    pageObject = own;
  }
  if (pageObject && !IsPaperFlagSet(pageObject)) {
    // A paper without a flag word stands for the default paper's object.
    if (own) DddFreeObject(&own, kDddOwnType);
    char keyword[32] = {};
    DddObject* standard = FindPaper(record, GetDefaultPaper(owner, keyword, sizeof keyword));
    if (!standard) return false;
    // A page that passes the test against the default paper's minimum takes that paper's own size
    // and margins; otherwise the page's values are copied and marked as default paper. Both ways
    // attach the default paper's object.
    if (IsSizeBeyondPaperMin(standard, pageWidth, pageHeight)) {
      RenderPaperRecord filled = output;
      if (!FillPaperInfoFromRecord(standard, &filled, 0)) {
        DddFreeObject(&standard, kDddOwnType);
        return false;
      }
      CopyKeyword(keyword, filled);
      output = filled;
    } else {
      void* previous = output.paperObject;
      output = page;
      output.paperObject = previous;
      output.defaultPaper = TRUE;
    }
    AttachPaper(record, output, standard);
    return true;
  }
  if (pageObject && IsPaperSizeRange(pageObject) && IsSizeWithinPaperRange(pageObject, pageWidth, pageHeight)) {
    // The assignment would overwrite the output's object pointer with the page's, so the old one
    // is saved and put back for AttachPaper to release.
    void* previous = output.paperObject;
    output = page;
    output.paperObject = previous;
    // When pageObject came from the page, both records now hold the same object, the case
    // AttachPaper guards against when it frees.
    AttachPaper(record, output, pageObject);
    return true;
  }
  // An object loaded here that failed the range test is released before the custom paper is looked
  // up afresh.
  if (own) DddFreeObject(&own, kDddOwnType);
  if (DddObject* custom = FindPaper(record, kCustomPaperObjectId)) {
    if (IsSizeWithinPaperRange(custom, pageWidth, pageHeight)) {
      void* previous = output.paperObject;
      output = page;
      output.paperObject = previous;
      AttachPaper(record, output, custom);
      return true;
    }
    DddFreeObject(&custom, kDddOwnType);
  }
  return ApplyDefaultPaper(record, output, false);
}

// A quarter turn of the output paper for a device that feeds it the other way round.
void TurnOutputPaper(RenderPdev* record) {
  RenderPaperRecord& out = record->outputPaper;
  // All old values are read before any is written, because each new edge comes from another side.
  // A sheet of 2100 by 2970 with edges 40, 50, 2070, 2900 becomes 2970 by 2100 with edges 50, 30,
  // 2900, 2060.
  const LONG width = out.width;
  const LONG left = out.imageable[0], top = out.imageable[1], right = out.imageable[2], bottom = out.imageable[3];
  out.imageable[0] = top;
  out.imageable[1] = width - right;
  out.imageable[2] = bottom;
  out.imageable[3] = width - left;
  out.width = out.height;
  out.height = width;
  out.rotated = TRUE;
}

// Sizes of the page in 0.1 mm; false when the form and the paper object cannot be read.
bool PageSizesOf(RenderPdev* record, PageSizes* sizes) {
  const RenderPaperRecord& page = record->pagePaper;
  FormRecord form{};
  auto* object = static_cast<const DddObject*>(page.paperObject);
  // The form's size is preferred because it is already in 0.1 mm; without a form or an object the
  // sizes are converted back from the page record.
  if (page.formName[0] && object && GetFormRecord(record->printer, page.formName, 0, &form) == kFormFound) {
    const SHORT* first = nullptr;
    const SHORT* second = nullptr;
    const SHORT* minimum = DddPaperImageableMin(object);
    const SHORT* maximum = DddPaperImageableMax(object);
    if (DddPaperMargins(object, &first, &second) != 0 || !first || !second || !minimum || !maximum) return false;
    // Built in a local copy and handed over at the end, so the caller's sizes are not left half
    // filled.
    PageSizes s;
    s.paperWidth = form.width;
    s.paperHeight = form.height;
    s.left = first[0];
    s.top = first[1];
    // A form 2100 wide with margins of 40 each leaves 2020, which a maximum of 2000 cuts to 2000.
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // has no defined result.
    s.printableWidth = std::clamp<LONG>(form.width - first[0] - second[0], minimum[0], std::max<LONG>(minimum[0], maximum[0]));
    s.printableHeight =
        std::clamp<LONG>(form.height - first[1] - second[1], minimum[1], std::max<LONG>(minimum[1], maximum[1]));
    // Attribute 7 = 2 swaps width with height and left with top together, so the offsets stay with
    // their sides.
    if (GetDeviceAttributeEnum(record, 7) == 2) {
      std::swap(s.paperWidth, s.paperHeight);
      std::swap(s.left, s.top);
      std::swap(s.printableWidth, s.printableHeight);
    }
    *sizes = s;
    return true;
  }
  sizes->paperWidth = InternalToTenthMm(page.width);
  sizes->paperHeight = InternalToTenthMm(page.height);
  sizes->left = InternalToTenthMm(page.imageable[0]);
  sizes->top = InternalToTenthMm(page.imageable[1]);
  sizes->printableWidth = InternalToTenthMm(page.imageable[2] - page.imageable[0]);
  sizes->printableHeight = InternalToTenthMm(page.imageable[3] - page.imageable[1]);
  return true;
}

// The scale counts only under flag 0x10, else it is 100. MakeRecord and GdiInputs both ask here,
// so the logical resolution and the GDI answers rest on the same scale.
LONG ScaleOf(RenderPdev* record) {
  return (GetDeviceAttributeFlags(record, 6) & 0x10) ? GetDeviceAttributeLong(record, 11) : 100;
}

// Serves both FillGdiInfo and GetSurfaceSizeImpl, so the two report the same page. It reads
// logicalDpi from the record, which MakeRecord must have set.
bool GdiInputs(RenderPdev* record, const RenderUserMargins* margins, GdiInfoInputs* in) {
  PageSizes sizes;
  if (!PageSizesOf(record, &sizes)) return false;
  const bool borderless = GetDeviceAttributeLong(record, 383) == 1 || GetDeviceAttributeLong(record, 473) != 0;
  // User margins need both a caller that passes them and attribute 387 = 1; otherwise null tells
  // ApplyMarginRules to do without.
  const bool useMargins = margins && GetDeviceAttributeLong(record, 387) == 1;
  in->sizes = ApplyMarginRules(sizes, borderless, useMargins ? margins : nullptr,
                               GetDeviceAttributeEnum(record, 7) == 1);
  in->resolution = GetDeviceAttributeLong(record, 20);
  in->scale = ScaleOf(record);
  in->logicalDpi = static_cast<LONG>(record->logicalDpi);
  in->colour = GetDeviceAttributeEnum(record, 15) == 2;
  in->trueColour = GetDeviceAttributeLong(record, 464) == 1;
  in->halftoneFormatZero = GetDeviceAttributeLong(record, 270) == 1;
  return true;
}

// Steps shared by the enable and the surface size: the record in its own heap with its tags, user
// margins, device data, attribute cache, work buffer, papers and logical resolution. Null on
// failure, everything made so far released.
RenderPdev* MakeRecord(HDEV hdev, HANDLE printer, RenderPdevOwner* owner, bool* marginsFilled) {
  RenderPdev* record = NewRenderPdev(owner);
  if (!record) return nullptr;
  record->printer = printer;
  record->hdev = hdev;

  record->userMargins = RenderUserMargins{};
  *marginsFilled = GetUserMargins(owner, &record->userMargins) != FALSE;
  record->preConfiguredOutputColor = GetPreConfiguredOutputColor(printer);

  {
    // Covers the opening of the device data and the storing of its pointers, not the rest of the
    // set-up.
    LockGuard lock(Qvpf::DeviceDataOpenLock());
    auto* data = DddOpenDeviceData(printer);
    if (!data) {
      FreeRenderPdev(record);
      return nullptr;
    }
    record->deviceData = data;
    // These pointers lead into the data stored one line above and are valid just as long as it is.
    record->deviceDataFiles[0] = &data->main;
    record->deviceDataFiles[1] = &data->companion;
  }

  record->flags = 0;
  record->qntVersion = QntVersionByte();
  // Comes after the device data is in place and before the papers, whose set-up reads many
  // attributes.
  LoadDeviceAttributeCache(record, TRUE);
  // A failed set-up may already have attached a paper object; it stays with the record and is left
  // to FreeRenderPdev.
  if (!SetUpPagePaper(record)) {
    FreeRenderPdev(record);
    return nullptr;
  }
  // Widened through LONG, so a negative value keeps its sign: -1 is stored as 0xFFFFFFFF.
  record->attribute12 = static_cast<DWORD>(static_cast<LONG>(GetDeviceAttributeShort(record, 12)));
  record->fontSubstitution = GetFontSubstitutionTable(printer, nullptr);
  // Here a missing substitution table fails the whole record, unlike the device fonts, without
  // which the enable carries on.
  if (!record->fontSubstitution) {
    FreeRenderPdev(record);
    return nullptr;
  }
  record->constant256 = 256;
  record->logicalDpi = LogicalResolution(GetDeviceAttributeLong(record, 20), ScaleOf(record));
  if (GetDeviceModeClass(record) == kDirectFaxClass) record->directFax.directFax = 1;
  record->jobLevel = 0;
  return record;
}

}  // namespace

BOOL SetUpPagePaper(RenderPdev* record) {
  if (!IsValidRenderPdev(record)) return FALSE;
  // The page comes first because the output paper is derived from it. The turn comes last, on a
  // complete output paper; the page record itself is not turned.
  if (!SetUpPage(record) || !SetUpOutputPaper(record)) return FALSE;
  if (GetDeviceAttributeEnum(record, 7) == 2) TurnOutputPaper(record);
  return TRUE;
}

BOOL FillGdiInfo(RenderPdev* record, const RenderUserMargins* margins, ULONG size, GDIINFO* info) {
  if (!IsValidRenderPdev(record) || !info) return FALSE;
  GdiInfoInputs in;
  // Needs the papers and the logical resolution in the record, so it can run only after
  // MakeRecord's steps.
  if (!GdiInputs(record, margins, &in)) return FALSE;
  InitPrivateEscapeState(record);
  // The device's keyword reads go through the owner's record, which is set only once the enable
  // has returned: the colour device mode is read from this record instead.
  DWORD colourMode = 0;
  // Only "COLOR" (2) counts: "BW" (1), "COLORONLY" (18) and a keyword that cannot be read all give
  // 0. Set after InitPrivateEscapeState, so that the initialising does not come on top of it.
  record->privateEscapes.colourDevice = GetColorDeviceMode(record, &colourMode) == 0 && colourMode == 2 ? 1 : 0;
  return CopyGdiInfo(BuildGdiInfo(in), size, info);
}

BOOL FillDevInfo(RenderPdev* record, ULONG size, DEVINFO* info) {
  if (!IsValidRenderPdev(record) || !info) return FALSE;
  // The handle is set to 0 right after the delete, so a failed creation below cannot lead to a
  // second delete in the caller's clean-up.
  if (record->palette) {
    EngDeletePalette(record->palette);
    record->palette = 0;
  }
  record->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (!record->palette) return FALSE;
  DEVINFO built = BuildDevInfo(GetDeviceAttributeLong(record, 1333) == 0, record->palette);
  // Expects BuildDeviceFontTables to have run on this record, since the fonts and deviceFontCount
  // are used here.
  if (!FillDevInfoFonts(record, &built)) return FALSE;
  const bool noDeviceFonts =
      GetDeviceAttributeLong(record, 292) == 1 || GetEffectiveDeviceAttribute(record, 1343, 1, 4) == 1;
  // Either attribute can hide the device fonts from GDI by reporting a count of 0, while the font
  // tables stay in the record.
  built.cFonts = noDeviceFonts ? 0 : record->deviceFontCount;
  // The caller's buffer is written only here, so an earlier failure leaves it untouched.
  return CopyDevInfo(built, size, info);
}

RenderPdev* DrvEnablePDEVImpl(const DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns,
                              ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev,
                              LPWSTR, HANDLE printer, RenderPdevOwner* owner) {
  // Checked before the string library is loaded, so this return has nothing to give back.
  if (!gdiInfo || !devInfo || !hdev || !printer) return nullptr;
  // The library is loaded for this record; every failure below gives its load back once.
  const bool loaded = LoadResourceStringLibrary(printer) == 0;
  // The palette is an engine object of its own and is deleted before the record that holds its
  // handle is freed.
  auto fail = [&](RenderPdev* record) -> RenderPdev* {
    if (record) {
      if (record->palette) EngDeletePalette(record->palette);
      FreeRenderPdev(record);
    }
    if (loaded) UnloadResourceStringLibrary();
    return nullptr;
  };
  bool marginsFilled = false;
  RenderPdev* record = MakeRecord(hdev, printer, owner, &marginsFilled);
  // MakeRecord has already released its record on failure, so only the library load is left to
  // undo.
  if (!record) return fail(nullptr);
  record->holdsStringLibrary = loaded;
  record->currentDevmode = devmode;
  if (devmode) {
    // The public and the driver's private part are copied together, cut to the space in the
    // record. currentDevmode still points at the caller's structure, while this copy belongs to
    // the record.
    const std::size_t size = std::min<std::size_t>(sizeof record->devmodeCopy,
                                                   std::size_t{devmode->dmSize} + devmode->dmDriverExtra);
    std::memcpy(record->devmodeCopy, devmode, size);
  }
  record->output.sink = nullptr;
  record->output.writer = nullptr;
  // Without its device fonts (a font that cannot be loaded, a heap that refuses) the device still
  // prints: GDI then uses its own fonts.
  BuildDeviceFontTables(record);
  // Margins that the owner did not fill are passed as null rather than as zeros. If the first fill
  // fails the second is not run, and no palette is made.
  if (!FillGdiInfo(record, marginsFilled ? &record->userMargins : nullptr, gdiInfoSize, gdiInfo) ||
      !FillDevInfo(record, devInfoSize, devInfo))
    return fail(record);
  // Zero handles tell GDI that the driver supplies no fill pattern surfaces of its own.
  if (patterns)
    for (ULONG i = 0; i < patternCount; ++i) patterns[i] = 0;
  RmNoOpHook(record);
  DdiTraceDevmode(kDdiTraceEnablePdev, u"<INPUT  DEVMODE>", devmode, FALSE);
  DdiTraceDevmode(kDdiTraceEnablePdev, u"<OUTPUT DEVMODE>", record->currentDevmode, FALSE);
  return record;
}

BOOL GetSurfaceSizeImpl(HDEV hdev, HANDLE printer, RenderPdevOwner* owner, LONG* a, LONG* b, LONG pair[2]) {
  if (!hdev || !printer || !owner || !a || !b || !pair) return FALSE;
  bool marginsFilled = false;
  // A temporary record goes through the same steps as the enable, so the size agrees with what the
  // enable reports; fonts, palette and string library are not needed for it.
  RenderPdev* record = MakeRecord(hdev, printer, owner, &marginsFilled);
  if (!record) return FALSE;
  GdiInfoInputs in;
  const bool ok = GdiInputs(record, marginsFilled ? &record->userMargins : nullptr, &in);
  // The inputs are plain values by now, so the record can go before the result is tested, which
  // frees it on both ways out.
  FreeRenderPdev(record);
  if (!ok) return FALSE;
  *a = RoundMulDiv(in.sizes.printableWidth, in.resolution, 254);
  *b = RoundMulDiv(in.sizes.printableHeight, in.resolution, 254);
  // There are 254 tenths of a millimetre to the inch: 2100 at a resolution of 600 is 2100 * 600 /
  // 254, about 4961 pixels. The first two results are the printable area, the pair is the whole
  // sheet.
  pair[0] = RoundMulDiv(in.sizes.paperWidth, in.resolution, 254);
  pair[1] = RoundMulDiv(in.sizes.paperHeight, in.resolution, 254);
  return TRUE;
}
