/*
 * Builds and shows the message boxes whose inserts or lists need more than the table templates
 * offer. A typical method makes a CMessage on its stack, sets the title, adds the leading text and
 * one line per setting, and shows the box; those without a list gather their inserts and hand them
 * to ShowSimple. Inserts are positional, so their order must match the markers of the string they
 * go with. Null list entries are skipped. Methods that answer bool pass the box's result through
 * IsConsent or answer a fixed true, and several answer false without a box when a needed text or
 * value is missing.
 */
#include "framework/constraints/cst_message_numbered.h"

#include <algorithm>
#include <set>

#include "framework/constraints/cst_message_box.h"
#include "framework/constraints/data_mgr_interface.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/os_helpers.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/text_format.h"
#include "platform/base/utf.h"

namespace Qvpf {
namespace {

std::u16string Decimal(long number) { return qv::Utf8ToUtf16(std::to_string(number)); }

// Half a length limit in decimal: the limit in double-byte characters.
std::u16string HalfOf(const std::u16string& maximum) {
  // An empty maximum stays empty instead of turning into a number. The division below drops the
  // remainder: "255" gives "127".
  if (maximum.empty()) return {};
  return Decimal(static_cast<long>(AsciiToLongA(qv::Utf16ToUtf8(maximum).c_str())) / 2);
}

// A device-level number of the description ("*MaxCommonForm:", hexadecimal after "0x") in decimal;
// 0 when unreadable.
std::u16string GlobalNumber(IDataMgr* dataMgr, const char* keyword) {
  std::string text;
  // Clearing the text also discards whatever a failed call may have left in it.
  if (!dataMgr || FAILED(dataMgr->GetGlobalKeyword(keyword, text))) text.clear();
  return Decimal(static_cast<long>(StringToNumberA(text)));
}

// The display text of a feature in the variant of a key, without accelerator marks.
std::u16string FeatureVariant(IDataMgr* dataMgr, const std::string& feature, const std::string& key) {
  std::u16string name;
  if (!dataMgr || !dataMgr->GetFeatureDisplayName(feature, name)) name.clear();
  return StripAccelerator(SelectTextVariant(key, name));
}

}  // namespace

namespace cst_message_detail {

std::u16string FeatureText(CCstMessage& message, const std::string& feature) {
  std::u16string text;
  message.GetFeatureText(feature, text);
  return text;
}

std::vector<std::u16string> FeatureAndLimits(CCstMessage& message, const std::string& feature) {
  std::u16string minimum, maximum;
  if (!message.GetLengthLimitText(feature, minimum, maximum)) maximum.clear();
  // Three inserts go out even when a text is empty, so the limits keep the second and third place.
  return {FeatureText(message, feature), minimum, maximum};
}

}  // namespace cst_message_detail

int CCstMessage_01::ShowWithArgs(const std::u16string& label, const std::u16string& minimum,
                                 const std::u16string& maximum) {
  std::u16string text = label;
  // With limits "1" and "99", a label of "Copies", a line feed and the bracketed range is cut to
  // "Copies" and the line feed, which then becomes a blank. The limits must be spelled as in the
  // label: "01" would not match, and the range would stay.
  const std::u16string range = u"[" + minimum + u"\uFF5E" + maximum + u"]";
  const std::size_t at = text.find(range);
  if (at != std::u16string::npos) text.erase(at);
  const std::size_t lineFeed = text.find(u'\n');
  if (lineFeed != std::u16string::npos) text[lineFeed] = u' ';
  return ShowSimple(4030, 4031, kCstStyleWarning, {text, minimum, maximum});
}

int CCstMessage_05::ShowWithArgs(const std::u16string& text) {
  std::u16string minimum, maximum;
  if (!GetLengthLimitText(feature_, minimum, maximum)) maximum.clear();
  // The first insert is the text the caller passed, not the feature's name; feature_ serves only
  // to look up the limits.
  return ShowSimple(4125, 4126, kCstStyleWarning, {text, minimum, maximum});
}

bool CCstMessage_07::ShowSolutions(const std::string& feature, const std::string& option,
                                   const std::vector<CstSettingRecord*>& reasons) {
  CMessage box = MakeBox(kCstStyleWarning);
  box.SetTitle(4011);
  std::vector<std::u16string> inserts;
  // Leaving here drops the box unshown, and the caller gets the same false as for a refusal.
  if (!FormatSettingLine(feature, option, inserts)) return false;
  box.AddText(4012, inserts);
  std::set<std::string> listed;
  for (const CstSettingRecord* reason : reasons) {
    // A feature is listed once, with the option of its first record: reasons Duplex=On,
    // Staple=Left, Duplex=Off give two lines, Duplex with On. The requested feature itself is not
    // filtered out here, unlike in CCstMessage_08.
    if (!reason || !listed.insert(reason->feature).second) continue;
    AddSettingLine(box, reason->feature, reason->option);
  }
  return IsConsent(box.Show());
}

bool CCstMessage_07_forNullUserID::ShowWithArgs(const std::string& feature, const std::string& option) {
  CMessage box = MakeBox(kCstStyleWarning);
  box.SetTitle(4011);
  std::vector<std::u16string> inserts;
  if (!FormatSettingLine(feature, option, inserts)) return false;
  box.AddText(4012, inserts);
  std::u16string userId;
  GetFeatureText("SecurePrintUserID", userId);
  // No option is looked up for this line: string 4040 takes the second place, after the user id
  // feature's text.
  box.AddText(kCstSettingLineId, {userId, LoadText(4040)});
  return IsConsent(box.Show());
}

bool CCstMessage_08::ShowSolutionsWithReasons(const std::string& feature, const std::string& option,
                                              const std::vector<CstSettingRecord*>& reasons,
                                              const std::vector<CstSettingRecord*>& entries) {
  CMessage box = MakeBox(style_);
  box.SetTitle(4013);
  std::vector<std::u16string> inserts;
  if (!FormatSettingLine(feature, option, inserts)) return false;
  box.AddText(4014, inserts);
  for (const CstSettingRecord* reason : reasons) {
    // The requested feature is left out whatever option the record names. Repeated features are
    // not merged as they are in CCstMessage_07.
    if (reason && reason->feature != feature) AddSettingLine(box, reason->feature, reason->option);
  }
  // This text separates the two lists, reasons above and accompanying changes below. It is added
  // even when a list yields no line.
  box.AddText(4015);
  for (const CstSettingRecord* entry : entries) {
    if (entry && entry->feature != feature) AddSettingLine(box, entry->feature, entry->option);
  }
  // Boxes of systems before version 6.0 end with two empty lines.
  if (!IsOsVistaOrLater()) box.AddLiteralText(u"\n\n");
  // ShowBox is virtual so that a subclass can change how the finished box is shown without
  // repeating its assembly.
  return IsConsent(ShowBox(box));
}

int CCstMessage_08::ShowBox(CMessage& box) { return box.Show(); }

int CCstMessage_08_WithCheck::ShowBox(CMessage& box) {
  std::u16string identity;
  IDataMgr* dataMgr = GetDataMgr();
  // The order of the tests matters: the data manager is checked before it is used, and identity is
  // filled before it becomes the value name. A driver that fixes "WarningDisplaying" to "Show"
  // gets the plain box, which ignores a tick stored earlier.
  if (dataMgr && GetPrinterIdentity(dataMgr->GetPrinterHandle(), &identity) &&
      !CCustomizeInfo(dataMgr->GetModelMgr()).IsFixedToOption("WarningDisplaying", "Show")) {
    // The default 1 is IDOK, which counts as consent, so a box suppressed by an earlier tick means
    // agreement even though the creator asks for a Yes/No box.
    return box.ShowWithCheck(1, identity);
  }
  return box.Show();
}

int CCstMessage_10::ShowWithArgs(UINT title, UINT text) {
  CMessage box = MakeBox(style_);
  box.SetTitle(title);
  // The list holds one insert even when text_ is empty, so BuildText formats the string instead of
  // showing it as written.
  box.AddLiteralText(LoadText(text), {text_});
  return box.Show();
}

int CCstMessage_16::Show() {
  std::vector<CstSettingRecord*> settings;
  // The pointers lead into settings_ itself, hence the reference; pointers to a loop copy would
  // dangle by the time the lines are added.
  for (CstSettingRecord& setting : settings_) settings.push_back(&setting);
  return ShowWithArgs(4127, 4128, settings);
}

bool CCstMessage_16::ShowSolutions(const std::string& feature, const std::string& option,
                                   const std::vector<CstSettingRecord*>& entries) {
  CMessage box = MakeBox(kCstStyleWarning);
  box.SetTitle(4127);
  box.AddText(4128);
  for (const CstSettingRecord* entry : entries) {
    // Feature and option must both match for an entry to be left out. For a requested Duplex=On,
    // an entry Duplex=Off is still listed, because the feature ended up with another option.
    if (entry && (entry->feature != feature || entry->option != option)) {
      AddSettingLine(box, entry->feature, entry->option);
    }
  }
  // The box only reports the changes, so its answer is dropped.
  box.Show();
  return true;
}

int CCstMessage_16::ShowWithArgs(UINT title, UINT text, const std::vector<CstSettingRecord*>& settings) {
  CMessage box = MakeBox(kCstStyleWarning);
  box.SetTitle(title);
  box.AddText(text);
  for (const CstSettingRecord* setting : settings) {
    if (setting) AddSettingLine(box, setting->feature, setting->option);
  }
  return box.Show();
}

int CCstMessage_24::Show() {
  std::u16string feature, minimum, maximum;
  GetFeatureText(feature_, feature);
  if (!GetLengthLimitText(feature_, minimum, maximum)) maximum.clear();
  // A maximum of "32" gives "16" as the fourth insert; an unreadable maximum leaves both the third
  // and the fourth empty.
  return ShowSimple(4016, 4017, kCstStyleWarning, {feature, minimum, maximum, HalfOf(maximum)});
}

int CCstMessage_25::ShowWithArgs(UINT title, UINT text, const std::string& feature, const std::string& option,
                                 const std::vector<CstSettingRecord*>& settings) {
  CMessage box = MakeBox(kCstStyleWarning);
  box.SetTitle(title);
  std::vector<std::u16string> inserts;
  // Zero is no button's value, so it cannot be mistaken for an answer, but MessageBoxW also
  // returns it when it fails.
  if (!FormatSettingLine(feature, option, inserts)) return 0;
  box.AddText(text, inserts);
  for (const CstSettingRecord* setting : settings) {
    if (setting) AddSettingLine(box, setting->feature, setting->option);
  }
  return box.Show();
}

int CCstMessage_25::ShowStandard(const std::string& feature, const std::string& option,
                                 const std::vector<CstSettingRecord*>& settings) {
  return ShowWithArgs(4129, 4132, feature, option, settings);
}

int CCstMessage_26::ShowWithArgs(const std::string& feature, const std::string& option,
                                 const std::vector<CstSettingRecord*>& settings) {
  // Naming the base class calls its five-argument version directly, past virtual dispatch. The
  // inherited ShowStandard keeps its own strings, 4129 and 4132.
  return CCstMessage_25::ShowWithArgs(4133, 4134, feature, option, settings);
}

int CCstMessage_29::Show() {
  std::u16string feature;
  GetFeatureText(feature_, feature);
  return ShowSimple(4018, 4019, kCstStyleWarning, {feature, Decimal(number_)});
}

// Shared by CCstMessage_34 and CCstMessage_35, whose ShowWithArgs differ only in the two string
// ids.
int CCstMessage_34::ShowList(UINT title, UINT text, const std::vector<CstSettingRecord*>& settings) {
  CMessage box = MakeBox(kCstStyleWarning);
  box.SetTitle(title);
  box.AddText(text);
  for (const CstSettingRecord* setting : settings) {
    if (setting) AddSettingLine(box, setting->feature, setting->option);
  }
  return box.Show();
}

int CCstMessage_34::ShowWithArgs(const std::vector<CstSettingRecord*>& settings) {
  return ShowList(4135, 4136, settings);
}

int CCstMessage_35::ShowWithArgs(const std::vector<CstSettingRecord*>& settings) {
  return ShowList(4137, 4138, settings);
}

int CCstMessage_36::Show() {
  std::u16string value;
  // The value is read at the time of showing. If it cannot be read, the question still appears,
  // with an empty name.
  if (!GetDataMgr() || FAILED(GetDataMgr()->GetCurrentOptionW(feature_, value))) value.clear();
  return ShowFor(value);
}

int CCstMessage_36::ShowFor(const std::u16string& name) { return ShowSimple(4022, 4023, kCstStyleOkCancel, {name}); }

bool CCstMessage_42_forNullMailboxNumber::ShowWithArgs(const std::string& feature, const std::string& option) {
  CMessage box = MakeBox(kCstStyleWarning);
  box.SetTitle(4038);
  std::vector<std::u16string> inserts;
  if (!FormatSettingLine(feature, option, inserts)) return false;
  box.AddText(4039, inserts);
  std::u16string number;
  GetFeatureText("MailboxNumber", number);
  box.AddText(kCstSettingLineId, {number, LoadText(4041)});
  return IsConsent(box.Show());
}

bool CCstMessage_42_forNullDocName::ShowWithArgs(UINT id, const std::string& feature) {
  const std::u16string featureText = FeatureVariant(GetDataMgr(), feature, "CMB_D005_RetrieveDocType");
  // Only this text is required: without it there is no box and the answer is false. An empty text
  // for "RetrieveDocName" does not stop the box.
  if (featureText.empty()) return false;
  CMessage box = MakeBox(kCstStyleWarning);
  box.SetTitle(4038);
  box.AddText(4039, {LoadText(id), featureText});
  box.AddText(kCstSettingLineId,
              {FeatureVariant(GetDataMgr(), "RetrieveDocName", "EDT_D005_RetrieveDocName"), LoadText(4042)});
  return IsConsent(box.Show());
}

int CCstMessage_48::Show() {
  std::u16string minimum, maximum;
  if (!GetLengthLimitText("FormFolder", minimum, maximum)) maximum.clear();
  std::vector<std::string> formName;
  std::u16string formNameMaximum;
  // The form name's limit is taken as the keyword's first value, without conversion to a number.
  // If the keyword cannot be read or has no value, the fourth insert is empty and the box is still
  // shown.
  if (GetDataMgr() && SUCCEEDED(GetDataMgr()->GetFeatureKeyword("FormName", "*MaxLength:", formName)) &&
      !formName.empty()) {
    formNameMaximum = qv::Utf8ToUtf16(formName.front());
  }
  return ShowSimple(4069, 4070, kCstStyleWarning, {minimum, maximum, HalfOf(maximum), formNameMaximum});
}

int CCstMessage_55::ShowWithArgs(const std::string& feature, long number) {
  std::u16string text, minimum, maximum;
  GetFeatureText(feature, text);
  if (!GetLengthLimitText(feature, minimum, maximum)) maximum.clear();
  // The limits call yields both ends, but only the maximum is shown; the caller's number takes the
  // place between name and limit.
  return ShowSimple(4026, 4027, kCstStyleWarning, {text, Decimal(number), maximum});
}

bool CCstMessage_59::ShowWithList(const std::vector<CstSettingRecord*>& settings) {
  std::u16string feature;
  GetFeatureText(feature_, feature);
  CMessage box = MakeBox(kCstStyleOkCancel);
  box.SetTitle(4139);
  box.AddText(4140, {feature, text_});
  for (const CstSettingRecord* setting : settings) {
    if (setting) AddSettingLine(box, setting->feature, setting->option);
  }
  // The closing text must be added after the list, since pieces appear in the order they were
  // added.
  box.AddText(4141, {text_});
  return IsConsent(box.Show());
}

// Returns the raw answer so that each caller decides what it means: CCstMessage_60 ignores it,
// CCstMessage_61 turns it into consent.
int CCstMessage_60::ShowListed(UINT title, UINT text, UINT style, const std::vector<CstSettingRecord*>& settings) {
  std::u16string feature;
  GetFeatureText(feature_, feature);
  CMessage box = MakeBox(style);
  box.SetTitle(title);
  box.AddText(text, {feature, text_});
  for (const CstSettingRecord* setting : settings) {
    if (setting) AddSettingLine(box, setting->feature, setting->option);
  }
  return box.Show();
}

bool CCstMessage_60::ShowWithList(const std::vector<CstSettingRecord*>& settings) {
  ShowListed(4142, 4143, kCstStyleWarning, settings);
  return true;
}

bool CCstMessage_61::ShowWithList(const std::vector<CstSettingRecord*>& settings) {
  return IsConsent(ShowListed(4146, 4147, kCstStyleOkCancel, settings));
}

int CCstMessage_86::ShowWithArgs(const std::string& feature, const std::u16string& first,
                                 const std::u16string& second) {
  std::u16string text;
  GetFeatureText(feature, text);
  CMessage box = MakeBox(kCstStyleWarning);
  box.SetTitle(4097);
  box.AddText(4098, {text});
  // Both texts are shown as the caller gives them, with no lookup of a feature or option.
  box.AddText(kCstSettingLineId, {first, second});
  return box.Show();
}

int CCstMessage_90::ShowWithArgs(UINT title, UINT text) {
  std::u16string feature;
  GetFeatureText(feature_, feature);
  return ShowSimple(title, text, kCstStyleWarning, {feature});
}

int CCstMessage_96::ShowWithArgs(const std::string& feature) {
  std::u16string text, minimum, maximum;
  GetFeatureText(feature, text);
  if (!GetLengthLimitText(feature, minimum, maximum)) maximum.clear();
  // The maximum is the second insert here, not the third as in FeatureAndLimits, because the
  // minimum is left out.
  return ShowSimple(4095, 4096, kCstStyleWarning, {text, maximum});
}

int CCstMessage_97::ShowWithArgs(UINT title, UINT text, const std::u16string& insert) {
  return ShowSimple(title, text, kCstStyleYesNo, {insert});
}

bool CCstMessage_99::ShowSolutions(const std::string&, const std::string&, const std::vector<CstSettingRecord*>&) {
  // The setting and the list play no part in this message. A limit written as "0x20" is shown as
  // "32".
  return IsConsent(ShowSimple(4079, 4080, kCstStyleOkCancel, {GlobalNumber(GetDataMgr(), "*MaxCommonForm:")}));
}

bool CCstMessage_100::ShowSolutions(const std::string&, const std::string&, const std::vector<CstSettingRecord*>&) {
  std::string share;
  if (!GetDataMgr() || FAILED(GetDataMgr()->GetValue("ShareCustomForm", share))) return false;
  // Any value other than "Off", an empty one included, selects the common-forms limit.
  const char* keyword = share != "Off" ? "*MaxCommonForm:" : "*MaxLocalForm:";
  ShowSimple(4081, 4082, kCstStyleWarning, {GlobalNumber(GetDataMgr(), keyword)});
  // True whatever the box returned, unlike CCstMessage_99, where the user can decline.
  return true;
}

}  // namespace Qvpf
