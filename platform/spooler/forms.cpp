/*
 * Serves the print server's paper forms by joining a fixed table of predefined forms with the
 * added forms kept as registry values. The Windows-shaped calls at the end check the handle,
 * rights and level, then hand over to ListForms, FindForm, AddForm, SetForm or DeleteForm, and
 * Report turns the resulting error into BOOL plus last error. Lookups try the predefined table
 * before the registry, comparing case-folded names. Additions, changes and deletions go through
 * Change, which opens the key for writing inside a transaction and commits only if the body
 * succeeds. No form list is cached: each lookup among the added forms reads the key again.
 */
#include "platform/spooler/forms.h"

#include <array>
#include <exception>
#include <new>
#include <optional>

#include "platform/machine/machine.h"
#include "platform/registry/db_statement.h"
#include "platform/registry/registry.h"
#include "platform/spooler/forms_names.h"
#include "platform/spooler/forms_predefined.h"
#include "platform/spooler/printers.h"
#include "platform/spooler/spooler_store.h"
#include "platform/spooler/spooler_info_writer.h"

namespace qv::spooler {
namespace {

constexpr const char16_t* kFormsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";
// An added form is a REG_BINARY value of the forms key named after the form:
// cx, cy, left, top, right, bottom, flags, each a little-endian 32-bit integer.
constexpr std::size_t kStoredFormSize = 28;

// Lowest byte first, whatever the machine's own byte order: 210000 is 0x00033450 and is stored as
// 50 34 03 00.
void PutLong(BYTE* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(v >> (8 * i));
}
// Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
std::uint32_t GetLong(const BYTE* in) {
  return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
         (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}

// The field order is the stored format and must match the indexes DecodeForm uses: cx at byte 0,
// left at 8, flags at 24, so seven fields fill the 28 bytes. Changing it would make existing
// entries unreadable or wrong.
std::array<BYTE, kStoredFormSize> EncodeForm(const FormRecord& form) {
  std::array<BYTE, kStoredFormSize> bytes{};
  const std::int32_t fields[] = {form.size.cx,
                                 form.size.cy,
                                 form.imageableArea.left,
                                 form.imageableArea.top,
                                 form.imageableArea.right,
                                 form.imageableArea.bottom,
                                 static_cast<std::int32_t>(form.flags)};
  for (std::size_t i = 0; i < std::size(fields); ++i)
    PutLong(bytes.data() + 4 * i, static_cast<std::uint32_t>(fields[i]));
  return bytes;
}

// A stored value as a form; nullopt when the value is not one (wrong type or size, or a size or
// area no valid form has), so a damaged entry is never handed to a caller.
std::optional<FormRecord> DecodeForm(std::u16string name, DWORD type, const BYTE* data, DWORD size) {
  // Must come before the loop below, which reads 28 bytes without looking at size again.
  if (type != REG_BINARY || size != kStoredFormSize) return std::nullopt;
  std::int32_t f[7];
  for (std::size_t i = 0; i < 7; ++i) f[i] = static_cast<std::int32_t>(GetLong(data + 4 * i));
  // Only the FORM_PRINTER bit survives, so a stored flags value of 3 is read as 2 and an added
  // form can't pass itself off as predefined.
  FormRecord form{std::move(name), static_cast<DWORD>(f[6]) & FORM_PRINTER, SIZEL{f[0], f[1]},
                  RECTL{f[2], f[3], f[4], f[5]}};
  const RECTL& a = form.imageableArea;
  // These are the limits ParseInfo puts on new forms, so keep the two in step: a form accepted
  // there but refused here would vanish from listings once stored. An area equal to the whole
  // sheet is valid.
  if (form.size.cx <= 0 || form.size.cy <= 0 || a.left < 0 || a.top < 0 || a.left >= a.right || a.top >= a.bottom ||
      a.right > form.size.cx || a.bottom > form.size.cy)
    return std::nullopt;
  return form;
}

// The index is zero-based and must be below PredefinedFormCount(); it isn't checked here. The
// imageable area is the full sheet, without margins.
FormRecord Predefined(std::size_t index) {
  const auto& f = forms_predefined::kForms[index];
  return FormRecord{f.name, FORM_BUILTIN, SIZEL{f.width, f.height}, RECTL{0, 0, f.width, f.height}};
}

std::optional<std::size_t> FindPredefined(std::u16string_view name) {
  std::u16string fold = qv::registry::FoldName(name);
  for (std::size_t i = 0; i < std::size(forms_predefined::kForms); ++i)
    if (qv::registry::FoldName(forms_predefined::kForms[i].name) == fold) return i;
  return std::nullopt;
}

// Owns one registry handle for the length of a read or a change. Call one of the open methods
// once, before anything else; a second open would overwrite the first handle without closing it.
class FormsKey {
 public:
  ~FormsKey() {
    if (key_) RegCloseKey(key_);
  }
  // Opens the key for reading; a missing key is an empty database, not an error.
  DWORD OpenForRead() {
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFormsKey, 0, KEY_READ, &key_);
    if (rc == ERROR_FILE_NOT_FOUND) {
      // A null key_ is what List takes as "no added forms" and what keeps the destructor from
      // closing anything.
      key_ = nullptr;
      return ERROR_SUCCESS;
    }
    return static_cast<DWORD>(rc);
  }
  DWORD OpenForWrite() {
    // Creates the key on the first change and opens it afterwards. Read access is needed too,
    // because the bodies run by Change look for the name before they write.
    return static_cast<DWORD>(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFormsKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr));
  }
  HKEY get() const { return key_; }

  // The added forms in the order they were added.
  DWORD List(std::vector<FormRecord>& out) {
    if (!key_) return ERROR_SUCCESS;
    std::vector<char16_t> name(qv::registry::kMaxValueNameLength + 1);
    for (DWORD index = 0;; ++index) {
      // The call overwrites both lengths with what it returned, so they are set back to the full
      // capacity on every turn.
      DWORD nameLength = static_cast<DWORD>(name.size());
      DWORD type = 0;
      // The spare bytes let a slightly long value, say 30 bytes, be read whole and then refused by
      // DecodeForm's size check; beyond 32 bytes the call answers ERROR_MORE_DATA.
      BYTE data[kStoredFormSize + 4];
      DWORD dataSize = sizeof(data);
      LSTATUS rc = RegEnumValueW(key_, index, name.data(), &nameLength, nullptr, &type, data, &dataSize);
      if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
      if (rc == ERROR_MORE_DATA) continue;  // too large to be a form
      if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
      if (auto form = DecodeForm(std::u16string(name.data(), nameLength), type, data, dataSize))
        out.push_back(std::move(*form));
    }
  }

  // Look at error as well as the result: an empty result means "no such form" only when error is
  // ERROR_SUCCESS. Entries that List skips as damaged aren't found either, so AddForm can
  // overwrite one that has the same name.
  std::optional<FormRecord> Find(std::u16string_view name, DWORD& error) {
    std::vector<FormRecord> forms;
    error = List(forms);
    std::u16string fold = qv::registry::FoldName(name);
    for (auto& form : forms)
      if (qv::registry::FoldName(form.name) == fold) return std::move(form);
    return std::nullopt;
  }

  // Needs a key from OpenForWrite. A value already under this name is replaced, which is how
  // SetForm updates a form.
  DWORD Store(const FormRecord& form) {
    auto bytes = EncodeForm(form);
    return static_cast<DWORD>(RegSetValueExW(key_, form.name.c_str(), 0, REG_BINARY, bytes.data(), kStoredFormSize));
  }

 private:
  HKEY key_ = nullptr;
};

// A caller's FORM_INFO_1W as a record; the error to report when it is not acceptable.
DWORD ParseInfo(const FORM_INFO_1W* info, bool needName, FormRecord& out) {
  if (!info) return ERROR_INVALID_PARAMETER;
  // SetForm passes needName as false with a null pName, and out.name is then left untouched.
  if (needName && !forms_names::ReadName(info->pName, kMaxFormName, out.name)) return ERROR_INVALID_FORM_NAME;
  // Unknown bits are refused before FORM_BUILTIN is, so flags of 4 or 5 give ERROR_INVALID_FLAGS,
  // while 1 or 3 give ERROR_INVALID_PARAMETER.
  if (info->Flags & ~(FORM_BUILTIN | FORM_PRINTER)) return ERROR_INVALID_FLAGS;
  if (info->Flags & FORM_BUILTIN) return ERROR_INVALID_PARAMETER;
  const SIZEL& s = info->Size;
  const RECTL& a = info->ImageableArea;
  if (s.cx <= 0 || s.cy <= 0) return ERROR_INVALID_FORM_SIZE;
  // Right and bottom may touch the sheet's edge but not pass it: on a sheet 210000 wide, right =
  // 210000 is accepted and 210001 is refused.
  if (a.left < 0 || a.top < 0 || a.left >= a.right || a.top >= a.bottom || a.right > s.cx || a.bottom > s.cy)
    return ERROR_INVALID_FORM_SIZE;
  out.flags = info->Flags & FORM_PRINTER;
  out.size = s;
  out.imageableArea = a;
  return ERROR_SUCCESS;
}

// Runs a spooler call body and reports its error as the thread's last error.
template <typename Body>
BOOL Report(Body body) {
  DWORD error;
  // Exceptions stop here, so callers of the Windows-shaped functions see only an error code.
  // bad_alloc has to be caught first, since it is itself a std::exception and would otherwise be
  // reported as ERROR_CANTWRITE.
  try {
    error = body();
  } catch (const std::bad_alloc&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::exception&) {
    error = ERROR_CANTWRITE;
  }
  // Written on success as well, so a successful call resets the thread's last error to
  // ERROR_SUCCESS.
  SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}

// Forms belong to the print server; any open printer handle reaches them.
DWORD CheckHandle(HANDLE printer) {
  std::u16string name;
  return PrinterNameOfHandle(printer, name);
}

// Adding, changing or deleting a form administers the print server: only an administrator may.
DWORD CheckChangeRights(HANDLE printer) {
  // The handle is judged first, so a bad handle gives its own error even to a user who isn't an
  // administrator.
  if (DWORD error = CheckHandle(printer)) return error;
  return store::UserIsAdministrator() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD Pack(const std::vector<FormRecord>& forms, LPBYTE buffer, DWORD size, LPDWORD pcbNeeded) {
  return WriteInfoChecked(sizeof(FORM_INFO_1W), forms.size(), buffer, size, pcbNeeded, [&](InfoWriter& w) {
    for (std::size_t i = 0; i < forms.size(); ++i) {
      FORM_INFO_1W info{forms[i].flags, w.String(forms[i].name), forms[i].size, forms[i].imageableArea};
      w.Store(i, info);
    }
  });
}

// One change of the database: the check and the write see the same state, even with another
// process changing forms at the same time.
template <typename Body>
DWORD Change(Body body) {
  return GuardDbCall([&](MachineDb& db) -> DWORD {
    // Begun before the key is opened, so the body's duplicate or existence check and its write
    // fall in one transaction. A failed open or body returns without reaching Commit.
    Transaction tx(db);
    FormsKey key;
    if (DWORD error = key.OpenForWrite()) return error;
    DWORD error = body(key);
    if (error == ERROR_SUCCESS) tx.Commit();
    return error;
  });
}

}  // namespace

std::size_t PredefinedFormCount() { return std::size(forms_predefined::kForms); }

DWORD ListForms(std::vector<FormRecord>& out) {
  // On a registry error the list isn't emptied again: it holds the predefined forms and perhaps
  // some added ones, so use it only on ERROR_SUCCESS.
  out.clear();
  for (std::size_t i = 0; i < PredefinedFormCount(); ++i) out.push_back(Predefined(i));
  FormsKey key;
  if (DWORD error = key.OpenForRead()) return error;
  return key.List(out);
}

DWORD FindForm(std::u16string_view name, FormRecord& out) {
  std::u16string checked;
  // A string_view needn't end in a terminator, but ReadName is given a bare pointer, hence the
  // copy.
  std::u16string text(name);
  if (!forms_names::ReadName(text.c_str(), kMaxFormName, checked)) return ERROR_INVALID_FORM_NAME;
  if (auto index = FindPredefined(checked)) {
    out = Predefined(*index);
    return ERROR_SUCCESS;
  }
  FormsKey key;
  if (DWORD error = key.OpenForRead()) return error;
  DWORD error = ERROR_SUCCESS;
  auto form = key.Find(checked, error);
  if (error) return error;
  if (!form) return ERROR_INVALID_FORM_NAME;
  out = std::move(*form);
  return ERROR_SUCCESS;
}

FILETIME FormsLastWriteTime() {
  FILETIME time{0, 0};
  FormsKey key;
  // A missing key opens successfully but leaves a null handle, so both tests are needed; in either
  // case the time stays zero.
  if (key.OpenForRead() == ERROR_SUCCESS && key.get())
    RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, &time);
  return time;
}

DWORD AddForm(const FormRecord& form) {
  // Wrapped as a FORM_INFO_1W so that direct callers pass through the same ParseInfo checks as
  // AddFormW.
  FORM_INFO_1W info{form.flags, const_cast<LPWSTR>(form.name.c_str()), form.size, form.imageableArea};
  FormRecord record;
  if (DWORD error = ParseInfo(&info, true, record)) return error;
  if (FindPredefined(record.name)) return ERROR_FILE_EXISTS;
  return Change([&](FormsKey& key) -> DWORD {
    DWORD error = ERROR_SUCCESS;
    // Has to be looked up inside Change; checked earlier, another process could add the same name
    // before the write.
    if (key.Find(record.name, error)) return ERROR_FILE_EXISTS;
    if (error) return error;
    return key.Store(record);
  });
}

DWORD SetForm(std::u16string_view name, const FormRecord& form) {
  std::u16string checked;
  std::u16string text(name);
  if (!forms_names::ReadName(text.c_str(), kMaxFormName, checked)) return ERROR_INVALID_FORM_NAME;
  if (FindPredefined(checked)) return ERROR_INVALID_PARAMETER;
  FORM_INFO_1W info{form.flags, nullptr, form.size, form.imageableArea};
  FormRecord record;
  // Size, area and flags are checked before the database is opened, so a bad size is reported even
  // when no form has this name.
  if (DWORD error = ParseInfo(&info, false, record)) return error;
  return Change([&](FormsKey& key) -> DWORD {
    DWORD error = ERROR_SUCCESS;
    auto stored = key.Find(checked, error);
    if (error) return error;
    if (!stored) return ERROR_INVALID_FORM_NAME;
    record.name = stored->name;  // the form keeps the name it was added with
    return key.Store(record);
  });
}

DWORD DeleteForm(std::u16string_view name) {
  std::u16string checked;
  std::u16string text(name);
  if (!forms_names::ReadName(text.c_str(), kMaxFormName, checked)) return ERROR_INVALID_FORM_NAME;
  if (FindPredefined(checked)) return ERROR_INVALID_PARAMETER;
  return Change([&](FormsKey& key) -> DWORD {
    DWORD error = ERROR_SUCCESS;
    auto stored = key.Find(checked, error);
    if (error) return error;
    if (!stored) return ERROR_INVALID_FORM_NAME;
    // Deletes under the spelling found in the key, not the caller's.
    return static_cast<DWORD>(RegDeleteValueW(key.get(), stored->name.c_str()));
  });
}

}  // namespace qv::spooler

using namespace qv::spooler;

BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Report([&]() -> DWORD {
    // Cleared before any check can fail, so a failed call, including a size query with too small a
    // buffer, leaves the count at 0.
    if (pcReturned) *pcReturned = 0;
    if (DWORD error = CheckHandle(hPrinter)) return error;
    if (Level != 1) return ERROR_INVALID_LEVEL;
    if (!pcReturned) return ERROR_INVALID_PARAMETER;
    std::vector<FormRecord> forms;
    if (DWORD error = ListForms(forms)) return error;
    if (DWORD error = Pack(forms, pForm, cbBuf, pcbNeeded)) return error;
    *pcReturned = static_cast<DWORD>(forms.size());
    return ERROR_SUCCESS;
  });
}

BOOL GetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Report([&]() -> DWORD {
    if (DWORD error = CheckHandle(hPrinter)) return error;
    if (Level != 1) return ERROR_INVALID_LEVEL;
    std::u16string name;
    if (!forms_names::ReadName(pFormName, kMaxFormName, name)) return ERROR_INVALID_FORM_NAME;
    FormRecord form;
    if (DWORD error = FindForm(name, form)) return error;
    // A single form is packed as a list of one, so the buffer and size rules are those of
    // EnumFormsW.
    return Pack({form}, pForm, cbBuf, pcbNeeded);
  });
}

BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  return Report([&]() -> DWORD {
    if (DWORD error = CheckChangeRights(hPrinter)) return error;
    if (Level != 1) return ERROR_INVALID_LEVEL;
    FormRecord record;
    // ParseInfo also handles a null pForm. AddForm runs it again on the record, which passes
    // because the accepted values are copied unchanged.
    if (DWORD error = ParseInfo(reinterpret_cast<const FORM_INFO_1W*>(pForm), true, record)) return error;
    return AddForm(record);
  });
}

BOOL SetFormW(HANDLE hPrinter, LPCWSTR pFormName, DWORD Level, LPBYTE pForm) {
  return Report([&]() -> DWORD {
    if (DWORD error = CheckChangeRights(hPrinter)) return error;
    if (!store::FormsMayBeChanged()) return ERROR_ACCESS_DENIED;
    if (Level != 1) return ERROR_INVALID_LEVEL;
    std::u16string name;
    if (!forms_names::ReadName(pFormName, kMaxFormName, name)) return ERROR_INVALID_FORM_NAME;
    const auto* info = reinterpret_cast<const FORM_INFO_1W*>(pForm);
    // Must be tested before the fields are read below; SetForm is given a local record, so its own
    // ParseInfo call can't notice a null pForm.
    if (!info) return ERROR_INVALID_PARAMETER;
    // The name is left empty because SetForm takes the name from its first argument and ignores
    // the one in the record.
    return SetForm(name, FormRecord{u"", info->Flags, info->Size, info->ImageableArea});
  });
}

BOOL DeleteFormW(HANDLE hPrinter, LPCWSTR pFormName) {
  return Report([&]() -> DWORD {
    if (DWORD error = CheckChangeRights(hPrinter)) return error;
    std::u16string name;
    if (!forms_names::ReadName(pFormName, kMaxFormName, name)) return ERROR_INVALID_FORM_NAME;
    return DeleteForm(name);
  });
}
