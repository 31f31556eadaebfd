// The message-box builder of the conflict messages: a caption, a style and text pieces loaded by
// string id from the plug-in's string library through the data manager, shown with MessageBoxW or,
// with a do-not-show-again check box, with SHMessageBoxCheckW. A CMessage lives on the stack of one
// show operation; it keeps the data manager for that time and never deletes it.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class IDataMgr;

// One piece of a message's text. A piece with inserts takes them for its markers "%1", "%2", ...
// in order; a piece without inserts is shown as written.
struct CstMessageText {
  std::u16string text;
  std::vector<std::u16string> inserts;
};

class CMessage {
 public:
  CMessage(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, UINT style)
      : dataMgr_(dataMgr), resourceName_(resourceName), owner_(owner), style_(style) {}
  CMessage(const CMessage&) = delete;
  CMessage& operator=(const CMessage&) = delete;
  virtual ~CMessage() = default;

  virtual void SetTitleText(const std::u16string& text) { caption_ = text; }
  // The caption is the string of that id; a string that cannot be loaded gives an empty caption.
  virtual void SetTitle(UINT id);
  virtual void AddLiteralText(const std::u16string& text, const std::vector<std::u16string>& inserts = {});
  // A piece whose text is the string of that id (empty when it cannot be loaded).
  virtual void AddText(UINT id, const std::vector<std::u16string>& inserts = {});
  // MessageBoxW with the built text, the caption and the style; its answer.
  virtual INT Show();
  // SHMessageBoxCheckW with the built text and a line feed, keeping the do-not-show-again answer
  // under `valueName`; its answer (`defaultAnswer` without a box once the user ticked the box).
  virtual INT ShowWithCheck(INT defaultAnswer, const std::u16string& valueName);

  // The pieces joined in order: pieces with inserts formatted, the others as written.
  std::u16string BuildText() const;
  const std::u16string& GetCaption() const { return caption_; }
  UINT GetStyle() const { return style_; }

 private:
  std::u16string LoadText(UINT id) const;

  IDataMgr* dataMgr_;
  std::u16string resourceName_;
  HWND owner_;
  UINT style_;
  std::u16string caption_;
  std::vector<CstMessageText> pieces_;
};

// A text with its markers "%1" ... "%99" replaced by the inserts, as FormatMessageW formats a text
// from a string with an array of inserts; a marker beyond the inserts stays as written.
std::u16string FormatMessageInserts(const std::u16string& text, const std::vector<std::u16string>& inserts);

}  // namespace Qvpf
