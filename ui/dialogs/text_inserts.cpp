/*
 * Fills the inserts of a format by plain scanning and hands each result to Cut, which limits it to
 * maxLength UTF-16 units. Inserted text is not scanned again, so a "%s" inside it stays as text.
 */
#include "ui/dialogs/text_inserts.h"

namespace Qvpf {

namespace {

std::u16string Cut(std::u16string text, std::size_t maxLength) {
  if (text.size() > maxLength) text.resize(maxLength);
  return text;
}

}  // namespace

std::u16string InsertTexts(std::u16string_view format, const std::vector<std::u16string>& texts,
                           std::size_t maxLength) {
  std::u16string out;
  std::size_t next = 0;
  // The output may run past the limit by one insert before the loop stops; Cut takes off the
  // excess.
  for (std::size_t i = 0; i < format.size() && out.size() <= maxLength; ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
      if (next < texts.size()) out += texts[next];
      ++next;
      ++i;
    } else {
      out += format[i];
    }
  }
  return Cut(std::move(out), maxLength);
}

std::u16string InsertFirstText(std::u16string_view format, std::u16string_view text, std::size_t maxLength) {
  std::u16string out(format);
  if (const std::size_t at = out.find(u"%s"); at != std::u16string::npos) out.replace(at, 2, text);
  return Cut(std::move(out), maxLength);
}

std::u16string InsertNumberedTexts(std::u16string_view format, const std::vector<std::u16string>& texts,
                                   std::size_t maxLength) {
  std::u16string out;
  for (std::size_t i = 0; i < format.size() && out.size() <= maxLength; ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] >= u'1' && format[i + 1] <= u'9') {
      const std::size_t number = static_cast<std::size_t>(format[i + 1] - u'0');
      // Without a text for the number the "%" is copied and the digit follows in the next round,
      // so "%3" with two texts stays "%3".
      if (number <= texts.size()) {
        out += texts[number - 1];
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return Cut(std::move(out), maxLength);
}

}  // namespace Qvpf
