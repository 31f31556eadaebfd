/*
 * Reads forms from the print spooler with two calls, one for the size and one for the data, into
 * global memory. Look-up by position enumerates the forms and copies one entry out; the record
 * builder goes through either look-up, converts the measures and frees the block itself. Block
 * pointers are nulled before the spooler is asked, so a failed look-up leaves no stale block.
 */
#include "render/plugin/support/spooler_forms.h"

#include <cstring>
#include <limits>

#include "platform/base/memory.h"
#include "platform/base/win_errors.h"

namespace {

// The size query: a first call that fails with ERROR_INSUFFICIENT_BUFFER tells the bytes.
int ReadForm(HANDLE printer, LPCWSTR name, FORM_INFO_1W** block) {
  DWORD needed = 0;
  if (GetFormW(printer, name, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return kFormMissing;
  auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (!buffer) return kFormBadArgument;
  if (!GetFormW(printer, name, 1, buffer, needed, &needed)) {
    GlobalFree(buffer);
    return kFormReadFailed;
  }
  *block = reinterpret_cast<FORM_INFO_1W*>(buffer);
  return kFormFound;
}

// Spooler sizes are in thousandths of a millimetre: 210000 becomes 2100. The largest value that
// passes is 3276799, which gives 32767.
bool ToTenthMm(LONG micrometres, SHORT* out) {
  const LONG value = micrometres / 100;
  if (value < std::numeric_limits<SHORT>::min() || value > std::numeric_limits<SHORT>::max()) return false;
  *out = static_cast<SHORT>(value);
  return true;
}

}  // namespace

int GetFormByName(HANDLE printer, LPCWSTR name, FORM_INFO_1W** block) {
  if (!block) return kFormBadArgument;
  *block = nullptr;
  if (!printer || !name) return kFormBadArgument;
  return ReadForm(printer, name, block);
}

int EnumAllForms(HANDLE printer, FORM_INFO_1W** block, DWORD* needed, DWORD* count) {
  if (!block || !needed || !count) return kFormBadArgument;
  *block = nullptr;
  *needed = *count = 0;
  if (!printer) return kFormBadArgument;
  DWORD bytes = 0, forms = 0;
  // Success here leaves the block null and the count 0, so callers must go by the count and not by
  // the block pointer.
  if (EnumFormsW(printer, 1, nullptr, 0, &bytes, &forms)) return kFormFound;  // no forms at all
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return kFormReadFailed;
  auto* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
  if (!buffer) return kFormBadArgument;
  if (!EnumFormsW(printer, 1, buffer, bytes, &bytes, &forms)) {
    GlobalFree(buffer);
    return kFormReadFailed;
  }
  *block = reinterpret_cast<FORM_INFO_1W*>(buffer);
  *needed = bytes;
  *count = forms;
  return kFormFound;
}

int GetFormByPosition(HANDLE printer, DWORD position, FORM_INFO_1W** block) {
  if (!block) return kFormBadArgument;
  *block = nullptr;
  if (!printer || position == 0) return kFormBadArgument;
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  const int status = EnumAllForms(printer, &forms, &needed, &count);
  if (status != kFormFound) return status;
  // This also covers a printer without forms: the count is 0, the smallest position is 1, and the
  // null list is never indexed.
  if (position > count) {
    GlobalFree(forms);
    return kFormMissing;
  }
  const FORM_INFO_1W& form = forms[position - 1];
  // The entry followed by its name, cut to 31 characters, in one block.
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GPTR, sizeof(FORM_INFO_1W) + (kFormNameChars + 1) * sizeof(WCHAR)));
  if (!copy) {
    GlobalFree(forms);
    return kFormBadArgument;
  }
  auto* entry = reinterpret_cast<FORM_INFO_1W*>(copy);
  *entry = form;
  auto* name = reinterpret_cast<WCHAR*>(copy + sizeof(FORM_INFO_1W));
  DWORD length = 0;
  while (form.pName && length < kFormNameChars && form.pName[length]) {
    name[length] = form.pName[length];
    ++length;
  }
  name[length] = 0;
  // The copied pointer still leads into the enumerated block, which is freed next; it has to point
  // at the copy's own name.
  entry->pName = name;
  GlobalFree(forms);
  *block = entry;
  return kFormFound;
}

int GetFormRecord(HANDLE printer, LPCWSTR name, DWORD position, FormRecord* record) {
  if (!record) return kFormBadArgument;
  FORM_INFO_1W* form = nullptr;
  const int status = name ? GetFormByName(printer, name, &form) : GetFormByPosition(printer, position, &form);
  if (status != kFormFound) return status;
  // Filled on the side so that `record` stays untouched on failure. The zeroed name has 32 places
  // for at most 31 characters and so ends with a zero.
  FormRecord out{};
  const bool fits = ToTenthMm(form->Size.cx, &out.width) && ToTenthMm(form->Size.cy, &out.height) &&
                    ToTenthMm(form->ImageableArea.left, &out.left) && ToTenthMm(form->ImageableArea.top, &out.top) &&
                    ToTenthMm(form->ImageableArea.right, &out.right) &&
                    ToTenthMm(form->ImageableArea.bottom, &out.bottom);
  DWORD length = 0;
  while (form->pName && length < kFormNameChars && form->pName[length]) {
    out.name[length] = form->pName[length];
    ++length;
  }
  // Freed before the size check, so that a form too large for the record releases its block too.
  GlobalFree(form);
  if (!fits) return kFormReadFailed;
  *record = out;
  return kFormFound;
}
