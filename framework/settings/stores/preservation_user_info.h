// The user-information stores of the "EXTERNAL" features, section "UserInfo" in printer data and in
// the printer's per-user key: CPreservation_UserInfo_DocProp holds the document properties (no
// "*Featuretype:" or "DOC_PROPERTY"); CPreservation_UserInfo_UserOnly, twice, the printer
// properties ("PRINTER_PROPERTY") and the pop-up settings ("POPUP"). Both instances of the latter
// use "UserInfo", so a feature name used in both keeps one value per medium.
#pragma once

#include <string>

#include "framework/settings/stores/preservation.h"

namespace Qvpf {

inline constexpr char16_t kUserInfoSection[] = u"UserInfo";

class CPreservation_UserInfo_DocProp : public CPreservation {
 public:
  // 0 printer data, 1 per user; every other medium false.
  bool StoreValue(int medium, const std::string& feature, const std::string& text) override;
  // 0 printer data, else the default; 1 per user, else printer data, else the default; 8 the
  // default. "MailNotify" on a device of device-code group 1 or 2 is also looked for where older
  // drivers kept it ("NonDev").
  bool FetchValue(int medium, const std::string& feature, std::string& text) override;
};

class CPreservation_UserInfo_UserOnly : public CPreservation {
 public:
  // 0 printer data, 1 per user; every other medium false.
  bool StoreValue(int medium, const std::string& feature, const std::string& text) override;
  // 1 per user, else printer data, else the default; 8 the default; every other medium false.
  bool FetchValue(int medium, const std::string& feature, std::string& text) override;
};

}  // namespace Qvpf
