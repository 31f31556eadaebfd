// The forms database: the custom paper sizes users define, as common forms in the spooler's forms
// database of the printer's server (shared by every user) and as local forms in the user's own
// registry ("CustomForms" below the driver's per-user base key). CForm is the process-wide facade
// over both kinds: it lists, finds, adds, changes and deletes forms, keeps each kind's list in
// memory, names each custom form for the device model ("QVC_n" for the n-th common form, "QVL_n"
// for the n-th local form) and tests once whether the user may write the spooler's database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/description/model/form_record.h"
#include "platform/base/win_types.h"
#include "platform/spooler/forms.h"

class CDeviceDescription_PlugIn;

namespace Qvpf {

class CSizeTextFormat;

class IDeviceModelMgr;

// The spooler's form calls (level 1) on one printer handle; each answers the call's result.
class CFormDBAccess {
 public:
  explicit CFormDBAccess(HANDLE printer) : printer_(printer) {}
  virtual ~CFormDBAccess() = default;
  virtual BOOL AddForm(FORM_INFO_1W* form);
  virtual BOOL DeleteForm(LPCWSTR name);
  virtual BOOL EnumForms(BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
  virtual BOOL SetForm(LPCWSTR name, FORM_INFO_1W* form);
  virtual BOOL GetForm(LPCWSTR name, BYTE* buffer, DWORD size, DWORD* needed);
  virtual void SetPrinter(HANDLE printer) { printer_ = printer; }

 protected:
  HANDLE printer_;
};

// One spooler form, copied out of the enumeration buffer.
struct SpoolerForm {
  DWORD flags = 0;
  std::u16string name;
  SIZEL size{};
  RECTL area{};
};
// EnumForms level 1 with its size query. False, and `forms` empty, when the size query gives 0 or
// the second call fails (a list that grew between the two calls among them).
bool ReadSpoolerForms(CFormDBAccess& access, std::vector<SpoolerForm>& forms);

// Kinds of form object, and the bits of CForm::EnumForms that select them.
inline constexpr int kFormKindCommon = 1;
inline constexpr int kFormKindLocal = 2;
inline constexpr int kEnumLocalForms = 1;
inline constexpr int kEnumCommonForms = 2;
// CForm::IsChangeable's mode for a change the user asks for.
inline constexpr int kFormChangeByUser = 3;

// The forms of one kind. The objects do not lock: CForm does.
class CAbstractForm {
 public:
  CAbstractForm(int kind, DWORD maxForms, HANDLE printer, std::u16string decimalComma)
      : printer_(printer), decimalComma_(std::move(decimalComma)), kind_(kind), maxForms_(maxForms) {}
  virtual ~CAbstractForm() = default;
  virtual bool AddForm(const FormRecord& record) = 0;
  virtual bool SetForm(const FormRecord& record) = 0;
  virtual bool DeleteForm(const FormRecord& record) = 0;
  // Exact comparison with the form names of the list.
  virtual bool FindByFormName(const std::u16string& name, FormRecord& out);
  // Exact comparison with the internal names ("QVC_n", "QVL_n").
  virtual bool FindByInternalName(const std::string& name, FormRecord& out);
  virtual void AppendForms(std::vector<FormRecord>& list, bool others);
  virtual bool Owns(const FormRecord& record) { return record.FormType == kind_; }
  virtual bool Reload() = 0;
  virtual bool Exists(const std::u16string& name, int kind, DWORD* flags) = 0;
  virtual bool IsChangeable(const FormRecord& record, int mode) = 0;
  virtual void SetPrinter(HANDLE printer) { printer_ = printer; }
  virtual void SetDecimalComma(const std::u16string& text) { decimalComma_ = text; }
  // The own forms; the common object answers its registered common forms for `others`.
  virtual const std::vector<FormRecord>& GetForms(bool others);
  virtual void SetForms(std::vector<FormRecord> records) { forms_ = std::move(records); }
  virtual std::string MakeInternalName(DWORD n) = 0;
  virtual DWORD GetMaxForms() { return maxForms_; }
  virtual const std::u16string& GetDecimalComma() { return decimalComma_; }
  // The description whose string library shapes the forms' display texts ("name (w x l mm)");
  // without one the display texts are empty. CForm hands every object the description of the
  // last manager it was bound to.
  void SetDescription(CDeviceDescription_PlugIn* description) { description_ = description; }

 protected:
  // Shapes the display texts of the forms as the user sees them in paper lists; a reload makes one for
  // all its forms.
  CSizeTextFormat DisplayTextFormat() const;

  std::vector<FormRecord> forms_;
  CDeviceDescription_PlugIn* description_ = nullptr;
  HANDLE printer_;
  std::u16string decimalComma_;
  int kind_;
  DWORD maxForms_;
};

// Common forms: the spooler's forms database. Its own forms are the driver's: user forms (not named
// with a leading backslash) and printer forms named like one of the driver's printer forms, up to
// the maximum; every other spooler form is a registered common form.
class CFormCommon : public CAbstractForm {
 public:
  CFormCommon(DWORD maxForms, HANDLE printer, std::u16string decimalComma, std::vector<std::u16string> printerFormNames,
              std::unique_ptr<CFormDBAccess> access = nullptr);
  bool AddForm(const FormRecord& record) override;
  bool SetForm(const FormRecord& record) override;
  bool DeleteForm(const FormRecord& record) override;
  bool Reload() override;
  // Any spooler form of that name, own or not, compared without regard to case; `flags` gets its flags.
  bool Exists(const std::u16string& name, int kind, DWORD* flags) override;
  bool IsChangeable(const FormRecord& record, int mode) override;
  void SetPrinter(HANDLE printer) override;
  const std::vector<FormRecord>& GetForms(bool others) override;
  std::string MakeInternalName(DWORD n) override { return "QVC_" + std::to_string(n); }

 private:
  bool IsPrinterFormName(const std::u16string& name) const;

  std::vector<FormRecord> registered_;
  std::vector<std::u16string> printerFormNames_;
  std::unique_ptr<CFormDBAccess> access_;
};

// Local forms: one sub-key per form below `keyPath` (HKEY_CURRENT_USER), named by the form name in
// four hexadecimal digits per UTF-16 unit, with REG_DWORD "FormWidth" and "FormLength".
class CFormLocal : public CAbstractForm {
 public:
  CFormLocal(DWORD maxForms, HANDLE printer, std::u16string decimalComma, std::u16string keyPath);
  bool AddForm(const FormRecord& record) override;
  bool SetForm(const FormRecord& record) override { return AddForm(record); }
  bool DeleteForm(const FormRecord& record) override;
  bool Reload() override;
  // A local form of exactly that name.
  bool Exists(const std::u16string& name, int kind, DWORD* flags) override;
  bool IsChangeable(const FormRecord&, int) override { return true; }
  std::string MakeInternalName(DWORD n) override { return "QVL_" + std::to_string(n); }

 private:
  std::u16string keyPath_;
};

class CForm {
 public:
  // The process-wide object, made on the first call, bound to the manager's printer.
  static CForm* GetInstance(IDeviceModelMgr* manager);
  // Destroys the process-wide object, as the process's end does.
  static void ResetForTest();

  CForm() = default;
  CForm(const CForm&) = delete;
  CForm& operator=(const CForm&) = delete;
  virtual ~CForm() = default;

  // To the object that owns the record's kind; false when none does.
  virtual bool AddForm(const FormRecord& record);
  virtual bool SetForm(const FormRecord& record);
  virtual bool DeleteForm(const FormRecord& record);
  // Reloads every list; true.
  virtual bool ReloadAll();
  virtual bool FindByFormName(const std::u16string& name, int kind, FormRecord& out);
  virtual bool FindByInternalName(const std::string& name, FormRecord& out);
  // kEnumCommonForms appends the common object's forms (its registered ones with `others`), then
  // kEnumLocalForms the local forms.
  virtual bool EnumForms(std::vector<FormRecord>& list, int kinds, bool others);
  virtual bool Exists(const std::u16string& name, int kind, DWORD* flags);
  virtual bool IsChangeable(const FormRecord& record, int mode);
  // 1: the spooler's database cannot be written; 2: forms can be added but not changed; 3: both.
  // Tested once, then kept.
  virtual int TestDatabaseAccess();
  virtual DWORD CountLocalForms();
  virtual DWORD CountCommonForms();
  // "*MaxLocalForm:" / "*MaxCommonForm:" as decimal numbers, 0 when absent.
  virtual DWORD GetMaxLocalForm(IDeviceModelMgr* manager);
  virtual DWORD GetMaxCommonForm(IDeviceModelMgr* manager);
  // Makes the form objects on the first call, then only hands them the manager's printer and
  // decimal separator.
  virtual bool Bind(IDeviceModelMgr* manager);

  // Takes the two form objects (common first) and reloads them; what Bind does on its first call.
  void Adopt(std::unique_ptr<CAbstractForm> common, std::unique_ptr<CAbstractForm> local);

 private:
  CAbstractForm* ObjectOfKind(int kind);
  CAbstractForm* Owner(const FormRecord& record);

  std::vector<std::unique_ptr<CAbstractForm>> objects_;
  int databaseAccess_ = 0;
};

}  // namespace Qvpf
