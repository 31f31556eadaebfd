// The numbered conflict and limit messages. Each builds one message box from a title string, one or
// more text strings of the string library and the inserts it computes, and shows it. The messages
// that differ only in their string ids, style and a fixed kind of inserts are rows of one table
// (kCstMessageRows) shown by a few class templates; the others are classes of their own.
//
// Answers: the box's result, unless a message says it answers consent (true when the user answered
// IDOK or IDYES) or true.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message.h"

namespace Qvpf {

// One table message: its number (0 for the form-registration message, which has none), title and
// text ids (0 where the caller gives them) and style.
struct CstMessageRow {
  int number;
  UINT title;
  UINT text;
  UINT style;
};

inline constexpr CstMessageRow kCstMessageRows[] = {
    // Title and text only.
    {31, 4061, 4062, kCstStyleOkCancel},
    {44, 4113, 4114, kCstStyleOkCancel},
    {50, 4107, 4108, kCstStyleWarning},
    {51, 4109, 4110, kCstStyleWarning},
    {68, 4043, 4044, kCstStyleWarning},
    {70, 4045, 4046, kCstStyleWarning},
    {75, 4036, 4037, kCstStyleWarning},
    {76, 4028, 4029, kCstStyleWarning},
    {78, 4032, 4033, kCstStyleOkCancel},
    {79, 4034, 4035, kCstStyleWarning},
    {80, 4073, 4074, kCstStyleWarning},
    {81, 4071, 4072, kCstStyleWarning},
    {87, 4047, 4048, kCstStyleWarning},
    {104, 4119, 4120, kCstStyleWarning},
    {106, 4144, 4145, kCstStyleWarning},
    {107, 4150, 4151, kCstStyleWarning},
    {108, 4152, 4153, kCstStyleWarning},
    {109, 4154, 4155, kCstStyleWarning},
    {110, 4156, 4157, kCstStyleWarning},
    {111, 4148, 4149, kCstStyleWarning},
    {112, 4166, 4167, kCstStyleWarning},
    {113, 4158, 4159, kCstStyleWarning},
    {114, 4164, 4165, kCstStyleWarning},
    {115, 4160, 4161, kCstStyleWarning},
    {116, 4162, 4163, kCstStyleWarning},
    // Title and text given by the caller.
    {32, 0, 0, kCstStyleWarning},
    {94, 0, 0, kCstStyleYesNo},
    {102, 0, 0, kCstStyleOkCancel},
    // The feature's text and its length limits.
    {41, 4067, 4068, kCstStyleWarning},
    {54, 4024, 4025, kCstStyleWarning},
    // The feature's text and a text.
    {30, 4020, 4021, kCstStyleOkCancel},
    {57, 4099, 4105, kCstStyleWarning},
    // A text.
    {98, 4077, 4078, kCstStyleWarning},
    {0, 23084, 23085, kCstStyleOkCancel},
};

// The row of a message number; a number without a row does not compile where it is asked for at
// compile time.
constexpr CstMessageRow FindCstMessageRow(int number) {
  for (const CstMessageRow& row : kCstMessageRows) {
    if (row.number == number) return row;
  }
  throw "no such message";
}

namespace cst_message_detail {
std::vector<std::u16string> FeatureAndLimits(CCstMessage& message, const std::string& feature);
std::u16string FeatureText(CCstMessage& message, const std::string& feature);
}  // namespace cst_message_detail

// Show: the row's title and text.
template <int N>
class CCstPlainMessage : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int Show() override { return this->ShowSimple(kRow.title, kRow.text, kRow.style); }

 private:
  static constexpr CstMessageRow kRow = FindCstMessageRow(N);
};

// ShowWithArgs (title id, text id): the given strings with the row's style.
template <int N>
class CCstGivenIdsMessage : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(UINT title, UINT text) { return this->ShowSimple(title, text, kRow.style); }

 private:
  static constexpr CstMessageRow kRow = FindCstMessageRow(N);
};

// Show: the constructor's feature with its text, minimum and maximum length.
template <int N>
class CCstLengthLimitMessage : public CCstMessage {
 public:
  CCstLengthLimitMessage(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, const std::string& feature)
      : CCstMessage(dataMgr, resourceName, owner), feature_(feature) {}
  int Show() override {
    return this->ShowSimple(kRow.title, kRow.text, kRow.style, cst_message_detail::FeatureAndLimits(*this, feature_));
  }

 private:
  static constexpr CstMessageRow kRow = FindCstMessageRow(N);
  std::string feature_;
};

// Show: the constructor's feature text and text.
template <int N>
class CCstFeatureTextMessage : public CCstMessage {
 public:
  CCstFeatureTextMessage(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, const std::string& feature,
                         const std::u16string& text)
      : CCstMessage(dataMgr, resourceName, owner), feature_(feature), text_(text) {}
  int Show() override {
    return this->ShowSimple(kRow.title, kRow.text, kRow.style,
                            {cst_message_detail::FeatureText(*this, feature_), text_});
  }

 private:
  static constexpr CstMessageRow kRow = FindCstMessageRow(N);
  std::string feature_;
  std::u16string text_;
};

// ShowWithArgs (text): the text as the one insert.
template <int N>
class CCstTextMessage : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const std::u16string& text) {
    return this->ShowSimple(kRow.title, kRow.text, kRow.style, {text});
  }

 private:
  static constexpr CstMessageRow kRow = FindCstMessageRow(N);
};

using CCstMessage_31 = CCstPlainMessage<31>;
using CCstMessage_44 = CCstPlainMessage<44>;
using CCstMessage_50 = CCstPlainMessage<50>;
using CCstMessage_51 = CCstPlainMessage<51>;
using CCstMessage_68 = CCstPlainMessage<68>;
using CCstMessage_70 = CCstPlainMessage<70>;
using CCstMessage_75 = CCstPlainMessage<75>;
using CCstMessage_76 = CCstPlainMessage<76>;
using CCstMessage_78 = CCstPlainMessage<78>;
using CCstMessage_79 = CCstPlainMessage<79>;
using CCstMessage_80 = CCstPlainMessage<80>;
using CCstMessage_81 = CCstPlainMessage<81>;
using CCstMessage_87 = CCstPlainMessage<87>;
using CCstMessage_104 = CCstPlainMessage<104>;
using CCstMessage_106 = CCstPlainMessage<106>;
using CCstMessage_107 = CCstPlainMessage<107>;
using CCstMessage_108 = CCstPlainMessage<108>;
using CCstMessage_109 = CCstPlainMessage<109>;
using CCstMessage_110 = CCstPlainMessage<110>;
using CCstMessage_111 = CCstPlainMessage<111>;
using CCstMessage_112 = CCstPlainMessage<112>;
// A resolution refused because it would change a feature a customised driver locks.
using CCstMessage_113 = CCstPlainMessage<113>;
using CCstMessage_114 = CCstPlainMessage<114>;
// As 113, the locked feature being an installable option.
using CCstMessage_115 = CCstPlainMessage<115>;
using CCstMessage_116 = CCstPlainMessage<116>;
using CCstMessage_32 = CCstGivenIdsMessage<32>;
using CCstMessage_94 = CCstGivenIdsMessage<94>;
using CCstMessage_102 = CCstGivenIdsMessage<102>;
using CCstMessage_41 = CCstLengthLimitMessage<41>;
using CCstMessage_54 = CCstLengthLimitMessage<54>;
using CCstMessage_30 = CCstFeatureTextMessage<30>;
using CCstMessage_57 = CCstFeatureTextMessage<57>;
using CCstMessage_98 = CCstTextMessage<98>;
using CCstMessage_Completed = CCstTextMessage<0>;

// A number outside its edit or spin box's range: ShowWithArgs (label, minimum, maximum). A label
// that shows its range as "[" minimum U+FF5E maximum "]" loses that range and everything after it;
// its first line feed becomes a blank.
class CCstMessage_01 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const std::u16string& label, const std::u16string& minimum, const std::u16string& maximum);
};

// A text of the wrong length for the constructor's feature: ShowWithArgs (text).
class CCstMessage_05 : public CCstMessage {
 public:
  CCstMessage_05(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, const std::string& feature)
      : CCstMessage(dataMgr, resourceName, owner), feature_(feature) {}
  virtual int ShowWithArgs(const std::u16string& text);

 private:
  std::string feature_;
};

// A refused change ("NOTALLOW"): the setting and one line per reason's feature; consent. Nothing is
// shown, and the answer is false, when the setting has no line.
class CCstMessage_07 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  bool ShowSolutions(const std::string& feature, const std::string& option,
                     const std::vector<CstSettingRecord*>& reasons) override;
};

// A secure print without user id: the setting and a line asking for the user id; consent.
class CCstMessage_07_forNullUserID : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual bool ShowWithArgs(const std::string& feature, const std::string& option);
};

// A change that changes other settings ("SELECTION"): the setting, what stands against it, and what
// changes with it; consent. ShowSolutions confirms without a box.
class CCstMessage_08 : public CCstMessage {
 public:
  CCstMessage_08(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, UINT style)
      : CCstMessage(dataMgr, resourceName, owner), style_(style) {}
  virtual bool ShowSolutionsWithReasons(const std::string& feature, const std::string& option,
                                        const std::vector<CstSettingRecord*>& reasons,
                                        const std::vector<CstSettingRecord*>& entries);

 protected:
  virtual int ShowBox(CMessage& box);

 private:
  UINT style_;
};

// As 08 ("SELECTIONCHANGE"), with a do-not-show-again check box kept per printer identity, unless the
// printer has no identity or the customised driver fixes "WarningDisplaying" to "Show".
class CCstMessage_08_WithCheck : public CCstMessage_08 {
 public:
  using CCstMessage_08::CCstMessage_08;

 protected:
  int ShowBox(CMessage& box) override;
};

// An error of the saved-settings file: ShowWithArgs (title id, text id) with the constructor's text
// as the insert and its style.
class CCstMessage_10 : public CCstMessage {
 public:
  CCstMessage_10(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, const std::u16string& text,
                 UINT style)
      : CCstMessage(dataMgr, resourceName, owner), text_(text), style_(style) {}
  virtual int ShowWithArgs(UINT title, UINT text);

 private:
  std::u16string text_;
  UINT style_;
};

// The changes made with a change ("CHANGE"): one line per final entry other than the requested
// change itself; answers true. ShowWithArgs and Show list the given settings and answer the box.
class CCstMessage_16 : public CCstMessage {
 public:
  CCstMessage_16(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner,
                 std::vector<CstSettingRecord> settings = {})
      : CCstMessage(dataMgr, resourceName, owner), settings_(std::move(settings)) {}
  int Show() override;
  bool ShowSolutions(const std::string& feature, const std::string& option,
                     const std::vector<CstSettingRecord*>& entries) override;
  virtual int ShowWithArgs(UINT title, UINT text, const std::vector<CstSettingRecord*>& settings);

 private:
  std::vector<CstSettingRecord> settings_;
};

// A text over its length for the constructor's feature: its text, the limits and half the maximum
// (the limit in double-byte characters).
class CCstMessage_24 : public CCstMessage {
 public:
  CCstMessage_24(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, const std::string& feature)
      : CCstMessage(dataMgr, resourceName, owner), feature_(feature) {}
  int Show() override;

 private:
  std::string feature_;
};

// A setting that other settings follow: ShowWithArgs (title id, text id, feature, option, list);
// 0 without a box when the setting has no line.
class CCstMessage_25 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(UINT title, UINT text, const std::string& feature, const std::string& option,
                           const std::vector<CstSettingRecord*>& settings);
  // With strings 4129 and 4132.
  virtual int ShowStandard(const std::string& feature, const std::string& option,
                           const std::vector<CstSettingRecord*>& settings);
};

// 25 with strings 4133 and 4134.
class CCstMessage_26 : public CCstMessage_25 {
 public:
  using CCstMessage_25::CCstMessage_25;
  virtual int ShowWithArgs(const std::string& feature, const std::string& option,
                           const std::vector<CstSettingRecord*>& settings);
  using CCstMessage_25::ShowWithArgs;
};

// The constructor's feature text and number.
class CCstMessage_29 : public CCstMessage {
 public:
  CCstMessage_29(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, const std::string& feature,
                 long number)
      : CCstMessage(dataMgr, resourceName, owner), feature_(feature), number_(number) {}
  int Show() override;

 private:
  std::string feature_;
  long number_;
};

// A list of settings under a title and a text: ShowWithArgs (list).
class CCstMessage_34 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const std::vector<CstSettingRecord*>& settings);

 protected:
  int ShowList(UINT title, UINT text, const std::vector<CstSettingRecord*>& settings);
};

class CCstMessage_35 : public CCstMessage_34 {
 public:
  using CCstMessage_34::CCstMessage_34;
  int ShowWithArgs(const std::vector<CstSettingRecord*>& settings) override;
};

// Deleting the constructor's feature's current value (a watermark, a saved setting).
class CCstMessage_36 : public CCstMessage {
 public:
  CCstMessage_36(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, const std::string& feature)
      : CCstMessage(dataMgr, resourceName, owner), feature_(feature) {}
  int Show() override;
  // The entry is named as the caller holds it: a feature's value may be cut to the feature's limit.
  int ShowFor(const std::u16string& name);

 private:
  std::string feature_;
};

// Mailbox output without a mailbox number: the setting and a line asking for the number; consent.
class CCstMessage_42_forNullMailboxNumber : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual bool ShowWithArgs(const std::string& feature, const std::string& option);
};

// Retrieving a stored document without its name: the given string and the feature's text, then a
// line asking for the name; consent.
class CCstMessage_42_forNullDocName : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual bool ShowWithArgs(UINT id, const std::string& feature);
};

// The form folder's length limits, half its maximum and the form name's maximum.
class CCstMessage_48 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  int Show() override;
};

// A number over the feature's maximum length: ShowWithArgs (feature, number).
class CCstMessage_55 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const std::string& feature, long number);
};

// Saved settings that cannot all be loaded: the constructor's feature text and text, the settings,
// and the text again; consent.
class CCstMessage_59 : public CCstMessage {
 public:
  CCstMessage_59(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, const std::string& feature,
                 const std::u16string& text)
      : CCstMessage(dataMgr, resourceName, owner), feature_(feature), text_(text) {}
  bool ShowWithList(const std::vector<CstSettingRecord*>& settings) override;

 protected:
  std::string feature_;
  std::u16string text_;
};

// Saved settings loaded with changes: the constructor's feature text and text, then the settings;
// answers true.
class CCstMessage_60 : public CCstMessage_59 {
 public:
  using CCstMessage_59::CCstMessage_59;
  bool ShowWithList(const std::vector<CstSettingRecord*>& settings) override;

 protected:
  // The box's answer.
  int ShowListed(UINT title, UINT text, UINT style, const std::vector<CstSettingRecord*>& settings);
};

// An imported saved setting that the constraints would change: as 60, with OK and Cancel; consent.
class CCstMessage_61 : public CCstMessage_60 {
 public:
  using CCstMessage_60::CCstMessage_60;
  bool ShowWithList(const std::vector<CstSettingRecord*>& settings) override;
};

// A custom-form size outside its range: the feature's text and a line of the two texts.
class CCstMessage_86 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const std::string& feature, const std::u16string& first, const std::u16string& second);
};

// ShowWithArgs (title id, text id) with the constructor's feature text as the insert.
class CCstMessage_90 : public CCstMessage {
 public:
  CCstMessage_90(IDataMgr* dataMgr, const std::u16string& resourceName, HWND owner, const std::string& feature)
      : CCstMessage(dataMgr, resourceName, owner), feature_(feature) {}
  virtual int ShowWithArgs(UINT title, UINT text);

 private:
  std::string feature_;
};

// A name over its maximum length: ShowWithArgs (feature).
class CCstMessage_96 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const std::string& feature);
};

// A question about a custom form: ShowWithArgs (title id, text id, text).
class CCstMessage_97 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(UINT title, UINT text, const std::u16string& insert);
};

// Too many common forms ("WARNING_99"): the limit "*MaxCommonForm:"; consent.
class CCstMessage_99 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  bool ShowSolutions(const std::string& feature, const std::string& option,
                     const std::vector<CstSettingRecord*>& entries) override;
};

// Too many custom forms ("WARNING_100"): the common-forms limit when "ShareCustomForm" is not "Off",
// else the local-forms limit; true, or false without a box when "ShareCustomForm" cannot be read.
class CCstMessage_100 : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  bool ShowSolutions(const std::string& feature, const std::string& option,
                     const std::vector<CstSettingRecord*>& entries) override;
};

}  // namespace Qvpf
