/*
 * Collects a message's text piece by piece and shows it in one modal box. Strings are loaded when
 * a piece is added, while formatting waits until the show call, which joins the pieces in the
 * order they were added. A string that cannot be loaded becomes empty text, so the box still
 * appears without it.
 */
#include "framework/constraints/cst_message_box.h"

#include "framework/constraints/data_mgr_interface.h"
#include "platform/base/format_message.h"
#include "platform/base/memory.h"
#include "platform/user/message_box.h"

namespace Qvpf {

std::u16string FormatMessageInserts(const std::u16string& text, const std::vector<std::u16string>& inserts) {
  // The inserts go as an array that carries its count: a marker with no insert behind it is copied
  // as written instead of reading past the array.
  std::vector<DWORD_PTR> arguments;
  arguments.reserve(inserts.size());
  // The loop takes references because the array holds bare pointers into the caller's strings; a
  // copy per turn would leave them dangling before the call.
  for (const std::u16string& insert : inserts) arguments.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
  LPWSTR buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                     text.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&buffer), 0, arguments);
  std::u16string formatted;
  // The buffer stays null when formatting fails, and the result is then empty.
  if (buffer) {
    formatted.assign(buffer, length);
    LocalFree(buffer);
  }
  return formatted;
}

std::u16string CMessage::LoadText(UINT id) const {
  std::u16string text;
  if (!dataMgr_ || !dataMgr_->LoadStringFromDlls(resourceName_, id, text)) text.clear();
  return text;
}

void CMessage::SetTitle(UINT id) { caption_ = LoadText(id); }

void CMessage::AddLiteralText(const std::u16string& text, const std::vector<std::u16string>& inserts) {
  pieces_.push_back(CstMessageText{text, inserts});
}

void CMessage::AddText(UINT id, const std::vector<std::u16string>& inserts) {
  pieces_.push_back(CstMessageText{LoadText(id), inserts});
}

std::u16string CMessage::BuildText() const {
  std::u16string text;
  for (const CstMessageText& piece : pieces_) {
    // Only a piece with inserts is formatted, so a percent sign in a plain piece such as "50%1"
    // survives unchanged.
    text += piece.inserts.empty() ? piece.text : FormatMessageInserts(piece.text, piece.inserts);
  }
  return text;
}

INT CMessage::Show() { return MessageBoxW(owner_, BuildText().c_str(), caption_.c_str(), style_); }

INT CMessage::ShowWithCheck(INT defaultAnswer, const std::u16string& valueName) {
  const std::u16string text = BuildText() + u"\n";
  return SHMessageBoxCheckW(owner_, text.c_str(), caption_.c_str(), style_, defaultAnswer, valueName.c_str());
}

}  // namespace Qvpf
