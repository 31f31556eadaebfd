/*
 * Builds message boxes from a module's string table and runs the loop that repeats a partly failed
 * write. A missing string becomes empty text, except for the work file's message, which falls back
 * to a built-in format. The loop knows nothing of the boxes: the caller supplies both the write
 * and the question as callbacks, so any of the boxes can serve as the question.
 */
#include "render/engine/sink/retry_box.h"

#include <algorithm>
#include <optional>

#include "platform/base/wformat.h"
#include "platform/kernel/resources.h"
#include "platform/user/message_box.h"
#include "platform/user/window.h"

namespace {

constexpr int kTextChars = 255;
constexpr int kAnswersWithoutProgress = 100;

// Written when the installation's library lacks string 4124; the work files exist on Japanese
// installations first.
constexpr const char16_t* kWorkFileFallbackFormat =
    u"印刷作業ファイルに書き込めませんでした。\n%cドライブに十分な空きがあるかどうか確認してください。\n\n"
    u"[OK]を押すと再試行します。\n[キャンセル]を押すと印刷を中止します。";

// The string, cut to `chars` characters; nullopt when the module has none.
std::optional<std::u16string> ModuleString(HMODULE module, UINT id, int chars) {
  if (!module) return std::nullopt;
  // LoadStringW counts the terminator in the buffer size, so 255 characters need room for 256.
  std::u16string text(static_cast<std::size_t>(chars) + 1, u'\0');
  const int length = LoadStringW(module, id, text.data(), chars + 1);
  // An empty string answers 0 as well and is treated as missing.
  if (length <= 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The one argument of the work-file format: a character. Anything else the format asks for is a
// format error, so that a text from the library cannot read what is not there.
class OneCharacter : public qv::FormatArgs {
 public:
  explicit OneCharacter(char16_t c) : c_(c) {}
  bool NextInteger(std::size_t, unsigned long long& value) override {
    if (used_) return false;
    used_ = true;
    value = c_;
    return true;
  }
  bool NextDouble(double&) override { return false; }
  bool NextPointer(const void*&) override { return false; }

 private:
  char16_t c_;
  bool used_ = false;
};

std::optional<std::u16string> FormatWithLetter(std::u16string_view format, char16_t letter) {
  // Only %c may take the letter: a number conversion would print its code.
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') continue;
    if (i + 1 < format.size() && (format[i + 1] == u'%' || format[i + 1] == u'c')) {
      // Both characters of the pair are skipped. Otherwise the second percent sign of "%%d" would
      // be taken for the start of a conversion and the text refused.
      ++i;
      continue;
    }
    // Widths and flags are refused too, as in "%5c", and so is a lone percent sign at the end.
    return std::nullopt;
  }
  OneCharacter args(letter);
  return qv::FormatWide(format, args);
}

std::u16string WorkFileRetryText(HMODULE module, const char16_t* path) {
  char16_t letter = u' ';
  // The tests run in this order so that an empty path is not read past its terminator. "c:\tmp"
  // gives C, while a network path keeps the blank.
  if (path && path[0] && path[1] == u':') {
    letter = path[0];
    if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
  }
  // A missing string and a format that is refused both fall through to the built-in text.
  if (auto format = ModuleString(module, kWorkFileBoxTextId, kTextChars))
    if (auto text = FormatWithLetter(*format, letter)) return *text;
  return FormatWithLetter(kWorkFileFallbackFormat, letter).value_or(u"");
}

}  // namespace

INT ShowSinkRetryBox(HMODULE module, UINT messageId, int captionChars) {
  // A caption limit of 31 is kept, while 0 or 300 becomes 255.
  if (captionChars <= 0 || captionChars > kTextChars) captionChars = kTextChars;
  const std::u16string text = ModuleString(module, messageId, kTextChars).value_or(u"");
  const std::u16string caption = ModuleString(module, kSinkBoxCaptionId, captionChars).value_or(u"");
  return MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), kRetryBoxStyle);
}

INT ShowWorkFileRetryBox(HMODULE module, const char16_t* path) {
  const std::u16string text = WorkFileRetryText(module, path);
  const std::u16string caption = ModuleString(module, kWorkFileBoxCaptionId, kTextChars).value_or(u"");
  return MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), kRetryBoxStyle);
}

INT ShowFolderBox(HMODULE module) {
  const std::u16string text = ModuleString(module, kFolderBoxTextId, kTextChars).value_or(u"");
  const std::u16string caption = ModuleString(module, kFolderBoxCaptionId, kTextChars).value_or(u"");
  return MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), kFolderBoxStyle);
}

int32_t WriteWithRetries(const uint8_t* data, uint32_t length, const RetriedWrite& write,
                         const std::function<bool()>& askAgain) {
  uint32_t done = 0;
  int stuck = 0;
  while (done < length) {
    DWORD written = 0;
    // The success answer is ignored and only the byte count matters. A failed write that still
    // took 4 of 10 bytes is followed, if the user agrees, by one for the remaining 6, so nothing
    // is sent twice.
    write(data + done, length - done, &written);
    // A count larger than the offer would push done past length, and length - done would then
    // wrap.
    written = std::min<DWORD>(written, length - done);
    done += written;
    if (done == length) break;
    stuck = written > 0 ? 0 : stuck + 1;
    // The first 100 fruitless writes in a row each ask the user; the 101st stops without asking.
    // Any progress starts the count again.
    if (stuck > kAnswersWithoutProgress || !askAgain()) return -1;
  }
  return 0;
}
