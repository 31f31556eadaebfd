#include "framework/settings/devmode/modify_devmode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "framework/description/model/dm_lite_access.h"
#include "framework/description/support/core_driver_kind.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

constexpr DWORD kScale = 0x10;
constexpr DWORD kColor = 0x800;
constexpr DWORD kCollate = 0x8000;
constexpr DWORD kIcmMethod = 0x800000;

// The settings of one DEVMODE as the passes see them: every feature a text, "DMFields" a number.
class FakeAccessor : public CDMLiteAccess {
 public:
  explicit FakeAccessor(std::map<std::string, std::string> options)
      : CDMLiteAccess(nullptr, nullptr, nullptr, nullptr, nullptr), options_(std::move(options)) {}
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = options_.find(feature);
    if (it == options_.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = options_.find(feature);
    if (it == options_.end()) return E_FAIL;
    *value = std::atol(it->second.c_str());
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    if (!options_.count(feature)) return E_FAIL;
    options_[feature] = option;
    return S_OK;
  }
  HRESULT SetOptionByNumber(const std::string& feature, int value) override {
    return SetCurrentOption(feature, std::to_string(value));
  }
  std::string Of(const std::string& feature) const {
    auto it = options_.find(feature);
    return it == options_.end() ? "<none>" : it->second;
  }
  DWORD Fields() const { return static_cast<DWORD>(std::strtoul(Of("DMFields").c_str(), nullptr, 10)); }

 private:
  std::map<std::string, std::string> options_;
};

std::string Fields(DWORD fields) { return std::to_string(fields); }

class ModifyDevmodeTest : public qv::test::MachineTest {
 protected:
  void TearDown() override {
    SetCoreDriverKindFlag(kCoreDriverKindUnknown);
    MachineTest::TearDown();
  }
};

TEST_F(ModifyDevmodeTest, InputBinAndDefaultSourceFollowEachOtherForApplicationTraySelection) {
  SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  const struct {
    const char* name;
    const char* method;
    const char* inputBin;
    const char* defaultSource;
    bool toPublic;
    const char* wantInputBin;
    const char* wantDefaultSource;
  } cases[] = {
      {"applying copies the bin out", "Application", "Tray2", "Tray1", true, "Tray2", "Tray2"},
      {"showing copies the source in", "Application", "Tray2", "Tray3", false, "Tray3", "Tray3"},
      {"a form source is not copied in", "Application", "Tray2", "FormSource", false, "Tray2", "FormSource"},
      {"a form source is copied out", "Application", "FormSource", "Tray1", true, "FormSource", "FormSource"},
      {"other selection methods leave both", "Printer", "Tray2", "Tray1", true, "Tray2", "Tray1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAccessor accessor({{"PaperTraySelectionMethod", c.method},
                           {"InputBin", c.inputBin},
                           {"DefaultSource", c.defaultSource}});
    CModifyDevmode modify(&accessor);
    EXPECT_TRUE(modify.SyncInputBin(c.toPublic ? "DefaultSource" : "InputBin"));
    EXPECT_EQ(accessor.Of("InputBin"), c.wantInputBin);
    EXPECT_EQ(accessor.Of("DefaultSource"), c.wantDefaultSource);
  }
  FakeAccessor unreadable({{"InputBin", "Tray2"}, {"DefaultSource", "Tray1"}});
  EXPECT_FALSE(CModifyDevmode(&unreadable).SyncInputBin("DefaultSource"));
  EXPECT_TRUE(CModifyDevmode(&unreadable).SyncInputBin("OutputBin"));
}

TEST_F(ModifyDevmodeTest, MergePassGivesIcmMethodAndZoomBitsOnUnidrv) {
  SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  const struct {
    const char* name;
    std::map<std::string, std::string> options;
    const char* icm;
    DWORD fields;
  } cases[] = {
      {"ICM adjustment with zoom",
       {{"ICMMethod", "None"}, {"ImageAdjustmentMode", "ICMAdjustment"}, {"ApplyZoomToApplication", "On"},
        {"DMFields", Fields(kColor)}},
       "System", kColor | kIcmMethod | kScale},
      {"a QNT general page takes none",
       {{"ICMMethod", "System"}, {"PDLKind", "QNT"}, {"GraphicsMode", "General"},
        {"ImageAdjustmentMode", "ICMAdjustment"}, {"ApplyZoomToApplication", "Off"}, {"DMFields", Fields(kScale)}},
       "None", kIcmMethod},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAccessor accessor(c.options);
    EXPECT_TRUE(CModifyDevmode(&accessor).SyncAfterMerge(nullptr));
    EXPECT_EQ(accessor.Of("ICMMethod"), c.icm);
    EXPECT_EQ(accessor.Fields(), c.fields);
  }
  // A missing feature fails its rule; the other rule of the pass still runs.
  FakeAccessor partial({{"ApplyZoomToApplication", "On"}, {"DMFields", "0"}});
  EXPECT_FALSE(CModifyDevmode(&partial).SyncAfterMerge(nullptr));
  EXPECT_EQ(partial.Fields(), kScale);
}

TEST_F(ModifyDevmodeTest, PostScriptCollationNeedsSpoolingOrAStorageDevice) {
  SetCoreDriverKindFlag(kCoreDriverKindPScript);
  const struct {
    const char* name;
    std::map<std::string, std::string> options;
    DWORD fields;
  } cases[] = {
      {"neither spooling nor a disk", {{"Collate", "On"}, {"MetafileSpool", "False"}, {"HardDisk", "False"}, {"RamDisk", "False"}}, 0},
      {"a hard disk that cannot be read counts as one", {{"Collate", "On"}, {"MetafileSpool", "False"}, {"RamDisk", "False"}}, kCollate},
      {"a RAM disk", {{"Collate", "On"}, {"MetafileSpool", "False"}, {"HardDisk", "False"}, {"RamDisk", "True"}}, kCollate},
      {"spooling", {{"Collate", "On"}, {"MetafileSpool", "True"}, {"HardDisk", "False"}, {"RamDisk", "False"}}, kCollate},
      {"not collated", {{"Collate", "Off"}, {"MetafileSpool", "False"}, {"HardDisk", "False"}, {"RamDisk", "False"}}, kCollate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = c.options;
    options["DMFields"] = Fields(kCollate);
    FakeAccessor accessor(options);
    EXPECT_TRUE(CModifyDevmode(&accessor).SyncAfterMerge(nullptr));
    EXPECT_EQ(accessor.Fields(), c.fields);
  }
}

TEST_F(ModifyDevmodeTest, LimitedColourForcesGrayAndAMonoPublicColour) {
  SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  const struct {
    const char* name;
    std::map<std::string, std::string> options;
    const char* output;
    const char* publicColor;
  } cases[] = {
      {"limited, halftone off", {{"OutputColor", "Color"}, {"LimitColorMode", "On"}, {"HalftonePrint", "Off"}}, "Gray", "Mono"},
      {"limited, halftone on", {{"OutputColor", "Color"}, {"LimitColorMode", "On"}, {"HalftonePrint", "On"}}, "Gray", "Color"},
      {"not limited", {{"OutputColor", "Color"}, {"LimitColorMode", "Off"}, {"HalftonePrint", "Off"}}, "Color", "Color"},
      {"the application's colour", {{"OutputColor", "Gray"}, {"LimitColorMode", "Off"}, {"ApplicationSpecifyDmColor", "On"}}, "Gray", "Mono"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = c.options;
    options["ColorMode"] = "Color";
    FakeAccessor accessor(options);
    EXPECT_TRUE(CModifyDevmode(&accessor).SyncColorToPublic());
    EXPECT_EQ(accessor.Of("OutputColor"), c.output);
    EXPECT_EQ(accessor.Of("ColorMode"), c.publicColor);
  }
  // The public colour comes back into the model only where the application may set it.
  FakeAccessor fromPublic({{"OutputColor", "Color"}, {"ApplicationSpecifyDmColor", "On"}, {"LimitColorMode", "Off"},
                           {"ColorMode", "Mono"}, {"DMFields", Fields(kColor)}});
  EXPECT_TRUE(CModifyDevmode(&fromPublic).SyncColorFromPublic());
  EXPECT_EQ(fromPublic.Of("OutputColor"), "Gray");
}

TEST_F(ModifyDevmodeTest, TrueTypeSettingsFollowEachOther) {
  const struct {
    const char* target;
    const char* trueTypeFont;
    const char* ttOption;
    const char* want;
  } cases[] = {
      {"TTOption", "UseTrueTypeFont", "SubDev", "Bitmap"},
      {"TTOption", "UsePrinterFont", "Bitmap", "SubDev"},
      {"TrueTypeFont", "UsePrinterFont", "Bitmap", "UseTrueTypeFont"},
      {"TrueTypeFont", "UseTrueTypeFont", "SubDev", "UseTrueTypeFontReplacePrinterFont"},
      {"TrueTypeFont", "UsePrinterFont", "SubDev", "SubDev"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.trueTypeFont + " " + c.ttOption);
    FakeAccessor accessor({{"TrueTypeFont", c.trueTypeFont}, {"TTOption", c.ttOption}});
    EXPECT_TRUE(CModifyDevmode(&accessor).SyncTrueTypeFont(c.target));
    EXPECT_EQ(accessor.Of(c.target), c.want);
  }
  FakeAccessor accessor({{"TrueTypeFont", "UseTrueTypeFont"}, {"TTOption", "SubDev"}});
  EXPECT_FALSE(CModifyDevmode(&accessor).SyncTrueTypeFont("OutputBin"));
}

TEST_F(ModifyDevmodeTest, SheetPassesOverTheAccessorRunEveryRule) {
  SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  FakeAccessor accessor({{"TrueTypeFont", "UseTrueTypeFont"},
                         {"TTOption", "SubDev"},
                         {"PaperTraySelectionMethod", "Printer"},
                         {"ICMMethod", "System"},
                         {"ImageAdjustmentMode", "None"},
                         {"OutputColor", "Gray"},
                         {"HalftonePrint", "Off"},
                         {"ColorMode", "Color"},
                         {"ApplyZoomToApplication", "On"},
                         {"PaperSize", "A4"},
                         {"ChangePaperInfoHandling", "On"},
                         {"DMFields", "0"}});
  EXPECT_TRUE(CModifyDevmode(&accessor).SyncPublicFromModel());
  EXPECT_EQ(accessor.Of("TTOption"), "Bitmap");
  EXPECT_EQ(accessor.Of("ICMMethod"), "None");
  EXPECT_EQ(accessor.Of("ColorMode"), "Mono");
  EXPECT_EQ(accessor.Fields(), kIcmMethod | kScale | 0xC);
  // The model-side pass needs the manager for the paper size; over the accessor it reports that.
  EXPECT_FALSE(CModifyDevmode(&accessor).SyncModelFromPublic());
  EXPECT_EQ(accessor.Of("TrueTypeFont"), "UseTrueTypeFont");
}

}  // namespace
}  // namespace Qvpf
