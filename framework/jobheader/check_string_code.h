// CCheckStringCode: the characters the device accepts in a text it shows or stores. The device
// description gives, for a text feature or one of its options, the allowed single-byte ranges
// ("*MinMaxSb:", pairs low, high), the allowed double-byte ranges ("*MinMaxDb:", groups lead and
// trail of the lowest code, lead and trail of the highest), and forbidden codes ("*InhibitCharsSb:",
// "*InhibitCharsDb:" as lead, trail pairs), each a list of hexadecimal bytes. A text is tested after
// conversion to the device's code page.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;

class CCheckStringCode {
 public:
  // The rules of the feature.
  CCheckStringCode(CDeviceModelMgr* manager, const std::string& feature);
  // The rules of one option of the feature.
  CCheckStringCode(CDeviceModelMgr* manager, const std::string& feature, const std::string& option);
  virtual ~CCheckStringCode();

  // True when the text, converted to the device's code page, obeys the rules; with
  // `refuseDoubleByte` every double-byte character fails. Without single-byte ranges, and without
  // double-byte ranges or with the refusal set, every text passes (nothing else is tested). A
  // character the code page cannot represent fails.
  bool CheckString(const std::u16string& text, bool refuseDoubleByte) const;
  // The same test on a text already in the device's code page. Without any range every text
  // passes; a lead byte without its trail byte at the end fails.
  bool CheckStringA(const std::string& text) const;

  bool InSbRange(BYTE c) const;
  bool IsSbInhibited(BYTE c) const;
  // A range list whose length is not a multiple of 4 lets no double-byte character pass.
  bool InDbRange(BYTE lead, BYTE trail) const;
  bool IsDbInhibited(BYTE lead, BYTE trail) const;

  // The bytes of a keyword's values: each value is read as hexadecimal numbers separated by commas
  // (leading blanks and "0x" accepted); a non-zero number adds its low byte, a zero or a text that
  // does not start with a number adds nothing. Exposed for tests.
  static void ParseRuleBytes(const std::string& value, std::vector<BYTE>& bytes);

 private:
  void LoadCharRules(const char* keyword, std::vector<BYTE>& bytes, bool fromOption);
  // True when every character of the converted text passes.
  bool WalkText(const std::string& text, UINT codePage, bool refuseDoubleByte) const;

  std::vector<BYTE> sbRanges_;
  std::vector<BYTE> sbInhibited_;
  std::vector<BYTE> dbRanges_;
  std::vector<BYTE> dbInhibited_;
  CDeviceModelMgr* manager_;
  std::string feature_;
  std::string option_;
};

}  // namespace Qvpf
