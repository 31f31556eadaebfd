/*
 * Answers, by attribute number, what value an attribute has, whether a given value is acceptable
 * and what to display for it. A table maps ranges of numbers to handlers and the modes they serve.
 * GetEmulationValue asks a handler that can produce, otherwise reads the device data's default,
 * and then lets a preset replace a number; CallEmulationHandler runs one mode of one handler.
 * Handlers return 1 for an answer or an accepted value, 0 for a rejected one and -1 for a failure.
 * Values of type 6 and 9 point to a global block that the receiver releases with
 * FreeEmulationValue.
 */
#include "render/plugin/entry/emulation_attributes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/base/devmode.h"
#include "platform/base/memory.h"
#include "platform/kernel/resources.h"
#include "render/engine/paper_records.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/ddd_typed_lookup.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/support/render_pre_config.h"
#include "render/plugin/support/resource_string_library.h"
#include "render/plugin/support/system_queries.h"

namespace {

using Handler = int (*)(WORD id, WORD mode, EmulationValueRecord* record);

constexpr WORD kProduce = kEmulationModeProduce;
constexpr WORD kCheck = kEmulationModeCheck;
constexpr WORD kKind = kEmulationModeDisplayKind;
constexpr WORD kText = kEmulationModeDisplayText;
constexpr WORD kCheckApp = kEmulationModeCheckApplication;

// Attributes first..last, the modes the handler serves, the handler.
struct Description {
  WORD first;
  WORD last;
  WORD modes;
  Handler handler;
};

void SetNumber(EmulationValueRecord* record, WORD type, std::uintptr_t value) {
  record->value.type = type;
  record->value.value = value;
  record->value.size = AttributeTypeSize(type);
}

// A new block holding `text` in `chars` characters (terminator included, longer texts cut), as a
// type-6 value of `bytes` bytes.
bool SetText(EmulationValueRecord* record, const std::u16string& text, DWORD chars, DWORD bytes) {
  // GPTR zeroes the block, so copying at most chars - 1 characters leaves a terminator; chars must
  // therefore be at least 1. The larger of the two sizes wins: 15 characters with bytes 0 give 30
  // bytes, 1 character with bytes 66 gives 66.
  auto* block = static_cast<char16_t*>(GlobalAlloc(GPTR, std::max<DWORD>(bytes, chars * sizeof(char16_t))));
  if (!block) return false;
  std::memcpy(block, text.data(), std::min<std::size_t>(text.size(), chars - 1) * sizeof(char16_t));
  record->value.type = 6;
  // From here the record owns the block.
  record->value.value = reinterpret_cast<std::uintptr_t>(block);
  record->value.size = std::max<DWORD>(bytes, chars * sizeof(char16_t));
  return true;
}

// The value to check, as a signed number of the record's type.
long long Checked(const EmulationValueRecord* record) {
  // The type decides how the same bits read: 0xFFFF is -1 as type 2 but 65535 as type 3. Types
  // without a case are cut to a signed 32-bit number.
  switch (record->value.type) {
    case 2: return static_cast<SHORT>(record->value.value);
    case 3: return static_cast<WORD>(record->value.value);
    case 8: return static_cast<BYTE>(record->value.value);
    case 5: return static_cast<DWORD>(record->value.value);
    default: return static_cast<LONG>(record->value.value);
  }
}

// A fixed number with the values a check accepts.
template <WORD Type, DWORD Value, DWORD... Accepted>
int FixedNumber(WORD, WORD mode, EmulationValueRecord* record) {
  if (mode == kProduce) {
    SetNumber(record, Type, Value);
    return 1;
  }
  // The accepted values may differ from the produced one: attribute 4 produces 220 but accepts
  // 220, 1604 and 212. With no accepted values the fold is false and the check rejects everything.
  const long long value = Checked(record);
  return ((value == static_cast<long long>(Accepted)) || ...) ? 1 : 0;
}

// A check of a range, for both check modes.
template <long long Low, long long High>
int Range(WORD, WORD, EmulationValueRecord* record) {
  const long long value = Checked(record);
  return value >= Low && value <= High ? 1 : 0;
}

// The record's type matters here: 0x8000 passes as type 3 and fails as type 2, where it is -32768.
int Positive(WORD, WORD, EmulationValueRecord* record) { return Checked(record) > 0 ? 1 : 0; }
int Anything(WORD, WORD, EmulationValueRecord*) { return 1; }

int DeviceName(WORD, WORD, EmulationValueRecord* record) {
  // The name comes from the deviceName argument of GetEmulationValue; without it attribute 1 has
  // no answer. At most 31 characters fit beside the terminator.
  if (!record->deviceName) return -1;
  return SetText(record, record->deviceName, 32, 64) ? 1 : -1;
}

bool IsOlderSystem() {
  WORD code = 0;
  // 257 and 513 are the two codes that EmulationFieldsMask does not treat as newer. A failed
  // version query counts as not older, so IcmMethod then applies its range check.
  return GetWindowsVersionCode(&code) == 1 && (code == 257 || code == 513);
}

int FieldsMask(WORD, WORD, EmulationValueRecord* record) {
  WORD code = 0;
  DWORD mask = 0;
  // Without device data the device byte is 0, which leaves out the flags that need a family with a
  // device byte. An unknown version code is a failure, not an empty mask.
  if (GetWindowsVersionCode(&code) != 1 ||
      !EmulationFieldsMask(code, record->data ? GetDeviceDataDeviceByte(record->data) : 0, &mask))
    return -1;
  SetNumber(record, 5, mask);
  return 1;
}

int Copies(WORD, WORD mode, EmulationValueRecord* record) {
  switch (mode) {
    case kProduce: SetNumber(record, 2, 1); return 1;
    case kCheck: return Range<1, 9999>(0, mode, record);
    // The application check has no upper bound: 10000 passes here and fails in the other check
    // mode.
    case kCheckApp: return Positive(0, mode, record);
    case kKind:
      if (!record->display) return -1;
      record->display->kind = 4;
      record->display->count = 3;
      return 1;
    case kText: {
      // The display items answer with numbers in the value, not with display text. Items 0 and 1
      // give the bounds that the check above uses.
      static const WORD kItems[] = {1, 9999, 1};
      if (!record->display || record->display->item > 2) return -1;
      SetNumber(record, 2, kItems[record->display->item]);
      return 1;
    }
    default: return -1;
  }
}

// Mode 2: one of the device data's choices for key 13; mode 16: any value above 0.
int DefaultSource(WORD, WORD mode, EmulationValueRecord* record) {
  if (mode == kCheckApp) return Positive(0, mode, record);
  // Without device data there are no choices to match, so the number is rejected instead of
  // reported as a failure.
  if (!record->data) return 0;
  WORD number = static_cast<WORD>(record->value.value);
  DddValue match{3, sizeof number, &number, FALSE};
  WORD type = 0;
  void* found = nullptr;
  const WORD status =
      DddReadTypedValue(FALSE, &record->data->main, &record->data->companion, 13, 0, &match, &type, &found);
  // The status alone decides the answer. The object the lookup hands out is not otherwise used and
  // is freed whatever the status.
  if (found) {
    auto* object = static_cast<DddObject*>(found);
    DddFreeObject(&object, kDddOwnType);
  }
  return status == 0 ? 1 : 0;
}

int Colour(WORD, WORD mode, EmulationValueRecord* record) {
  if (mode != kProduce) return Range<1, 2>(0, mode, record);
  EmulationValue mode270, mode345;
  // Asking through GetEmulationValue lets presets for 270 and 345 take part. Its answer 2, meaning
  // no value was found, also ends in failure here.
  if (GetEmulationValue(record->data, 270, &mode270) != 1) return -1;
  if (GetEmulationValue(record->data, 345, &mode345) != 1) {
    FreeEmulationValue(270, &mode270);
    return -1;
  }
  // Both attributes must equal 1 to give 1; with 270 at 1 and 345 at 0 the answer is 2.
  const bool colour = CompareEmulationValues(mode270.type, mode270.value, 1) == 0 &&
                      CompareEmulationValues(mode345.type, mode345.value, 1) == 0;
  FreeEmulationValue(270, &mode270);
  FreeEmulationValue(345, &mode345);
  SetNumber(record, 2, colour ? 1 : 2);
  return 1;
}

int IcmMethod(WORD id, WORD mode, EmulationValueRecord* record) {
  if (mode == kProduce) {
    // 22 and 23 share this handler, but only 22 has a value to produce.
    if (id != 22) return -1;
    SetNumber(record, 5, 1);
    return 1;
  }
  // An older system accepts any value; elsewhere it must be 1 to 4.
  return IsOlderSystem() ? 1 : Range<1, 4>(id, mode, record);
}

// The paper of the device data with that paper number; null when there is none.
DddObject* PaperById(DeviceDataRecord* data, WORD paperId) {
  DddObject* paper = nullptr;
  // The paper found belongs to the caller, who frees it with DddFreeObject and kDddOwnType.
  if (!data || DddFindPaperById(&data->main, &data->companion, paperId, &paper) != 0) return nullptr;
  return paper;
}

// The paper number of the device data's paper choice (key 8); 0 when none.
WORD DefaultPaperId(DeviceDataRecord* data) {
  void* block = nullptr;
  BYTE type = 0;
  DWORD length = 0;
  if (!data || DddGetDefaultValue(&data->main, &data->companion, 8, &block, &type, &length) != 0 || !block) return 0;
  WORD id = 0;
  // A text, or a block shorter than two bytes, leaves the number at 0. The block is freed either
  // way.
  if (length >= sizeof id && type != 6) std::memcpy(&id, block, sizeof id);
  GlobalFree(block);
  return id;
}

// 9 and 10: the default paper's length and width; 5889-5908 and 5909-5928: the width and length
// of paper 9.
int PaperSize(WORD id, WORD, EmulationValueRecord* record) {
  const bool defaultPaper = id == 9 || id == 10;
  DddObject* paper = PaperById(record->data, defaultPaper ? DefaultPaperId(record->data) : 9);
  if (!paper) return -1;
  const SHORT* minimum = DddPaperMinSize(paper);
  int answer = -1;
  if (minimum) {
    // Picks from the pair that DddPaperMinSize returns: the second number for 9 and 5909-5928, the
    // first for 10 and 5889-5908. The pair is read before the paper is freed.
    const bool second = id == 9 || (id >= 5909 && id <= 5928);
    SetNumber(record, defaultPaper ? 2 : 3, static_cast<WORD>(minimum[second ? 1 : 0]));
    answer = 1;
  }
  DddFreeObject(&paper, kDddOwnType);
  return answer;
}

int DefaultPaperName(WORD, WORD, EmulationValueRecord* record) {
  DddObject* paper = PaperById(record->data, DefaultPaperId(record->data));
  if (!paper) return -1;
  const LPCWSTR name = DddObjectName(paper);
  // The length is taken from the name itself, so nothing is cut. SetText copies it into a new
  // block, which lets the paper be freed right after.
  const bool made = name && SetText(record, name, static_cast<DWORD>(std::char_traits<char16_t>::length(name) + 1), 0);
  DddFreeObject(&paper, kDddOwnType);
  return made ? 1 : -1;
}

int HeaderName(WORD, WORD mode, EmulationValueRecord* record) {
  WORD status = 0;
  LPWSTR name = record->data ? GetDeviceDataHeaderName(record->data, &status) : nullptr;
  // A missing name is a failure when producing but only a rejection when checking.
  if (!name) return mode == kProduce ? -1 : 0;
  int answer;
  if (mode == kProduce) {
    // The name's own block becomes the value and passes to the caller, so this path must not free
    // it as the check below does.
    record->value.type = 6;
    record->value.value = reinterpret_cast<std::uintptr_t>(name);
    record->value.size = static_cast<DWORD>((std::char_traits<char16_t>::length(name) + 1) * sizeof(char16_t));
    return 1;
  }
  // The value to check is read as a pointer to text whatever type the record states. A null
  // pointer compares as 2 and is therefore rejected.
  answer = CompareEmulationValues(6, record->value.value, reinterpret_cast<std::uintptr_t>(name)) == 0 ? 1 : 0;
  GlobalFree(name);
  return answer;
}

// User-defined paper n: the library's name and n, in 15 characters with the terminator. A name too
// long for them loses the end of the library's text, never its number: cut there, papers 10 to 20
// would carry the names of papers 1 and 2.
int UserPaperName(WORD id, WORD, EmulationValueRecord* record) {
  constexpr std::size_t kChars = 15;
  char16_t full[64] = {};
  if (!MakeCustomSizeName(static_cast<DWORD>(id - 5929), full, std::size(full))) return -1;
  std::u16string name = full;
  if (name.size() > kChars - 1) {
    // Numbers shown start at 1 while the index starts at 0. For id 5938 the index is 9 and the
    // digits are "10", so 14 - 2 = 12 characters of the library's text stay in front of them.
    const std::string digits = std::to_string(id - 5929 + 1);
    name.resize(kChars - 1 - digits.size());
    name.append(digits.begin(), digits.end());
  }
  return SetText(record, name, kChars, 0) ? 1 : -1;
}

// The template paper record: a name of at most 32 characters (with its terminator) in bytes 0-63,
// then seven 32-bit numbers: paper number, width and length (0.1 mm), left, top, right and bottom
// margins (0.1 mm). Name and numbers are texts of the resource-string library; a number text reads
// at most 12 characters, and a missing one is 0; a missing name is "Undefined".
constexpr UINT kTemplateNameText = 26110;
constexpr UINT kTemplateFirstNumberText = 26111;
constexpr int kTemplateNumbers = 7;
constexpr std::size_t kTemplateNameBytes = 64;
// 64 bytes of name and 7 * 4 bytes of numbers make a record of 92 bytes.
static_assert(kTemplateNameBytes + kTemplateNumbers * 4 == kEmulationPaperRecordSize);

std::u16string TemplateName() {
  char16_t text[33] = {};
  HMODULE library = GetResourceStringLibrary();
  // LoadStringW returns 0 for a text that is not there, which leads to the fallback name. The
  // buffer takes 32 characters and a terminator; both users of the name cut it to 31.
  if (library && LoadStringW(library, kTemplateNameText, text, 33) > 0) return text;
  return u"Undefined";
}

DWORD TemplateNumber(int index) {
  char16_t text[13] = {};
  HMODULE library = GetResourceStringLibrary();
  if (!library || LoadStringW(library, kTemplateFirstNumberText + static_cast<UINT>(index), text, 13) <= 0) return 0;
  DWORD value = 0;
  // Reading stops at the first character that is not a digit: "210x" gives 210, and a text
  // starting with a minus sign or a space gives 0.
  for (const char16_t* c = text; *c >= u'0' && *c <= u'9'; ++c) value = value * 10 + static_cast<DWORD>(*c - u'0');
  return value;
}

int TemplatePaper(WORD, WORD mode, EmulationValueRecord* record) {
  if (mode != kProduce) return -1;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, kEmulationPaperRecordSize));
  if (!block) return -1;
  const std::u16string name = TemplateName();
  // At most 31 characters are copied into the zeroed block, so bytes 62 and 63 stay as the
  // terminator.
  std::memcpy(block, name.data(), std::min<std::size_t>(name.size(), 31) * sizeof(char16_t));
  for (int i = 0; i < kTemplateNumbers; ++i) {
    const DWORD number = TemplateNumber(i);
    std::memcpy(block + kTemplateNameBytes + 4 * i, &number, sizeof number);
  }
  // Type 9 marks a block that is not text: FreeEmulationValue releases it, but it can be neither
  // compared nor stored by the functions below.
  record->value.type = 9;
  record->value.value = reinterpret_cast<std::uintptr_t>(block);
  record->value.size = kEmulationPaperRecordSize;
  return 1;
}

// Mode 1 of 358: the template's name as a 64-byte text. Its display list is not built.
int TemplatePaperName(WORD, WORD mode, EmulationValueRecord* record) {
  if (mode != kProduce) return -1;
  return SetText(record, TemplateName(), 32, 64) ? 1 : -1;
}

// The display text the display modes fill; the next display call overwrites it.
char16_t displayText[256];

// Attribute 8, mode 8: the name of paper entry `item` in the display text and its paper number as
// the value. No engine attaches a paper list yet, so the entry is the device data's paper choice
// item + 1; with a list attached, or in mode 4 (whose kind only the list gives), there is no answer.
int PaperDisplay(WORD, WORD mode, EmulationValueRecord* record) {
  if (mode != kText || !record->display || !record->data || record->data->paperList) return -1;
  DddValueSummary* summary = nullptr;
  if (DddGetValueSummary(&record->data->main, &record->data->companion, 8, 0,
                         static_cast<WORD>(record->display->item + 1), &summary) != 0 ||
      !summary)
    return -1;
  WORD number = 0;
  const DddValue& value = summary->value;
  const bool numbered = value.data && value.type != 6 && value.length >= sizeof number;
  // The number and the name are copied out here because both belong to the summary, which is freed
  // a few lines below.
  if (numbered) std::memcpy(&number, value.data, sizeof number);
  std::u16string name;
  if (summary->name.text) name = summary->name.text;
  DddObject* object = &summary->head;
  DddFreeObject(&object, kDddTypeSummary);
  // Tested only after the summary is freed, so an entry without a usable number does not leak it.
  if (!numbered) return -1;
  // The display text holds 255 characters and a terminator; a longer name is cut.
  const std::size_t chars = std::min<std::size_t>(name.size(), std::size(displayText) - 1);
  std::copy_n(name.data(), chars, displayText);
  displayText[chars] = u'\0';
  record->display->text = displayText;
  SetNumber(record, 2, number);
  return 1;
}

// 298 and 305: the value is an empty text in a block of 66 and 64 bytes; their display lists are
// not built.
int EmptyNameText(WORD id, WORD mode, EmulationValueRecord* record) {
  if (mode != kProduce) return -1;
  // A character count of 1 leaves room for the terminator alone, while the byte count sets the
  // size of the block.
  return SetText(record, std::u16string(), 1, id == 298 ? 66 : 64) ? 1 : -1;
}

constexpr WORD kChecks = kCheck | kCheckApp;

// Ranges must not overlap, because Describe takes the first row that matches. The modes column is
// the gate: CallEmulationHandler refuses a mode missing from it, and an attribute without the
// produce mode, such as 7, gets its value from the device data instead.
const Description kDescriptions[] = {
    {1, 1, kProduce, DeviceName},
    {2, 2, kProduce | kCheck, FixedNumber<3, 1025, 1025>},
    {3, 3, kProduce | kCheck, FixedNumber<3, 21040, 21040>},
    {4, 4, kProduce | kCheck, FixedNumber<3, 220, 220, 1604, 212>},
    {5, 5, kProduce | kCheck, FixedNumber<3, 1384, 1384, 5684>},
    {6, 6, kProduce, FieldsMask},
    {7, 7, kChecks, Range<1, 2>},
    {8, 8, kKind | kText, PaperDisplay},
    {9, 10, kProduce, PaperSize},
    {11, 11, kChecks, Positive},
    {12, 12, kProduce | kChecks | kKind | kText, Copies},
    {13, 13, kChecks, DefaultSource},
    {15, 15, kProduce | kChecks, Colour},
    {16, 16, kCheckApp, Range<1, 3>},
    {17, 17, kChecks, Range<1, 4>},
    {18, 18, kChecks, Range<1, 2>},
    {19, 19, kProduce, DefaultPaperName},
    {22, 22, kProduce | kChecks, IcmMethod},
    {23, 23, kChecks, IcmMethod},
    {24, 25, kChecks, Anything},
    {257, 257, kProduce | kCheck, FixedNumber<3, 21040, 21040>},
    {258, 258, kProduce | kCheck, FixedNumber<3, 24851, 24851>},
    {259, 259, kProduce | kCheck, HeaderName},
    {298, 298, kProduce | kKind | kText, EmptyNameText},
    {305, 305, kProduce | kKind | kText, EmptyNameText},
    {357, 357, kProduce, TemplatePaper},
    {358, 358, kProduce | kKind | kText, TemplatePaperName},
    {1793, 1793, kProduce | kCheck, FixedNumber<3, 21040, 21040>},
    {5889, 5928, kProduce, PaperSize},
    {5929, 5948, kProduce, UserPaperName},
    {8202, 8202, kProduce, FixedNumber<3, 0x1804>},
    {8203, 8203, kProduce | kCheck, FixedNumber<3, 24851, 24851>},
    {8204, 8204, kProduce | kCheck, FixedNumber<3, 21040, 21040>},
};

// Both ends of a range belong to it. A number between rows, such as 14, gives null.
const Description* Describe(WORD id) {
  for (const Description& d : kDescriptions)
    if (id >= d.first && id <= d.last) return &d;
  return nullptr;
}

}  // namespace

bool EmulationFieldsMask(WORD versionCode, int deviceByte, DWORD* mask) {
  struct Row {
    DWORD flag;
    BYTE columns[4];  // 257, 258, 513, 514
  };
  // Bit 0 adds the flag; bit 2 only on the newer system of a family with a device byte.
  static const Row kRows[] = {
      {DM_ORIENTATION, {3, 3, 3, 3}}, {DM_PAPERSIZE, {3, 3, 3, 3}},     {DM_SCALE, {3, 3, 3, 3}},
      {DM_COPIES, {3, 3, 3, 3}},      {DM_DEFAULTSOURCE, {3, 3, 3, 3}}, {DM_PRINTQUALITY, {3, 3, 3, 3}},
      {DM_COLOR, {3, 3, 3, 3}},       {DM_DUPLEX, {3, 3, 3, 3}},        {DM_YRESOLUTION, {3, 3, 3, 3}},
      {DM_TTOPTION, {3, 3, 3, 3}},    {DM_COLLATE, {3, 3, 3, 3}},       {DM_FORMNAME, {0, 0, 3, 3}},
      {DM_ICMMETHOD, {7, 7, 7, 7}},   {DM_ICMINTENT, {7, 7, 7, 7}},     {DM_MEDIATYPE, {7, 7, 7, 7}},
      {DM_DITHERTYPE, {7, 7, 7, 7}},
  };
  const int column = versionCode == 257   ? 0
                     : versionCode == 258 ? 1
                     : versionCode == 513 ? 2
                     : versionCode == 514 ? 3
                                          : -1;
  // An unknown version code fails before the mask is written, so the caller's variable keeps its
  // value.
  if (column < 0 || !mask) return false;
  const bool newer = versionCode == 258 || versionCode == 514;
  *mask = 0;
  for (const Row& row : kRows) {
    const BYTE entry = row.columns[column];
    if (!(entry & 1)) continue;
    // DM_ICMMETHOD has entry 7, so code 514 with device byte 1 gets the flag, while code 513 or a
    // device byte of 0 does not. DM_FORMNAME has entry 0 for 257 and 258 and is already left out
    // by the test above.
    if ((entry & 4) && !(deviceByte > 0 && newer)) continue;
    *mask |= row.flag;
  }
  return true;
}

bool FindEmulationAttribute(WORD id, bool* described) {
  const Description* description = Describe(id);
  if (described) *described = description != nullptr;
  AttributeDefinition definition{};
  BYTE kind = 0;
  // A number counts as known if it has a row here or an attribute definition; described tells the
  // caller whether it was the row.
  return description || FindAttributeDefinition(id, &definition, &kind);
}

int EmulationDescriptionCount() {
  int count = 0;
  // Counts attributes, not rows: 9-10 adds 2 and 5889-5928 adds 40.
  for (const Description& d : kDescriptions) count += d.last - d.first + 1;
  return count;
}

int GetEmulationValue(DeviceDataRecord* data, WORD id, EmulationValue* value, LPCWSTR deviceName) {
  // An unknown attribute leaves the caller's value untouched. Past this point the value is reset
  // without freeing, so a block it still holds must be released before the call.
  if (!value || !FindEmulationAttribute(id)) return -1;
  *value = EmulationValue{};
  int answer = 1;
  if (const Description* description = Describe(id); description && (description->modes & kProduce)) {
    EmulationValueRecord record;
    record.data = data;
    record.deviceName = deviceName;
    // A handler that cannot produce ends the call: neither the device data nor the preset is
    // tried.
    if (description->handler(id, kProduce, &record) != 1) return -1;
    *value = record.value;
  } else {
    void* block = nullptr;
    BYTE type = 0;
    DWORD length = 0;
    if (!data || DddGetDefaultValue(&data->main, &data->companion, id, &block, &type, &length) != 0 || !block) {
      // Answer 2 means that no value was found. The type is still filled in from the definition,
      // so that the preset step below knows how wide its number should be.
      answer = 2;
      AttributeDefinition definition{};
      BYTE kind = 0;
      if (FindAttributeDefinition(id, &definition, &kind)) value->type = definition.type;
    } else if (type == 6) {
      *value = EmulationValue{6, reinterpret_cast<std::uintptr_t>(block), length};
    } else {
      const WORD size = AttributeTypeSize(type);
      DWORD number = 0;
      // Copies no more than the type's size, the block's length and the four bytes of number;
      // bytes that are missing stay zero. Unlike a text, whose block is handed on as the value, a
      // number's block is freed here.
      std::memcpy(&number, block, std::min<DWORD>(std::min<DWORD>(size, length), sizeof number));
      GlobalFree(block);
      value->type = type;
      value->size = size;
      // Type 2 is kept without sign extension, -1 as 0xFFFF. Checked and CompareEmulationValues
      // cast it back to a signed number.
      value->value = type == 2 ? static_cast<std::uintptr_t>(static_cast<WORD>(number)) : number;
    }
  }
  // The administrator's preset has the last word.
  DWORD preset = 0;
  // Texts and blocks are passed over: a preset is a single number, and writing it over their
  // pointer would lose the block.
  if (data && data->preConfig && value->type != 6 && value->type != 9 &&
      GetPreConfiguredAttributeValue(id, data->preConfig, &preset, value->type)) {
    const WORD size = AttributeTypeSize(value->type);
    // Cut to the width of the type: a preset of 0x12345 becomes 0x2345 in a two-byte type. A
    // preset also turns answer 2 into 1.
    value->value = size == 2 ? (preset & 0xFFFF) : size == 1 ? (preset & 0xFF) : preset;
    value->size = size;
    answer = 1;
  }
  return answer;
}

void FreeEmulationValue(WORD, EmulationValue* value) {
  if (!value) return;
  // Only types 6 and 9 own a block. Emptying the value afterwards keeps a second call from freeing
  // it again.
  if ((value->type == 6 || value->type == 9) && value->value) GlobalFree(reinterpret_cast<void*>(value->value));
  *value = EmulationValue{};
}

int CallEmulationHandler(WORD id, WORD mode, EmulationValueRecord* record) {
  const Description* description = Describe(id);
  // Pass one mode at a time: this test is met by any shared bit, but the handlers compare the mode
  // for equality.
  if (!record || !description || !(description->modes & mode)) return -1;
  return description->handler(id, mode, record);
}

int CompareEmulationValues(WORD type, std::uintptr_t a, std::uintptr_t b) {
  // Results are 0 for equal, 1 when a is greater, -1 when it is smaller and 2 when the two cannot
  // be compared. The casts come first: 0xFFFF against 1 gives -1 as type 2 and 1 as type 3.
  auto order = [](auto x, auto y) { return x == y ? 0 : x > y ? 1 : -1; };
  switch (type) {
    case 1:
    case 4:
    case 10: return order(static_cast<LONG>(a), static_cast<LONG>(b));
    case 5: return order(static_cast<DWORD>(a), static_cast<DWORD>(b));
    case 2: return order(static_cast<SHORT>(a), static_cast<SHORT>(b));
    case 3: return order(static_cast<WORD>(a), static_cast<WORD>(b));
    case 8: return order(static_cast<BYTE>(a), static_cast<BYTE>(b));
    case 6: {
      // A missing text cannot be compared.
      if (!a || !b) return 2;
      const auto* x = reinterpret_cast<const char16_t*>(a);
      const auto* y = reinterpret_cast<const char16_t*>(b);
      // Compares code unit by code unit up to the first difference or the common end. A text that
      // is the start of the other is the smaller one, since its terminator is 0.
      for (;; ++x, ++y) {
        if (*x != *y) return *x > *y ? 1 : -1;
        if (*x == 0) return 0;
      }
    }
    default: return 2;
  }
}

bool StoreEmulationValue(WORD type, void* out, std::uintptr_t value) {
  if (!out) return false;
  // The type sets how many bytes are written, so out must have room for four, two or one byte, or
  // for a pointer with type 6.
  switch (type) {
    case 1:
    case 4:
    case 5:
    case 10: {
      const DWORD v = static_cast<DWORD>(value);
      std::memcpy(out, &v, sizeof v);
      return true;
    }
    case 2:
    case 3: {
      const WORD v = static_cast<WORD>(value);
      std::memcpy(out, &v, sizeof v);
      return true;
    }
    case 8: *static_cast<BYTE*>(out) = static_cast<BYTE>(value); return true;
    // Stores the pointer, not the characters: out then refers to the same block as the value and
    // is valid only until that block is freed.
    case 6: std::memcpy(out, &value, sizeof value); return true;
    default: return false;
  }
}
