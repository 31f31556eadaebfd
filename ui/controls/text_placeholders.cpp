#include "ui/controls/text_placeholders.h"

#include "platform/base/utf.h"

namespace Qvpf {

std::u16string FillStrings(std::u16string_view format, std::initializer_list<std::u16string_view> inserts) {
  std::u16string out;
  auto next = inserts.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t after = i + 1 < format.size() ? format[i + 1] : u'\0';
    if (format[i] == u'%' && after == u'%') {
      out += u'%';
      ++i;
    } else if (format[i] == u'%' && after == u's' && next != inserts.end()) {
      out += *next++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::u16string FillNumber(std::u16string_view format, int value) {
  std::u16string out;
  bool filled = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t next = i + 1 < format.size() ? format[i + 1] : u'\0';
    if (format[i] == u'%' && next == u'%') {
      out += u'%';
      ++i;
    } else if (format[i] == u'%' && next == u'd' && !filled) {
      out += qv::Utf8ToUtf16(std::to_string(value));
      filled = true;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

void CutText(std::u16string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  const bool splitsPair = limit > 0 && text[limit - 1] >= 0xD800 && text[limit - 1] <= 0xDBFF;
  text.resize(splitsPair ? limit - 1 : limit);
}

}  // namespace Qvpf
