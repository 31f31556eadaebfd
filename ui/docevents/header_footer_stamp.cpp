/*
 * Gathers the header and footer items of a print job and draws them on its pages. MakeStartRecord
 * stores a record built from settings, login name and clock; SetDocumentName has to come before it
 * for the document name to be included. DrawHeaderFooter takes a page's record from the device by
 * escape or, without an answer, from MakePageRecord, which uses the stored record when it is
 * active and otherwise the spooler's job data. Items that share a position are joined into one
 * text and drawn through CGdiStampDrawer. The last page's record and placed texts stay in
 * pageRecord_ and placed_ until the next draw.
 */
#include "ui/docevents/header_footer_stamp.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr_interface.h"
#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/font_enum.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sysinfo.h"
#include "platform/spooler/jobs.h"
#include "platform/user/window.h"

namespace Qvpf {
namespace {

// Each limit is one less than the record's field, which leaves room for the terminator. The first
// two are applied to ANSI bytes, the document name's to UTF-16 units.
constexpr std::size_t kUserNameLimit = 63;
constexpr std::size_t kUserIdLimit = 31;
constexpr std::size_t kDocumentNameLimit = 260;

struct ItemSettings {
  const char* toPrint;
  const char* position;
};
// Indexed by HeaderFooterRecord::Item, so the rows must stay in the order of that enumeration.
constexpr ItemSettings kItems[HeaderFooterRecord::kItemCount] = {
    {"HFUserNameToPrint", "HFUserNamePosition"}, {"HFUserIDToPrint", "HFUserIDPosition"},
    {"HFDocNameToPrint", "HFDocNamePosition"},   {"HFPageNumberToPrint", "HFPageNumberPosition"},
    {"HFDateToPrint", "HFDatePosition"},         {"HFTimeToPrint", "HFTimePosition"}};

std::u16string ComputerName() {
  std::u16string name(MAX_COMPUTERNAME_LENGTH + 1, u'\0');
  // Going in, the size includes the terminator; on success it comes back without it, so the resize
  // below leaves just the name.
  DWORD size = static_cast<DWORD>(name.size());
  if (!GetComputerNameW(name.data(), &size)) return u"UnkownHost";
  name.resize(size);
  return name;
}

// A 32-bit answer of an escape without input; nullopt when the escape does not answer above 0.
std::optional<std::uint32_t> AskDword(HDC dc, int code) {
  BYTE out[4] = {};
  if (ExtEscape(dc, code, 0, nullptr, sizeof out, reinterpret_cast<LPSTR>(out)) <= 0) return std::nullopt;
  return qv::LoadLE<std::uint32_t>(out);
}

constexpr UINT kPageNumberFormatId = 26101;
constexpr UINT kFontCharsetId = 21090;
constexpr std::size_t kFormatLimit = 9;
constexpr BYTE kProofQuality = 2;

std::u16string Wide(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// A resource string of the printer's resource library; nullopt when it cannot be loaded.
std::optional<std::u16string> ResourceString(IDeviceModelMgr* model, UINT id) {
  CDeviceDescription_PlugIn* description = model ? model->GetDescription() : nullptr;
  if (!description) return std::nullopt;
  CResourceHandler resources(description->GetFolder());
  std::u16string text;
  if (!resources.LoadString(description, id, text)) return std::nullopt;
  return text;
}

// Carries the wanted face into the enumeration callback and the first match out of it, through the
// LPARAM.
struct FaceSearch {
  std::u16string face;
  std::optional<LOGFONTW> found;
};

// Returning 0 ends the enumeration at the first match and 1 continues it. The names must agree
// exactly, letter case included.
int MatchFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  auto* search = reinterpret_cast<FaceSearch*>(data);
  if (font && search->face == std::u16string(font->lfFaceName)) {
    search->found = *font;
    return 0;
  }
  return 1;
}

}  // namespace

CHeaderFooterStamp::CHeaderFooterStamp(IDeviceModelMgr* model, const DEVMODEW* devmode, HANDLE printer)
    : model_(model), devmode_(devmode), printer_(printer) {}

void CHeaderFooterStamp::SetDocumentName(std::u16string_view name) {
  documentName_ = name.substr(0, kDocumentNameLimit);
}

// An option that cannot be read comes back empty, which equals none of the names compared here:
// the feature counts as off and a position as -1.
std::string CHeaderFooterStamp::Option(const char* feature) {
  std::string option;
  if (!model_ || FAILED(model_->GetCurrentOption(feature, option))) return {};
  return option;
}

bool CHeaderFooterStamp::IsOn(const char* feature) { return Option(feature) == "On"; }

// The name table also holds account settings, so a known name is not enough: "EnterOwnerName" has
// code 1, which the position check turns into -1.
std::int16_t CHeaderFooterStamp::PositionOf(const char* feature) {
  const int code = HeaderFooterCode(Option(feature)).value_or(-1);
  return static_cast<std::int16_t>(IsHeaderFooterPosition(code) ? code : -1);
}

bool CHeaderFooterStamp::HasJobAccounting() {
  std::string text;
  return model_ && SUCCEEDED(model_->GetDeviceAttributeText("*CapSupport_JBA:", text)) && text == "True";
}

// Answers the name of the option that holds the owner name, not the owner name itself. A popup
// that is on goes before an entered name, and nullopt means that neither applies.
std::optional<std::string> CHeaderFooterStamp::SelectedOwnerName() {
  const bool admin = Option("AccountMode") == "Administrator";
  if (IsOn(admin ? "AccountPopup_Admin" : "AccountPopup_User")) return "JobOwnerName_Popup";
  if (Option(admin ? "SpecifyJobOwnerName_Admin" : "SpecifyJobOwnerName_User") == "EnterName")
    return admin ? "JobOwnerName_Admin" : "JobOwnerName_User";
  return std::nullopt;
}

// Builds and stores the record even when it answers -1, which happens only when the user ID finds
// no source. The positions are left at 0 here; MakePageRecord fills them in from the settings for
// each page.
int CHeaderFooterStamp::MakeStartRecord() {
  HeaderFooterRecord record;
  int result = 1;
  bool active = false;
  // The outer optional tells whether the lookup has been made, the inner one whether it found a
  // name. A failed lookup is thus remembered too and not repeated for the second item.
  std::optional<std::optional<std::u16string>> login;
  auto loginName = [&login]() -> const std::optional<std::u16string>& {
    if (!login) login = GetLoginUserName();
    return *login;
  };
  if (IsOn("HFUserNameToPrint")) {
    record.userName = ToAnsiAndBack(loginName().value_or(u""), kUserNameLimit);
    active = true;
  }
  if (IsOn("HFUserIDToPrint")) {
    std::u16string id;
    if (HasJobAccounting()) {
      const std::optional<std::string> selected = SelectedOwnerName();
      std::u16string owner;
      if (selected && model_ && FAILED(model_->GetCurrentOptionW(*selected, owner))) owner.clear();
      // An empty owner name falls back to the login name. If that is missing as well, the ID stays
      // empty, and it counts as a failure only when no owner option was selected.
      if (!owner.empty()) id = owner;
      else if (loginName()) id = *loginName();
      else if (!selected) result = -1;
    } else {
      id = loginName().value_or(u"") + u"\\" + ComputerName();
    }
    // An ID over the limit becomes empty: in a single-byte code page a login of 16 characters, the
    // backslash and a computer name of 15 make 32 bytes, one too many.
    record.userId = ToAnsiAndBack(id, kUserIdLimit);
    active = true;
  }
  if (IsOn("HFDocNameToPrint") && !documentName_.empty()) {
    record.documentName = documentName_;
    active = true;
  }
  if (IsOn("HFPageNumberToPrint")) active = true;
  const bool date = IsOn("HFDateToPrint");
  const bool time = IsOn("HFTimeToPrint");
  if (date || time) {
    // One reading of the clock serves both texts, so date and time cannot fall on different sides
    // of midnight.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    if (date) record.date = FormatRecordDate(now);
    if (time) record.time = FormatRecordTime(now);
    active = true;
  }
  record.active = active ? 1 : 0;
  record_ = std::move(record);
  return result;
}

// Answers false when the job cannot be identified or read, and `out` is then left unchanged.
bool CHeaderFooterStamp::MakePageRecord(HDC dc, HeaderFooterRecord& out) {
  if (record_.active) {
    HeaderFooterRecord record = record_;
    for (std::size_t i = 0; i < HeaderFooterRecord::kItemCount; ++i)
      record.positions[i] = IsOn(kItems[i].toPrint) ? PositionOf(kItems[i].position) : -1;
    // The start record leaves out an empty document name; an empty text has nothing to place.
    if (record.documentName.empty()) record.positions[HeaderFooterRecord::kDocumentName] = -1;
    // The device is asked only when the number has a place. Without an answer the item is dropped,
    // so that no made-up number is printed.
    if (record.positions[HeaderFooterRecord::kPageNumber] != -1) {
      if (const auto number = AskDword(dc, kEscapePageNumber)) record.pageNumber = static_cast<std::uint16_t>(*number);
      else record.positions[HeaderFooterRecord::kPageNumber] = -1;
    }
    out = std::move(record);
    return true;
  }

  const std::optional<std::uint32_t> jobId = AskDword(dc, kEscapeJobId);
  if (!jobId || *jobId == 0) return false;
  DWORD needed = 0;
  // The call without a buffer is meant to fail and report the size it needs; any other outcome
  // means there is no job data to read.
  if (GetJobW(printer_, *jobId, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return false;
  // Whole 64-bit words keep the structure's pointers aligned.
  std::vector<std::uint64_t> block((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
  if (!GetJobW(printer_, *jobId, 1, reinterpret_cast<LPBYTE>(block.data()), needed, &needed)) return false;
  // The structure's string pointers point into `block`, which therefore has to live as long as
  // `job` is used.
  const JOB_INFO_1W& job = *reinterpret_cast<const JOB_INFO_1W*>(block.data());

  HeaderFooterRecord record;
  // The default 0 is the code for repeating over the page, so items without a place must be set to
  // -1 explicitly.
  record.positions.fill(-1);
  // Answers whether the item is switched on, not whether it got a place: with an unusable position
  // its text is still filled in, but the position stays -1.
  auto place = [&](HeaderFooterRecord::Item item) {
    if (!IsOn(kItems[item].toPrint)) return false;
    record.positions[item] = PositionOf(kItems[item].position);
    return true;
  };
  if (place(HeaderFooterRecord::kUserName)) record.userName = ToAnsiAndBack(Wide(job.pUserName), kUserNameLimit);
  if (place(HeaderFooterRecord::kUserId)) {
    std::u16string id;
    std::u16string owner;
    if (HasJobAccounting()) {
      if (const std::optional<std::string> selected = SelectedOwnerName()) {
        if (model_) model_->GetCurrentOptionW(*selected, owner);
        id = owner;
      } else {
        id = Wide(job.pUserName);
      }
    } else {
      // An account mode outside the name table gives nullopt, which is not equal to 0, so the
      // user's option is read.
      const std::optional<int> account = HeaderFooterCode(Option("AccountMode"));
      const bool admin = account == 0;
      const std::optional<int> mode =
          HeaderFooterCode(Option(admin ? "SpecifyJobOwnerName_Admin" : "SpecifyJobOwnerName_User"));
      // Mode 7 is "OwnerNameForAllUser", the one mode that takes the entered owner name here. The
      // others, and a failed read, use the job's user and machine name.
      if (mode == 7 && model_ &&
          SUCCEEDED(model_->GetCurrentOptionW(admin ? "JobOwnerName_Admin" : "JobOwnerName_User", owner)))
        id = owner;
      else id = Wide(job.pUserName) + u"\\" + Wide(job.pMachineName);
    }
    record.userId = ToAnsiAndBack(id, kUserIdLimit);
  }
  if (place(HeaderFooterRecord::kDocumentName)) record.documentName = Wide(job.pDocument).substr(0, kDocumentNameLimit);
  // Does not go through `place`, because the position may be set only once the device has answered
  // with a number.
  if (IsOn(kItems[HeaderFooterRecord::kPageNumber].toPrint)) {
    if (const auto number = AskDword(dc, kEscapePageNumber)) {
      record.pageNumber = static_cast<std::uint16_t>(*number);
      record.positions[HeaderFooterRecord::kPageNumber] = PositionOf(kItems[HeaderFooterRecord::kPageNumber].position);
    }
  }
  const bool date = place(HeaderFooterRecord::kDate);
  const bool time = place(HeaderFooterRecord::kTime);
  if (date || time) {
    // The spooler reports the submission time in UTC, and the conversion to local time works on
    // FILETIME, hence the detour. At one hour ahead of UTC, 23:30 is printed as 00:30 of the next
    // day.
    FILETIME utc{};
    FILETIME local{};
    SYSTEMTIME submitted{};
    if (SystemTimeToFileTime(&job.Submitted, &utc) && FileTimeToLocalFileTime(&utc, &local) &&
        FileTimeToSystemTime(&local, &submitted)) {
      if (date) record.date = FormatRecordDate(submitted);
      if (time) record.time = FormatRecordTime(submitted);
    }
  }
  // The record becomes active only if at least one item has a place; items switched on without one
  // do not count.
  for (std::int16_t position : record.positions)
    if (position != -1) record.active = 1;
  out = std::move(record);
  return true;
}

bool CHeaderFooterStamp::GetHeaderFooterFont(LOGFONTW& font, int resolution) {
  font = LOGFONTW{};
  LONG size = 0;
  if (!model_ || FAILED(model_->GetCurrentOptionValue("HFFontSize", &size))) return false;
  std::u16string face;
  if (FAILED(model_->GetCurrentOptionW("HFFont", face))) face.clear();
  FaceSearch search{face, std::nullopt};
  if (!face.empty()) {
    HDC screen = GetDC(nullptr);
    if (screen) {
      EnumFontFamiliesW(screen, face.c_str(), &MatchFace, reinterpret_cast<LPARAM>(&search));
      ReleaseDC(nullptr, screen);
    }
  }
  if (search.found) {
    // A match brings its own character set, weight and quality along; the size and angles are
    // overwritten below.
    font = *search.found;
  } else {
    // The copy adds no terminator; the zeroed LOGFONTW supplies it, because at most 31 units are
    // written.
    const std::size_t units = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    face.copy(font.lfFaceName, units);
    // The character set is one byte; anything else in the string gives 0.
    if (const auto text = ResourceString(model_, kFontCharsetId)) {
      unsigned value = 0;
      // At most three digits keep the value below 1000, so it cannot overflow: "204" is accepted,
      // "300" fails the byte check.
      bool number = !text->empty() && text->size() <= 3;
      for (char16_t c : *text) {
        if (c < u'0' || c > u'9') number = false;
        else value = value * 10 + (c - u'0');
      }
      if (number && value <= 255) font.lfCharSet = static_cast<BYTE>(value);
    }
    font.lfQuality = kProofQuality;
  }
  // The setting is in points: 10 points at 600 dpi give -83, a character height. Width 0 leaves
  // the matching width to GDI.
  font.lfHeight = -MulDiv(size, resolution, 72);
  font.lfWidth = 0;
  font.lfEscapement = 0;
  font.lfOrientation = 0;
  // Bold and italic are only ever added: when a setting is off, the font found above keeps its own
  // weight and slant.
  if (IsOn("HFFontBold")) font.lfWeight = 700;
  if (IsOn("HFFontItalic")) font.lfItalic = 1;
  return true;
}

// Answers 1 when the page is done or has nothing to draw, 0 when the font, the page data or a text
// fails, and -1 when there is no record or the device refuses to begin. Texts drawn before a
// failure stay on the page and in placed_.
int CHeaderFooterStamp::DrawHeaderFooter(HDC dc, const PageStampInfo& page, DWORD escapeInput) {
  placed_.clear();
  pageRecord_ = HeaderFooterRecord{};
  // The work sits in a lambda so that each of its returns still passes the closing escape at the
  // end.
  auto drawStep = [&]() -> int {
    std::u16string format = ResourceString(model_, kPageNumberFormatId).value_or(u"Page %d");
    // The cut may split a placeholder; FormatPositional then prints the remaining "%" as it
    // stands.
    if (format.size() > kFormatLimit) format.resize(kFormatLimit);

    HeaderFooterRecord record;
    std::array<BYTE, HeaderFooterRecord::kSize> bytes{};
    if (ExtEscape(dc, kEscapeReadHeaderFooter, 0, nullptr, static_cast<int>(bytes.size()),
                  reinterpret_cast<LPSTR>(bytes.data())) > 0) {
      record = HeaderFooterRecord::FromBytes(bytes);
      // The renderer's answer is not trusted to place items: a code outside the six (the start
      // record's 0s handed back unchanged would tile an item over the page) places nothing.
      for (std::int16_t& position : record.positions)
        if (!IsHeaderFooterPosition(position)) position = -1;
    } else if (!MakePageRecord(dc, record)) {
      return -1;
    }
    // Kept before the loop below joins items, since joining sets positions to -1 in the local
    // record.
    pageRecord_ = record;
    if (!record.active) return 1;
    BYTE on[4];
    BYTE answer[4] = {};
    qv::StoreLE<std::uint32_t>(on, 1);
    if (ExtEscape(dc, kEscapeHeaderFooterDraw, sizeof on, reinterpret_cast<LPCSTR>(on), sizeof answer,
                  reinterpret_cast<LPSTR>(answer)) <= 0)
      return -1;
    const int resolution = devmode_ ? devmode_->dmPrintQuality : 0;
    if (resolution <= 0) return 1;
    const COLORREF color = HeaderFooterColor(Option("HFFontColor"));
    LOGFONTW font{};
    if (!GetHeaderFooterFont(font, resolution)) return 0;
    CGdiStampDrawer drawer(model_, devmode_, true);
    const bool booklet = Option("PageLayout") == "Booklet";
    const bool noNup = Option("MultipleUp") == "None";
    // Only a booklet with "MultipleUp" at "None" asks the drawer to place each text once; every
    // other layout passes false.
    const bool single = booklet && noNup;

    // In the order of HeaderFooterRecord::Item, because texts and positions are read with the same
    // index.
    std::array<std::u16string, HeaderFooterRecord::kItemCount> texts = {
        record.userName,     record.userId,
        record.documentName, FormatPositional(0, format, {static_cast<int>(record.pageNumber)}),
        record.date,         record.time};
    PageStampInfo current = page;
    for (std::size_t i = 0; i < HeaderFooterRecord::kItemCount; ++i) {
      const std::int16_t position = record.positions[i];
      if (position == -1) continue;
      std::u16string text = texts[i];
      // Later items at the same place are appended: a user name "Ann" and a date "2024/01/05",
      // both at 0x101, give "Ann : 2024/01/05". Their position becomes -1 so that the outer loop
      // does not draw them again. An empty user ID adds no separator.
      for (std::size_t j = i + 1; j < HeaderFooterRecord::kItemCount; ++j) {
        if (record.positions[j] != position) continue;
        if (j != HeaderFooterRecord::kUserId || !texts[j].empty()) text += u" : " + texts[j];
        record.positions[j] = -1;
      }
      // In this layout the page data is asked for again before each text, and the caller's `page`
      // is not used.
      if (booklet && !noNup) {
        std::array<BYTE, PageStampInfo::kSize> pageBytes{};
        BYTE in[4];
        qv::StoreLE<std::uint32_t>(in, escapeInput);
        if (ExtEscape(dc, kEscapePageStampInfo, sizeof in, reinterpret_cast<LPCSTR>(in),
                      static_cast<int>(pageBytes.size()), reinterpret_cast<LPSTR>(pageBytes.data())) <= 0)
          return 0;
        current = PageStampInfo::FromBytes(pageBytes);
      }
      if (!drawer.DrawTextWatermark(dc, current, position, font, text, color, BorderType::kNone, single)) return 0;
      // A joined text is listed once, under the first of its items.
      placed_.push_back({static_cast<HeaderFooterRecord::Item>(i), position, text});
    }
    return 1;
  };
  const int result = drawStep();
  BYTE off[4];
  BYTE answer[4] = {};
  // Sent on each path, even when the opening escape was never reached. Its answer is ignored, so
  // it cannot change the result.
  qv::StoreLE<std::uint32_t>(off, 0);
  ExtEscape(dc, kEscapeHeaderFooterDraw, sizeof off, reinterpret_cast<LPCSTR>(off), sizeof answer,
            reinterpret_cast<LPSTR>(answer));
  return result;
}

}  // namespace Qvpf
