/*
 * Checks how a plug-in device model answers questions about a printer description: feature, option
 * and font lists, attributes, keyword blocks, resource references and stored settings. The first
 * fixture packs a small description text in memory, puts a resource library beside its path and
 * builds a model on it. Most tests there are tables of expected result codes, types, texts and
 * byte sizes, with raw answers turned into text for comparison. The second fixture installs the
 * sample printer and reaches the same model through the manager of an opened printer. Both drop
 * process-wide caches before and after a test, and both depend on the sample driver having been
 * built beforehand.
 */
#include "framework/description/model/device_model_plug_in.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "framework/description/dxd/dd_attribute.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/opened_printer.h"
#include "framework/description/support/text_convert.h"
#include "platform/base/byte_order.h"
#include "platform/coredriver/core_driver.h"
#include "platform/kernel/win_path.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::ResetDescriptionCacheForTest;
using Qvpf::WideToUtf8;

namespace {

namespace fs = std::filesystem;
using Qvpf::CDeviceModel_PlugIn;

// String ids of the sample resource library: 1000 "Paper Size", 1002 "Duplex", 1120 "Off"; 12 is
// not in it.
constexpr const char* kDescription = R"(*ModelName: "Tiny"
*Product: "AB"
*ColorDevice: TRUE
*Feature: RESDLL
{
    *Option: StringRes
    {
        *Name: "qvres.dll"
    }
    *Option: Bmp
    {
        *Name: "pic.dll"
    }
}
*Feature: Duplex
{
    *rcNameID: RESDLL.StringRes.1002
    *Name: "Not this one"
    *Bitmap: RESDLL.Bmp.7
    *DefaultOption: Long
    *Option: None
    {
        *rcNameID: RESDLL.StringRes.1120
        *rcRegisterNameID: "DuplexOff"
    }
    *Option: Long
    {
        *Name: "Long Edge"
        *Icon: RESDLL.Bmp.9
        *Bitmap: Bmp.7
    }
    *Option: Short
}
*Feature: Copies
{
    *Name: "Copies"
    *InputType: Integer
    *Option: 1
    *Option: 2
}
*Feature: Plain
{
    *InputType: PickOne
    *Bitmap: RESDLL.Missing.3
    *Option: 300
}
*Feature: Broken
{
    *rcNameID: RESDLL.StringRes.12
    *Name: "Fallback"
    *Option: Only
}
*Feature: PageSize
{
    *Option: A4
    {
        *PaperDimension: (1,2)
    }
    *Option: CustomPageSize
    {
        *PaperDimension: (5,6)
        *HWMargins: (1,1,1,1)
    }
}
*Feature: WaterMarkDefaultList
{
    *Option: Confidential
    {
        *Text: "Confidential"
        *Angle: 45
    }
}
*Feature: Empty
{
    *Name: "Empty"
}
*DeviceFont: Courier
{
    *Name: "Courier Device"
    *Pitch: 10
}
*DeviceFont: Gothic
{
    *rcNameID: RESDLL.StringRes.1000
}
*DeviceFont: Bare
{
    *Pitch: 12
}
*DeviceFont: Duplex
{
    *Name: "Duplex Font"
}
)";

// Ends in a backslash because file names are appended to it directly.
const std::u16string kFolder = u"C:\\drv\\";

// Copies the names into strings so that whole lists compare by text instead of by pointer. Exactly
// count entries are read, so a wrong count shows up as a wrong list or a bad read.
std::vector<std::string> Names(LPCSTR* names, DWORD count) {
  std::vector<std::string> out;
  for (DWORD i = 0; i < count; ++i) out.emplace_back(names[i]);
  return out;
}

// An attribute answer as text: texts without their NUL (which must be there), numbers as
// comma-separated little-endian 32-bit values, binary bytes as they are.
std::string Describe(DWORD type, const BYTE* data, DWORD size) {
  // Failures come back as marker texts in angle brackets, so a malformed answer fails the
  // comparison with a readable message instead of being read past its end.
  if (!data) return "<null>";
  switch (type) {
    case kADT_ASCII:
      if (size == 0 || data[size - 1] != 0) return "<no NUL>";
      return std::string(reinterpret_cast<const char*>(data), size - 1);
    case kADT_UNICODE: {
      // The size is in bytes while the text is in 16-bit units: "Duplex" is six units plus the
      // NUL, so 14 bytes. An odd size cannot be UTF-16, and a size below 2 has no room for the
      // NUL.
      if (size < 2 || size % 2 != 0) return "<odd size>";
      const auto* text = reinterpret_cast<const char16_t*>(data);
      if (text[size / 2 - 1] != 0) return "<no NUL>";
      return WideToUtf8(std::u16string(text, size / 2 - 1));
    }
    // Binary answers carry no terminator, so every byte becomes part of the text. A stray NUL at
    // the end would make the comparison with "AB" fail.
    case kADT_BINARY: return std::string(reinterpret_cast<const char*>(data), size);
    case kADT_BOOL: return std::to_string(data[0]);
    default: {
      std::string out;
      // The loop stops when fewer than four bytes are left, so a tail is dropped from the text;
      // the tables compare the size separately for that reason. An 8-byte answer gives two
      // numbers, such as "210000,297000", and a 16-byte one gives four.
      for (DWORD i = 0; i + 4 <= size; i += 4) out += (i ? "," : "") + std::to_string(qv::LoadLE<DWORD>(data + i));
      return out;
    }
  }
}

// Starts as E_UNEXPECTED with null data, so an answer that was never filled in cannot pass for a
// success and prints as "<null>". The data pointer is borrowed from the model: nothing here frees
// it, so it must not be used once the model has been replaced or reset.
struct Answer {
  HRESULT result = E_UNEXPECTED;
  DWORD type = 0;
  BYTE* data = nullptr;
  DWORD size = 0;
  std::string Text() const { return Describe(type, data, size); }
};

// Gives each test a new model over the in-memory description. If an ASSERT in SetUp stops it
// early, GoogleTest skips the test body but still runs TearDown, so the clean-up has to cope with
// a model that was never made.
class PlugInModelTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Done before the copy below and again in TearDown, so that no resource library held from one
    // test is carried into the next.
    CResourceAccess::Unload();
    const auto host = qv::HostPathFromWindows(kFolder + u"qvres.dll");
    // The path is dereferenced below, so a failed translation has to end SetUp here.
    ASSERT_TRUE(host);
    const fs::path built = SamplesBuildDir() / "driver" / "qvres.dll";
    ASSERT_TRUE(fs::exists(built)) << "build the sample driver first";
    fs::create_directories(host->parent_path());
    fs::copy_file(built, *host, fs::copy_options::overwrite_existing);
    // No tiny.dxd is written by this fixture, since the description's content is already packed
    // from kDescription. The path matters for its folder, which is the one that receives
    // qvres.dll.
    description_.SetFolder(kFolder + u"tiny.dxd");
    // The model is given the address of description_ and does not take it over, so the description
    // has to outlive it. Tests that need an empty cache build another model over the same
    // description.
    model_ = std::make_unique<CDeviceModel_PlugIn>(&description_, std::span<BYTE>(), nullptr);
  }
  void TearDown() override {
    // The model goes first, while the description and the resource access it was working with are
    // still in place.
    model_.reset();
    CResourceAccess::Unload();
    MachineTest::TearDown();
  }

  // Searches from the root. It uses EXPECT because a function returning a value cannot use ASSERT;
  // a missing feature is therefore reported and the test carries on with an unset node.
  DxdNodeHandle Feature(const char* name) {
    DxdNodeHandle node;
    EXPECT_EQ(description_.FindNodeByValue(nullptr, &node, "*Feature:", name), S_OK) << name;
    return node;
  }
  Answer FeatureAttribute(const char* feature, const char* attribute) {
    Answer a;
    a.result = model_->GetFeatureAttribute(feature, attribute, &a.type, &a.data, &a.size);
    return a;
  }
  Answer OptionAttribute(const char* feature, const char* option, const char* attribute) {
    Answer a;
    a.result = model_->GetOptionAttribute(feature, option, attribute, &a.type, &a.data, &a.size);
    return a;
  }

  // Declared before model_, so it is also destroyed after it: members are destroyed in reverse
  // order, and the model was built on this object's address.
  CDeviceDescription_PlugIn_bin description_{qv::test::PackText(kDescription)};
  std::unique_ptr<CDeviceModel_PlugIn> model_;
};

// The constructor reports a missing description by throwing std::invalid_argument with the class
// name as its text. The factory function turns the same case into a null pointer, so its callers
// have to test for null instead of catching.
TEST_F(PlugInModelTest, NeedsADescription) {
  try {
    CDeviceModel_PlugIn model(nullptr, {}, nullptr);
    FAIL() << "made a model without a description";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "CDeviceModel_PlugIn");
  }
  EXPECT_EQ(Qvpf::MakePlugInDeviceModel(nullptr, {}, nullptr), nullptr);
}

TEST_F(PlugInModelTest, ListsFeaturesAndOptionsInDescriptionOrder) {
  const std::vector<std::string> features = {
      "RESDLL", "Duplex", "Copies", "Plain", "Broken", "PageSize", "WaterMarkDefaultList", "Empty"};
  LPCSTR* names = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model_->EnumFeatures(&names, &count), S_OK);
  EXPECT_EQ(Names(names, count), features);
  // The node list has to run parallel to the name list: entry i holds the feature whose name is at
  // index i. The size is asserted first because the loop indexes both lists.
  std::vector<DxdNodeHandle> entries;
  ASSERT_EQ(model_->GetFeatureEntries(entries), S_OK);
  ASSERT_EQ(entries.size(), features.size());
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(description_.GetValueOf(&entries[i]), features[i]);

  struct Case {
    const char* feature;
    HRESULT result;
    std::vector<std::string> options;
  };
  // A feature that exists but has no options succeeds with an empty list. An unknown or null
  // feature name is an error instead.
  const std::vector<Case> cases = {
      {"Duplex", S_OK, {"None", "Long", "Short"}},
      {"PageSize", S_OK, {"A4", "CustomPageSize"}},
      {"Empty", S_OK, {}},
      {"Unknown", E_FAIL, {}},
      {nullptr, E_FAIL, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature ? c.feature : "<null>");
    names = nullptr;
    // The starting count is deliberately wrong. For "Empty" the call must set it to 0 itself; if
    // it left 99 in place, Names would read 99 entries from an array that is not there.
    count = 99;
    EXPECT_EQ(model_->EnumOptions(c.feature, &names, &count), c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(Names(names, count), c.options);
    }
  }
  // This variant starts from a node already found instead of a feature name, and gives the same
  // kind of name array.
  ASSERT_EQ(model_->GetOptionEntries(Feature("Copies"), &names, &count), S_OK);
  EXPECT_EQ(Names(names, count), (std::vector<std::string>{"1", "2"}));

  // Null output pointers are refused with different codes: E_INVALIDARG from the feature list,
  // E_FAIL from the two option calls. Code that tests for one particular value has to keep them
  // apart.
  EXPECT_EQ(model_->EnumFeatures(nullptr, &count), E_INVALIDARG);
  EXPECT_EQ(model_->EnumFeatures(&names, nullptr), E_INVALIDARG);
  EXPECT_EQ(model_->GetOptionEntries(Feature("Copies"), nullptr, &count), E_FAIL);
  EXPECT_EQ(model_->EnumOptions("Duplex", &names, nullptr), E_FAIL);
}

// Goes through the special attribute names first and then plain keywords. The size column counts
// bytes with the NUL: "Fallback" is 8 characters, so (8 + 1) * 2 = 18 when wide, while the 8-bit
// "Long" takes 4 + 1 = 5.
TEST_F(PlugInModelTest, FeatureAttributes) {
  struct Case {
    const char* feature;
    const char* attribute;
    HRESULT result;
    DWORD type;
    std::string text;
    DWORD size;
  };
  const std::vector<Case> cases = {
      // Display names: "*rcNameID:" (a string reference here) before "*Name:", else "unknown".
      {"Duplex", "DisplayName", S_OK, kADT_UNICODE, "Duplex", 14},
      {"Broken", "DisplayName", S_OK, kADT_UNICODE, "Fallback", 18},  // its string cannot be loaded
      {"Copies", "DisplayName", S_OK, kADT_UNICODE, "Copies", 14},
      {"Plain", "DisplayName", S_OK, kADT_UNICODE, "unknown", 16},
      // Defaults: "*DefaultOption:", else the first option.
      {"Duplex", "DefaultOption", S_OK, kADT_ASCII, "Long", 5},
      {"Copies", "DefaultOption", S_OK, kADT_ASCII, "1", 2},
      {"Empty", "DefaultOption", E_INVALIDARG, 0, "", 0},
      // Bitmaps: feature.option.id through the option's "*Name:".
      {"Duplex", "*Bitmap:", S_OK, kADT_ASCII, "pic.dll=7", 10},
      {"Plain", "*Bitmap:", E_FAIL, 0, "", 0},  // no option "Missing" of "RESDLL"
      {"Copies", "*Bitmap:", E_INVALIDARG, 0, "", 0},
      // Any other keyword as 8-bit text; string references resolved.
      {"Copies", "*InputType:", S_OK, kADT_ASCII, "Integer", 8},
      {"Duplex", "*rcNameID:", S_OK, kADT_ASCII, "Duplex", 7},
      {"Broken", "*rcNameID:", E_FAIL, 0, "", 0},
      {"Duplex", "*Missing:", E_INVALIDARG, 0, "", 0},
      {"Duplex", "", E_INVALIDARG, 0, "", 0},
      {"Unknown", "DisplayName", E_FAIL, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + c.attribute);
    const Answer a = FeatureAttribute(c.feature, c.attribute);
    EXPECT_EQ(a.result, c.result);
    // Failing rows are checked for their result code alone; their type, text and size columns are
    // fillers.
    if (c.result != S_OK) continue;
    EXPECT_EQ(a.type, c.type);
    EXPECT_EQ(a.Text(), c.text);
    EXPECT_EQ(a.size, c.size);
  }
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  // A null attribute name or a null output pointer gives E_FAIL, whereas an empty attribute name,
  // as in the table, gives E_INVALIDARG.
  EXPECT_EQ(model_->GetFeatureAttribute("Duplex", nullptr, &type, &data, &size), E_FAIL);
  EXPECT_EQ(model_->GetFeatureAttribute("Duplex", "DisplayName", &type, nullptr, &size), E_FAIL);
}

TEST_F(PlugInModelTest, OptionAttributes) {
  struct Case {
    const char* feature;
    const char* option;
    const char* attribute;
    HRESULT result;
    DWORD type;
    std::string text;
    DWORD size;
  };
  // A bare name and its keyword form with asterisk and colon are separate questions. For
  // "CustomPageSize", "PaperDimension" gives the fixed 210000,297000 although the description says
  // (5,6), and "*HWMargins:" gives the description's "(1,1,1,1)" while bare "HWMargins" fails. The
  // maximum media width comes back even for "NotAnOption", so it does not depend on the option
  // existing, whereas "PaperDimension" of an unknown size fails.
  const std::vector<Case> cases = {
      {"Duplex", "None", "DisplayName", S_OK, kADT_UNICODE, "Off", 8},
      {"Duplex", "Long", "DisplayName", S_OK, kADT_UNICODE, "Long Edge", 20},
      {"Duplex", "Short", "DisplayName", S_OK, kADT_UNICODE, "unknown", 16},
      // Numeric options display their value, listed or not; other features' do not.
      {"Copies", "300", "DisplayName", S_OK, kADT_UNICODE, "300", 8},
      {"Plain", "300", "DisplayName", S_OK, kADT_UNICODE, "unknown", 16},
      {"Duplex", "None", "*rcRegisterNameID:", S_OK, kADT_UNICODE, "DuplexOff", 20},
      {"Duplex", "Long", "*rcRegisterNameID:", S_OK, kADT_UNICODE, "unknown", 16},
      {"Duplex", "Long", "*Icon:", S_OK, kADT_ASCII, "pic.dll=9", 10},
      {"Duplex", "Long", "*Bitmap:", E_FAIL, 0, "", 0},  // one dot
      {"Duplex", "Short", "*Bitmap:", E_INVALIDARG, 0, "", 0},
      {"Duplex", "Long", "*Name:", S_OK, kADT_ASCII, "Long Edge", 10},
      {"Duplex", "Gone", "*Name:", E_INVALIDARG, 0, "", 0},
      {"Unknown", "None", "*Name:", E_FAIL, 0, "", 0},
      // "PageSize": fixed geometry, whatever the description says or has.
      {"PageSize", "CustomPageSize", "PaperDimension", S_OK, kADT_SIZE, "210000,297000", 8},
      {"PageSize", "CustomPageSize", "ImageableArea", S_OK, kADT_RECT, "0,0,210000,297000", 16},
      {"PageSize", "A4", "HWMargins", S_OK, kADT_RECT, "0,0,210000,297000", 16},
      {"PageSize", "A4", "MaxMediaHeight", S_OK, kADT_DWORD, "1116000", 4},
      {"PageSize", "NotAnOption", "MaxMediaWidth", S_OK, kADT_DWORD, "840000", 4},
      {"PageSize", "A4", "*PaperDimension:", S_OK, kADT_ASCII, "(1,2)", 6},
      {"PageSize", "A4", "PaperDimension", S_OK, kADT_ASCII, "(1,2)", 6},  // the description's entry
      {"PageSize", "NoSuchSize", "PaperDimension", E_INVALIDARG, 0, "", 0},
      {"PageSize", "CustomPageSize", "*HWMargins:", S_OK, kADT_ASCII, "(1,1,1,1)", 10},
      {"PageSize", "CustomPageSize", "HWMargins", E_INVALIDARG, 0, "", 0},
      // Watermark list options: their texts wide, anything else 8-bit; display names are keywords.
      {"WaterMarkDefaultList", "Confidential", "*Text:", S_OK, kADT_UNICODE, "Confidential", 26},
      {"WaterMarkDefaultList", "Confidential", "*Angle:", S_OK, kADT_ASCII, "45", 3},
      {"WaterMarkDefaultList", "Confidential", "DisplayName", E_INVALIDARG, 0, "", 0},
      {"WaterMarkDefaultList", "Missing", "*Text:", E_INVALIDARG, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "/" + c.option + " " + c.attribute);
    const Answer a = OptionAttribute(c.feature, c.option, c.attribute);
    EXPECT_EQ(a.result, c.result);
    // As with features, a failing row promises nothing about the type, data or size.
    if (c.result != S_OK) continue;
    EXPECT_EQ(a.type, c.type);
    EXPECT_EQ(a.Text(), c.text);
    EXPECT_EQ(a.size, c.size);
  }
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  // Null is refused for the option and for the attribute alike, with E_FAIL, not the E_INVALIDARG
  // that an unknown option name gives.
  EXPECT_EQ(model_->GetOptionAttribute("Duplex", nullptr, "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model_->GetOptionAttribute("Duplex", "None", nullptr, &type, &data, &size), E_FAIL);
}

TEST_F(PlugInModelTest, AnswersStayPutAndAreComputedOnce) {
  // Cached answers come back at the same address.
  for (auto [feature, option, attribute] :
       {std::tuple{"Duplex", "None", "DisplayName"}, std::tuple{"Duplex", "Long", "*Icon:"},
        std::tuple{"PageSize", "A4", "HWMargins"}, std::tuple{"WaterMarkDefaultList", "Confidential", "*Text:"}}) {
    SCOPED_TRACE(std::string(feature) + "/" + option + " " + attribute);
    const Answer first = OptionAttribute(feature, option, attribute);
    const Answer second = OptionAttribute(feature, option, attribute);
    ASSERT_EQ(first.result, S_OK);
    // Compares addresses, not texts. Callers may hold on to the pointer from an earlier call, so a
    // repeated question must neither move nor rebuild the answer.
    EXPECT_EQ(first.data, second.data);
  }
  // A resolved string reference is kept under the reference itself, so every entry that uses it
  // shares one answer.
  BYTE* first = nullptr;
  BYTE* second = nullptr;
  DWORD size = 0;
  ASSERT_EQ(model_->GetEntryTextA(Feature("Duplex"), "*rcNameID:", &first, &size), S_OK);
  ASSERT_EQ(model_->GetEntryTextA(Feature("Duplex"), "*rcNameID:", &second, &size), S_OK);
  EXPECT_EQ(first, second);
  // A reference whose string cannot be loaded fails every time.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(model_->GetEntryTextA(Feature("Broken"), "*rcNameID:", &first, &size), E_FAIL);
}

// Covers attributes of the description as a whole, which are looked up at the root and not under a
// feature. "ColorDevice" becomes a one-byte BOOL and "Product" raw bytes; both are asked for by
// bare name, and other entries by full keyword.
TEST_F(PlugInModelTest, BaseAttributes) {
  struct Case {
    const char* value;
    BYTE expected;
  };
  // The spelling matters: "FALSE" and "False" give 0, but all-lowercase "false" gives 1, just as
  // "TRUE" does. Changing this to a case-insensitive comparison would change the answer for such
  // descriptions.
  for (const Case& c : {Case{"TRUE", 1}, Case{"false", 1}, Case{"FALSE", 0}, Case{"False", 0}}) {
    SCOPED_TRACE(c.value);
    // Each spelling gets its own description and model, so no cached answer from the previous
    // round can be returned. The model is declared second and is therefore destroyed first.
    CDeviceDescription_PlugIn_bin description{qv::test::PackText(std::string("*ColorDevice: ") + c.value + "\n")};
    CDeviceModel_PlugIn model(&description, {}, nullptr);
    Answer a;
    ASSERT_EQ(model.GetBaseAttribute("ColorDevice", &a.type, &a.data, &a.size), S_OK);
    EXPECT_EQ(a.type, static_cast<DWORD>(kADT_BOOL));
    EXPECT_EQ(a.size, 1u);
    EXPECT_EQ(a.data[0], c.expected);
  }
  Answer product;
  ASSERT_EQ(model_->GetBaseAttribute("Product", &product.type, &product.data, &product.size), S_OK);
  EXPECT_EQ(product.type, static_cast<DWORD>(kADT_BINARY));
  EXPECT_EQ(product.Text(), "AB");
  Answer other;
  ASSERT_EQ(model_->GetBaseAttribute("*ModelName:", &other.type, &other.data, &other.size), S_OK);
  EXPECT_EQ(other.Text(), "Tiny");
  EXPECT_EQ(model_->GetBaseAttribute("*Missing:", &other.type, &other.data, &other.size), E_INVALIDARG);
  CDeviceDescription_PlugIn_bin bare{qv::test::PackText("*ModelName: \"Bare\"\n")};
  CDeviceModel_PlugIn model(&bare, {}, nullptr);
  // A description without the entry gives an error, not a BOOL of 0, so callers have to choose
  // their own fallback.
  EXPECT_EQ(model.GetBaseAttribute("ColorDevice", &other.type, &other.data, &other.size), E_INVALIDARG);
}

// Device fonts are root entries beside the features, with their own list and attribute call. Their
// display names follow the same order as those of features: a string reference, then "*Name:",
// then "unknown".
TEST_F(PlugInModelTest, DeviceFonts) {
  LPCSTR* names = nullptr;
  DWORD count = 0;
  ASSERT_EQ(model_->EnumDeviceFonts(&names, &count), S_OK);
  EXPECT_EQ(Names(names, count), (std::vector<std::string>{"Courier", "Gothic", "Bare", "Duplex"}));
  EXPECT_EQ(model_->EnumDeviceFonts(nullptr, &count), E_INVALIDARG);

  // The feature of the same name has its display name cached first; the font keeps its own.
  ASSERT_EQ(FeatureAttribute("Duplex", "DisplayName").Text(), "Duplex");
  struct Case {
    const char* font;
    const char* attribute;
    HRESULT result;
    std::string text;
  };
  // "Gothic" has a reference to string 1000 and no "*Name:", so its text comes out of the resource
  // library. An unknown font gives E_INVALIDARG, unlike an unknown feature, which gives E_FAIL.
  const std::vector<Case> cases = {
      {"Courier", "DisplayName", S_OK, "Courier Device"},
      {"Gothic", "DisplayName", S_OK, "Paper Size"},
      {"Bare", "DisplayName", S_OK, "unknown"},
      {"Duplex", "DisplayName", S_OK, "Duplex Font"},
      {"Courier", "*Pitch:", S_OK, "10"},
      {"Courier", "*Missing:", E_INVALIDARG, ""},
      {"Nothing", "*Pitch:", E_INVALIDARG, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.attribute);
    Answer a;
    a.result = model_->GetDeviceFontAttribute(c.font, c.attribute, &a.type, &a.data, &a.size);
    EXPECT_EQ(a.result, c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(a.Text(), c.text);
    }
  }
  Answer a;
  // A null font name is told apart from an unknown one: E_FAIL here, E_INVALIDARG for "Nothing"
  // above.
  EXPECT_EQ(model_->GetDeviceFontAttribute(nullptr, "DisplayName", &a.type, &a.data, &a.size), E_FAIL);
}

// A keyword block ties a CDDAttribute to one node of the description, from which further entries
// can be read. The four calls differ in where the search starts: under a feature, at the root,
// under an option or under a device font.
TEST_F(PlugInModelTest, KeywordBlocksBindTheFirstNodeOfTheKeyword) {
  CDDAttribute block;
  ASSERT_EQ(model_->GetFeatureKeywordBlock("Duplex", "*Option:", &block), S_OK);
  // Binding goes by position alone: the block gets "None", the first option listed, although the
  // feature names "Long" as its default.
  EXPECT_EQ(description_.GetValueOf(&block.Node()), std::string("None"));
  std::string value;
  ASSERT_EQ(block.GetValue("*rcRegisterNameID:", value), S_OK);
  EXPECT_EQ(value, "DuplexOff");
  std::vector<std::u16string> strings;
  // GetStrings follows the string reference, so RESDLL.StringRes.1120 arrives as the text "Off".
  ASSERT_EQ(block.GetStrings("*rcNameID:", strings), S_OK);
  EXPECT_EQ(strings, std::vector<std::u16string>{u"Off"});

  CDDAttribute root;
  ASSERT_EQ(model_->GetRootKeywordBlock("*DeviceFont:", &root), S_OK);
  EXPECT_EQ(description_.GetValueOf(&root.Node()), std::string("Courier"));
  CDDAttribute option;
  ASSERT_EQ(model_->GetOptionKeywordBlock("PageSize", "CustomPageSize", "*HWMargins:", &option), S_OK);
  EXPECT_EQ(description_.GetValueOf(&option.Node()), std::string("(1,1,1,1)"));
  CDDAttribute font;
  ASSERT_EQ(model_->GetDeviceFontKeywordBlock("Courier", "*Pitch:", &font), S_OK);
  EXPECT_EQ(description_.GetValueOf(&font.Node()), std::string("10"));

  struct Case {
    const char* feature;
    const char* keyword;
    HRESULT result;
  };
  const std::vector<Case> cases = {
      {"Duplex", nullptr, E_FAIL},
      {"Duplex", "", E_INVALIDARG},
      {"Duplex", "*Missing:", E_INVALIDARG},
      {"Unknown", "*Option:", E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + (c.keyword ? c.keyword : "<null>"));
    // A new block for each row, so that a binding left by an earlier row cannot hide one wrongly
    // made by a failing call. On failure the block must stay unbound, which shows as a null
    // description.
    CDDAttribute unbound;
    EXPECT_EQ(model_->GetFeatureKeywordBlock(c.feature, c.keyword, &unbound), c.result);
    EXPECT_EQ(unbound.Description(), nullptr);
  }
  EXPECT_EQ(model_->GetRootKeywordBlock("*DeviceFont:", nullptr), E_FAIL);
}

// Reading and writing current values needs a store that holds the feature, and this model has none
// for "Duplex". The calls must then fail and leave the caller's variables alone, which the preset
// "kept" and 7 make visible.
TEST_F(PlugInModelTest, CurrentValuesOfFeaturesInNoStoreFail) {
  LPCSTR option = "kept";
  EXPECT_EQ(model_->GetOption("Duplex", &option), E_FAIL);
  EXPECT_STREQ(option, "kept");
  // A zeroed DEVMODEW with 64 spare bytes behind it, so the failure cannot be put down to a null
  // pointer or a buffer smaller than the structure.
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + 64, 0);
  EXPECT_EQ(model_->GetOptionFromDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                         static_cast<DWORD>(devmode.size()), "Duplex", &option),
            E_FAIL);
  DWORD result = 7;
  const PRINT_FEATURE_OPTION pair{"Duplex", "Short"};
  EXPECT_EQ(model_->SetOption(&pair, &result), E_FAIL);
  EXPECT_EQ(result, 7u);
  BYTE bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(model_->SetFeatureData("Duplex", bytes, sizeof(bytes)), E_FAIL);
  EXPECT_EQ(model_->GetFeatureData("Duplex", bytes, sizeof(bytes)), E_FAIL);
  // The answer is 3 for each store number tried, negative ones included, so an unusual number is
  // not reported as an error of its own.
  for (int store : {-1, 0, 5, 8, 9}) EXPECT_EQ(model_->GetFeatureStoreState(store, "Duplex"), 3) << store;
  // Saving and loading settings report success even with a null buffer, and for loading even when
  // the size given is not zero.
  EXPECT_TRUE(model_->Settings()->SaveSettings(nullptr, 0));
  EXPECT_TRUE(model_->Settings()->LoadSettings(nullptr, 7));
}

// Records the pairs SetOptions hands on, and takes them.
class RecordingModel : public CDeviceModel_PlugIn {
 public:
  using CDeviceModel_PlugIn::CDeviceModel_PlugIn;
  // SetOptions arrives here through the virtual call, so its choice of pairs can be seen without a
  // real store. The devmode is ignored, which is why the test can pass null for it.
  HRESULT SetOptionInDevmode(DEVMODEW*, DWORD, const PRINT_FEATURE_OPTION* pair, DWORD* result) override {
    written.push_back(std::string(pair->pszFeature) + "=" + pair->pszOption);
    if (result) *result = 0;
    return S_OK;
  }
  // One "feature=option" text for each call, in call order.
  std::vector<std::string> written;
};

// With resolve set, the count must be exactly 1. Without it, a longer list is accepted but just
// its first pair is written, and the reported count is 1 rather than the number passed in.
TEST_F(PlugInModelTest, SetOptionsWritesOnlyTheFirstPairAndWantsOneWhenResolving) {
  const PRINT_FEATURE_OPTION pairs[] = {{"Duplex", "Short"}, {"Copies", "2"}};
  struct Case {
    BOOL resolve;
    DWORD count;
    HRESULT hr;
    std::vector<std::string> written;
    DWORD writtenCount;
  };
  const std::vector<Case> cases = {
      {TRUE, 2, E_FAIL, {}, 99},
      {TRUE, 0, E_FAIL, {}, 99},
      {TRUE, 1, S_OK, {"Duplex=Short"}, 1},
      {FALSE, 2, S_OK, {"Duplex=Short"}, 1},
      {FALSE, 0, E_FAIL, {}, 99},  // no first pair to write
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.resolve) + " " + std::to_string(c.count));
    // A new model for each row, so its record starts empty. The array stays the same even for a
    // count of 0, so it is the count that makes that row fail, not a null pointer.
    RecordingModel model(&description_, std::span<BYTE>(), nullptr);
    // The 99s show whether an output was touched. A failure must leave both as they were; on
    // success the 0 in result comes from the override above.
    DWORD written = 99, result = 99;
    EXPECT_EQ(model.SetOptions(nullptr, 0, c.resolve, pairs, c.count, &written, &result), c.hr);
    EXPECT_EQ(model.written, c.written);
    EXPECT_EQ(written, c.writtenCount);
    EXPECT_EQ(result, c.hr == S_OK ? 0u : 99u);
  }
  // The real model has no store yet to take the pair: nothing is reported written.
  DWORD written = 99, result = 99;
  EXPECT_EQ(model_->SetOptions(nullptr, 0, FALSE, pairs, 2, &written, &result), E_FAIL);
  EXPECT_EQ(written, 99u);
}

// Interning turns UTF-8 into wide text and hands out a pointer that stays valid as more texts are
// added. Equal input gives the same pointer back, so callers may keep it without copying.
TEST_F(PlugInModelTest, InternedTextsKeepTheirAddresses) {
  LPCWSTR first = model_->InternWideText("Grüße");
  EXPECT_EQ(std::u16string(first), u"Grüße");
  EXPECT_EQ(model_->InternWideText("Grüße"), first);
  std::vector<LPCWSTR> earlier;
  // Adds enough texts to make a growing container reallocate. If the characters moved along with
  // it, the pointers collected earlier would dangle.
  for (int i = 0; i < 2000; ++i) earlier.push_back(model_->InternWideText(std::to_string(i).c_str()));
  EXPECT_EQ(std::u16string(first), u"Grüße");
  // A step of 199 samples eleven texts, from 0 to 1990, spread over early and late insertions.
  for (int i = 0; i < 2000; i += 199) {
    EXPECT_EQ(std::u16string(earlier[i]), qv::Utf8ToUtf16(std::to_string(i)));
    EXPECT_EQ(model_->InternWideText(std::to_string(i).c_str()), earlier[i]);
  }
  // Null in gives null out, not an empty text.
  EXPECT_EQ(model_->InternWideText(nullptr), nullptr);
}

TEST_F(PlugInModelTest, KeywordsAndCachedAnswersKeepToTheirOwnName) {
  // The bare name is wrapped in an asterisk and a colon, the form entries have in the description.
  // Null gives an empty keyword.
  EXPECT_EQ(model_->MakeKeyword("DefaultOption"), "*DefaultOption:");
  EXPECT_EQ(model_->MakeKeyword(nullptr), "");
  // The cache answers each name with its own text: a device font named like a feature keeps its own
  // display name whichever is asked first, and so do the feature and its options.
  for (const bool fontFirst : {true, false}) {
    SCOPED_TRACE(fontFirst ? "font first" : "feature first");
    // The cache belongs to the model, so replacing the model empties it and each order of asking
    // starts from nothing.
    model_ = std::make_unique<CDeviceModel_PlugIn>(&description_, std::span<BYTE>(), nullptr);
    auto font = [&] {
      Answer a;
      a.result = model_->GetDeviceFontAttribute("Duplex", "DisplayName", &a.type, &a.data, &a.size);
      return a.Text();
    };
    auto feature = [&] { return FeatureAttribute("Duplex", "DisplayName").Text(); };
    auto option = [&] { return OptionAttribute("Duplex", "None", "DisplayName").Text(); };
    if (fontFirst) {
      EXPECT_EQ(font(), "Duplex Font");
      EXPECT_EQ(feature(), "Duplex");
    } else {
      EXPECT_EQ(feature(), "Duplex");
      EXPECT_EQ(font(), "Duplex Font");
    }
    // By now the font and the feature are both cached, so the repeated questions below read stored
    // answers. A cache keyed by name and attribute alone would return one's text for the other
    // here.
    EXPECT_EQ(option(), "Off");
    EXPECT_EQ(font(), "Duplex Font");
    EXPECT_EQ(feature(), "Duplex");
  }
  std::u16string library;
  UINT id = 0;
  // The first two parts name a feature and an option, whose "*Name:" supplies the library, and the
  // last part is the number. "RESDLL.Bmp.7" thus becomes pic.dll and 7. Two parts are not enough,
  // which is also why the "Long" option's "Bmp.7" bitmap fails in the table of option attributes.
  EXPECT_TRUE(model_->ParseResourceRef("RESDLL.Bmp.7", library, id));
  EXPECT_EQ(library, u"pic.dll");
  EXPECT_EQ(id, 7u);
  EXPECT_FALSE(model_->ParseResourceRef("RESDLL.Bmp", library, id));
  EXPECT_FALSE(model_->ParseResourceRef(nullptr, library, id));
}

// The sample printer as installed: its manager gets the real model 0 without being told to.
class PlugInModelSampleTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The manager state, the description cache and the loaded resources are shared by the whole
    // process, so they are cleared before the printer is installed and again in TearDown.
    Qvpf::ResetDeviceModelMgrStateForTest();
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
    qv::spooler::PrinterInstall install;
    install.printerName = u"QV Sample";
    install.driverFolder = SamplesBuildDir() / "driver";
    install.core = qv::spooler::CoreKind::Unidrv;
    ASSERT_TRUE(fs::exists(install.driverFolder / "qvsample.dxd")) << "build the sample driver first";
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"QV Sample", &printer_, nullptr));
    // The description is looked up through the open printer handle, so the printer has to be
    // installed and opened first. The pointer is borrowed from the singleton and is not deleted by
    // this class.
    description_ = CDXDSingleton::GetInstance()->GetDescription(printer_);
    ASSERT_NE(description_, nullptr);
    core_ = qv::coredriver::CoreDriver::ForPrinter(u"QV Sample");
    helper_ = core_->CreateHelper();
    devmode_ = core_->DefaultDevmode();
  }
  // Takes things down in reverse order of use: the opened printer was built from the handle, the
  // helper and the devmode, so it goes before them. The null checks cover a SetUp that stopped at
  // one of its ASSERTs.
  void TearDown() override {
    opened_.reset();
    if (helper_) helper_->Release();
    if (printer_) ClosePrinter(printer_);
    ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
    Qvpf::ResetDeviceModelMgrStateForTest();
    MachineTest::TearDown();
  }

  HANDLE printer_ = nullptr;
  // Not to be used after the description cache has been reset.
  CDeviceDescription_PlugIn* description_ = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  IPrintCoreHelper* helper_ = nullptr;
  std::vector<BYTE> devmode_;
  // Filled by the tests themselves, not by SetUp, and reset first in TearDown.
  std::unique_ptr<Qvpf::COpenedPrinter> opened_;
};

TEST_F(PlugInModelSampleTest, ManagerInitialisesWithTheRealModelZero) {
  opened_ = Qvpf::COpenedPrinter::Open(printer_, helper_, devmode_);
  Qvpf::CDeviceModelMgr* manager = &opened_->Manager();
  // The cast proves the concrete class: some other model registered under this id would give null
  // and end the test.
  ASSERT_NE(dynamic_cast<CDeviceModel_PlugIn*>(manager->Models().GetModel(Qvpf::kPlugInModelId)), nullptr);

  std::vector<std::string> names;
  ASSERT_EQ(manager->GetFeatureNames(names), S_OK);
  // The description's features come first, in its order.
  std::vector<DxdNodeHandle> entries;
  ASSERT_EQ(description_->EnumNodes(nullptr, "*Feature:", entries), S_OK);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "RESDLL");
  EXPECT_EQ(names[1], "PaperSize");
  std::vector<std::string> described;
  for (const auto& entry : entries) described.emplace_back(description_->GetValueOf(&entry));
  // Walks the names once and moves on whenever the next described feature turns up, skipping names
  // that do not match. For described A, B the list A, X, B ends at 2 and passes, while B, A ends
  // at 1 and fails, so both a missing and a misplaced feature are caught.
  std::size_t next = 0;
  for (const auto& name : names) {
    if (next < described.size() && name == described[next]) ++next;
  }
  EXPECT_EQ(next, described.size()) << "every description feature is listed, in order, before the core's";

  std::u16string display;
  ASSERT_TRUE(manager->GetFeatureDisplayName(std::string("Duplex"), display));
  EXPECT_EQ(display, u"Duplex");
  ASSERT_TRUE(manager->GetOptionDisplayName(std::string("OutputColor"), std::string("Auto"), display));
  EXPECT_EQ(display, u"Auto Color");
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(manager->GetFeatureAttribute("PaperSize", "DefaultOption", &type, &data, &size), S_OK);
  // The paper size's default follows the user's country (the United States unless set), not the
  // site file's "A4".
  EXPECT_EQ(Describe(type, data, size), "Letter");
  // The same reference form as in the small description, resolved here from the installed driver's
  // own files: library name, equals sign, number.
  ASSERT_EQ(manager->GetFeatureAttribute("PaperSize", "*Bitmap:", &type, &data, &size), S_OK);
  EXPECT_EQ(Describe(type, data, size), "qvres.dll=200");
  ASSERT_EQ(manager->GetDeviceBaseAttribute("ColorDevice", &type, &data, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_BOOL));
  EXPECT_EQ(data[0], 1);
}

// The list shapes hand out 8-bit texts: a wide answer (a display name) comes as its UTF-8 text, not
// as the bytes up to the first NUL of its UTF-16.
TEST_F(PlugInModelSampleTest, WideAnswersInTheListShapesAreTheirWholeText) {
  opened_ = Qvpf::COpenedPrinter::Open(printer_, helper_, devmode_);
  Qvpf::CDeviceModelMgr* manager = &opened_->Manager();
  // The list starts with an entry to show that the calls append. After both, "earlier" must still
  // be in front, followed by the feature's and then the option's display name.
  std::vector<std::string> values = {"earlier"};
  ASSERT_EQ(manager->GetFeatureAttributeValues("OutputColor", "DisplayName", values), S_OK);
  ASSERT_EQ(manager->GetOptionAttributeValues("OutputColor", "Auto", "DisplayName", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"earlier", "Color Mode", "Auto Color"}));
}

}  // namespace
