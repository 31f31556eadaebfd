/*
 * Answers the open, save, colour and font dialogs from scripted answers instead of a visible
 * window. A call clears the thread's error, checks its structure, takes answers from its knob
 * until one is accepted or the script cancels, fills the caller's structure and records the call.
 * A structure that fails its checks returns through Fail and is not recorded. The setters below
 * test a whole script with the same parsers the dialogs use before storing it, so form errors show
 * up early, while files, faces and limits are judged during the call.
 */
#include "platform/user/common_dialogs.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_enum.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/files.h"
#include "platform/kernel/wildcard.h"
#include "platform/machine/machine.h"
#include "platform/user/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/sheet_internal.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

namespace {

using qv::user::RecordedCall;
using qv::user::Recorder;

// Zeroed on entry to each dialog and set only on failure, so FALSE with 0 here means the user
// cancelled.
thread_local DWORD t_error = 0;

// Returns FALSE so that a check can set the error and leave in one statement.
BOOL Fail(DWORD error) {
  t_error = error;
  return FALSE;
}

std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// A failure to record is swallowed here: it must not change the dialog's result or throw into a
// caller that expects a plain Win32 function.
void RecordSafely(RecordedCall call) {
  try {
    Recorder::Record(std::move(call));
  } catch (const std::exception&) {
  }
}

// Gives nullopt both when no answer is left and when taking one throws; the dialogs treat either
// as a cancel. Because an answer is removed as it is taken, the retry loops below come to an end.
std::optional<std::string> NextAnswer(const char* knob) {
  try {
    return Recorder::TakeTextAnswer(knob);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The casts matter: std::tolower is undefined for a negative char, which UTF-8 bytes can be.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Trims spaces, but no other white space, around each part. Empty parts are kept, so "Arial, 12"
// gives "Arial" and "12", "1,2," gives three parts and an empty text gives one empty part. The
// callers rely on this to reject stray separators by count or content.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    parts.emplace_back(part);
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Accepts digits only, with no sign or space. The limit of nine digits keeps value below
// 1,000,000,000, so the multiplication cannot overflow an int before the range is checked.
std::optional<int> Whole(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// --- file dialogs -------------------------------------------------------------------------

constexpr std::size_t kMaxFilter = 32767;

// One description and its patterns: "Text\0*.txt;*.log\0" becomes "Text" with "*.txt" and "*.log".
struct Filter {
  std::u16string description;
  std::vector<std::u16string> patterns;
};

// The filter pairs, or nullopt when the list does not end with two NULs within the limit.
std::optional<std::vector<Filter>> ParseFilter(LPCWSTR filter) {
  std::vector<Filter> filters;
  // No filter at all is valid and gives an empty list, which callers must keep apart from nullopt.
  if (!filter) return filters;
  std::size_t i = 0;
  std::vector<std::u16string> texts;
  for (;;) {
    std::u16string text;
    while (i < kMaxFilter && filter[i]) text.push_back(filter[i++]);
    // The limit was reached before a NUL, so the list counts as not closed.
    if (i >= kMaxFilter) return std::nullopt;
    // An empty text is the second of the two closing NULs.
    if (text.empty()) break;
    texts.push_back(std::move(text));
    ++i;
  }
  // Texts are taken in pairs; a last description without patterns is dropped.
  for (std::size_t t = 0; t + 1 < texts.size(); t += 2) {
    Filter f;
    f.description = texts[t];
    std::size_t start = 0;
    const std::u16string& list = texts[t + 1];
    for (;;) {
      std::size_t end = list.find(u';', start);
      f.patterns.push_back(list.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
      if (end == std::u16string::npos) break;
      start = end + 1;
    }
    filters.push_back(std::move(f));
  }
  return filters;
}

// Rebuilds the list for the record with '|' in place of the NULs, as in "Text|*.txt;*.log".
std::u16string FilterText(const std::vector<Filter>& filters) {
  std::u16string out;
  for (const Filter& f : filters) {
    if (!out.empty()) out += u'|';
    out += f.description + u'|';
    for (std::size_t p = 0; p < f.patterns.size(); ++p) out += (p ? u";" : u"") + f.patterns[p];
  }
  return out;
}

// True for a drive with a slash ("C:\a") or a leading double backslash. "C:a" and "\a" count as
// relative, so FileDialog puts them under the initial folder.
bool Absolute(const std::u16string& path) {
  return (path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/')) ||
         (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\');
}

// Index of the first character after the last slash: 5 for "C:\a\b.txt", 0 for a bare name. A path
// ending in a slash gives its own length, which Refusal reads as a missing name.
std::size_t NameStart(const std::u16string& path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? 0 : slash + 1;
}

// Without `folder`, anything that has attributes counts, directories included.
bool Exists(const std::u16string& path, bool folder) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return !folder || (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Refuse(const std::u16string& path, const std::u16string& why) {
  RecordSafely(RecordedCall{"FileDialogRefused", {path, why}, 0, 0, true, nullptr});
}

// Why an answer is refused, or empty when the dialog takes it.
std::u16string Refusal(const OPENFILENAMEW& ofn, bool save, const std::u16string& path) {
  std::size_t name = NameStart(path);
  // The folder loses its trailing slash, so "C:\a.txt" leaves "C:". That alone would mean the
  // drive's current directory, which is why the check below tries it with the slash first. A bare
  // name leaves the folder empty and skips that check.
  std::u16string folder = name > 0 ? path.substr(0, name - 1) : u"";
  if (name >= path.size()) return u"no file name";
  if ((ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !folder.empty() && !Exists(folder + u"\\", true) &&
      !Exists(folder, true))
    return u"the folder does not exist";
  if (!save && (ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(path, false)) return u"the file does not exist";
  // Asked last, so the user is only prompted about a path that passed the other checks. This step
  // shows a message box, so Refusal must run just once for each answer.
  if (save && (ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(path, false)) {
    std::u16string text = path.substr(name) + u" already exists.\nDo you want to replace it?";
    if (MessageBoxW(ofn.hwndOwner, text.c_str(), u"Confirm Save As", MB_YESNO | MB_ICONWARNING) != IDYES)
      return u"the user would not replace it";
  }
  return u"";
}

// Carries the caller's hook to HookRelay, whose dialog procedure signature has no place for it. It
// is set only while RunHook is at work.
thread_local LPOFNHOOKPROC t_hook = nullptr;

// Adapts the hook's UINT_PTR result to a dialog procedure's INT_PTR; without a hook it answers
// FALSE, meaning not handled.
INT_PTR HookRelay(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  return t_hook ? static_cast<INT_PTR>(t_hook(dialog, msg, wParam, lParam)) : FALSE;
}

// The explorer-style hook: its child dialog under a hidden frame gets WM_INITDIALOG and CDN_INITDONE.
void RunHook(OPENFILENAMEW& ofn) {
  using qv::user::detail::BuildTemplate;
  auto frameBytes = BuildTemplate(WS_POPUP | WS_CAPTION | DS_SETFONT, 280, 160, Text(ofn.lpstrTitle), {});
  HWND frame = qv::user::detail::CreateDialogFromMemory(
      frameBytes, ofn.hwndOwner, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  // Without a frame the hook is skipped and the dialog still takes its answer.
  if (!frame) return;
  auto childBytes = BuildTemplate(WS_CHILD | DS_CONTROL | DS_SETFONT, 280, 40, u"", {});
  // Must be set before the child is created, since WM_INITDIALOG arrives during creation.
  t_hook = ofn.lpfnHook;
  HWND child = qv::user::detail::CreatePageDialog(nullptr, childBytes, frame, HookRelay,
                                                  reinterpret_cast<LPARAM>(&ofn), POINT{0, 0});
  // The hook has already run by now and may have destroyed its own window.
  if (child && IsWindow(child)) {
    OFNOTIFYW notify{};
    notify.hdr.hwndFrom = frame;
    notify.hdr.idFrom = 0;
    notify.hdr.code = CDN_INITDONE;
    notify.lpOFN = &ofn;
    notify.pszFile = ofn.lpstrFile;
    // SendMessageW returns only after the hook has handled the message, so `notify` can live on
    // the stack.
    SendMessageW(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }
  // Cleared before the frame goes, so the messages of its destruction, which takes the child with
  // it, no longer reach the hook.
  t_hook = nullptr;
  if (IsWindow(frame)) DestroyWindow(frame);
}

// Shared body of both file dialogs; `save` picks the recorded name and the checks in Refusal.
BOOL FileDialog(LPOPENFILENAMEW ofn, bool save) {
  t_error = 0;
  const char* function = save ? "GetSaveFileNameW" : "GetOpenFileNameW";
  if (!ofn) return Fail(CDERR_INITIALIZATION);
  if (ofn->lStructSize != OPENFILENAMEW_SIZE32 && ofn->lStructSize != OPENFILENAMEW_SIZE_VERSION_400 &&
      ofn->lStructSize != sizeof(OPENFILENAMEW))
    return Fail(CDERR_STRUCTSIZE);
  // Parsed before the hook runs, so the filters used below are those the caller passed in.
  auto filters = ParseFilter(ofn->lpstrFilter);
  if (!ofn->lpstrFile || ofn->nMaxFile == 0 || !filters) return Fail(CDERR_INITIALIZATION);
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) return Fail(CDERR_NOHOOK);
  if ((ofn->Flags & OFN_ENABLEHOOK) && (ofn->Flags & OFN_EXPLORER)) RunHook(*ofn);

  // Read after the hook, so a folder the hook puts in the structure is the one used.
  std::u16string initial = Text(ofn->lpstrInitialDir);
  std::u16string path;
  std::string written;
  for (;;) {
    std::optional<std::string> answer = NextAnswer(qv::user::kFileDialogScript);
    // An empty path after the loop stands for a cancel. `written` keeps the raw answer for the
    // record, empty when the script had run out.
    if (!answer || EqualsNoCase(*answer, "cancel")) {
      written = answer.value_or("");
      path.clear();
      break;
    }
    written = *answer;
    std::u16string given = qv::Utf8ToUtf16(*answer);
    // With "C:\work" as initial folder, "a.txt" becomes "C:\work\a.txt". Without an initial folder
    // a relative answer stays as given.
    path = Absolute(given) || initial.empty() ? given : initial + (initial.back() == u'\\' ? u"" : u"\\") + given;
    // A folder's name opens that folder in the dialog; it is never the file chosen.
    if (Exists(path, true) || Exists(path + u"\\", true)) {
      Refuse(path, u"it is a folder");
      continue;
    }
    std::size_t name = NameStart(path);
    // The search starts at the name, so the dot in "C:\v1.2\report" does not pass for an
    // extension. The extension is added before Refusal, which then checks the name that will be
    // returned.
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && path.find(u'.', name) == std::u16string::npos)
      path += u"." + Text(ofn->lpstrDefExt);
    std::u16string why = Refusal(*ofn, save, path);
    if (why.empty()) break;
    Refuse(path, why);
  }
  // Hands the result back so that each exit after the loop can record and return in one step.
  auto record = [&](BOOL result) {
    RecordSafely(RecordedCall{function,
                              {Text(ofn->lpstrTitle), initial, FilterText(*filters), qv::Utf8ToUtf16(written)},
                              ofn->Flags, result, true, ofn->hwndOwner});
    return result;
  };
  // The error is still 0 here, which is how a caller recognises a cancel.
  if (path.empty()) return record(FALSE);
  // nMaxFile counts the NUL: a path of 10 characters needs 11.
  if (path.size() + 1 > ofn->nMaxFile) {
    // The size needed goes in the buffer's first WORD, as the caller may grow it and ask again.
    if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<char16_t>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
    t_error = FNERR_BUFFERTOOSMALL;
    return record(FALSE);
  }
  std::copy(path.begin(), path.end(), ofn->lpstrFile);
  ofn->lpstrFile[path.size()] = u'\0';
  std::size_t name = NameStart(path);
  std::u16string title = path.substr(name);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    // Leaves room for the NUL: with nMaxFileTitle 8, "report.txt" is cut to "report.".
    std::size_t count = std::min<std::size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::copy_n(title.data(), count, ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[count] = u'\0';
  }
  ofn->nFileOffset = static_cast<WORD>(std::min<std::size_t>(name, 0xFFFF));
  std::size_t dot = path.rfind(u'.');
  // For "C:\a\b.txt" the name offset is 5 and the extension offset 7, just past the dot. A dot
  // before the name belongs to a folder and gives 0. Offsets are capped at what a WORD holds.
  ofn->nFileExtension = dot == std::u16string::npos || dot < name ? 0 : static_cast<WORD>(std::min<std::size_t>(dot + 1, 0xFFFF));
  for (std::size_t f = 0; f < filters->size(); ++f) {
    bool hit = false;
    for (const auto& pattern : (*filters)[f].patterns) hit = hit || qv::MatchesWildcard(pattern, title);
    if (hit) {
      // The index counts from 1 and the first filter that matches wins, so a catch-all listed
      // first hides the later ones.
      ofn->nFilterIndex = static_cast<DWORD>(f + 1);
      break;
    }
  }
  return record(TRUE);
}

// --- colour and font -------------------------------------------------------------------------

std::optional<COLORREF> ParseColour(std::string_view answer) {
  // Requires exactly three parts, so "1,2" and "1,2,3," both fail.
  auto parts = Split(answer, ',');
  if (parts.size() != 3) return std::nullopt;
  auto r = Whole(parts[0], 0, 255), g = Whole(parts[1], 0, 255), b = Whole(parts[2], 0, 255);
  if (!r || !g || !b) return std::nullopt;
  // Red goes in the low byte: "255,128,0" gives 0x000080FF.
  return static_cast<COLORREF>(*r | (*g << 8) | (*b << 16));
}

// A parsed answer in the caller's terms; the size is in points and becomes a height only in
// ChooseFontW.
struct FontAnswer {
  std::u16string face;
  int size = 0;
  bool bold = false;
  bool italic = false;
};

std::optional<FontAnswer> ParseFont(std::string_view answer) {
  auto parts = Split(answer, ',');
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty()) return std::nullopt;
  FontAnswer font;
  // lfFaceName holds LF_FACESIZE UTF-16 units with the NUL, whatever the UTF-8 length.
  if (!qv::TryUtf8ToUtf16(parts[0], font.face) || font.face.size() >= LF_FACESIZE) return std::nullopt;
  auto size = Whole(parts[1], 1, 1638);
  if (!size) return std::nullopt;
  font.size = *size;
  for (std::size_t i = 2; i < parts.size(); ++i) {
    // The styles come in either order, each at most once: "bold,bold" is refused.
    if (EqualsNoCase(parts[i], "bold") && !font.bold) font.bold = true;
    else if (EqualsNoCase(parts[i], "italic") && !font.italic) font.italic = true;
    else return std::nullopt;
  }
  return font;
}

// What OfferedFace reports back to Offers through the enumeration's lParam.
struct Offered {
  std::u16string face;
  bool trueType = false;
  bool found = false;
};

int OfferedFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  auto* offered = reinterpret_cast<Offered*>(lParam);
  offered->found = true;
  offered->trueType = (type & TRUETYPE_FONTTYPE) != 0;
  (void)font;
  // Zero stops the enumeration: the first font found settles both questions.
  return 0;
}

// Whether a DC offers the face (TrueType when asked); the face as the DC spells it.
bool Offers(HDC dc, const std::u16string& face, bool trueTypeOnly) {
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  // The copy has no bound of its own. It relies on ParseFont having limited the face to fewer than
  // LF_FACESIZE units, and the zeroed structure supplies the NUL.
  std::copy(face.begin(), face.end(), query.lfFaceName);
  Offered offered;
  EnumFontFamiliesExW(dc, &query, OfferedFace, reinterpret_cast<LPARAM>(&offered), 0);
  return offered.found && (!trueTypeOnly || offered.trueType);
}

// Returns the first answer that `parse` rejects; "cancel" is valid for every dialog and is not
// passed to it.
template <typename Parse>
std::optional<std::string> ScriptProblem(std::string_view script, Parse parse) {
  for (const std::string& answer : Recorder::SplitTextAnswers(script))
    if (!EqualsNoCase(answer, "cancel") && !parse(answer)) return answer;
  return std::nullopt;
}

void StoreScript(const char* knob, std::string_view script, const std::optional<std::string>& problem) {
  // Thrown before the knob is touched, so a bad script leaves the previous one in place.
  if (problem) throw std::invalid_argument("bad answer \"" + *problem + "\" for " + knob);
  if (Recorder::SplitTextAnswers(script).empty()) qv::Machine::Current().ClearKnob(knob);
  else qv::Machine::Current().SetKnob(knob, script);
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW lpofn) { return FileDialog(lpofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return FileDialog(lpofn, true); }

BOOL ChooseColorW(CHOOSECOLORW* lpcc) {
  t_error = 0;
  if (!lpcc) return Fail(CDERR_INITIALIZATION);
  if (lpcc->lStructSize != CHOOSECOLORW_SIZE32 && lpcc->lStructSize != sizeof(CHOOSECOLORW))
    return Fail(CDERR_STRUCTSIZE);
  if (!lpcc->lpCustColors) return Fail(CDERR_INITIALIZATION);
  std::optional<std::string> answer = NextAnswer(qv::user::kChooseColorScript);
  // "cancel" does not parse as a colour and so ends as a cancel. Unlike the other dialogs, this
  // one takes a single answer and never retries.
  std::optional<COLORREF> colour = answer ? ParseColour(*answer) : std::nullopt;
  // Read before the answer overwrites rgbResult, so the record shows where the dialog started.
  COLORREF start = (lpcc->Flags & CC_RGBINIT) ? lpcc->rgbResult : 0;
  char initial[16];
  std::snprintf(initial, sizeof initial, "0x%08X", static_cast<unsigned>(start));
  BOOL result = colour ? TRUE : FALSE;
  if (colour) lpcc->rgbResult = *colour;
  RecordSafely(RecordedCall{"ChooseColorW", {u"", qv::Utf8ToUtf16(initial), u"", qv::Utf8ToUtf16(answer.value_or(""))},
                            lpcc->Flags, result, true, lpcc->hwndOwner});
  return result;
}

BOOL ChooseFontW(CHOOSEFONTW* lpcf) {
  t_error = 0;
  if (!lpcf) return Fail(CDERR_INITIALIZATION);
  if (lpcf->lStructSize != CHOOSEFONTW_SIZE32 && lpcf->lStructSize != sizeof(CHOOSEFONTW))
    return Fail(CDERR_STRUCTSIZE);
  if (!lpcf->lpLogFont) return Fail(CDERR_INITIALIZATION);
  if ((lpcf->Flags & CF_LIMITSIZE) && lpcf->nSizeMin > lpcf->nSizeMax) return Fail(CFERR_MAXLESSTHANMIN);
  // With neither flag set, the screen's fonts are offered.
  bool screen = (lpcf->Flags & CF_SCREENFONTS) || !(lpcf->Flags & CF_PRINTERFONTS);
  bool printer = (lpcf->Flags & CF_PRINTERFONTS) != 0;
  if (printer && !lpcf->hDC) return Fail(CFERR_NOFONTS);
  bool trueTypeOnly = (lpcf->Flags & CF_TTONLY) != 0;
  std::optional<FontAnswer> chosen;
  std::string written;
  // Outlives the loop because the accepted face's device decides the resolution and font type
  // below.
  bool onPrinter = false;
  for (;;) {
    std::optional<std::string> answer = NextAnswer(qv::user::kChooseFontScript);
    written = answer.value_or("");
    if (!answer || EqualsNoCase(*answer, "cancel")) break;
    std::optional<FontAnswer> font = ParseFont(*answer);
    std::u16string why;
    if (!font) {
      why = u"not a FACE,SIZE[,bold][,italic] answer";
    } else if ((lpcf->Flags & CF_LIMITSIZE) && (font->size < lpcf->nSizeMin || font->size > lpcf->nSizeMax)) {
      why = u"the size is outside the limits";
    } else {
      HDC display = screen ? GetDC(nullptr) : nullptr;
      bool onScreen = display && Offers(display, font->face, trueTypeOnly);
      if (display) ReleaseDC(nullptr, display);
      // The screen comes first: a face that both devices offer counts as a screen font, and the
      // printer is not asked.
      onPrinter = !onScreen && printer && Offers(lpcf->hDC, font->face, trueTypeOnly);
      if (!onScreen && !onPrinter) why = u"the face is not offered";
    }
    if (why.empty()) {
      chosen = font;
      break;
    }
    RecordSafely(RecordedCall{"FontDialogRefused", {qv::Utf8ToUtf16(*answer), why}, 0, 0, true, nullptr});
  }
  BOOL result = chosen ? TRUE : FALSE;
  if (chosen) {
    // The printer's resolution is used only for a face found there; any other face is measured
    // against the display.
    HDC dc = lpcf->hDC && onPrinter ? lpcf->hDC : GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // Only a DC obtained here is released; hDC stays with the caller.
    if (dc != lpcf->hDC) ReleaseDC(nullptr, dc);
    if (dpi <= 0) dpi = qv::gdi::DisplayDpi();
    LOGFONTW font{};
    // A negative height asks for the character height rather than the cell height: 12 points give
    // -16 at 96 dpi and -100 at 600 dpi.
    font.lfHeight = -MulDiv(chosen->size, dpi, 72);
    font.lfWeight = chosen->bold ? 700 : 400;
    font.lfItalic = chosen->italic ? 1 : 0;
    font.lfCharSet = DEFAULT_CHARSET;
    std::copy(chosen->face.begin(), chosen->face.end(), font.lfFaceName);
    *lpcf->lpLogFont = font;
    lpcf->iPointSize = chosen->size * 10;
    // A bold screen font gives 0x2100; a plain printer font gives 0x4400, as REGULAR is set only
    // when neither style is.
    lpcf->nFontType = static_cast<WORD>((onPrinter ? PRINTER_FONTTYPE : SCREEN_FONTTYPE) |
                                        (chosen->bold ? BOLD_FONTTYPE : 0) | (chosen->italic ? ITALIC_FONTTYPE : 0) |
                                        (!chosen->bold && !chosen->italic ? REGULAR_FONTTYPE : 0));
  }
  RecordSafely(RecordedCall{"ChooseFontW", {u"", chosen ? chosen->face : u"", u"", qv::Utf8ToUtf16(written)},
                            lpcf->Flags, result, true, lpcf->hwndOwner});
  return result;
}

// Reading does not reset the value; it lasts until this thread's next dialog.
DWORD CommDlgExtendedError() { return t_error; }

namespace qv::user {

// Only emptiness can be judged ahead of time; whether a path is acceptable depends on the flags
// and files at the time of the call.
std::optional<std::string> FileDialogScriptProblem(std::string_view script) {
  return ScriptProblem(script, [](const std::string& answer) { return !answer.empty(); });
}

std::optional<std::string> ChooseColorScriptProblem(std::string_view script) {
  return ScriptProblem(script, [](const std::string& answer) { return ParseColour(answer).has_value(); });
}

// Checks the form only: size limits and offered faces depend on the call, which may still refuse
// the answer.
std::optional<std::string> ChooseFontScriptProblem(std::string_view script) {
  return ScriptProblem(script, [](const std::string& answer) { return ParseFont(answer).has_value(); });
}

void SetFileDialogScript(std::string_view script) {
  StoreScript(kFileDialogScript, script, FileDialogScriptProblem(script));
}

void SetChooseColorScript(std::string_view script) {
  StoreScript(kChooseColorScript, script, ChooseColorScriptProblem(script));
}

void SetChooseFontScript(std::string_view script) {
  StoreScript(kChooseFontScript, script, ChooseFontScriptProblem(script));
}

}  // namespace qv::user
