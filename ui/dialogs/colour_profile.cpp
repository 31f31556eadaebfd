/*
 * Keeps ICC profile files that fail a header check out of a job's colour settings. A path is
 * judged on its length, its name and the first 132 bytes of the file, and the resulting code
 * selects the message shown. Stored paths are judged again when the page is activated and when the
 * constraint hook sees a change that would use them; a newly browsed path is judged before it is
 * stored. The lists and radio buttons own their hook and hand its raw pointer to their display
 * info, so the hook has to be created first and destroyed last.
 */
#include "ui/dialogs/colour_profile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/support/qv_file.h"
#include "platform/kernel/files.h"
#include "platform/kernel/system_folders.h"
#include "platform/outside/qvtavif/icc_signature.h"
#include "ui/controls/file_dialogs.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/pages/dsp_makers.h"

namespace Qvpf {

namespace {

// Texts of their own: the saved-settings files' messages speak of settings files.
constexpr UINT kCannotOpenTitle = 20379, kCannotOpenText = 20380;
constexpr UINT kPathLengthTitle = 20381, kPathLengthText = 20382;
constexpr UINT kRefusedTitle = 20383, kRefusedText = 20384;
constexpr UINT kProfileFilter = 20375, kAllFilesFilter = 20376;
constexpr UINT kProfilePattern = 20377, kAllFilesPattern = 20378;
// CDspInfo_ProFile both tests the base list's states against this value and returns it itself, so
// it must stay the state code the base class uses for a hidden option.
constexpr int kStateHidden = 7;

// Compares exactly four bytes, including the padding space in "RGB " and "Lab ". There is no
// bounds test here: CheckHeader has to reject short headers before it calls this.
bool TagAt(std::span<const std::uint8_t> header, std::size_t offset, std::string_view tag) {
  return std::memcmp(header.data() + offset, tag.data(), 4) == 0;
}

// A missing data manager gives an empty string, which equals none of the option names compared
// here, so callers need no null test of their own.
std::string Value(IDataMgr* dataMgr, const std::string& feature) {
  std::string value;
  if (dataMgr) dataMgr->GetValue(feature, value);
  return value;
}

// A read that does not return exactly S_OK counts as empty, so text left behind by a failed read
// is not taken for a path.
std::u16string WideValue(IDataMgr* dataMgr, const std::string& feature) {
  std::u16string value;
  if (dataMgr && dataMgr->GetCurrentOptionW(feature, value) != S_OK) value.clear();
  return value;
}

// The role's profile back to its fall-back and its file forgotten.
void DropProfile(IDataMgr_UI* dataMgr, const ProfileRole& role) {
  dataMgr->SetValue(role.pathSetting, "");
  // Neither fallback is "FileName", so FindFailingProfile passes over the role from here on and
  // does not report the same file again.
  dataMgr->SetValue(role.profileSetting, role.fallback);
}

std::u16string ResourceText(IDataMgr_UI* dataMgr, UINT id) {
  std::u16string text;
  if (dataMgr) dataMgr->LoadStringFromDlls(StringResourceLibrary(dataMgr), id, text);
  return text;
}

// The filter's description with its first "%s" replaced by the pattern.
std::u16string FilterText(const std::u16string& format, const std::u16string& pattern) {
  std::u16string text = format;
  // With "Profiles (%s)" and "*.icm" the result is "Profiles (*.icm)". A format without "%s" stays
  // as it is.
  if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, pattern);
  return text;
}

}  // namespace

// ---- the check

int CCommCheckICCProFile::Refuse(int code, Reason reason) {
  reason_ = reason;
  return code;
}

std::size_t CCommCheckICCProFile::GetMaxLength() {
  std::vector<std::string> values;
  // Only the first value of the keyword counts. A missing data manager, a failed read and a
  // keyword without values all end at the default.
  if (!dataMgr_ || dataMgr_->GetFeatureKeyword(setting_, "*MaxLength:", values) != S_OK || values.empty())
    return kDefaultMaxLength;
  return ParseMaxLength(values.front());
}

// The whole text must be the number: "120" gives 120, while "120 ", "+120", "12x" and a number too
// large for long long all give 259.
std::size_t CCommCheckICCProFile::ParseMaxLength(std::string_view text) {
  long long limit = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
  // A limit that is no positive number would refuse every file.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || limit < 1) return kDefaultMaxLength;
  return static_cast<std::size_t>(limit);
}

// Works on the text alone and opens nothing, so Check can call it before it touches the file
// system. Both slashes count as separators; a path without one is examined whole, because npos + 1
// wraps to 0.
bool CCommCheckICCProFile::NamesDevice(std::u16string_view path) {
  // The device namespaces name a file only through a drive or "UNC\" ("\\?\C:\x.icm").
  if (path.starts_with(u"\\\\.\\") || path.starts_with(u"\\\\?\\")) {
    const std::u16string_view rest = path.substr(4);
    const bool drive = rest.size() >= 2 && rest[1] == u':';
    // Setting bit 0x20 folds ASCII capitals to small letters, so "UNC\", "unc\" and "Unc\" all
    // match. "\\.\pipe\x" has neither a drive nor this prefix and is reported as a device.
    if (!drive && !(rest.size() >= 4 && (rest[0] | 0x20) == u'u' && (rest[1] | 0x20) == u'n' &&
                    (rest[2] | 0x20) == u'c' && rest[3] == u'\\'))
      return true;
  }
  // The reserved names are devices in every folder and with any extension ("nul.icm").
  std::u16string_view name = path.substr(path.find_last_of(u"\\/") + 1);
  if (name.size() >= 2 && name[1] == u':') name.remove_prefix(2);  // "C:nul"
  // Cutting at the first dot, not the last, matters for names such as "nul.tar.icm", which still
  // comes down to "nul". Trailing spaces go next, so "nul .icm" is caught as well.
  name = name.substr(0, name.find_first_of(u".:"));                // "nul.icm", "COM1:"
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  std::string upper;
  for (const char16_t c : name) {
    if (c > 0x7F) return false;
    upper += static_cast<char>(c >= u'a' && c <= u'z' ? c - 0x20 : c);
  }
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::find(std::begin(kDevices), std::end(kDevices), upper) != std::end(kDevices)) return true;
  // "C:\x\com1.icm" arrives here as "COM1" and matches. "COM0" fails on its digit and "COM10" on
  // its length, so both pass as ordinary file names.
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

// The first failing test decides, so a file with several faults reports the earliest one. `reason`
// is written on every way out, which lets Check pass its own member without resetting it.
int CCommCheckICCProFile::CheckHeader(std::span<const std::uint8_t> header, Reason& reason) {
  if (header.size() < kHeaderSize) {
    reason = Reason::kShort;
    return kShort;
  }
  // The signature settles which of the two valid codes applies, but the code is returned only
  // after the colour space, connection space and device class have passed too.
  int code = 0;
  const qv::outside::IccSignature signature = qv::outside::IccSignatureOf(header.data() + 36);
  if (signature == qv::outside::IccSignature::kStandard) {
    code = kValidAcsp;
  } else if (signature == qv::outside::IccSignature::kEngineVariant) {
    code = kValidEngineVariant;
  } else {
    reason = Reason::kSignature;
    return kBadSignature;
  }
  if (!TagAt(header, 16, "RGB ")) {
    reason = Reason::kColourSpace;
    return kBadClass;
  }
  if (!TagAt(header, 20, "XYZ ") && !TagAt(header, 20, "Lab ")) {
    reason = Reason::kConnectionSpace;
    return kBadConnectionSpace;
  }
  // Shares its code with the colour space test above; only `reason` tells the two apart.
  if (!TagAt(header, 12, "mntr") && !TagAt(header, 12, "scnr")) {
    reason = Reason::kDeviceClass;
    return kBadClass;
  }
  reason = Reason::kValid;
  return code;
}

// The tests run from cheap to costly: length, name, attributes, then the open itself. The name has
// to be judged before GetFileAttributesW, which would otherwise be handed a device path. `code`
// and the stored reason are set on every return.
bool CCommCheckICCProFile::Check(const std::u16string& path, int& code) {
  reason_ = Reason::kValid;
  // The limit is inclusive and counts UTF-16 units: with the default, a path of 259 units passes
  // and one of 260 is refused.
  if (path.empty() || path.size() > GetMaxLength()) {
    code = Refuse(kPathLength, Reason::kPathLength);
    return false;
  }
  // A folder opens on some systems; it never holds a profile. A device or pipe is never opened.
  if (NamesDevice(path)) {
    code = Refuse(kCannotOpen, Reason::kCannotOpen);
    return false;
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  CQvFile file;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !file.Open(path, CQvFile::kModeRead)) {
    code = Refuse(kCannotOpen, Reason::kCannotOpen);
    return false;
  }
  // A large file may hand over the header over several reads.
  std::array<std::uint8_t, kHeaderSize> header{};
  std::size_t read = 0;
  while (read < header.size()) {
    const DWORD got = file.Read(header.data() + read, static_cast<DWORD>(header.size() - read));
    // A read that yields nothing ends the loop, or a file shorter than the header would keep it
    // running for ever.
    if (got == 0) break;
    read += got;
  }
  file.Close();
  // Only the bytes really read are passed on. A 50-byte file gives a span of 50 and so kShort;
  // passing the whole array would present its zero filling as file content and report a bad
  // signature instead.
  code = CheckHeader(std::span<const std::uint8_t>(header.data(), read), reason_);
  return code == kValidAcsp || code == kValidEngineVariant;
}

std::string DescribeProfileReason(CCommCheckICCProFile::Reason reason, int code) {
  using Reason = CCommCheckICCProFile::Reason;
  // There is no default label, so compilers can warn when a new reason is left out. The return
  // after the switch covers values outside the enumeration.
  switch (reason) {
    case Reason::kValid:
      return code == CCommCheckICCProFile::kValidEngineVariant ? "valid engine variant" : "valid acsp";
    case Reason::kPathLength: return "path length";
    case Reason::kCannotOpen: return "cannot open";
    case Reason::kShort: return "short";
    case Reason::kSignature: return "signature";
    case Reason::kColourSpace: return "colour space";
    case Reason::kConnectionSpace: return "connection space";
    case Reason::kDeviceClass: return "device class";
  }
  return "unknown";
}

// ---- the message

std::u16string ProfileFileName(const std::u16string& path) {
  // Only the backslash separates here, unlike in NamesDevice: "C:\p\a.icm" gives "a.icm", but
  // "p/a.icm" gives an empty name.
  const std::size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(slash + 1);
}

bool ShowProfileError(IDataMgr_UI* dataMgr, HWND owner, const std::u16string& path, int code) {
  // A stored path without a folder is no file the user chose: it goes without a word.
  if (!dataMgr || path.find(u'\\') == std::u16string::npos) return false;
  UINT title = kRefusedTitle, text = kRefusedText;
  if (code == CCommCheckICCProFile::kCannotOpen) {
    title = kCannotOpenTitle;
    text = kCannotOpenText;
  } else if (code == CCommCheckICCProFile::kPathLength) {
    title = kPathLengthTitle;
    text = kPathLengthText;
  }
  CCstMessage_10(dataMgr, StringResourceLibrary(dataMgr), owner, ProfileFileName(path), kCstStyleWarning)
      .ShowWithArgs(title, text);
  return true;
}

// `failure` is written only when the result is true. It keeps a pointer to `role`, so the role
// must outlive it; the callers here pass the two constant roles.
bool FindFailingFile(IDataMgr_UI* dataMgr, const ProfileRole& role, FailingProfile& failure) {
  const std::u16string path = WideValue(dataMgr, role.pathSetting);
  if (!dataMgr || path.empty()) return false;
  int code = 0;
  if (CCommCheckICCProFile(dataMgr, role.pathSetting).Check(path, code)) return false;
  failure = {&role, path, code};
  return true;
}

bool FindFailingProfile(IDataMgr_UI* dataMgr, const ProfileRole& role, FailingProfile& failure) {
  // The option is compared first, so the file is not opened while the role uses something else.
  return Value(dataMgr, role.profileSetting) == "FileName" && FindFailingFile(dataMgr, role, failure);
}

// ---- the hook

std::vector<FailingProfile> CCstHandler_ProFile::FailingFilesOf(const std::string& feature, const std::string& option) {
  std::vector<FailingProfile> failing;
  // Changing "ProFileSettings" to "ICCFile" can yield both roles. Changing "ProfileMonitor" to
  // "FileName" yields the monitor at most, since the feature does not match the other role.
  const bool allRoles = feature == "ProFileSettings" && option == "ICCFile";
  for (const ProfileRole* role : {&kMonitorRole, &kInputImageRole}) {
    FailingProfile failure{};
    // The profile settings change to files: each role that names one; a role changes to its file.
    const bool found =
        allRoles ? FindFailingProfile(dataMgr_, *role, failure)
                 : option == "FileName" && feature == role->profileSetting && FindFailingFile(dataMgr_, *role, failure);
    if (found) failing.push_back(failure);
  }
  return failing;
}

// The level is only ever raised, and it is compared before the files are read, so an answer that
// is already strict enough costs no file access.
bool CCstHandler_ProFile::WhyConstrained(int a, int b, const std::string& feature, const std::string& option,
                                         CWhyCstInfo& why) {
  if (!CCstHandler_Override::WhyConstrained(a, b, feature, option, why)) return false;
  // A stricter answer of the rules stands.
  if (why.GetLevel() < kCstLevelSilentChange && !FailingFilesOf(feature, option).empty())
    why.SetLevel(kCstLevelSilentChange);
  return true;
}

bool CCstHandler_ProFile::ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                                        CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::ResolveChange(a, b, feature, option, solutions)) return false;
  for (const FailingProfile& failing : FailingFilesOf(feature, option)) {
    // An entry in the list proves that there is a data manager, because FindFailingFile returns
    // false without one. The entry holds its own copy of the path, so the message below can still
    // name the file after this write.
    dataMgr_->SetValue(failing.role->pathSetting, "");
    ShowProfileError(dataMgr_, owner_, failing.path, failing.code);
    std::vector<std::string> defaults;
    // The path is written directly, but the profile option goes through the solutions, so that it
    // is part of the change being resolved. If the default cannot be read, no solution is added
    // for the role.
    if (dataMgr_->GetFeatureKeyword(failing.role->profileSetting, "DefaultOption", defaults) == S_OK &&
        !defaults.empty())
      solutions.SetSolution(failing.role->profileSetting, defaults.front());
  }
  return true;
}

// ---- the page

LRESULT CDlgProFileSettings::OnSetActive(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (dataMgr && Value(dataMgr, "ProFileSettings") == "ICCFile") {
    // The roles are handled independently, so two failing files give two messages. Each role is
    // dropped before its message appears, and both are settled before the base class activates the
    // page.
    for (const ProfileRole* role : {&kMonitorRole, &kInputImageRole}) {
      FailingProfile failing{};
      if (!FindFailingProfile(dataMgr, *role, failing)) continue;
      DropProfile(dataMgr, *role);
      ShowProfileError(dataMgr, GetWindow(), failing.path, failing.code);
    }
  }
  return CDspPropPage::OnSetActive(message);
}

// ---- the radio buttons and the lists

CRadioButtons_ProFileSettings::~CRadioButtons_ProFileSettings() { SetDspInfo(nullptr); }

bool CRadioButtons_ProFileSettings::Initialize(CToolTip* toolTip) {
  // A second call must not replace the hook, since the existing display info still points to it.
  if (HasDspInfo()) return true;
  const bool available = CRadioButtons::Initialize(toolTip);
  if (!available) return false;
  IDataMgr_UI* dataMgr = GetDataMgr();
  // The hook wraps the data manager's own handler, so the ordinary rules are still asked first. It
  // must exist before the next line passes its raw pointer on.
  hook_ = std::make_unique<CCstHandler_ProFile>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr, GetDlgWindow());
  SetDspInfo(std::unique_ptr<CDspInfo>(CreateDspInfo(dataMgr, LayoutFeature(), hook_.get())));
  return available;
}

std::u16string CDspInfo_ProFile::FileName() const {
  return ProfileFileName(WideValue(const_cast<CDspInfo_ProFile*>(this)->GetDataMgr(), pathSetting_));
}

const std::u16string& CDspInfo_ProFile::GetOptionDisplayName(unsigned index) const {
  if (GetOptionName(index) != "FileName") return CDspInfo_Select::GetOptionDisplayName(index);
  // The function returns a reference, so the text needs a home that outlives the call. The next
  // request for the "FileName" option overwrites it.
  fileText_ = FileName();
  return fileText_;
}

bool CDspInfo_ProFile::Listed(unsigned index) const {
  // Asks the base class explicitly: this class's own GetOptionState calls Listed, and the two
  // would recurse without end.
  if (CDspInfo_Select::GetOptionState(index) == kStateHidden) return false;
  return GetOptionName(index) != "FileName" || !FileName().empty();
}

int CDspInfo_ProFile::GetOptionState(unsigned index) const {
  return Listed(index) ? CDspInfo_Select::GetOptionState(index) : kStateHidden;
}

// Counting the listed options in front of the end index counts them all.
unsigned CDspInfo_ProFile::CountVisible() const { return GetVisiblePosition(GetCount()); }

// The inverse of GetVisiblePosition for listed options. If option 1 of three is hidden, visible
// position 1 gives index 2, and index 2 gives position 1 again. A position past the end gives 0,
// which cannot be told from a real index 0.
unsigned CDspInfo_ProFile::VisibleToIndex(unsigned visible) const {
  unsigned seen = 0;
  for (unsigned i = 0; i < GetCount(); ++i) {
    if (!Listed(i)) continue;
    if (seen++ == visible) return i;
  }
  return 0;
}

unsigned CDspInfo_ProFile::GetVisiblePosition(unsigned index) const {
  unsigned position = 0;
  for (unsigned i = 0; i < index && i < GetCount(); ++i)
    if (Listed(i)) ++position;
  return position;
}

// Members of this class are destroyed before the base class is, so without this call the display
// info would be left pointing to a hook that is gone.
CComboBox_ProFile::~CComboBox_ProFile() { SetDspInfo(nullptr); }

bool CComboBox_ProFile::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  const bool available = CComboBox::Initialize(toolTip);
  if (!available) return false;
  IDataMgr_UI* dataMgr = GetDataMgr();
  const std::string feature = LayoutFeature();
  // Any feature other than the input image's setting is treated as the monitor's.
  const char* path = feature == kInputImageRole.profileSetting ? kInputImageRole.pathSetting : kMonitorRole.pathSetting;
  hook_ = std::make_unique<CCstHandler_ProFile>(dataMgr ? dataMgr->GetCstHandler() : nullptr, dataMgr, GetDlgWindow());
  // Bound by the first refresh, which then fills the list.
  SetDspInfo(std::make_unique<CDspInfo_ProFile>(dataMgr, hook_.get(), path));
  return available;
}

void CComboBox_ProFile::Refresh(UINT flags, bool valueChanged) {
  if (auto* info = dynamic_cast<CDspInfo_ProFile*>(GetDspInfo())) {
    std::u16string file = info->FileName();
    // Compares the file name alone, since that is all the list shows: the same name in another
    // folder causes no rebuild. `shownFile_` starts empty, so the first refresh with a stored file
    // sets the flag.
    if (file != shownFile_) {
      shownFile_ = std::move(file);
      flags |= kCtrlOptionStatesChanged;
    }
  }
  CComboBox::Refresh(flags, valueChanged);
}

// ---- the browse buttons

const ProfileRole& CButton_BrowseProFile::Role() const {
  return GetLayoutName() == "BTN_C002_InputImage" ? kInputImageRole : kMonitorRole;
}

bool CButton_BrowseProFile::Browse() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  const ProfileRole& role = Role();
  constexpr UINT kSystemChars = 260;
  WCHAR system[kSystemChars] = {};
  const UINT length = GetSystemDirectoryW(system, kSystemChars);
  // GetSystemDirectoryW returns 0 on failure and the required size when the buffer is too small,
  // so only a length between 1 and 259 means that the buffer holds a path. "C:\Windows\System32"
  // gives 19 and passes. Otherwise the dialog gets an empty initial folder.
  const std::u16string start =
      length > 0 && length < kSystemChars ? std::u16string(system) + u"\\Spool\\Drivers\\Color" : std::u16string();
  std::u16string title;
  dataMgr->GetFeatureDisplayName("ProFileBrowseTitle", title);
  const std::u16string profiles = ResourceText(dataMgr, kProfilePattern);
  const std::u16string everything = ResourceText(dataMgr, kAllFilesPattern);
  for (;;) {
    // Each round builds a new dialog, so after a refusal the user starts again from the same
    // initial folder.
    CCommOpenFileDlg dialog(GetDlgWindow(), dataMgr, 0);
    dialog.AddFilter(FilterText(ResourceText(dataMgr, kProfileFilter), profiles), profiles);
    dialog.AddFilter(FilterText(ResourceText(dataMgr, kAllFilesFilter), everything), everything);
    dialog.SetInitialFolder(start);
    dialog.SetTitle(title);
    std::u16string folder, fileName;
    // The stand-in's file dialog cancels once its answers run out, so the loop always ends.
    if (!dialog.Show(folder, fileName)) return false;
    // The two parts are joined as they come; no separator is added here.
    const std::u16string path = folder + fileName;
    int code = 0;
    if (CCommCheckICCProFile(dataMgr, role.pathSetting).Check(path, code)) {
      // The path is stored before the option. In the reverse order the role would briefly use
      // "FileName" with the previous path, which has not been checked here.
      dataMgr->SetCurrentOptionW(role.pathSetting, path);
      dataMgr->SetValue(role.profileSetting, "FileName");
      return true;
    }
    ShowProfileError(dataMgr, GetDlgWindow(), path, code);
  }
}

LRESULT CButton_BrowseProFile::OnCommand(CMsgInfo* message) {
  Browse();
  // The update is posted after a cancel too, because the result of Browse is not looked at.
  if (message) message->PostUpdate();
  return 1;
}

// ---- the maker tables

void RegisterColourProfileClasses() {
  // The names are views of string literals, which outlive this local table.
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CRadioButtons_ProFileSettings", &MakePlain<CRadioButtons_ProFileSettings, 3>},
      {"CComboBox_ProFile", &MakePlain<CComboBox_ProFile>},
      {"CButton_BrowseProFile", &MakeWithPageLayout<CButton_BrowseProFile, 0>},
  };
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
  RegisterPropPageMaker("CTAB_C002_ProFileSettings", &MakeDisplay<CDspPropPage, CDlgProFileSettings>);
}

}  // namespace Qvpf
