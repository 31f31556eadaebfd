// The colour-profile page: the ICC profiles a job uses for the monitor and for input images, each a
// file of the user's choice that must hold an RGB display or scanner profile.
//
// CCommCheckICCProFile judges one path against its setting's "*MaxLength:" (259 characters when the
// description gives none, or gives 0, a negative value or no number: a Windows path less its
// terminator, which is what the renderer reads back) and the 132-byte header, in this order:
//   length 0 or over the maximum -10; the file cannot be opened (missing, a folder, a device or pipe,
//   unreadable) -2;
//   fewer than 132 bytes -3; signature at 36 "acsp" 1, the engine's variant "ticc" or "nicc" 2
//   (platform/outside/qvtavif/icc_signature.h), anything else -5; colour space at
//   16 not "RGB " -6; connection space at 20 neither "XYZ " nor "Lab " -7; device class at 12
//   neither "mntr" nor "scnr" -6. Only 1 and 2 are valid. The file is open only for the read.
// ShowProfileError names the file (the part after the last "\") in message 10: -2 with texts
// 20379/20380, -10 with 20381/20382, any other code 20383/20384 ("Profile Refused"). A path without
// "\" shows nothing.
//
// Two roles share the page: the monitor ("ProfileMonitor" + "MonitorICCSetting", falling back to
// "None") and the input image ("ProfileInputImage" + "InputImageICCSetting", falling back to
// "Monitor"). A stored file that no longer passes is cleared, its role falls back and the user is
// told, when the page is shown and when a change would bring the file into use (CCstHandler_ProFile).
// The browse buttons ask until the user picks a valid file or cancels; a refused file is never
// stored.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/radio_buttons.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

class IDataMgr;
class IDataMgr_UI;

class CCommCheckICCProFile {
 public:
  enum Code : int {
    kValidAcsp = 1,
    kValidEngineVariant = 2,
    kCannotOpen = -2,
    kShort = -3,
    kBadSignature = -5,
    kBadClass = -6,
    kBadConnectionSpace = -7,
    kPathLength = -10,
  };
  // Why a file was refused: -6 stands both for the colour space and for the device class.
  enum class Reason {
    kValid,
    kPathLength,
    kCannotOpen,
    kShort,
    kSignature,
    kColourSpace,
    kConnectionSpace,
    kDeviceClass
  };

  static constexpr std::size_t kHeaderSize = 132;
  static constexpr std::size_t kDefaultMaxLength = 259;

  // `setting`: the path setting whose "*MaxLength:" limits the path.
  CCommCheckICCProFile(IDataMgr* dataMgr, std::string setting) : dataMgr_(dataMgr), setting_(std::move(setting)) {}
  virtual ~CCommCheckICCProFile() = default;

  // True for a valid file; `code` is the code above either way.
  virtual bool Check(const std::u16string& path, int& code);
  virtual std::size_t GetMaxLength();
  Reason LastReason() const { return reason_; }

  // The limit a "*MaxLength:" text gives: a positive whole number, else kDefaultMaxLength.
  static std::size_t ParseMaxLength(std::string_view text);
  // Whether a path names a device or pipe rather than a file ("\\.\COM1", "\\.\pipe\x", "NUL",
  // "C:\x\com1.icm"): such a path is never opened, since its reads may wait for ever.
  static bool NamesDevice(std::u16string_view path);

  // The header's verdict alone (a header shorter than 132 bytes is -3).
  static int CheckHeader(std::span<const std::uint8_t> header, Reason& reason);

 private:
  int Refuse(int code, Reason reason);

  IDataMgr* dataMgr_;
  std::string setting_;
  Reason reason_ = Reason::kValid;
};

// What a reason means in one word or two ("valid acsp", "colour space", "path length").
std::string DescribeProfileReason(CCommCheckICCProFile::Reason reason, int code);

// The text after the last "\"; empty when the path has none.
std::u16string ProfileFileName(const std::u16string& path);

// The file-refused message for `path`; false when nothing was shown.
bool ShowProfileError(IDataMgr_UI* dataMgr, HWND owner, const std::u16string& path, int code);

struct ProfileRole {
  const char* profileSetting;
  const char* pathSetting;
  const char* fallback;
};
inline constexpr ProfileRole kMonitorRole{"ProfileMonitor", "MonitorICCSetting", "None"};
inline constexpr ProfileRole kInputImageRole{"ProfileInputImage", "InputImageICCSetting", "Monitor"};

// A role whose file is named and fails the check: its old path and the check's code.
struct FailingProfile {
  const ProfileRole* role;
  std::u16string path;
  int code;
};

// Checks the role's stored file when the path is not empty; true with `failure` filled when that
// file fails.
bool FindFailingFile(IDataMgr_UI* dataMgr, const ProfileRole& role, FailingProfile& failure);
// The same, only while the role's profile option is "FileName".
bool FindFailingProfile(IDataMgr_UI* dataMgr, const ProfileRole& role, FailingProfile& failure);

// The rules of the radio buttons and of the two profile lists: a change that would bring a failing
// file into use ("ProFileSettings" to "ICCFile", or a role's profile to "FileName") is a silent change
// (level 1) whose resolution clears the file, tells the user and takes the role's default instead.
class CCstHandler_ProFile : public CCstHandler_Override {
 public:
  CCstHandler_ProFile(ICstHandler* inner, IDataMgr_UI* dataMgr, HWND owner)
      : CCstHandler_Override(inner), dataMgr_(dataMgr), owner_(owner) {}

  bool WhyConstrained(int a, int b, const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  bool ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

  // The roles whose files the change would bring into use and that fail.
  std::vector<FailingProfile> FailingFilesOf(const std::string& feature, const std::string& option);

 private:
  IDataMgr_UI* dataMgr_;
  HWND owner_;
};

class CDlgProFileSettings : public CDspPropPage {
 public:
  using CDspPropPage::CDspPropPage;
  // With "ProFileSettings" "ICCFile", each role's failing file is cleared, the role falls back and
  // the message is shown; then the page's own activation.
  LRESULT OnSetActive(CMsgInfo* message) override;
};

class CRadioButtons_ProFileSettings : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  // The display info goes before the hook it asks.
  ~CRadioButtons_ProFileSettings() override;
  bool Initialize(CToolTip* toolTip) override;
  CCstHandler_ProFile* GetHook() const { return hook_.get(); }

 private:
  std::unique_ptr<CCstHandler_ProFile> hook_;
};

// The option list of a profile role, where "FileName" shows the stored file's name and is left out
// while there is none.
class CDspInfo_ProFile : public CDspInfo_Select {
 public:
  CDspInfo_ProFile(IDataMgr_UI* dataMgr, ICstHandler* handler, std::string pathSetting)
      : CDspInfo_Select(dataMgr, handler), pathSetting_(std::move(pathSetting)) {}

  const std::u16string& GetOptionDisplayName(unsigned index) const override;
  int GetOptionState(unsigned index) const override;
  unsigned CountVisible() const override;
  unsigned VisibleToIndex(unsigned visible) const override;
  unsigned GetVisiblePosition(unsigned index) const override;

  std::u16string FileName() const;

 private:
  bool Listed(unsigned index) const;

  std::string pathSetting_;
  mutable std::u16string fileText_;
};

class CComboBox_ProFile : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_ProFile() override;
  bool Initialize(CToolTip* toolTip) override;
  // The list is rebuilt when the file name it shows is no longer the stored one.
  void Refresh(UINT flags, bool valueChanged) override;
  CCstHandler_ProFile* GetHook() const { return hook_.get(); }

 private:
  std::unique_ptr<CCstHandler_ProFile> hook_;
  std::u16string shownFile_;
};

class CButton_BrowseProFile : public CButton {
 public:
  using CButton::CButton;
  // The browse loop; 1.
  LRESULT OnCommand(CMsgInfo* message) override;
  // Asks until a valid file is stored (true) or the user cancels (false).
  bool Browse();
  const ProfileRole& Role() const;
};

// Fills the maker tables with the classes above. Called by RegisterDialogClasses.
void RegisterColourProfileClasses();

}  // namespace Qvpf
