// The DDM adapters of public DEVMODE fields, of the driver's version and identity, of ids that stand
// for other ids, of texts and of passwords.
//
// Field adapters use the caller's DEVMODE, or the manager's public DEVMODE when the caller gives
// none; a DEVMODE whose size does not reach the field answers E_FAIL and is not touched. 16-bit
// fields take the low 16 bits of a value. Read-only ids answer S_OK to a write and change nothing.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "framework/settings/devmode/ddm_adapter.h"

namespace Qvpf {

// One public DEVMODE field served as a number.
struct DdmFieldRow {
  WORD id;
  std::size_t offset;
  enum Kind { kSigned16, kUnsigned16, kDword } kind;
  bool readOnly;
};

// The field's bytes inside the DEVMODE (the caller's with its size, else the manager's public one
// with its dmSize + dmDriverExtra), or null when the DEVMODE does not reach past the field.
BYTE* DdmDevmodeField(CDeviceModelMgr* manager, DEVMODEW* devmode, DWORD size, std::size_t offset, std::size_t width);

// Numbers in public DEVMODE fields, from a table of rows.
class CDdmPublicFields : public CDdmAdapter {
 public:
  CDdmPublicFields(CDeviceModelMgr* manager, int valueType, std::span<const DdmFieldRow> rows);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;

 private:
  std::span<const DdmFieldRow> rows_;
};

// 6: dmFields.
class CDdmAdpt_DMFields : public CDdmPublicFields {
 public:
  explicit CDdmAdpt_DMFields(CDeviceModelMgr* manager);
};
// 0x14 dmPrintQuality, 0x15 dmYResolution (signed).
class CDdmAdpt_ResolutionPQYR : public CDdmPublicFields {
 public:
  explicit CDdmAdpt_ResolutionPQYR(CDeviceModelMgr* manager);
};
// 0xA dmPaperWidth, 9 dmPaperLength.
class CDdmAdpt_PaperWidthLength : public CDdmPublicFields {
 public:
  explicit CDdmAdpt_PaperWidthLength(CDeviceModelMgr* manager);
};
// 3: dmDriverVersion, read only.
class CDdmAdpt_DMDriverVersion : public CDdmPublicFields {
 public:
  explicit CDdmAdpt_DMDriverVersion(CDeviceModelMgr* manager);
};
// 2: dmSpecVersion, read only.
class CDdmAdpt_SpecVersion : public CDdmPublicFields {
 public:
  explicit CDdmAdpt_SpecVersion(CDeviceModelMgr* manager);
};

// 0xE: dmPrintQuality x 65536 + dmYResolution; a write stores only the high half in dmPrintQuality,
// and refuses dots per inch that none of the device's "Resolution" options maps to.
class CDdmAdpt_PrintQuality : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PrintQuality(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// A WCHAR field of 32 characters as a text.
class CDdmDevmodeText : public CDdmAdapter {
 public:
  CDdmDevmodeText(CDeviceModelMgr* manager, WORD id, std::size_t offset, bool readOnly);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  // At most 31 characters and the terminator; a longer text answers E_FAIL and changes nothing.
  HRESULT SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;

 private:
  WORD id_;
  std::size_t offset_;
  bool readOnly_;
};

// 0x13: dmFormName.
class CDdmAdpt_FormName : public CDdmDevmodeText {
 public:
  explicit CDdmAdpt_FormName(CDeviceModelMgr* manager);
};
// 1: dmDeviceName, read only.
class CDdmAdpt_DeviceName : public CDdmDevmodeText {
 public:
  explicit CDdmAdpt_DeviceName(CDeviceModelMgr* manager);
};

// The driver version "6.4.19.1" packed as (a << 12) | ((b << 6) & 0xFFF) | (c & 0x3F).
constexpr LONG PackDriverVersion(unsigned a, unsigned b, unsigned c) {
  return static_cast<LONG>(((a << 12) | ((b << 6) & 0xFFF) | (c & 0x3F)) & 0xFFFF);
}
inline constexpr LONG kDdmDriverVersion = PackDriverVersion(6, 4, 19);
static_assert(kDdmDriverVersion == 0x6113);

// 0x102: the packed driver version, read only.
class CDdmAdpt_DriverVersion : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DriverVersion(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x101, 0x200C, 0x701: the low 16 bits of id 0x102, read only.
class CDdmAdpt_DMStructVersion : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DMStructVersion(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x1411: "*ModelID:" as a number, read only.
class CDdmAdpt_ModelID : public CDdmAdapter {
 public:
  explicit CDdmAdpt_ModelID(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x103: the printer's driver name (at most 42 characters), read only.
class CDdmAdpt_ModelName : public CDdmAdapter {
 public:
  explicit CDdmAdpt_ModelName(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

// 0x12A: the text of id 0x129. A failed read of 0x129 leaves the out text empty.
class CDdmAdpt_StampNameList : public CDdmAdapter {
 public:
  explicit CDdmAdpt_StampNameList(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

// 0x12D: the value of id 0x73F.
class CDdmAdpt_StampColor : public CDdmAdapter {
 public:
  explicit CDdmAdpt_StampColor(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
};

// 0x1B3: "MailboxNumber" (5 characters).
class CDdmAdpt_KnowledgeBoxNo : public CDdmAdapter {
 public:
  explicit CDdmAdpt_KnowledgeBoxNo(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

// 0x2011 (an address without ':') and 0x2015 (with ':', IPv6): "NetworkAddress".
class CDdmAdpt_NetworkAddress : public CDdmAdapter {
 public:
  explicit CDdmAdpt_NetworkAddress(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

// The password features, in the order both password adapters serve them.
inline constexpr const char* kDdmPasswordFeatures[] = {
    "MailboxPassword",           "SecurePrintPasscode",        "JobOwnerNamePassword_Admin",
    "JobOwnerNamePassword_User", "JobOwnerNamePassword_Popup", "BillingIDPassword_Admin",
    "BillingIDPassword_User",    "BillingIDPassword_Popup"};

// Password features in their scrambled text form: 0x742, 0x1427, 0x1428, 0x1429, 0x1437, 0x143D,
// 0x143E, 0x1441. The size is that of the scrambled form of "*MaxLength:" characters.
class CDdmAdpt_Password : public CDdmAdapter {
 public:
  explicit CDdmAdpt_Password(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueInfo(WORD id, std::string& feature, int* valueType, DWORD* bytes) override;
  DWORD GetValueSize(WORD id, int* valueClass) override;
  HRESULT GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

// The same features as plain text, write only: 0x7201 to 0x7208. A read answers an empty text.
class CDdmAdpt_PasswordWithEncrypting : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PasswordWithEncrypting(CDeviceModelMgr* manager);
  void GetIds(std::vector<WORD>& ids) override;
  bool GetValueInfo(WORD id, std::string& feature, int* valueType, DWORD* bytes) override;
  DWORD GetValueSize(WORD id, int* valueClass) override;
  HRESULT GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

}  // namespace Qvpf
