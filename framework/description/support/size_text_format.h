// A form's display text, "<form name> <width> x <length>", for a run of forms.
#pragma once

#include <string>

class CDeviceDescription_PlugIn;

namespace Qvpf {

// FormatSizeText for a run of forms: the string library and the measuring unit are read once, when
// it is made, rather than once a form. Without a description every text is empty.
class CSizeTextFormat {
 public:
  CSizeTextFormat(CDeviceDescription_PlugIn* description, std::u16string decimalSeparator);
  std::u16string Format(const std::u16string& formName, long width, long length) const;

 private:
  bool inches_ = false;
  std::u16string pattern_;
  std::u16string decimalPattern_;
  std::u16string decimalSeparator_;
};

}  // namespace Qvpf
