/*
 * Loads typed objects of an open file pair, completes them with data from other objects, frees
 * them by type code and answers field queries on them. Each load first locates a body by position,
 * by id or through a choice-list item, then goes through ReadLocated, which reads the body and has
 * Derive copy in size blocks. Derive loads those type-17 size objects by id through the same path,
 * one level deep, since a size object derives nothing itself. The accessors check the object's
 * type before casting, and two of them also depend on the process-wide format number of the pair
 * opened last.
 */
#include "render/plugin/devicedata/ddd_object.h"

#include <cstring>

#include "platform/base/memory.h"

using namespace ddd;

namespace {

template <class Body>
Body* As(DddObject* object) {
  // The cast checks nothing: callers test the type first, and each body struct must begin with its
  // DddObject head.
  return reinterpret_cast<Body*>(object);
}
template <class Body>
const Body* As(const DddObject* object) {
  return reinterpret_cast<const Body*>(object);
}

// A null object matches no type, so accessors need no null test of their own. With b left at 0
// only a is compared.
bool IsType(const DddObject* object, WORD a, WORD b = 0) {
  return object && (object->type == a || (b && object->type == b));
}

// Copies the two blocks of size object `id` into `blocks`.
WORD CopySizeBlocks(DddFile* main, DddFile* companion, WORD id, SHORT (&blocks)[2][2]) {
  DddObject* size = nullptr;
  WORD status = DddLoadObjectDirect(FALSE, main, companion, 17, id, 0, &size);
  if (status != kOk) return status;
  // `blocks` is a reference to the array, so sizeof covers all four SHORTs (8 bytes), not a
  // pointer. Copying the values lets the size object be freed at once.
  std::memcpy(blocks, As<DddSizeObject>(size)->blocks, sizeof(blocks));
  DddFreeObject(&size, 17);
  return kOk;
}

// Sets the fields that come from other objects: the size blocks of features and papers.
WORD Derive(DddFile* main, DddFile* companion, DddObject* object) {
  if (IsType(object, 5, 6)) {
    auto* feature = As<DddFeature>(object);
    return CopySizeBlocks(main, companion, feature->sizeId, feature->sizeBlocks);
  }
  if (IsType(object, 10)) {
    auto* paper = As<DddPaper>(object);
    WORD status = CopySizeBlocks(main, companion, paper->sizeA, paper->blocksA);
    // Each step runs only while the status is still kOk, so the first size object that fails to
    // load decides the result.
    if (status == kOk) status = CopySizeBlocks(main, companion, paper->sizeB, paper->blocksB);
    if (status == kOk) status = CopySizeBlocks(main, companion, paper->sizeC, paper->blocksC);
    // The threshold is tested on the object's own file here, not on the process-wide number the
    // accessors use. An id of 0 means no D object and is not a failure.
    if (status == kOk && object->file->format >= kFormat512 && paper->sizeD != 0)
      status = CopySizeBlocks(main, companion, paper->sizeD, paper->blocksD);
    return status;
  }
  return kOk;
}

WORD ReadLocated(BOOL full, DddFile* main, DddFile* companion, WORD type, WORD status, DddFile* bodyFile, BYTE selector,
                 DddObject** out) {
  // The locate status is passed in so that every load shares this exit; bodyFile and selector mean
  // something only when it is kOk.
  if (status != kOk) return status;
  DddObject* object = nullptr;
  if ((status = DddReadObjectBody(bodyFile, type, full, selector, &object)) != kOk) return status;
  if ((status = Derive(main, companion, object)) != kOk) {
    // The body was read but a size object was not, so the object is released whole; `out` keeps
    // the null its caller stored.
    DddFreeObject(&object, kDddOwnType);
    return status;
  }
  *out = object;
  return kOk;
}

bool ServedCode(int code) {
  return (code >= 1 && code <= 25) || code == 517 || code == kDddTypeDataBlock || code == kDddTypeSummary;
}

void FreeDataBlock(DddDataBlock* block) {
  if (block->bytes) GlobalFree(block->bytes);
  GlobalFree(block);
}

void FreeSummary(DddValueSummary* summary) {
  DddFreeString(&summary->name);
  if (summary->value.data) GlobalFree(summary->value.data);
  if (summary->data) FreeDataBlock(summary->data);
  GlobalFree(summary);
}

// Null means only that memory ran out. GPTR zeroes the block, so for size 0 the result is a valid
// block with null bytes.
DddDataBlock* NewDataBlock(const BYTE* bytes, DWORD size) {
  auto* block = static_cast<DddDataBlock*>(GlobalAlloc(GPTR, sizeof(DddDataBlock)));
  if (!block) return nullptr;
  block->head.type = kDddTypeDataBlock;
  block->head.selector = kSelectorMain;
  if (size) {
    block->bytes = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (!block->bytes) {
      GlobalFree(block);
      return nullptr;
    }
    std::memcpy(block->bytes, bytes, size);
    block->size = size;
  }
  return block;
}

// Null tells the callers that the object is no feature, which they answer with kBad.
const DddList* ListOf(const DddObject* feature, bool values) {
  if (!IsType(feature, 5, 6)) return nullptr;
  const auto* body = As<DddFeature>(feature);
  return values ? &body->optionValues : &body->optionEntries;
}

// The number belongs to the last opened pair, not to the object: 511 refuses the extended fields,
// 512 serves them.
bool ExtendedFieldsServed() { return DddLastMainFormat() >= kFormat512; }

}  // namespace

WORD DddLoadObject(BOOL full, DddFile* main, DddFile* companion, WORD type, WORD position, DddObject** out) {
  if (!out) return kBad;
  *out = nullptr;
  DddFile* bodyFile = nullptr;
  BYTE selector = 0;
  const WORD status = DddLocateByPosition(main, companion, type, position, &bodyFile, &selector);
  return ReadLocated(full, main, companion, type, status, bodyFile, selector, out);
}

WORD DddLoadObjectDirect(BOOL full, DddFile* main, DddFile* companion, WORD type, WORD id, WORD item, DddObject** out) {
  if (!out) return kBad;
  *out = nullptr;
  DddFile* bodyFile = nullptr;
  BYTE selector = 0;
  if (item == 0) {
    const WORD status = DddLocateById(main, companion, type, id, &bodyFile, &selector);
    return ReadLocated(full, main, companion, type, status, bodyFile, selector, out);
  }
  if (type != 3 && type != 4) return kBad;
  const WORD status = DddLocateChoiceItem(main, companion, type, id, item, &bodyFile, &selector);
  // The locate step takes the list's type, the read step the type of the value it names: type 4
  // with item 2 reads the type-14 body named by the list's second item.
  return ReadLocated(full, main, companion, type == 3 ? 13 : 14, status, bodyFile, selector, out);
}

WORD DddLoadChoiceTarget(BOOL full, DddFile* main, DddFile* companion, const DddObject* choiceValue, WORD* type,
                         DddObject** out) {
  // Each output is cleared before the arguments are checked, so a caller that passes only one
  // still finds it reset.
  if (type) *type = 0;
  if (out) *out = nullptr;
  if (!type || !out || !IsType(choiceValue, 13, 14)) return kBad;
  const auto* value = As<DddChoiceValue>(choiceValue);
  const WORD status = DddLoadObjectDirect(full, main, companion, value->targetType, value->targetId, 0, out);
  if (status == kOk) *type = value->targetType;
  return status;
}

WORD DddFreeObject(DddObject** reference, int typeCode) {
  if (!reference) return kBad;
  DddObject* object = *reference;
  *reference = nullptr;
  // The reference is already null by now, so a second free through the same variable ends here
  // with kBad.
  if (!object) return kBad;
  const bool ownType = typeCode == kDddOwnType || typeCode == kDddOwnTypeWord;
  // A code without a free routine releases the block with all it holds, so nothing leaks; a served
  // code of another type frees nothing (the caller still holds the object elsewhere).
  const int code = ownType || !ServedCode(typeCode) ? object->type : typeCode;
  // Passing 5 for a type-6 object stops here and frees nothing. Passing 600, which is not served,
  // was replaced by the object's type above and goes on to free it.
  if (code != object->type) return kBad;
  switch (code) {
    case kDddTypeDataBlock: FreeDataBlock(As<DddDataBlock>(object)); break;
    case kDddTypeSummary: FreeSummary(As<DddValueSummary>(object)); break;
    case 2:
    case 517: GlobalFree(object); break;  // no file body: nothing held
    default:
      // The body types free what they hold; a block of a type without a routine goes bare.
      if (ServedCode(code)) DddFreeObjectBody(object);
      else GlobalFree(object);
  }
  return kOk;
}

WORD DddCopyDataBlock(const DddDataBlock* block, DddDataBlock** out) {
  if (!out) return kBad;
  *out = nullptr;
  // A size without bytes is refused because the copy would read from null; an empty block with
  // null bytes is accepted and gives an empty copy.
  if (!block || block->head.type != kDddTypeDataBlock || (block->size && !block->bytes)) return kBad;
  *out = NewDataBlock(block->bytes, block->size);
  return *out ? kOk : kNoMemory;
}

WORD DddLoadExtraData(DddFile* main, DddFile* companion, const DddObject* choice, DddDataBlock** out) {
  if (!out) return kBad;
  *out = nullptr;
  WORD dataId = 0;
  if (IsType(choice, 3, 4)) dataId = As<DddChoiceList>(choice)->dataId;
  else if (IsType(choice, 13, 14)) dataId = As<DddChoiceValue>(choice)->dataId;
  else return kBad;
  // Id 0 marks a choice without extra data, so no lookup is tried. Otherwise the bytes are copied
  // before the type-18 object is freed, and the caller owns the result.
  if (dataId == 0) return kNotFound;
  DddObject* data = nullptr;
  WORD status = DddLoadObjectDirect(FALSE, main, companion, 18, dataId, 0, &data);
  if (status != kOk) return status;
  const auto* body = As<DddDataObject>(data);
  *out = NewDataBlock(body->data, body->size);
  DddFreeObject(&data, 18);
  return *out ? kOk : kNoMemory;
}

// The text still belongs to the object, so the pointer must not be used after the object is freed.
LPCWSTR DddObjectName(const DddObject* object) {
  if (!object) return nullptr;
  switch (object->type) {
    case 3:
    case 4: return As<DddChoiceList>(object)->name.text;
    case 5:
    case 6: return As<DddFeature>(object)->name.text;
    case 10: return As<DddPaper>(object)->name.text;
    case 11: return As<DddDeviceFont>(object)->name.text;
    case 13:
    case 14: return As<DddChoiceValue>(object)->name.text;
    default: return nullptr;
  }
}

WORD DddOptionRecordOffset(const DddObject* feature, WORD n, const DddNumberElement** entry) {
  if (entry) *entry = nullptr;
  const DddList* list = ListOf(feature, false);
  // Item 0 must be refused before the subtraction below, which would otherwise index element -1.
  // With a count of 3, n = 3 gives element 2 and n = 4 gives kNotFound.
  if (!list || !entry || n == 0) return kBad;
  if (n > list->count) return kNotFound;
  *entry = &DddListElements<DddNumberElement>(*list)[n - 1];
  return kOk;
}

// Follows the same index rules as DddOptionRecordOffset but on the other list, and copies the
// value out, so the result outlives the feature.
WORD DddOptionValueByIndex(const DddObject* feature, WORD n, WORD* value) {
  if (value) *value = 0;
  const DddList* list = ListOf(feature, true);
  if (!list || !value || n == 0) return kBad;
  if (n > list->count) return kNotFound;
  *value = DddListElements<DddNumberElement>(*list)[n - 1].value;
  return kOk;
}

WORD DddFeatureDataWord(const DddObject* feature, WORD* value) {
  if (value) *value = 0;
  // Type 6 is refused here although it shares the struct with type 5.
  if (!value || !IsType(feature, 5)) return kBad;
  *value = As<DddFeature>(feature)->dataWord;
  return kOk;
}

WORD DddFeatureDataByte(const DddObject* feature, BYTE* value) {
  if (value) *value = 0;
  // A missing output, a wrong type and a format below 512 all give the same status.
  if (!value || !IsType(feature, 5, 6) || !ExtendedFieldsServed()) return kBad;
  *value = As<DddFeature>(feature)->settingByte;
  return kOk;
}

const SHORT* DddFeatureSizeBlock(const DddObject* feature, WORD block) {
  // WORD is unsigned, so this one comparison leaves just blocks 0 and 1. The result points into
  // the feature and lasts as long as it does.
  if (!IsType(feature, 5, 6) || block > 1) return nullptr;
  return As<DddFeature>(feature)->sizeBlocks[block];
}

// The paper accessors return rows of the blocks Derive copied in: A holds the size limits, B the
// margins and C the imageable limits.
const SHORT* DddPaperMinSize(const DddObject* paper) {
  return IsType(paper, 10) ? As<DddPaper>(paper)->blocksA[0] : nullptr;
}
const SHORT* DddPaperMaxSize(const DddObject* paper) {
  return IsType(paper, 10) ? As<DddPaper>(paper)->blocksA[1] : nullptr;
}
const SHORT* DddPaperImageableMin(const DddObject* paper) {
  return IsType(paper, 10) ? As<DddPaper>(paper)->blocksC[0] : nullptr;
}
const SHORT* DddPaperImageableMax(const DddObject* paper) {
  return IsType(paper, 10) ? As<DddPaper>(paper)->blocksC[1] : nullptr;
}

WORD DddPaperMargins(const DddObject* paper, const SHORT** first, const SHORT** second) {
  if (first) *first = nullptr;
  if (second) *second = nullptr;
  if (!first || !second || !IsType(paper, 10)) return kBad;
  *first = As<DddPaper>(paper)->blocksB[0];
  *second = As<DddPaper>(paper)->blocksB[1];
  return kOk;
}

// A 0 can mean either another type or a paper whose stored word is 0.
WORD DddPaperFlags(const DddObject* paper) { return IsType(paper, 10) ? As<DddPaper>(paper)->flags : 0; }

WORD DddPaperExtendedInfo(const DddObject* paper, BYTE* byte, const SHORT** first, const SHORT** second) {
  if (byte) *byte = 0;
  if (first) *first = nullptr;
  if (second) *second = nullptr;
  // Success does not prove that a D object exists, since Derive skips it for a paper whose sizeD
  // is 0.
  if (!byte || !first || !second || !IsType(paper, 10) || !ExtendedFieldsServed()) return kBad;
  const auto* body = As<DddPaper>(paper);
  *byte = body->extendedByte;
  *first = body->blocksD[0];
  *second = body->blocksD[1];
  return kOk;
}

WORD DddDeviceFontName(const DddObject* font, WORD n, LPCWSTR* name) {
  if (name) *name = nullptr;
  if (!name || !IsType(font, 11) || n == 0) return kBad;
  const auto* body = As<DddDeviceFont>(font);
  if (n > body->nameCount) return kNotFound;
  *name = body->names[n - 1].text;
  return kOk;
}

// Size 0 goes with null data for an object that is no font, so callers test the size before
// reading bytes.
DWORD DddFontListSize(const DddObject* font) { return IsType(font, 11) ? As<DddDeviceFont>(font)->fontDataSize : 0; }
const BYTE* DddFontListData(const DddObject* font) {
  return IsType(font, 11) ? As<DddDeviceFont>(font)->fontData : nullptr;
}
