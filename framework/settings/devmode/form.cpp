/*
 * Keeps the paper forms of two stores, the spooler's form database and a per-user registry key, as
 * cached record lists behind one process-wide object. The facade hands a record to the object that
 * owns its type; that object writes to its store and then rereads it, so the cache follows a
 * successful change. Lookups by name and enumerations answer from the cache, while the existence
 * test for common forms asks the spooler anew. Until a manager is bound or objects are adopted
 * there is nothing to route to, and adding, finding or deleting a form answers false.
 */
#include "framework/settings/devmode/form.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr_interface.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/size_text_format.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "platform/kernel/resources.h"

namespace Qvpf {
namespace {

// The forms lock: guards the making of the process-wide object, its binding and every operation
// that touches the form objects. Recursive, because the operations call one another.
std::recursive_mutex& FormsLock() {
  // Made on first use, so it is ready even when a caller runs during static initialisation.
  static std::recursive_mutex lock;
  return lock;
}

// The pointer is tested, filled and reset without protection of its own, so callers must hold the
// forms lock.
std::unique_ptr<CForm>& Instance() {
  static std::unique_ptr<CForm> instance;
  return instance;
}

// The driver's printer-form names: strings 20110 to 20129 of the description's string library.
constexpr UINT kFirstPrinterFormNameId = 20110;
constexpr UINT kPrinterFormNameCount = 20;

// Each id is taken from the first library that has a non-empty string for it. Ids found nowhere
// are skipped, so the list can be shorter than the id range and a position in it does not give the
// id.
std::vector<std::u16string> LoadPrinterFormNames(IDeviceModelMgr* manager) {
  std::vector<std::u16string> names;
  std::u16string libraries;
  if (!manager->GetDescription() || !GetDefaultResourceDll(manager->GetDescription(), u"String", libraries))
    return names;
  std::vector<HMODULE> modules;
  std::size_t start = 0;
  // With "a.dll, b.dll" (12 characters) the comma at 5 gives "a.dll" and start 6; the rest is
  // trimmed to "b.dll", then start becomes 13 and the loop ends.
  while (start <= libraries.size()) {
    std::size_t comma = libraries.find(u',', start);
    if (comma == std::u16string::npos) comma = libraries.size();
    std::u16string name = libraries.substr(start, comma - start);
    while (!name.empty() && name.front() == u' ') name.erase(name.begin());
    while (!name.empty() && name.back() == u' ') name.pop_back();
    if (!name.empty())
      if (HMODULE module = CResourceAccess::Instance().GetModule(name)) modules.push_back(module);
    start = comma + 1;
  }
  for (UINT i = 0; i < kPrinterFormNameCount; ++i) {
    for (HMODULE module : modules) {
      WCHAR text[256] = {};
      int length = LoadStringW(module, kFirstPrinterFormNameId + i, text, 256);
      if (length > 0) {
        names.emplace_back(text, static_cast<std::size_t>(length));
        break;
      }
    }
  }
  return names;
}

// A missing attribute or text without leading digits gives 0. Used as a maximum, 0 keeps the
// driver's own list empty.
DWORD ReadDecimal(IDeviceModelMgr* manager, const char* keyword) {
  std::string text;
  if (manager->GetDeviceAttributeText(keyword, text) != S_OK) return 0;
  return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
}

FormRecord RecordOfSpoolerForm(const SpoolerForm& form, DWORD position, const std::string& internalName) {
  FormRecord record;
  record.FormID = static_cast<std::int32_t>(position);
  record.Width = form.size.cx;
  record.Length = form.size.cy;
  // The record keeps left, bottom, right, top, unlike RECTL. An area with top 0 and bottom 297000
  // on a 210000 wide sheet becomes {0, 297000, 210000, 0}; InfoOfRecord undoes this order, so both
  // must change together.
  record.ImageableArea = {form.area.left, form.area.bottom, form.area.right, form.area.top};
  record.FormType = kFormTypeCommon;
  record.OptionName = internalName;
  record.FormName = form.name;
  record.Flags = form.flags;
  return record;
}

// The record as FORM_INFO_1W; its area back in left, top, right, bottom order.
FORM_INFO_1W InfoOfRecord(const FormRecord& record, std::u16string& name) {
  // The returned structure points into this string, so the caller must keep it alive and unchanged
  // until the spooler call is done.
  name = record.FormName;
  FORM_INFO_1W info{};
  info.Flags = record.Flags;
  info.pName = name.data();
  info.Size = SIZEL{record.Width, record.Length};
  info.ImageableArea = RECTL{record.ImageableArea[0], record.ImageableArea[3], record.ImageableArea[2],
                             record.ImageableArea[1]};
  return info;
}

}  // namespace

// --- spooler calls ---

BOOL CFormDBAccess::AddForm(FORM_INFO_1W* form) { return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(form)); }
BOOL CFormDBAccess::DeleteForm(LPCWSTR name) { return DeleteFormW(printer_, name); }
// At level 1 the buffer receives the records and also the names they point to, so a name is valid
// only as long as the buffer.
BOOL CFormDBAccess::EnumForms(BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
  return EnumFormsW(printer_, 1, buffer, size, needed, returned);
}
BOOL CFormDBAccess::SetForm(LPCWSTR name, FORM_INFO_1W* form) {
  return SetFormW(printer_, name, 1, reinterpret_cast<LPBYTE>(form));
}
BOOL CFormDBAccess::GetForm(LPCWSTR name, BYTE* buffer, DWORD size, DWORD* needed) {
  return GetFormW(printer_, name, 1, buffer, size, needed);
}

// Copies the names out of the spooler's buffer, so the result does not depend on it. False means
// the list could not be read; a caller must not take it for an empty database.
bool ReadSpoolerForms(CFormDBAccess& access, std::vector<SpoolerForm>& forms) {
  forms.clear();
  DWORD needed = 0, returned = 0;
  // This call is expected to fail: it only asks for the size, and `needed` is what counts.
  access.EnumForms(nullptr, 0, &needed, &returned);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  DWORD used = 0;
  returned = 0;
  // If the database grows between the two calls, the buffer is too small and the read fails as a
  // whole.
  if (!access.EnumForms(buffer.data(), needed, &used, &returned)) return false;
  // Never read more records than the buffer holds, whatever the count says.
  if (returned > needed / sizeof(FORM_INFO_1W)) return false;
  const auto* info = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  // A name is read only when it lies inside the buffer and ends there; a list with any other name
  // is not read at all.
  const auto* first = reinterpret_cast<const char16_t*>(buffer.data());
  // Rounds down to whole characters, so an odd last byte is never read as half of one.
  const auto* end = first + needed / sizeof(char16_t);
  for (DWORD i = 0; i < returned; ++i) {
    std::u16string name;
    if (const char16_t* text = info[i].pName) {
      // Compared as integers, because ordering pointers that may not belong to the same buffer is
      // not defined. The remainder test refuses a name that starts in the middle of a character.
      const auto at = reinterpret_cast<std::uintptr_t>(text);
      if (at < reinterpret_cast<std::uintptr_t>(first) || at >= reinterpret_cast<std::uintptr_t>(end) ||
          (at - reinterpret_cast<std::uintptr_t>(first)) % sizeof(char16_t) != 0) {
        forms.clear();
        return false;
      }
      // The search stops at the buffer's end, so a name without a terminator is noticed instead of
      // being read past it.
      const char16_t* stop = std::find(text, end, u'\0');
      if (stop == end) {
        forms.clear();
        return false;
      }
      name.assign(text, stop);
    }
    forms.push_back({info[i].Flags, std::move(name), info[i].Size, info[i].ImageableArea});
  }
  return true;
}

// --- one kind of forms ---

bool CAbstractForm::FindByFormName(const std::u16string& name, FormRecord& out) {
  // The comparison is exact, including case, and the first match wins. `out` stays untouched when
  // nothing matches.
  for (const FormRecord& record : forms_)
    if (record.FormName == name) {
      out = record;
      return true;
    }
  return false;
}

bool CAbstractForm::FindByInternalName(const std::string& name, FormRecord& out) {
  for (const FormRecord& record : forms_)
    if (record.OptionName == name) {
      out = record;
      return true;
    }
  return false;
}

// Adds to what the caller's list already holds, which lets CForm::EnumForms gather both kinds in
// one list.
void CAbstractForm::AppendForms(std::vector<FormRecord>& list, bool others) {
  const auto& forms = GetForms(others);
  list.insert(list.end(), forms.begin(), forms.end());
}

// This version has a single list, so the flag makes no difference; CFormCommon uses it to choose
// between two.
const std::vector<FormRecord>& CAbstractForm::GetForms(bool) { return forms_; }

// Built anew for each reload from the current description and separator; the resulting texts are
// then stored in the records.
CSizeTextFormat CAbstractForm::DisplayTextFormat() const { return CSizeTextFormat(description_, decimalComma_); }

CFormCommon::CFormCommon(DWORD maxForms, HANDLE printer, std::u16string decimalComma,
                         std::vector<std::u16string> printerFormNames, std::unique_ptr<CFormDBAccess> access)
    : CAbstractForm(kFormKindCommon, maxForms, printer, std::move(decimalComma)),
      printerFormNames_(std::move(printerFormNames)),
      access_(access ? std::move(access) : std::make_unique<CFormDBAccess>(printer)) {}

// The access object makes the spooler calls with its own handle, so it must be switched along with
// the base class.
void CFormCommon::SetPrinter(HANDLE printer) {
  CAbstractForm::SetPrinter(printer);
  access_->SetPrinter(printer);
}

bool CFormCommon::IsPrinterFormName(const std::u16string& name) const {
  for (const auto& candidate : printerFormNames_)
    if (candidate == name) return true;
  return false;
}

// The result reports the spooler call alone; a failed reload afterwards does not turn it into
// false. When the spooler refuses, the cached lists stay as they were.
bool CFormCommon::AddForm(const FormRecord& record) {
  std::u16string name;
  FORM_INFO_1W info = InfoOfRecord(record, name);
  if (!access_->AddForm(&info)) return false;
  Reload();
  return true;
}

// The record's name both selects the form and goes into the new data, so this changes size, area
// and flags but cannot rename a form.
bool CFormCommon::SetForm(const FormRecord& record) {
  std::u16string name;
  FORM_INFO_1W info = InfoOfRecord(record, name);
  if (!access_->SetForm(name.c_str(), &info)) return false;
  Reload();
  return true;
}

bool CFormCommon::DeleteForm(const FormRecord& record) {
  if (!access_->DeleteForm(record.FormName.c_str())) return false;
  Reload();
  return true;
}

// Splits the spooler's list into the driver's own forms and the remaining registered ones. Every
// form read lands in exactly one of the two lists.
bool CFormCommon::Reload() {
  std::vector<SpoolerForm> forms;
  const bool read = ReadSpoolerForms(*access_, forms);
  // Cleared even when the read failed, so a failure leaves empty lists, not outdated ones.
  forms_.clear();
  registered_.clear();
  if (!read || forms.empty()) return false;
  const CSizeTextFormat displayText = DisplayTextFormat();
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const SpoolerForm& form = forms[i];
    // Counted over the whole spooler list before the split. If the first form is built in and the
    // next two are the driver's, forms_ holds ids 2 and 3, and the internal names follow the same
    // numbers.
    const DWORD position = static_cast<DWORD>(i + 1);
    bool driverForm = false;
    // Built-in forms are never the driver's, printer forms only when their name is among the
    // loaded ones, and user forms unless the name starts with a backslash.
    if (form.flags & FORM_BUILTIN) driverForm = false;
    else if (form.flags & FORM_PRINTER) driverForm = IsPrinterFormName(form.name);
    else driverForm = form.name.empty() || form.name.front() != u'\\';
    FormRecord record = RecordOfSpoolerForm(form, position, MakeInternalName(position));
    record.DisplayText = displayText.Format(record.FormName, record.Width, record.Length);
    // Driver forms beyond the maximum are not lost: with a maximum of 2, the third goes to the
    // registered list.
    if (driverForm && forms_.size() < maxForms_) forms_.push_back(std::move(record));
    else registered_.push_back(std::move(record));
  }
  return true;
}

// Reads the spooler instead of the cache, so it also sees forms that came after the last reload
// and those in either list. `flags` may be null and is written only on a match.
bool CFormCommon::Exists(const std::u16string& name, int kind, DWORD* flags) {
  if (kind != kFormKindCommon) return false;
  std::vector<SpoolerForm> forms;
  if (!ReadSpoolerForms(*access_, forms)) return false;
  for (const SpoolerForm& form : forms)
    if (CompareNoCaseAsciiW(form.name, name) == 0) {
      if (flags) *flags = form.flags;
      return true;
    }
  return false;
}

// Decided from the record's flags and name alone; which cached list holds the form plays no part.
bool CFormCommon::IsChangeable(const FormRecord& record, int mode) {
  if (mode != kFormChangeByUser) return false;
  if (record.Flags & FORM_BUILTIN) return false;
  if (record.Flags & FORM_PRINTER) return IsPrinterFormName(record.FormName);
  return true;
}

// Hands out the live cache, which the next reload clears, so the reference must not be kept beyond
// the lock.
const std::vector<FormRecord>& CFormCommon::GetForms(bool others) { return others ? registered_ : forms_; }

CFormLocal::CFormLocal(DWORD maxForms, HANDLE printer, std::u16string decimalComma, std::u16string keyPath)
    : CAbstractForm(kFormKindLocal, maxForms, printer, std::move(decimalComma)), keyPath_(std::move(keyPath)) {}

// The name is hex-encoded because a registry key name cannot contain a backslash, which a form
// name may. Only the two sizes are stored; Reload rebuilds the other fields. Adding a name again
// writes to the same subkey.
bool CFormLocal::AddForm(const FormRecord& record) {
  if (record.FormName.empty()) return false;
  CCurrentUserRegAccess key(keyPath_ + u"\\" + EncodeHexW(record.FormName));
  if (!key.SetDwordValue(u"FormLength", static_cast<DWORD>(record.Length))) return false;
  if (!key.SetDwordValue(u"FormWidth", static_cast<DWORD>(record.Width))) return false;
  Reload();
  return true;
}

// An empty name is refused before the registry is touched, as it would name no subkey of its own.
bool CFormLocal::DeleteForm(const FormRecord& record) {
  if (record.FormName.empty()) return false;
  CCurrentUserRegAccess key(keyPath_);
  if (!key.DeleteSubKey(EncodeHexW(record.FormName))) return false;
  Reload();
  return true;
}

bool CFormLocal::Reload() {
  forms_.clear();
  CCurrentUserRegAccess key(keyPath_);
  std::vector<std::u16string> subKeys;
  if (!key.EnumSubKeys(subKeys)) return false;
  const CSizeTextFormat displayText = DisplayTextFormat();
  for (const std::u16string& subKey : subKeys) {
    // Subkeys past the maximum stay in the registry but are not listed.
    if (forms_.size() >= maxForms_) break;
    // A key whose name is not a hex-encoded form name is none of this driver's forms.
    if (DecodeHexW(subKey).empty()) continue;
    CCurrentUserRegAccess form(keyPath_ + u"\\" + subKey);
    DWORD length = 0, width = 0;
    if (!form.QueryDwordValue(u"FormLength", length) || !form.QueryDwordValue(u"FormWidth", width)) return false;
    FormRecord record;
    // All local forms share this id, so it cannot tell them apart; the name or internal name must.
    record.FormID = 256;
    record.Width = static_cast<std::int32_t>(width);
    record.Length = static_cast<std::int32_t>(length);
    record.ImageableArea = {0, 0, record.Width, record.Length};
    record.FormType = kFormTypeLocal;
    // Numbered by place in the list, so skipped keys use no number. Deleting the first of three
    // forms turns numbers 2 and 3 into 1 and 2, so an internal name does not outlast a reload.
    record.OptionName = MakeInternalName(static_cast<DWORD>(forms_.size() + 1));
    record.FormName = DecodeHexW(subKey);
    record.DisplayText = displayText.Format(record.FormName, record.Width, record.Length);
    forms_.push_back(std::move(record));
  }
  return true;
}

// Answers from the cache with an exact comparison, unlike the common forms.
bool CFormLocal::Exists(const std::u16string& name, int kind, DWORD* flags) {
  if (kind != kFormKindLocal) return false;
  for (const FormRecord& record : forms_)
    if (record.FormName == name) {
      if (flags) *flags = record.Flags;
      return true;
    }
  return false;
}

// --- the facade ---

CForm* CForm::GetInstance(IDeviceModelMgr* manager) {
  // The caller gets a borrowed pointer; the object stays owned by the static. A null manager
  // returns the object as it is, possibly still unbound.
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  auto& instance = Instance();
  if (!instance) instance = std::make_unique<CForm>();
  if (manager) instance->Bind(manager);
  return instance.get();
}

// Pointers handed out earlier become invalid here. The next GetInstance makes a fresh, unbound
// object.
void CForm::ResetForTest() {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  Instance().reset();
}

bool CForm::Bind(IDeviceModelMgr* manager) {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  // The settings sheet stores the user's decimal separator as "DecimalComma"; until it has, sizes
  // keep the point (an empty separator would run the whole and the tenths together).
  std::u16string decimalComma;
  if (manager->GetCurrentOptionW("DecimalComma", decimalComma) != S_OK || decimalComma.empty()) decimalComma = u".";
  HANDLE printer = manager->GetPrinterHandle();
  // Later binds keep the objects and only swap the handle, separator and description. The maxima,
  // the printer form names and the registry path remain those of the first bind.
  if (!objects_.empty()) {
    for (auto& object : objects_) {
      object->SetPrinter(printer);
      object->SetDecimalComma(decimalComma);
      object->SetDescription(manager->GetDescription());
    }
    return true;
  }
  auto common = std::make_unique<CFormCommon>(GetMaxCommonForm(manager), printer, decimalComma,
                                              LoadPrinterFormNames(manager));
  auto local = std::make_unique<CFormLocal>(GetMaxLocalForm(manager), printer, decimalComma,
                                            GetUserRegistryBasePath(printer) + u"\\CustomForms");
  // Must come before Adopt, which reloads at once and formats the display texts with the
  // description.
  common->SetDescription(manager->GetDescription());
  local->SetDescription(manager->GetDescription());
  Adopt(std::move(common), std::move(local));
  return true;
}

// Takes ownership and drops any earlier pair. Common goes first, so it is asked first wherever the
// objects are tried in turn.
void CForm::Adopt(std::unique_ptr<CAbstractForm> common, std::unique_ptr<CAbstractForm> local) {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  objects_.clear();
  objects_.push_back(std::move(common));
  objects_.push_back(std::move(local));
  ReloadAll();
}

// Asks with a record that carries only the type, so the decision which kind belongs to whom stays
// in Owns. Null when no object claims the kind.
CAbstractForm* CForm::ObjectOfKind(int kind) {
  for (auto& object : objects_) {
    FormRecord probe;
    probe.FormType = kind;
    if (object->Owns(probe)) return object.get();
  }
  return nullptr;
}

CAbstractForm* CForm::Owner(const FormRecord& record) {
  for (auto& object : objects_)
    if (object->Owns(record)) return object.get();
  return nullptr;
}

// The owner reloads itself after a successful change, so callers need no ReloadAll.
bool CForm::AddForm(const FormRecord& record) {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  CAbstractForm* owner = Owner(record);
  return owner && owner->AddForm(record);
}

bool CForm::SetForm(const FormRecord& record) {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  CAbstractForm* owner = Owner(record);
  return owner && owner->SetForm(record);
}

bool CForm::DeleteForm(const FormRecord& record) {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  CAbstractForm* owner = Owner(record);
  return owner && owner->DeleteForm(record);
}

// Failures of single objects are not passed on: the answer is true even when a store could not be
// read.
bool CForm::ReloadAll() {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  for (auto& object : objects_) object->Reload();
  return true;
}

bool CForm::FindByFormName(const std::u16string& name, int kind, FormRecord& out) {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  CAbstractForm* object = ObjectOfKind(kind);
  return object && object->FindByFormName(name, out);
}

bool CForm::FindByInternalName(const std::string& name, FormRecord& out) {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  for (auto& object : objects_)
    if (object->FindByInternalName(name, out)) return true;
  return false;
}

// `kinds` is a bit mask, and `others` matters only for common forms. Records are appended, and a
// missing common object ends the call before local forms are added.
bool CForm::EnumForms(std::vector<FormRecord>& list, int kinds, bool others) {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  bool ok = true;
  if (kinds & kEnumCommonForms) {
    CAbstractForm* common = ObjectOfKind(kFormKindCommon);
    if (common) common->AppendForms(list, others);
    ok = common != nullptr;
  }
  if (ok && (kinds & kEnumLocalForms)) {
    CAbstractForm* local = ObjectOfKind(kFormKindLocal);
    if (local) local->AppendForms(list, false);
    ok = local != nullptr;
  }
  return ok;
}

// Passes the kind to the objects in turn; each refuses a kind that is not its own.
bool CForm::Exists(const std::u16string& name, int kind, DWORD* flags) {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  for (auto& object : objects_)
    if (object->Exists(name, kind, flags)) return true;
  return false;
}

bool CForm::IsChangeable(const FormRecord& record, int mode) {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  CAbstractForm* owner = Owner(record);
  return owner && owner->IsChangeable(record, mode);
}

// Finds out by trial what the printer handle may do and remembers it: 1 when adding fails, 2 when
// adding works but changing does not, 3 when both work. 0 means not tried yet, so the trial runs
// once per object.
int CForm::TestDatabaseAccess() {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  if (databaseAccess_ != 0) return databaseAccess_;
  std::u16string name = u"FormForTryDBAccess";
  // Digits pile up on the name: after the plain name come endings "0", "01", "012". The loop ends
  // at a name no form has, so the trial never changes or deletes an existing form.
  for (unsigned counter = 0; Exists(name, kFormKindCommon, nullptr); ++counter) {
    const std::string digits = std::to_string(counter);
    name.append(digits.begin(), digits.end());
  }
  FormRecord probe;
  probe.FormType = kFormTypeCommon;
  probe.FormName = name;
  // The spooler counts in thousandths of a millimetre, so this is 210 by 297 mm.
  probe.Width = 210000;
  probe.Length = 297000;
  probe.ImageableArea = {0, 297000, 210000, 0};
  if (!AddForm(probe)) {
    databaseAccess_ = 1;
    return databaseAccess_;
  }
  FormRecord changed = probe;
  // Differs from the first size by 1 and 2 mm, so SetForm has a real change to make.
  changed.Width = 211000;
  changed.Length = 299000;
  changed.ImageableArea = {0, 299000, 211000, 0};
  const bool set = SetForm(changed);
  // Runs whether or not the change worked, so the trial form is not left behind on that account.
  // The old record serves, because deletion goes by name and both share it.
  DeleteForm(probe);
  databaseAccess_ = set ? 3 : 2;
  return databaseAccess_;
}

DWORD CForm::CountLocalForms() {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  CAbstractForm* local = ObjectOfKind(kFormKindLocal);
  return local ? static_cast<DWORD>(local->GetForms(false).size()) : 0;
}

// Counts the driver's own forms only, so the result never exceeds the maximum; registered forms
// are left out.
DWORD CForm::CountCommonForms() {
  std::lock_guard<std::recursive_mutex> guard(FormsLock());
  CAbstractForm* common = ObjectOfKind(kFormKindCommon);
  return common ? static_cast<DWORD>(common->GetForms(false).size()) : 0;
}

// Bind reads both maxima when it first creates the objects; a missing attribute gives 0.
DWORD CForm::GetMaxLocalForm(IDeviceModelMgr* manager) { return ReadDecimal(manager, "*MaxLocalForm:"); }
DWORD CForm::GetMaxCommonForm(IDeviceModelMgr* manager) { return ReadDecimal(manager, "*MaxCommonForm:"); }

}  // namespace Qvpf
