/*
 * Answers reads and writes of DDM ids from DEVMODE fields, feature options, printer data and other
 * ids. An adapter names its ids in GetIds and is then asked for one of them through the number or
 * text calls. The field adapters go through DdmDevmodeField, which picks the DEVMODE and checks
 * its length before bytes are copied in or out. The remaining adapters hold no data of their own:
 * they use a constant, the manager, or the inherited ReadId, ReadOption and WriteOption. The two
 * password adapters share one feature list, so both reach the same stored options.
 */
#include "framework/settings/devmode/ddm_field_adapters.h"

#include <algorithm>
#include <cstring>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/driver_info.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/scrambler.h"
#include "framework/description/support/text_convert.h"
#include "platform/spooler/printers.h"

namespace Qvpf {
namespace {

// The length of dmDeviceName and dmFormName in DEVMODEW, terminator included; the field is 64
// bytes.
constexpr std::size_t kFieldTextCharacters = 32;

std::size_t Width(DdmFieldRow::Kind kind) { return kind == DdmFieldRow::kDword ? 4 : 2; }

// Copies the bytes instead of casting the pointer, so the field's address needs no particular
// alignment.
SHORT LoadShort(const BYTE* at) {
  SHORT value = 0;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// Keeps the low 16 bits and drops the rest without an error: 0x12345 is stored as 0x2345, and -4
// as 0xFFFC.
void StoreShort(BYTE* at, LONG value) {
  const SHORT low = static_cast<SHORT>(static_cast<WORD>(value & 0xFFFF));
  std::memcpy(at, &low, sizeof(low));
}

// The index of the id in the password list, or -1.
int PasswordIndex(WORD id, const WORD (&ids)[8]) {
  for (int i = 0; i < 8; ++i)
    if (ids[i] == id) return i;
  return -1;
}

// The position in these two lists is the link to kDdmPasswordFeatures: 0x1428 and 0x7203 both sit
// at index 2 and so both mean "JobOwnerNamePassword_Admin". Reordering one of the three lists
// alone would send passwords to the wrong feature.
constexpr WORD kScrambledPasswordIds[8] = {0x742, 0x1427, 0x1428, 0x1429, 0x1437, 0x143D, 0x143E, 0x1441};
constexpr WORD kPlainPasswordIds[8] = {0x7201, 0x7202, 0x7203, 0x7204, 0x7205, 0x7206, 0x7207, 0x7208};

// The first "*MaxLength:" value of the feature as a decimal number; 0 without one.
DWORD MaxLength(CDeviceModelMgr* manager, const char* feature) {
  // PasswordFeature gives null for an id outside its list, so such an id gets length 0 here.
  if (!feature) return 0;
  std::vector<std::string> values;
  if (manager->GetFeatureAttributeValues(feature, "*MaxLength:", values) != S_OK || values.empty()) return 0;
  const LONG length = AsciiToLongA(values.front().c_str());
  // A negative number must not reach the cast, where it would turn into a huge unsigned length.
  return length > 0 ? static_cast<DWORD>(length) : 0;
}

const char* PasswordFeature(WORD id, const WORD (&ids)[8]) {
  const int index = PasswordIndex(id, ids);
  return index < 0 ? nullptr : kDdmPasswordFeatures[index];
}

// The adapters keep a span over these tables and not a copy, so the tables must have static
// lifetime.
constexpr DdmFieldRow kDmFieldsRows[] = {{6, offsetof(DEVMODEW, dmFields), DdmFieldRow::kDword, false}};
// Signed, because dmPrintQuality holds either dots per inch or a negative DMRES_ constant such as
// DMRES_HIGH (-4).
constexpr DdmFieldRow kResolutionRows[] = {{0x14, offsetof(DEVMODEW, dmPrintQuality), DdmFieldRow::kSigned16, false},
                                           {0x15, offsetof(DEVMODEW, dmYResolution), DdmFieldRow::kSigned16, false}};
constexpr DdmFieldRow kPaperRows[] = {{0xA, offsetof(DEVMODEW, dmPaperWidth), DdmFieldRow::kSigned16, false},
                                      {9, offsetof(DEVMODEW, dmPaperLength), DdmFieldRow::kSigned16, false}};
// Unsigned, so that a version of 0x8000 or above does not read back as a negative number.
constexpr DdmFieldRow kDriverVersionRows[] = {{3, offsetof(DEVMODEW, dmDriverVersion), DdmFieldRow::kUnsigned16, true}};
constexpr DdmFieldRow kSpecVersionRows[] = {{2, offsetof(DEVMODEW, dmSpecVersion), DdmFieldRow::kUnsigned16, true}};

}  // namespace

// The pointer leads into the DEVMODE itself, so a write through it changes the caller's structure,
// or the manager's when the caller gave none.
BYTE* DdmDevmodeField(CDeviceModelMgr* manager, DEVMODEW* devmode, DWORD size, std::size_t offset, std::size_t width) {
  std::size_t available = size;
  if (!devmode) {
    devmode = manager->GetPublicDevmode();
    if (!devmode) return nullptr;
    // The caller's size is ignored here, since it does not describe the manager's DEVMODE.
    available = static_cast<std::size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  }
  // The whole field must fit: dmFields starts at byte 72 and is 4 bytes wide, so a size of 76 is
  // enough and 75 is refused.
  if (offset + width > available) return nullptr;
  return reinterpret_cast<BYTE*>(devmode) + offset;
}

CDdmPublicFields::CDdmPublicFields(CDeviceModelMgr* manager, int valueType, std::span<const DdmFieldRow> rows)
    : CDdmAdapter(manager, valueType), rows_(rows) {}

// Appends in table order and leaves what is already in the list, so several adapters can fill one
// list.
void CDdmPublicFields::GetIds(std::vector<WORD>& ids) {
  for (const auto& row : rows_) ids.push_back(row.id);
}

HRESULT CDdmPublicFields::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  auto row = std::find_if(rows_.begin(), rows_.end(), [id](const DdmFieldRow& r) { return r.id == id; });
  if (row == rows_.end() || !value) return E_FAIL;
  const BYTE* field = DdmDevmodeField(Manager(), devmode, size, row->offset, Width(row->kind));
  if (!field) return E_FAIL;
  // The kind decides how the same bits widen to a LONG: the bytes FF FF read as -1 when signed and
  // as 65535 when unsigned.
  switch (row->kind) {
    case DdmFieldRow::kSigned16: *value = LoadShort(field); break;
    case DdmFieldRow::kUnsigned16: *value = static_cast<WORD>(LoadShort(field)); break;
    // The 32 bits are kept as they are, so a value with the top bit set comes back as a negative
    // LONG.
    case DdmFieldRow::kDword: {
      DWORD whole = 0;
      std::memcpy(&whole, field, sizeof(whole));
      *value = static_cast<LONG>(whole);
      break;
    }
  }
  return S_OK;
}

HRESULT CDdmPublicFields::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  auto row = std::find_if(rows_.begin(), rows_.end(), [id](const DdmFieldRow& r) { return r.id == id; });
  if (row == rows_.end()) return E_FAIL;
  // Tested before the field is looked up, so a write to a read-only id succeeds even with a
  // DEVMODE too short to hold the field.
  if (row->readOnly) return S_OK;
  BYTE* field = DdmDevmodeField(Manager(), devmode, size, row->offset, Width(row->kind));
  if (!field) return E_FAIL;
  // A DWORD field takes all 32 bits of the value, the 16-bit kinds just the low half.
  if (row->kind == DdmFieldRow::kDword) {
    const DWORD whole = static_cast<DWORD>(value);
    std::memcpy(field, &whole, sizeof(whole));
  } else {
    StoreShort(field, value);
  }
  return S_OK;
}

// This class and the four after it only choose a value type and a row table; reading and writing
// stay in CDdmPublicFields.
CDdmAdpt_DMFields::CDdmAdpt_DMFields(CDeviceModelMgr* manager)
    : CDdmPublicFields(manager, kDdmTypeInteger, kDmFieldsRows) {}
CDdmAdpt_ResolutionPQYR::CDdmAdpt_ResolutionPQYR(CDeviceModelMgr* manager)
    : CDdmPublicFields(manager, kDdmTypePickOne, kResolutionRows) {}
CDdmAdpt_PaperWidthLength::CDdmAdpt_PaperWidthLength(CDeviceModelMgr* manager)
    : CDdmPublicFields(manager, kDdmTypeInteger, kPaperRows) {}
CDdmAdpt_DMDriverVersion::CDdmAdpt_DMDriverVersion(CDeviceModelMgr* manager)
    : CDdmPublicFields(manager, kDdmTypeInteger, kDriverVersionRows) {}
CDdmAdpt_SpecVersion::CDdmAdpt_SpecVersion(CDeviceModelMgr* manager)
    : CDdmPublicFields(manager, kDdmTypeInteger, kSpecVersionRows) {}

namespace {

// False when the device's "Resolution" options give their dots per inch ("*DdmMap:") and none is
// `dpi`; a device quality (a negative DMRES_ value) and a device that lists none are not checked.
bool DeviceOffersResolution(CDeviceModelMgr* manager, int dpi) {
  // Zero and negative qualities are let through without asking the device.
  if (dpi <= 0 || !manager) return true;
  std::vector<std::string> options;
  // When the options cannot be read there is nothing to compare with, so the value is accepted.
  if (manager->GetOptionNames("Resolution", options, 0) != S_OK) return true;
  bool listed = false;
  for (const std::string& option : options) {
    std::vector<std::string> values;
    if (manager->GetOptionAttributeValues("Resolution", option, "*DdmMap:", values) != S_OK) continue;
    for (const std::string& value : values) {
      int number = 0;
      // Text that is no number is skipped and does not count as a listed resolution.
      if (!TryParseNumberA(value.c_str(), &number)) continue;
      if (number == dpi) return true;
      listed = true;
    }
  }
  // Reached when no option matched. With options mapped to 600 and 1200, a request for 300 is
  // refused; with options that give no number at all, 300 is accepted.
  return !listed;
}

}  // namespace

CDdmAdpt_PrintQuality::CDdmAdpt_PrintQuality(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne) {}

void CDdmAdpt_PrintQuality::GetIds(std::vector<WORD>& ids) { ids.push_back(0xE); }

HRESULT CDdmAdpt_PrintQuality::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != 0xE || !value) return E_FAIL;
  const BYTE* quality = DdmDevmodeField(Manager(), devmode, size, offsetof(DEVMODEW, dmPrintQuality), 2);
  const BYTE* y = DdmDevmodeField(Manager(), devmode, size, offsetof(DEVMODEW, dmYResolution), 2);
  // Both fields must be reachable, as the result combines them: 600 by 600 gives 600 x 65536 + 600
  // = 39322200.
  if (!quality || !y) return E_FAIL;
  // In 32 bits, as the caller unpacks it: the high half signed, the low half added.
  *value = static_cast<LONG>(static_cast<DWORD>(LoadShort(quality)) * 65536u + static_cast<DWORD>(LoadShort(y)));
  return S_OK;
}

HRESULT CDdmAdpt_PrintQuality::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != 0xE) return E_FAIL;
  BYTE* quality = DdmDevmodeField(Manager(), devmode, size, offsetof(DEVMODEW, dmPrintQuality), 2);
  if (!quality) return E_FAIL;
  // The shift brings back the high half with its sign: 39322200 gives 600, and a value packed from
  // -4 and 600 gives -4. The check comes before the store, so a refused value leaves the DEVMODE
  // unchanged.
  if (!DeviceOffersResolution(Manager(), static_cast<SHORT>(value >> 16))) return E_FAIL;
  StoreShort(quality, value >> 16);
  return S_OK;
}

// The base class gets the size in bytes, 32 characters of 2 bytes each.
CDdmDevmodeText::CDdmDevmodeText(CDeviceModelMgr* manager, WORD id, std::size_t offset, bool readOnly)
    : CDdmAdapter(manager, kDdmTypeText, kFieldTextCharacters * 2), id_(id), offset_(offset), readOnly_(readOnly) {}

void CDdmDevmodeText::GetIds(std::vector<WORD>& ids) { ids.push_back(id_); }

HRESULT CDdmDevmodeText::GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) {
  if (id != id_) return E_FAIL;
  const BYTE* field = DdmDevmodeField(Manager(), devmode, size, offset_, kFieldTextCharacters * 2);
  if (!field) return E_FAIL;
  // The search for the terminator is bounded by the field, so a field filled with 32 characters
  // and no terminator reads as all 32 and not beyond.
  WCHAR characters[kFieldTextCharacters];
  std::memcpy(characters, field, sizeof(characters));
  std::size_t length = 0;
  while (length < kFieldTextCharacters && characters[length] != 0) ++length;
  text.assign(characters, length);
  return S_OK;
}

HRESULT CDdmDevmodeText::SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) {
  if (id != id_) return E_FAIL;
  // Comes before the length check, so even a text that is too long answers S_OK for a read-only
  // field.
  if (readOnly_) return S_OK;
  if (text.size() >= kFieldTextCharacters) return E_FAIL;
  BYTE* field = DdmDevmodeField(Manager(), devmode, size, offset_, kFieldTextCharacters * 2);
  if (!field) return E_FAIL;
  // Starts zeroed and is copied out whole, which supplies the terminator and wipes the tail of a
  // longer text that was there before.
  WCHAR characters[kFieldTextCharacters] = {};
  std::copy(text.begin(), text.end(), characters);
  std::memcpy(field, characters, sizeof(characters));
  return S_OK;
}

CDdmAdpt_FormName::CDdmAdpt_FormName(CDeviceModelMgr* manager)
    : CDdmDevmodeText(manager, 0x13, offsetof(DEVMODEW, dmFormName), false) {}
CDdmAdpt_DeviceName::CDdmAdpt_DeviceName(CDeviceModelMgr* manager)
    : CDdmDevmodeText(manager, 1, offsetof(DEVMODEW, dmDeviceName), true) {}

CDdmAdpt_DriverVersion::CDdmAdpt_DriverVersion(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}
void CDdmAdpt_DriverVersion::GetIds(std::vector<WORD>& ids) { ids.push_back(0x102); }
// Ignores the DEVMODE and the id. The answer is fixed when the driver is built: 6, 4 and 19 pack
// to 0x6000 + 0x100 + 0x13 = 0x6113.
HRESULT CDdmAdpt_DriverVersion::GetValue(DEVMODEW*, DWORD, WORD, LONG* value) {
  if (!value) return E_FAIL;
  *value = kDdmDriverVersion;
  return S_OK;
}
HRESULT CDdmAdpt_DriverVersion::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_DMStructVersion::CDdmAdpt_DMStructVersion(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}
void CDdmAdpt_DMStructVersion::GetIds(std::vector<WORD>& ids) { ids.insert(ids.end(), {0x101, 0x200C, 0x701}); }
// Asks for id 0x102 with the same DEVMODE instead of using the constant, so these three ids follow
// whatever that id answers.
HRESULT CDdmAdpt_DMStructVersion::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  LONG version = 0;
  if (!value || ReadId(devmode, size, 0x102, &version) != S_OK) return E_FAIL;
  *value = version & 0xFFFF;
  return S_OK;
}
HRESULT CDdmAdpt_DMStructVersion::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_ModelID::CDdmAdpt_ModelID(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}
void CDdmAdpt_ModelID::GetIds(std::vector<WORD>& ids) { ids.push_back(0x1411); }
HRESULT CDdmAdpt_ModelID::GetValue(DEVMODEW*, DWORD, WORD id, LONG* value) {
  std::string text;
  // The id and the out pointer are tested first, so a bad call ends before the manager is asked.
  if (id != 0x1411 || !value || Manager()->GetDeviceAttributeText("*ModelID:", text) != S_OK) return E_FAIL;
  *value = StringToNumberA(text);
  return S_OK;
}
HRESULT CDdmAdpt_ModelID::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_ModelName::CDdmAdpt_ModelName(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 64) {}
void CDdmAdpt_ModelName::GetIds(std::vector<WORD>& ids) { ids.push_back(0x103); }
HRESULT CDdmAdpt_ModelName::GetStringW(DEVMODEW*, DWORD, WORD, std::u16string& text) {
  CPrinterInfoBuffer info(Manager()->GetPrinterHandle(), 2);
  if (!info.Load()) return E_FAIL;
  const auto* printer = reinterpret_cast<const PRINTER_INFO_2W*>(info.Buffer());
  if (!printer->pDriverName) return E_FAIL;
  // The name lies in the buffer that `info` holds, so it is copied while `info` is still alive.
  const std::u16string name(printer->pDriverName);
  // A longer name is refused, not cut, and the caller's text keeps its old content.
  if (name.size() > 42) return E_FAIL;
  text = name;
  return S_OK;
}
HRESULT CDdmAdpt_ModelName::SetStringW(DEVMODEW*, DWORD, WORD, const std::u16string&) { return S_OK; }

CDdmAdpt_StampNameList::CDdmAdpt_StampNameList(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 64) {}
void CDdmAdpt_StampNameList::GetIds(std::vector<WORD>& ids) { ids.push_back(0x12A); }
HRESULT CDdmAdpt_StampNameList::GetStringW(DEVMODEW* devmode, DWORD size, WORD, std::u16string& text) {
  LPCWSTR referenced = nullptr;
  const HRESULT hr = Manager()->DdmGetStringRef(devmode, size, 0x129, &referenced);
  // A failed read leaves no text behind.
  text.clear();
  // A success without a string gives an empty text and still answers S_OK.
  if (hr == S_OK && referenced) text = referenced;
  return hr;
}
HRESULT CDdmAdpt_StampNameList::SetStringW(DEVMODEW* devmode, DWORD size, WORD, const std::u16string& text) {
  // The manager gets a pointer into `narrow` and its length in bytes without the terminator, so
  // `narrow` has to live until the call returns.
  const std::string narrow = WideToAnsi(text);
  return Manager()->DdmSetStringA(devmode, size, 0x129, narrow.c_str(), static_cast<DWORD>(narrow.size()));
}

CDdmAdpt_StampColor::CDdmAdpt_StampColor(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}
void CDdmAdpt_StampColor::GetIds(std::vector<WORD>& ids) { ids.push_back(0x12D); }
// Reads and writes both go to 0x73F with the caller's DEVMODE, so the two ids share one value and
// nothing is kept here.
HRESULT CDdmAdpt_StampColor::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  return Manager()->DdmGetValue(devmode, size, 0x73F, value);
}
HRESULT CDdmAdpt_StampColor::SetValue(DEVMODEW* devmode, DWORD size, WORD, LONG value) {
  return Manager()->DdmSetValue(devmode, size, 0x73F, value);
}

CDdmAdpt_KnowledgeBoxNo::CDdmAdpt_KnowledgeBoxNo(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 10) {}
void CDdmAdpt_KnowledgeBoxNo::GetIds(std::vector<WORD>& ids) { ids.push_back(0x1B3); }
HRESULT CDdmAdpt_KnowledgeBoxNo::GetStringW(DEVMODEW* devmode, DWORD size, WORD, std::u16string& text) {
  std::string option;
  // Turns every failure into E_FAIL, whereas the network address and password reads pass on the
  // code they got.
  if (ReadOption(devmode, size, "MailboxNumber", option) != S_OK) return E_FAIL;
  text = qv::Utf8ToUtf16(option);
  return S_OK;
}
HRESULT CDdmAdpt_KnowledgeBoxNo::SetStringW(DEVMODEW* devmode, DWORD size, WORD, const std::u16string& text) {
  return WriteOption(devmode, size, "MailboxNumber", WideToUtf8(text));
}

CDdmAdpt_NetworkAddress::CDdmAdpt_NetworkAddress(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 84) {}
void CDdmAdpt_NetworkAddress::GetIds(std::vector<WORD>& ids) { ids.insert(ids.end(), {0x2011, 0x2015}); }
HRESULT CDdmAdpt_NetworkAddress::GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) {
  std::string option;
  const HRESULT hr = ReadOption(devmode, size, "NetworkAddress", option);
  if (hr != S_OK) return hr;
  // One stored option serves both ids, and the colon decides which of them owns it. With an IPv6
  // address stored, 0x2015 returns it and 0x2011 answers S_OK with an empty text.
  const bool ipv6 = option.find(':') != std::string::npos;
  if ((id == 0x2015 && ipv6) || (id == 0x2011 && !ipv6)) text = qv::Utf8ToUtf16(option);
  else text.clear();
  return S_OK;
}
HRESULT CDdmAdpt_NetworkAddress::SetStringW(DEVMODEW* devmode, DWORD size, WORD, const std::u16string& text) {
  // The id that does not own the address reads as empty. Writing both ids back after a read would
  // otherwise replace the stored address with nothing.
  if (text.empty()) return S_OK;
  return WriteOption(devmode, size, "NetworkAddress", WideToUtf8(text));
}

// The size depends on the feature's maximum length, so it is declared per id and worked out in
// GetValueInfo.
CDdmAdpt_Password::CDdmAdpt_Password(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePerId) {}
void CDdmAdpt_Password::GetIds(std::vector<WORD>& ids) {
  ids.insert(ids.end(), std::begin(kScrambledPasswordIds), std::end(kScrambledPasswordIds));
}
bool CDdmAdpt_Password::GetValueInfo(WORD id, std::string& feature, int* valueType, DWORD* bytes) {
  feature.clear();
  const DWORD length = MaxLength(Manager(), PasswordFeature(id, kScrambledPasswordIds));
  if (valueType) *valueType = kDdmTypeText;
  // Four characters for every three begun, plus the terminator, at 2 bytes each. A maximum length
  // of 10 gives 4 x 4 + 1 = 17 characters, or 34 bytes; length 0 leaves 2 bytes for the
  // terminator.
  if (bytes) *bytes = 2 * (4 * ((length + 2) / 3) + 1);
  return true;
}
DWORD CDdmAdpt_Password::GetValueSize(WORD id, int* valueClass) {
  std::string feature;
  DWORD bytes = 0;
  GetValueInfo(id, feature, nullptr, &bytes);
  if (valueClass) *valueClass = kDdmClassText;
  // Counted in characters and not in bytes, terminator included: 34 bytes give 17.
  return bytes / 2;
}
HRESULT CDdmAdpt_Password::GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) {
  const char* feature = PasswordFeature(id, kScrambledPasswordIds);
  if (!feature) return E_FAIL;
  std::string option;
  const HRESULT hr = ReadOption(devmode, size, feature, option);
  if (hr != S_OK) return hr;
  // The option holds the unscrambled password; scrambling happens on the way out, before the text
  // is widened.
  text = qv::Utf8ToUtf16(ScrambleSettingValue(option));
  return S_OK;
}
HRESULT CDdmAdpt_Password::SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) {
  const char* feature = PasswordFeature(id, kScrambledPasswordIds);
  if (!feature) return E_FAIL;
  // Undoes GetStringW in reverse order, narrowing first and unscrambling after, so a text read
  // from this id can be written back to it.
  return WriteOption(devmode, size, feature, UnscrambleSettingValue(WideToUtf8(text)));
}

CDdmAdpt_PasswordWithEncrypting::CDdmAdpt_PasswordWithEncrypting(CDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmTypePerId) {}
void CDdmAdpt_PasswordWithEncrypting::GetIds(std::vector<WORD>& ids) {
  ids.insert(ids.end(), std::begin(kPlainPasswordIds), std::end(kPlainPasswordIds));
}
bool CDdmAdpt_PasswordWithEncrypting::GetValueInfo(WORD id, std::string& feature, int* valueType, DWORD* bytes) {
  feature.clear();
  const DWORD length = MaxLength(Manager(), PasswordFeature(id, kPlainPasswordIds));
  if (valueType) *valueType = kDdmTypeText;
  // Plain text does not grow, so a maximum length of 10 needs 11 characters, or 22 bytes.
  if (bytes) *bytes = 2 * (length + 1);
  return true;
}
DWORD CDdmAdpt_PasswordWithEncrypting::GetValueSize(WORD id, int* valueClass) {
  std::string feature;
  DWORD bytes = 0;
  GetValueInfo(id, feature, nullptr, &bytes);
  if (valueClass) *valueClass = kDdmClassText;
  return bytes / 2;
}
// Succeeds for every id without touching the stored option, so a caller that reads all ids meets
// no error here.
HRESULT CDdmAdpt_PasswordWithEncrypting::GetStringW(DEVMODEW*, DWORD, WORD, std::u16string& text) {
  text.clear();
  return S_OK;
}
HRESULT CDdmAdpt_PasswordWithEncrypting::SetStringW(DEVMODEW* devmode, DWORD size, WORD id,
                                                    const std::u16string& text) {
  // Since reads answer an empty text, writing that text back must not erase the password. For the
  // same reason a password cannot be cleared through these ids. The test precedes the id lookup,
  // so an empty text answers S_OK even for an unknown id.
  if (text.empty()) return S_OK;
  const char* feature = PasswordFeature(id, kPlainPasswordIds);
  if (!feature) return E_FAIL;
  // Stores the text without unscrambling, in the option that CDdmAdpt_Password also uses: 0x7201
  // and 0x742 both end in "MailboxPassword".
  return WriteOption(devmode, size, feature, WideToUtf8(text));
}

}  // namespace Qvpf
