/*
 * Runs the sync passes of CModifyDevmode, which keep the driver's own settings and the public
 * DEVMODE fields in step, over settings held in memory. A test seeds a fake with feature texts,
 * runs a sync call and reads the outcome from the same fake. FakeAccessor serves the rules that
 * need current options alone, while FakeManager adds the form ids and dimensions the paper-size
 * rule searches. Both refuse to write a feature they were not seeded with, so a test must list
 * what a rule writes as well as what it reads. The core driver kind must be set before a rule that
 * depends on it runs.
 */
#include "framework/settings/devmode/modify_devmode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>
#include <string>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/dm_lite_access.h"
#include "framework/description/support/core_driver_kind.h"
#include "platform/base/byte_order.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

// Bits of dmFields as the Windows DEVMODE defines them: DM_SCALE, DM_COLOR, DM_COLLATE and
// DM_ICMMETHOD. The expected masks below are built from these, so kColor | kIcmMethod | kScale is
// 0x800810.
constexpr DWORD kScale = 0x10;
constexpr DWORD kColor = 0x800;
constexpr DWORD kCollate = 0x8000;
constexpr DWORD kIcmMethod = 0x800000;

// The settings of one DEVMODE as the passes see them: every feature a text, "DMFields" a number.
class FakeAccessor : public CDMLiteAccess {
 public:
  // The base class gets null for each of its arguments, so the tests rest on the overrides below
  // and on the map, not on a real DEVMODE.
  explicit FakeAccessor(std::map<std::string, std::string> options)
      : CDMLiteAccess(nullptr, nullptr, nullptr, nullptr, nullptr), options_(std::move(options)) {}
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = options_.find(feature);
    if (it == options_.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  // Text that is not a number still succeeds and reads as 0, as atol has it: "On" gives 0. E_FAIL
  // means a missing feature, and the target then keeps its value.
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = options_.find(feature);
    if (it == options_.end()) return E_FAIL;
    *value = std::atol(it->second.c_str());
    return S_OK;
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    // A missing feature is an error and is not added, so a rule that writes an unexpected feature
    // fails instead of passing unnoticed.
    if (!options_.count(feature)) return E_FAIL;
    options_[feature] = option;
    return S_OK;
  }
  // Numbers are stored as decimal text, which is the form Fields() parses back.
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

// The inverse of FakeAccessor::Fields(), used to seed "DMFields": kScale becomes "16".
std::string Fields(DWORD fields) { return std::to_string(fields); }

class ModifyDevmodeTest : public qv::test::MachineTest {
 protected:
  // The driver kind is set through a free function and not on an object the test owns, so it goes
  // back to unknown here; otherwise the next test could run under the kind this one chose.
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
    // The argument names the setting to be written, not the one read: "DefaultSource" copies
    // InputBin out to it, "InputBin" copies DefaultSource in. In the first row Tray2 therefore
    // replaces Tray1. A row that copies nothing still returns true, so the texts have to be
    // checked as well.
    EXPECT_TRUE(modify.SyncInputBin(c.toPublic ? "DefaultSource" : "InputBin"));
    EXPECT_EQ(accessor.Of("InputBin"), c.wantInputBin);
    EXPECT_EQ(accessor.Of("DefaultSource"), c.wantDefaultSource);
  }
  // With no "PaperTraySelectionMethod" to read, the rule cannot decide and reports failure. A
  // target that is neither of the two settings is no error: there is nothing to sync, and the call
  // succeeds.
  FakeAccessor unreadable({{"InputBin", "Tray2"}, {"DefaultSource", "Tray1"}});
  EXPECT_FALSE(CModifyDevmode(&unreadable).SyncInputBin("DefaultSource"));
  EXPECT_TRUE(CModifyDevmode(&unreadable).SyncInputBin("OutputBin"));
}

TEST_F(ModifyDevmodeTest, MergePassGivesIcmMethodAndZoomBitsOnUnidrv) {
  SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  // The first row starts with the colour bit and gains two, 0x800 to 0x800810. The second starts
  // with the scale bit, which zoom "Off" clears, and ends at 0x800000: the ICM bit is set even
  // though the method becomes "None", since it marks the field as filled in and not as switched
  // on.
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
  // The mask goes from 0 to 0x10 although the pass returned false, so a false result does not mean
  // that the settings are untouched.
  EXPECT_EQ(partial.Fields(), kScale);
}

TEST_F(ModifyDevmodeTest, PostScriptCollationNeedsSpoolingOrAStorageDevice) {
  SetCoreDriverKindFlag(kCoreDriverKindPScript);
  // Each row starts with the collate bit set, and the rule may take it away. That happens when
  // collation is on, spooling is off and both storage devices read "False". With "Collate" off the
  // bit stays, because it tells that the field is valid, not that copies are collated.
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
    // The row is const, so the mask common to all rows is added to a copy.
    auto options = c.options;
    options["DMFields"] = Fields(kCollate);
    FakeAccessor accessor(options);
    EXPECT_TRUE(CModifyDevmode(&accessor).SyncAfterMerge(nullptr));
    EXPECT_EQ(accessor.Fields(), c.fields);
  }
}

TEST_F(ModifyDevmodeTest, LimitedColourForcesGrayAndAMonoPublicColour) {
  SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  // Limiting colour turns the model's output gray, but the public colour becomes "Mono" only with
  // halftone off; the second row ends as "Gray" with "Color". In the last row the output is gray
  // already, and the permission given to the application is enough for "Mono".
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
    // The public colour starts as "Color", so "Mono" proves a write, while "Color" proves just
    // that the value did not change.
    options["ColorMode"] = "Color";
    FakeAccessor accessor(options);
    EXPECT_TRUE(CModifyDevmode(&accessor).SyncColorToPublic());
    EXPECT_EQ(accessor.Of("OutputColor"), c.output);
    EXPECT_EQ(accessor.Of("ColorMode"), c.publicColor);
  }
  // The public colour comes back into the model only where the application may set it.
  FakeAccessor fromPublic({{"OutputColor", "Color"}, {"ApplicationSpecifyDmColor", "On"}, {"LimitColorMode", "Off"},
                           {"ColorMode", "Mono"}, {"DMFields", Fields(kColor)}});
  // Public "Mono" arrives as "Gray", the model's word for it; here the colour bit is set and
  // colour is not limited.
  EXPECT_TRUE(CModifyDevmode(&fromPublic).SyncColorFromPublic());
  EXPECT_EQ(fromPublic.Of("OutputColor"), "Gray");
}

TEST_F(ModifyDevmodeTest, TrueTypeSettingsFollowEachOther) {
  // The target column names the setting that is overwritten from the other one. "UseTrueTypeFont"
  // goes out as "Bitmap" and "Bitmap" comes back as "UseTrueTypeFont". "SubDev" is less direct:
  // what it gives depends on the value TrueTypeFont already holds, so the old target text is an
  // input too.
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
  // Unlike SyncInputBin, this rule treats a target it does not know as a failure.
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
  // "InputBin" and "DefaultSource" are not seeded, yet the pass succeeds: with the selection
  // method "Printer" the tray rule has nothing to copy.
  EXPECT_TRUE(CModifyDevmode(&accessor).SyncPublicFromModel());
  EXPECT_EQ(accessor.Of("TTOption"), "Bitmap");
  EXPECT_EQ(accessor.Of("ICMMethod"), "None");
  EXPECT_EQ(accessor.Of("ColorMode"), "Mono");
  // From 0 the rules of the pass together give 0x80001C, so no rule may overwrite the mask with
  // its own bits alone; each has to keep those set before it.
  EXPECT_EQ(accessor.Fields(), kIcmMethod | kScale | 0xC);
  // The model-side pass needs the manager for the paper size; over the accessor it reports that.
  EXPECT_FALSE(CModifyDevmode(&accessor).SyncModelFromPublic());
  // The order of the two passes matters here. The first left TTOption at "Bitmap", which maps back
  // to "UseTrueTypeFont"; from the original "SubDev" the font rule would give
  // "UseTrueTypeFontReplacePrinterFont".
  EXPECT_EQ(accessor.Of("TrueTypeFont"), "UseTrueTypeFont");
}

// A model manager whose features are texts and whose "PaperSize" options carry a form id and a
// paper dimension (thousandths of a millimetre), as the paper-size feature answers them.
class FakeManager : public CDeviceModelMgr {
 public:
  // A form id of 0 means that the option has no "FormID" attribute.
  struct Paper {
    std::string option;
    DWORD formId;
    LONG width;
    LONG length;
  };
  FakeManager(std::map<std::string, std::string> options, std::vector<Paper> papers)
      : options_(std::move(options)), papers_(std::move(papers)) {}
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
  HRESULT SetCurrentOptionInt(const std::string& feature, int value) override {
    return SetCurrentOption(feature, std::to_string(value));
  }
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names, int flag) override {
    if (feature != "PaperSize") return E_FAIL;
    // The flag is remembered for Groups() but filters nothing: each paper is listed whatever
    // groups were asked for. Names are appended in the order of the list, which is the order in
    // which a search meets them.
    groups_ = flag;
    for (const Paper& paper : papers_) names.push_back(paper.option);
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    const Paper* paper = Find(feature, option);
    if (!paper || attribute != "FormID" || paper->formId == 0) return E_FAIL;
    values.push_back(std::to_string(paper->formId));
    return S_OK;
  }
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override {
    const Paper* paper = feature && option ? Find(feature, option) : nullptr;
    if (!paper || std::string(attribute) != "PaperDimension") return E_FAIL;
    // The dimension is two little-endian LONGs, width and then length. 210000 is 0x33450 and is
    // stored as the bytes 50 34 03 00.
    qv::StoreLE<LONG>(dimension_, paper->width);
    qv::StoreLE<LONG>(dimension_ + 4, paper->length);
    *type = kADT_SIZE;
    *data = dimension_;
    *size = 8;
    return S_OK;
  }
  std::string Of(const std::string& feature) const {
    auto it = options_.find(feature);
    return it == options_.end() ? "<none>" : it->second;
  }
  int Groups() const { return groups_; }

 private:
  // Returns the first paper of that name. The pointer goes into papers_, which does not change
  // after construction, so it stays valid as long as the manager.
  const Paper* Find(const std::string& feature, const std::string& option) const {
    if (feature != "PaperSize") return nullptr;
    for (const Paper& paper : papers_)
      if (paper.option == option) return &paper;
    return nullptr;
  }
  std::map<std::string, std::string> options_;
  std::vector<Paper> papers_;
  // GetOptionAttribute hands out a pointer to this buffer, so the caller does not own the data and
  // must read it before asking for the next paper, which overwrites it.
  BYTE dimension_[8] = {};
  // Stays -1 until the option names are asked for, which keeps "never asked" apart from a flag of
  // 0.
  int groups_ = -1;
};

TEST_F(ModifyDevmodeTest, ShowingAPageTakesThePaperSizeTheMergeRequested) {
  SetCoreDriverKindFlag(kCoreDriverKindPScript);
  // A5Cut stands before A5 on purpose: a search that stopped at the first option with form id 11
  // would choose it.
  const std::vector<FakeManager::Paper> papers = {
      {"A4", 9, 210000, 297000},
      {"A5Cut", 11, 148000, 200000},  // the same form id, other dimensions: passed over
      {"A5", 11, 148000, 210000},
      {"SpecifySize", 0, 0, 0},
  };
  // The DEVMODE says form 9, A4, in each row. A request counts when its field flag is set, its id
  // differs from 9 and an option matches both id and sides. The sides are in tenths of a
  // millimetre, so 1480 x 2100 is compared as 148000 x 210000: A5 fits, A5Cut with its 200000 does
  // not. If one condition fails, "PaperSize" stays as it was.
  const struct {
    const char* name;
    SHORT requested;
    int withField;
    const char* width;
    const char* length;
    const char* paper;
  } cases[] = {
      {"requested A5 whose sides the fields hold", 11, 1, "1480", "2100", "A5"},
      {"requested without DM_PAPERSIZE", 11, 0, "1480", "2100", "A4"},
      {"requested the size the DEVMODE already says", 9, 1, "1480", "2100", "A4"},
      {"no option of that id and those sides", 11, 1, "2100", "2970", "A4"},
      {"a size no option has", 70, 1, "1480", "2100", "A4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeManager manager({{"dmPaperSize", "9"}, {"PaperSize", "A4"}, {"PaperWidth", c.width}, {"PaperLength", c.length}},
                        papers);
    // The request is kept in the manager and not among the options, so it has to be set before the
    // pass runs.
    manager.SetRequestedPaperSize(c.requested, c.withField);
    EXPECT_TRUE(CModifyDevmode(&manager).SyncModelFromPublic());
    EXPECT_EQ(manager.Of("PaperSize"), c.paper);
  }

  // The options asked for are the fixed, custom and both kinds of common forms; a custom size
  // takes the public sides.
  FakeManager custom({{"dmPaperSize", "256"}, {"PaperSize", "SpecifySize"}, {"PaperWidth", "1000"},
                      {"PaperLength", "1500"}, {"CustomPageWidth", "0"}, {"CustomPageLength", "0"}},
                     papers);
  // The request for form 11 finds no match, since 1000 x 1500 is 100000 x 150000 and both A5
  // entries are 148000 wide. The custom paper therefore stays selected.
  custom.SetRequestedPaperSize(11, 1);
  EXPECT_TRUE(CModifyDevmode(&custom).SyncModelFromPublic());
  // Read from what GetOptionNames recorded, so this also proves that the paper list was asked for.
  EXPECT_EQ(custom.Groups(), 0x17);
  EXPECT_EQ(custom.Of("PaperSize"), "SpecifySize");
  // The custom sides take the public numbers as they are, without the factor of 100 used for
  // comparing with paper dimensions.
  EXPECT_EQ(custom.Of("CustomPageWidth"), "1000");
  EXPECT_EQ(custom.Of("CustomPageLength"), "1500");
}

}  // namespace
}  // namespace Qvpf
