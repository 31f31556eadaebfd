/*
 * Gives adapters their default behaviour: number, font and wide-text calls fail until a subclass
 * overrides them. The narrow-text calls are built on two virtual steps, GetValueInfo for type and
 * capacity and then GetStringW or SetStringW for the transfer, so a subclass that supplies those
 * gets them for free. Options are read and written through the manager. The table-driven subclass
 * finds a column by id and a row by option or number, so one option stands for the values of
 * several ids at once.
 */
#include "framework/settings/devmode/ddm_adapter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/text_convert.h"
#include "platform/user/debug_output.h"

namespace Qvpf {

CDdmAdapter::CDdmAdapter(CDeviceModelMgr* manager, int valueType, DWORD capacityBytes)
    : manager_(manager), valueType_(valueType) {
  // The unit of valueSize_ depends on the type: bytes for numbers and fonts, characters for text.
  // A text made with 64 bytes gets a valueSize_ of 32.
  switch (valueType) {
    case kDdmTypePickOne:
    case kDdmTypeInteger:
      valueSize_ = sizeof(LONG);
      valueClass_ = kDdmClassNumber;
      break;
    case kDdmTypeText:
      valueSize_ = capacityBytes / 2;
      valueClass_ = kDdmClassText;
      break;
    case kDdmTypeLogfont:
      valueSize_ = kDdmNarrowFontSize;
      valueClass_ = kDdmClassFont;
      break;
    default:  // decided per id: nothing kept
      break;
  }
}

CDdmAdapter::~CDdmAdapter() = default;

// Asks the virtual GetIds afresh at each call, so a subclass that overrides GetIds needs no
// override here.
bool CDdmAdapter::ServesId(WORD id) {
  std::vector<WORD> ids;
  GetIds(ids);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

HRESULT CDdmAdapter::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return E_FAIL; }
HRESULT CDdmAdapter::GetValue(DEVMODEW*, DWORD, WORD, LONG*) { return E_FAIL; }
HRESULT CDdmAdapter::SetFontW(WORD, LOGFONTW) { return E_FAIL; }
HRESULT CDdmAdapter::SetFontA(WORD, LOGFONTA) { return E_FAIL; }
HRESULT CDdmAdapter::GetFontW(WORD, LOGFONTW*) { return E_FAIL; }
HRESULT CDdmAdapter::GetFontA(WORD, LOGFONTA*) { return E_FAIL; }
HRESULT CDdmAdapter::GetStringW(DEVMODEW*, DWORD, WORD, std::u16string&) { return E_FAIL; }
HRESULT CDdmAdapter::SetStringW(DEVMODEW*, DWORD, WORD, const std::u16string&) { return E_FAIL; }

DWORD CDdmAdapter::GetValueSize(WORD, int* valueClass) {
  if (valueClass) *valueClass = valueClass_;
  return valueSize_;
}

bool CDdmAdapter::GetValueList(WORD, std::vector<LONG>&) { return false; }

bool CDdmAdapter::GetValueInfo(WORD, std::string& feature, int* valueType, DWORD* bytes) {
  feature.clear();
  if (valueType) *valueType = valueType_;
  // For text this turns characters back into bytes. An odd capacity comes out rounded down: 65
  // bytes were kept as 32 characters and are reported as 64.
  if (bytes) *bytes = valueType_ == kDdmTypeText ? valueSize_ * 2 : valueSize_;
  return true;
}

bool CDdmAdapter::HasOption(const std::string& feature, const std::string& option) {
  std::vector<std::string> names;
  if (manager_->GetOptionNames(feature, names, 0) != S_OK) return false;
  return std::find(names.begin(), names.end(), option) != names.end();
}

HRESULT CDdmAdapter::SetStringA(DEVMODEW* devmode, DWORD size, WORD id, LPCSTR text, DWORD length) {
  std::string feature;
  int type = 0;
  DWORD bytes = 0;
  // The type and capacity come from the virtual GetValueInfo, so a per-id answer of a subclass
  // counts here. With 64 bytes, a length of 32 passes and 33 is refused.
  if (!GetValueInfo(id, feature, &type, &bytes) || type != kDdmTypeText || bytes / 2 < length) return E_FAIL;
  if (!text) return E_FAIL;
  // Never read beyond the caller's count, whatever the text's own length.
  const std::string_view narrow(text, strnlen(text, length));
  return SetStringW(devmode, size, id, AnsiToWide(narrow));
}

HRESULT CDdmAdapter::GetStringRef(DEVMODEW* devmode, DWORD size, WORD id, LPCWSTR* text) {
  std::string feature;
  int type = 0;
  DWORD bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes) || type != kDdmTypeText || !text) return E_FAIL;
  std::u16string value;
  const HRESULT hr = GetStringW(devmode, size, id, value);
  // Set elements do not move when others are inserted, so pointers handed out earlier stay valid.
  // The pool keeps each distinct text it was given, and *text is left alone when the read fails.
  if (hr == S_OK) *text = pool_.insert(std::move(value)).first->c_str();
  return hr;
}

HRESULT CDdmAdapter::GetStringA(DEVMODEW* devmode, DWORD size, WORD id, LPSTR buffer, DWORD* length) {
  std::string feature;
  int type = 0;
  DWORD bytes = 0;
  if (!GetValueInfo(id, feature, &type, &bytes) || type != kDdmTypeText || !length) return E_FAIL;
  const DWORD capacity = bytes / 2;
  // Tested before the buffer pointer, so a caller may pass a null buffer with a length of 0 to
  // learn the size: for 64 bytes, *length becomes 32.
  if (*length < capacity) {
    *length = capacity;
    return E_FAIL;
  }
  if (!buffer) return E_FAIL;
  std::u16string value;
  const HRESULT hr = GetStringW(devmode, size, id, value);
  if (hr != S_OK) return hr;
  const std::string narrow = WideToAnsi(value);
  // Reached only when the capacity is 0 too. Without this exit, *length - 1 would wrap round to a
  // huge room.
  if (*length == 0) return narrow.empty() ? S_OK : E_FAIL;
  // One byte is kept for the terminator: a length of 5 and a text of 8 bytes copy 4 bytes and put
  // the zero at index 4.
  const std::size_t room = *length - 1;
  const std::size_t copied = std::min(room, narrow.size());
  std::memcpy(buffer, narrow.data(), copied);
  buffer[copied] = '\0';
  // A cut copy succeeds unless nothing of the text fitted.
  return copied < narrow.size() && copied == 0 ? E_FAIL : S_OK;
}

HRESULT CDdmAdapter::ReadOption(DEVMODEW* devmode, DWORD size, const char* feature, std::string& option) {
  LPCSTR text = nullptr;
  const HRESULT hr = manager_->GetOptionFromDevmode(devmode, size, feature, &text);
  // A success code other than S_OK becomes E_FAIL, so success here means that option was filled.
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  if (!text) return E_FAIL;
  option = text;
  return S_OK;
}

HRESULT CDdmAdapter::WriteOption(DEVMODEW* devmode, DWORD size, const char* feature, const std::string& option) {
  return manager_->SetOptionInDevmode(devmode, size, feature, option.c_str());
}

HRESULT CDdmAdapter::ReadId(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  return manager_->DdmGetValue(devmode, size, id, value);
}

CDdmAdpt_MultiIDs::CDdmAdpt_MultiIDs(CDeviceModelMgr* manager, const DdmMultiIdTable* table, const DdmMultiIdRow* rows,
                                     std::size_t rowCount)
    : CDdmAdapter(manager, kDdmTypePickOne), table_(table), rows_(rows), rowCount_(rowCount) {}

void CDdmAdpt_MultiIDs::GetIds(std::vector<WORD>& ids) {
  ids.push_back(table_->first);
  if (table_->second) ids.push_back(table_->second);
  if (table_->third) ids.push_back(table_->third);
}

int CDdmAdpt_MultiIDs::Column(WORD id) const {
  // Must come first: an unused second or third id is stored as 0, so id 0 would otherwise match
  // that column.
  if (id == 0) return -1;
  if (id == table_->first) return 0;
  if (id == table_->second) return 1;
  if (id == table_->third) return 2;
  return -1;
}

LONG CDdmAdpt_MultiIDs::Cell(const DdmMultiIdRow& row, int column) {
  return column == 0 ? row.first : column == 1 ? row.second : row.third;
}

HRESULT CDdmAdpt_MultiIDs::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  const int column = Column(id);
  if (column < 0 || !value) return E_FAIL;
  std::string option;
  if (ReadOption(devmode, size, table_->feature, option) != S_OK) return E_FAIL;
  for (std::size_t i = 0; i < rowCount_; ++i) {
    if (option == rows_[i].option) {
      *value = Cell(rows_[i], column);
      return S_OK;
    }
  }
  return E_FAIL;
}

// Writing the option moves the other ids as well. With rows A (1, 10) and B (2, 20), setting the
// first id to 2 writes B, and the second id then reads 20. If two rows hold the same number, the
// earlier one is written even while the later one is current.
HRESULT CDdmAdpt_MultiIDs::SetByRows(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  const int column = Column(id);
  if (column < 0) return E_FAIL;
  for (std::size_t i = 0; i < rowCount_; ++i)
    if (Cell(rows_[i], column) == value) return WriteOption(devmode, size, table_->feature, rows_[i].option);
  return E_FAIL;
}

HRESULT CDdmAdpt_MultiIDs::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  return SetByRows(devmode, size, id, value);
}

bool CDdmAdpt_MultiIDs::GetValueList(WORD id, std::vector<LONG>& values) {
  const int column = Column(id);
  if (column < 0) return false;
  bool appended = false;
  // Duplicates are tracked apart from values, which may already hold the caller's numbers. A
  // column of 1, 2, 1 appends 1 and 2.
  std::vector<LONG> seen;
  for (std::size_t i = 0; i < rowCount_; ++i) {
    const LONG cell = Cell(rows_[i], column);
    if (std::find(seen.begin(), seen.end(), cell) != seen.end()) continue;
    seen.push_back(cell);
    values.push_back(cell);
    appended = true;
  }
  return appended;
}

bool DdmDebugPrint(const char* format, ...) {
  if (!format) return false;
  constexpr std::size_t kMaxCharacters = 260;
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  // The measuring pass uses up its argument list, so the formatting pass needs a copy of its own.
  va_copy(again, arguments);
  const int needed = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  if (needed < 0) {
    va_end(again);
    return false;
  }
  // The whole text first: the limit counts wide characters, which in a multibyte code page are
  // fewer than its bytes.
  std::string narrow(static_cast<std::size_t>(needed) + 1, '\0');
  std::vsnprintf(narrow.data(), narrow.size(), format, again);
  va_end(again);
  // Drops the extra byte that vsnprintf needed for its terminator, so it is not converted as part
  // of the text.
  narrow.resize(static_cast<std::size_t>(needed));
  std::u16string wide = AnsiToWide(narrow);
  const bool whole = wide.size() <= kMaxCharacters;
  // A text of 300 wide characters is written as its first 260, and the call returns false.
  if (!whole) wide.resize(kMaxCharacters);
  OutputDebugStringW(wide.c_str());
  return whole;
}

}  // namespace Qvpf
