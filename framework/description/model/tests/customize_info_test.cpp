#include "framework/description/model/customize_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/device_model.h"
#include "framework/description/model/device_model_container.h"
#include "framework/description/model/dm_lite_access.h"
#include "framework/description/model/feature.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/tests/installed_printer_fixture.h"
#include "platform/machine/knobs.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

TEST(CustomizeStateTest, KeywordsSetTheFlags) {
  const struct {
    std::vector<const char*> keywords;  // applied in turn to one state
    WORD flags;
    int lastAnswer;
  } rows[] = {
      {{"None"}, 1, 0},
      {{"DefaultOption"}, 2, 0},
      {{"NotChange"}, 6, 0},
      {{"NotChange", "None"}, 1, 0},  // "None" clears the lock
      {{"None", "DefaultOption"}, 3, 0},
      {{"DefaultOption", "NotChange"}, 6, 0},
      {{"notchange"}, 0, 1},            // case matters
      {{"NotChange", "Locked"}, 6, 1},  // an unknown word changes nothing
      {{""}, 0, 1},
  };
  for (const auto& row : rows) {
    CCustomizeState state;
    int answer = -1;
    for (const char* keyword : row.keywords) answer = state.SetFromKeyword(keyword);
    EXPECT_EQ(state.Flags(), row.flags) << row.keywords.back();
    EXPECT_EQ(answer != 0, row.lastAnswer != 0) << row.keywords.back();
    EXPECT_EQ(state.IsLocked(), (row.flags & 4) != 0);
    EXPECT_EQ(state.HasCustomDefault(), (row.flags & 2) != 0);
    EXPECT_EQ(state.IsSet(), row.flags != 0);
  }
}

TEST(CustomizeInfoTest, FlagsDecideWhatIsLockedToTheDefault) {
  // flag (none: no "*CustomizeFlag:"), then the answers for the default option "Mono" and for
  // another option while "Mono" is current.
  const struct {
    const char* flag;
    bool notChange;
    bool customDefault;
    bool fixedToDefault;
    bool fixedToOther;
  } rows[] = {
      {nullptr, false, false, false, false},        {"None", false, false, false, false},
      {"DefaultOption", false, true, false, false}, {"NotChange", true, true, true, false},
      {"notchange", false, false, false, false},    {"Fixed", false, false, false, false},
  };
  for (const auto& row : rows) {
    test::CScriptedModelMgr manager;
    manager.current["ColorMode"] = "Mono";
    manager.featureAttributes[{"ColorMode", "DefaultOption"}] = "Mono";
    if (row.flag) manager.featureAttributes[{"ColorMode", "*CustomizeFlag:"}] = row.flag;
    CCustomizeInfo info(&manager);
    const char* label = row.flag ? row.flag : "(none)";
    EXPECT_EQ(info.IsNotChangeFeature("ColorMode"), row.notChange) << label;
    EXPECT_EQ(info.HasCustomizedDefault("ColorMode"), row.customDefault) << label;
    EXPECT_EQ(info.IsFixedToOption("ColorMode", "Mono"), row.fixedToDefault) << label;
    EXPECT_EQ(info.IsFixedToOption("ColorMode", "Color"), row.fixedToOther) << label;
    EXPECT_TRUE(info.IsDefaultAndCurrentOption("ColorMode", "Mono")) << label;
    EXPECT_FALSE(info.IsDefaultAndCurrentOption("ColorMode", "Color")) << label;
  }
}

TEST(CustomizeInfoTest, LockedFeatureWithoutReadableDefaultIsFixedToNothing) {
  test::CScriptedModelMgr manager;
  manager.featureAttributes[{"Duplex", "*CustomizeFlag:"}] = "NotChange";
  CCustomizeInfo info(&manager);
  EXPECT_TRUE(info.IsNotChangeFeature("Duplex"));
  EXPECT_FALSE(info.IsFixedToOption("Duplex", ""));
  EXPECT_FALSE(info.IsDefaultAndCurrentOption("Duplex", ""));
  std::string text = "kept";
  EXPECT_FALSE(info.GetDefaultOption("Duplex", text));
  EXPECT_EQ(text, "kept");
}

TEST(CustomizeInfoTest, WithoutManagerEveryQuestionAnswersFalse) {
  CCustomizeInfo info(nullptr);
  std::vector<std::string> values;
  EXPECT_EQ(info.GetFeatureValues("ColorMode", "DefaultOption", values), E_FAIL);
  EXPECT_TRUE(values.empty());
  CCustomizeState state;
  EXPECT_FALSE(info.ReadState("ColorMode", state));
  EXPECT_FALSE(info.IsNotChangeFeature("ColorMode"));
  EXPECT_FALSE(info.HasCustomizedDefault("ColorMode"));
  EXPECT_FALSE(info.IsFixedToOption("ColorMode", "Mono"));
  EXPECT_FALSE(info.IsDefaultAndCurrentOption("ColorMode", "Mono"));
}

class DriverCustomizeInfoTest : public qv::test::InstalledPrinterTest {
 protected:
  std::optional<DWORD> StoredKind() {
    DWORD kind = 0;
    if (!GetPrinterDataDword(printer_, u"", u"CustomizedDriver", &kind)) return std::nullopt;
    return kind;
  }
};

TEST_F(DriverCustomizeInfoTest, BuildKindFromTheDescription) {
  const struct {
    const char* productId;  // null: keyword missing
    const char* flag;
    DWORD kind;
  } rows[] = {
      {nullptr, nullptr, 0}, {"X1", nullptr, 1},   {"X1", "False", 1},   {"X1", "True", 1}, {"", "True", 2},
      {nullptr, "True", 2},  {nullptr, "TRUE", 0}, {nullptr, "true", 0}, {"", "", 0},       {nullptr, "False", 0},
  };
  for (const auto& row : rows) {
    test::CScriptedModelMgr manager;
    if (row.productId) manager.deviceAttributes["*PDCTID:"] = row.productId;
    if (row.flag) manager.deviceAttributes["*CustomizedDriver:"] = row.flag;
    ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"CustomizedDriver", 7));  // ignored with a description

    CDriverCustomizeInfo info(&manager, printer_);
    DWORD decided = 0;
    EXPECT_EQ(info.IsCustomized(&decided), row.kind != 0);
    EXPECT_EQ(decided, 1u);
    EXPECT_EQ(info.GetKind(), row.kind);
    ASSERT_TRUE(info.WriteCustomizedDriverFlag());
    EXPECT_EQ(StoredKind(), row.kind);
  }
}

TEST_F(DriverCustomizeInfoTest, WithoutDescriptionThePrinterDataDecides) {
  for (DWORD stored : {0u, 1u, 2u, 5u}) {
    ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"CustomizedDriver", stored));
    CDriverCustomizeInfo info(nullptr, printer_);
    DWORD decided = 0;
    EXPECT_EQ(info.IsCustomized(&decided), stored != 0);
    EXPECT_EQ(decided, 1u);
    EXPECT_EQ(info.GetKind(), stored);
  }
}

TEST_F(DriverCustomizeInfoTest, MissingValueLeavesTheBuildUndecidedAndWritesNothing) {
  CDriverCustomizeInfo info(nullptr, printer_);
  DWORD decided = 5;
  EXPECT_FALSE(info.IsCustomized(&decided));
  EXPECT_EQ(decided, 0u);
  EXPECT_FALSE(info.WriteCustomizedDriverFlag());
  EXPECT_EQ(StoredKind(), std::nullopt);
  std::string value = "kept";
  EXPECT_EQ(info.ReadRootKeyword("*PDCTID:", value), E_FAIL);
  EXPECT_EQ(value, "kept");

  // Once the value exists, the next question decides.
  ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"CustomizedDriver", 2));
  EXPECT_TRUE(info.IsCustomized(&decided));
  EXPECT_EQ(decided, 1u);
}

TEST_F(DriverCustomizeInfoTest, RefusedWriteIsReported) {
  test::CScriptedModelMgr manager;
  manager.deviceAttributes["*PDCTID:"] = "X1";
  CDriverCustomizeInfo info(&manager, printer_);
  machine().SetKnob(qv::knob::kFaultPrinterDataWrite, "1");
  EXPECT_FALSE(info.WriteCustomizedDriverFlag());
  machine().ClearKnob(qv::knob::kFaultPrinterDataWrite);
  EXPECT_EQ(StoredKind(), std::nullopt);
  EXPECT_TRUE(info.WriteCustomizedDriverFlag());
  EXPECT_EQ(StoredKind(), 1u);
}

TEST_F(DriverCustomizeInfoTest, LightAccessorAnswersWithoutManager) {
  const struct {
    const char* root;
    DWORD kind;
  } rows[] = {
      {"*PDCTID: X1\n*CustomizedDriver: False\n", 1},
      {"*CustomizedDriver: True\n", 2},
      {"*CustomizedDriver: TRUE\n", 0},
      {"", 0},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"CustomizedDriver", 7));  // the description decides
    CDeviceDescription_PlugIn_bin description{
        qv::test::PackText(std::string(row.root) + "*Feature: ColorMode\n{\n  *DefaultOption: Mono\n  *Option: Mono\n"
                                                   "  *Option: Color\n}\n")};
    CDMLiteAccess accessor(printer_, &description, nullptr, nullptr, nullptr);
    CDriverCustomizeInfo info(nullptr, printer_, &accessor);
    DWORD decided = 0;
    EXPECT_EQ(info.IsCustomized(&decided), row.kind != 0) << row.root;
    EXPECT_EQ(decided, 1u);
    EXPECT_EQ(info.GetKind(), row.kind) << row.root;

    // "DefaultOption" is asked of the accessor under its keyword.
    std::string option;
    EXPECT_TRUE(CCustomizeInfo(nullptr, &accessor).GetDefaultOption("ColorMode", option));
    EXPECT_EQ(option, "Mono");
  }
}

// The plug-in model of one locked feature.
class LockedFeatureModel : public CDeviceModel {
 public:
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    if (std::string(feature) != "ColorMode") return E_FAIL;
    const std::string key = attribute;
    const std::string* text = key == "*CustomizeFlag:" ? &flag_ : key == "DefaultOption" ? &default_ : nullptr;
    if (!text) return E_FAIL;
    *type = kADT_ASCII;
    *data = reinterpret_cast<BYTE*>(const_cast<char*>(text->c_str()));
    *size = static_cast<DWORD>(text->size() + 1);
    return S_OK;
  }

 private:
  std::string flag_ = "NotChange";
  std::string default_ = "Mono";
};

// A manager that, as its initialisation does, takes the customised-driver flag from the build kind
// and answers feature attributes through the feature object.
class KindManager : public test::CScriptedModelMgr {
 public:
  KindManager() { container_.AddModel(0, new LockedFeatureModel); }
  // The feature object is built once the kind is decided, as the manager's initialisation builds
  // its features: a feature reads its customisation when it is made.
  void Decide(HANDLE printer) {
    customized_ = CDriverCustomizeInfo(this, printer).IsCustomized();
    feature_ = std::make_unique<CFeature>(this, &container_, "ColorMode", 0, FALSE);
  }
  bool IsCustomizedDriver() override { return customized_; }
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    if (!feature_ || std::string(feature) != "ColorMode") return E_FAIL;
    return feature_->GetAttribute(attribute, type, data, size);
  }

 private:
  CDeviceModelContainer container_;
  bool customized_ = false;
  std::unique_ptr<CFeature> feature_;
};

TEST_F(DriverCustomizeInfoTest, OnlyCustomisedBuildsLockTheirFeatures) {
  const struct {
    const char* productId;
    const char* flag;
    DWORD kind;
    bool locked;
  } rows[] = {
      {nullptr, nullptr, 0, false},
      {"X1", nullptr, 1, true},
      {nullptr, "True", 2, true},
      {nullptr, "TRUE", 0, false},
  };
  for (const auto& row : rows) {
    KindManager manager;
    if (row.productId) manager.deviceAttributes["*PDCTID:"] = row.productId;
    if (row.flag) manager.deviceAttributes["*CustomizedDriver:"] = row.flag;
    manager.Decide(printer_);
    EXPECT_EQ(CDriverCustomizeInfo(&manager, printer_).IsCustomized(), row.kind != 0);

    CCustomizeInfo info(&manager);
    EXPECT_EQ(info.IsNotChangeFeature("ColorMode"), row.locked) << row.kind;
    EXPECT_EQ(info.HasCustomizedDefault("ColorMode"), row.locked) << row.kind;
    EXPECT_EQ(info.IsFixedToOption("ColorMode", "Mono"), row.locked) << row.kind;
    EXPECT_FALSE(info.IsFixedToOption("ColorMode", "Color")) << row.kind;
  }
}

}  // namespace
}  // namespace Qvpf
