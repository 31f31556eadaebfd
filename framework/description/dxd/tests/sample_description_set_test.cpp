// The sample printer installed from the built driver folder: the files its description set is made
// of, and the description they load into.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_access.h"
#include "framework/description/dxd/dxd_file_info.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/printer_identity.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::DescriptionParseCount;
using Qvpf::FindDriverFileByExtension;
using Qvpf::ResetDescriptionCacheForTest;

namespace {

std::u16string FileName(const std::u16string& path) { return path.substr(path.find_last_of(u"\\/") + 1); }

class SampleDescriptionSetTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetDescriptionCacheForTest();
    qv::spooler::PrinterInstall install;
    install.printerName = u"QV Sample";
    install.driverFolder = SamplesBuildDir() / "driver";
    ASSERT_TRUE(std::filesystem::exists(install.driverFolder / "qvsample.dxd")) << "build the sample driver first";
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"QV Sample", &printer_, nullptr));
  }
  void TearDown() override {
    ResetDescriptionCacheForTest();
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  HANDLE printer_ = nullptr;
};

TEST_F(SampleDescriptionSetTest, SetHoldsEachFileOnceAndTheIncludeTravelsWithTheDriver) {
  // The media file is reached only through the main file's include, never as a member of its own.
  const CDxdFileInfo files(printer_);
  std::vector<std::u16string> names;
  for (int i = 0; i < files.GetFileCount(); ++i) names.push_back(FileName(files.GetFilePath(i)));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"qvsample.dxd", u"qvsample.dxdt", u"qvsample.dxds"}));
  EXPECT_EQ(FileName(FindDriverFileByExtension(printer_, u".cfg")), u"qvsample.cfg");

  // The included paper and tray features are in the loaded description, with the model file's
  // addition to the trays.
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer_);
  ASSERT_NE(description, nullptr);
  struct Case {
    const char* feature;
    const char* option;
  } cases[] = {{"PaperSize", "SpecifySize"}, {"InputBin", "LCT"}, {"PaperType", "Transparency"}};
  for (const auto& c : cases) {
    DxdNodeHandle feature, option;
    ASSERT_EQ(description->FindNodeByValue(nullptr, &feature, "*Feature:", c.feature), S_OK) << c.feature;
    EXPECT_EQ(description->FindNodeByValue(&feature, &option, "*Option:", c.option), S_OK) << c.option;
  }
}

TEST_F(SampleDescriptionSetTest, EditingTheIncludedMediaFileIsSeenByTheNextProcess) {
  auto paperTypes = [&] {
    CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer_);
    DxdNodeHandle feature;
    std::vector<std::string> options;
    if (description && description->FindNodeByValue(nullptr, &feature, "*Feature:", "PaperType") == S_OK)
      description->EnumValues(&feature, options, "*Option:", false);
    return options;
  };
  const std::vector<std::string> before = paperTypes();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(std::count(before.begin(), before.end(), "Vellum"), 0);
  ResetDescriptionCacheForTest();
  const unsigned parses = DescriptionParseCount();
  paperTypes();
  ASSERT_EQ(DescriptionParseCount(), parses) << "the cache file serves an unchanged set";

  // The installed copy of the included file gains an option, as an update of the driver would
  // bring it; the main file and the ".cfg" are untouched.
  const auto media =
      machine().DriveC() / "Windows" / "System32" / "spool" / "drivers" / "W32X86" / "3" / "qvsample_media.inc";
  ASSERT_TRUE(std::filesystem::exists(media));
  std::ofstream(media, std::ios::binary | std::ios::app)
      << "\r\n*Feature: PaperType\r\n{\r\n    *Option: Vellum\r\n}\r\n";
  ResetDescriptionCacheForTest();
  const std::vector<std::string> after = paperTypes();
  EXPECT_EQ(DescriptionParseCount(), parses + 1);
  EXPECT_EQ(std::count(after.begin(), after.end(), "Vellum"), 1);
}

// The node lists a layout is walked with come from one pass over each parent's children; they are
// the nodes that the plain lookups (each value, then the first child of that keyword and value)
// find, over every feature, option and layout node of the sample.
TEST_F(SampleDescriptionSetTest, NodeListsAgreeWithLookupsByValueOverTheWholeSample) {
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer_);
  ASSERT_NE(description, nullptr);
  CDXDLayoutAccess access(description);
  std::vector<std::string> keywords{"*Feature:", "*Option:"};
  for (const auto& row : CDXDLayoutAccess::LayoutKeywords()) keywords.emplace_back(row.keyword);
  std::vector<std::optional<DxdNodeHandle>> parents{std::nullopt};
  std::size_t compared = 0;
  std::set<DWORD> seen;
  std::set<std::string> coreFeatures;
  for (std::size_t next = 0; next < parents.size(); ++next) {
    // A copy: the list grows while its children are walked.
    const std::optional<DxdNodeHandle> current = parents[next];
    const DxdNodeHandle* parent = current ? &*current : nullptr;
    for (const std::string& keyword : keywords) {
      std::vector<DxdNodeHandle> nodes;
      const int count = access.GetNodes(parent, keyword, nodes);
      std::vector<std::string> values;
      access.GetValues(parent, keyword, values);
      ASSERT_EQ(count, static_cast<int>(values.size())) << keyword;
      ASSERT_EQ(nodes.size(), values.size()) << keyword;
      for (std::size_t i = 0; i < values.size(); ++i) {
        DxdNodeHandle plain;
        if (!access.FindNodeByValue(parent, keyword, values[i], &plain)) {
          ASSERT_TRUE(parent != nullptr && keyword == "*Feature:") << keyword << " " << values[i];
          coreFeatures.insert(values[i]);
          continue;
        }
        EXPECT_EQ(nodes[i].index, plain.index) << keyword << " " << values[i];
        ++compared;
        // Each node is walked once (features are found from any parent).
        if (seen.insert(nodes[i].index).second) parents.emplace_back(nodes[i]);
      }
    }
  }
  EXPECT_GT(compared, 400u) << "the sample's features, options and layout";
  // The one layout node naming a feature the description leaves undefined: the Advanced tree shows the
  // PostScript core's own PageRegion, which a definition here would replace.
  EXPECT_EQ(coreFeatures, std::set<std::string>{"PageRegion"});
}

}  // namespace

