// CKrwInfo: the security-marking information block, one opaque block of bytes per printer, per user
// or per document that the outside security-marking library works with. The block is only kept and
// moved to and from a medium:
//   1  printer data: "PrinterDriverData\KRWInfo", REG_DWORD "KRWInfoSize" and REG_BINARY "KRWInfo";
//   2  the printer's per-user key: sub-key "KRWInfo" with the same two values;
//   3  the doc-property INI file named by the setting "DocPropFileName": section "KRWInfo", the key
//      "KRWInfoSize" hex-encoded holding the byte count as hex-encoded decimal text, the key "KRWInfo"
//      hex-encoded holding the bytes as a private-profile struct;
//   4  loading only: as 3.
// A load falls back from 3 or 4 to 2 and from 2 to 1.
#pragma once

#include <string>
#include <vector>

#include "framework/settings/stores/krw_setting_reader.h"
#include "platform/base/win_types.h"

namespace Qvpf {

inline constexpr int kKrwMediumPrinterData = 1;
inline constexpr int kKrwMediumUser = 2;
inline constexpr int kKrwMediumDocProp = 3;
inline constexpr int kKrwMediumDocPropLoad = 4;

class CKrwInfo {
 public:
  // The reader (not owned; may be null) answers the current "DocPropFileName".
  explicit CKrwInfo(IKrwSettingReader* settings);
  CKrwInfo(const CKrwInfo&) = delete;
  CKrwInfo& operator=(const CKrwInfo&) = delete;
  virtual ~CKrwInfo() = default;

  // Empties the block, then reads it; false (and the block empty) when no medium of the fallback
  // chain holds a block. A medium outside 1 to 4 answers true with the block empty.
  virtual bool Load(HANDLE printer, int medium);
  // True without writing when the block was never set; a medium outside 1 to 3 answers true.
  virtual bool Save(HANDLE printer, int medium);
  virtual const std::vector<BYTE>& GetData() const { return data_; }
  // Copies the bytes and marks the block as set.
  virtual void SetData(const BYTE* bytes, DWORD size);

  bool IsSet() const { return set_; }

 private:
  bool LoadPrinterData(HANDLE printer);
  bool LoadUser(HANDLE printer);
  bool LoadDocProp(HANDLE printer);
  bool SaveDocProp();
  std::u16string DocPropFileName();

  HANDLE printer_ = nullptr;
  IKrwSettingReader* settings_;
  std::vector<BYTE> data_;
  bool set_ = false;
  const std::u16string sectionName_ = u"KRWInfo";
  const std::u16string dataName_ = u"KRWInfo";
  const std::u16string sizeName_ = u"KRWInfoSize";
};

}  // namespace Qvpf
