// The sample printer as installed from the built driver folder: its description set names the core
// driver's own features and options wherever it maps a feature to them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;

class SamplePrinterTest : public qvhost::test::CliTest {
 protected:
  fs::path DriverFolder() { return SamplesBuildDir() / "driver"; }
};

// Keyword maps of the merged tree: feature -> (feature's map value, option -> option's map value).
struct Mapped {
  std::string core;
  std::map<std::string, std::string> options;
};

std::map<std::string, Mapped> KeywordMaps(const std::string& tree, const std::string& keyword) {
  std::map<std::string, Mapped> maps;
  std::string feature, option;
  for (const auto& line : Lines(tree)) {
    if (line.rfind("*Feature: ", 0) == 0) {
      feature = line.substr(10);
      option.clear();
    } else if (line.rfind("*", 0) == 0) {
      feature.clear();
    } else if (!feature.empty() && line.rfind("  *Option: ", 0) == 0) {
      option = line.substr(11);
    } else if (!feature.empty() && line.rfind("  " + keyword + " ", 0) == 0) {
      maps[feature].core = line.substr(keyword.size() + 3);
      option.clear();
    } else if (!feature.empty() && !option.empty() && line.rfind("    " + keyword + " ", 0) == 0) {
      maps[feature].options[option] = line.substr(keyword.size() + 5);
    }
  }
  return maps;
}

TEST_F(SamplePrinterTest, KeywordMapsNameTheCoreDescriptionsFeaturesAndOptions) {
  ASSERT_TRUE(fs::exists(DriverFolder() / "qvsample.dxd")) << "build the sample driver folder first";
  const auto tree = Run({"dxd", "tree", (DriverFolder() / "qvsample.dxd").string(),
                         (DriverFolder() / "qvsample.dxdt").string(), (DriverFolder() / "qvsample.dxds").string()});
  ASSERT_EQ(tree.status, 0) << tree.err;

  struct Case {
    const char* core;
    const char* keyword;
    std::vector<std::string> mappedFeatures;  // a few that must be mapped, so an empty map cannot pass
  } cases[] = {
      {"unidrv", "*GPDKeywordMap:", {"PaperSize", "InputBin", "Duplex", "OutputColor", "PaperType", "Orientation"}},
      {"ps", "*PPDKeywordMap:", {"PaperSize", "InputBin", "Duplex", "OutputColor", "PaperType", "Orientation"}},
  };
  for (const auto& c : cases) {
    const std::string printer = std::string("Sample ") + c.core;
    const auto added = Run({"printer", "add", printer, "--driver", DriverFolder().string(), "--core", c.core});
    ASSERT_EQ(added.status, 0) << added.err;
    const auto core = Run({"core", "features", printer});
    ASSERT_EQ(core.status, 0) << core.err;
    std::map<std::string, std::set<std::string>> coreOptions;
    std::string coreFeature;
    for (const auto& line : Lines(core.out)) {
      if (line.rfind("feature ", 0) == 0) {
        coreFeature = line.substr(8, line.find('\t') - 8);
        coreOptions[coreFeature];
      } else if (line.rfind("  option ", 0) == 0) {
        coreOptions[coreFeature].insert(line.substr(9, line.find('\t') - 9));
      }
    }

    const auto maps = KeywordMaps(tree.out, c.keyword);
    for (const auto& feature : c.mappedFeatures) EXPECT_TRUE(maps.count(feature)) << c.core << ": " << feature;
    for (const auto& [feature, mapped] : maps) {
      ASSERT_FALSE(mapped.core.empty()) << c.core << ": " << feature << " maps options but not the feature";
      const auto found = coreOptions.find(mapped.core);
      ASSERT_NE(found, coreOptions.end()) << c.core << ": " << feature << " -> " << mapped.core;
      for (const auto& [option, coreOption] : mapped.options)
        EXPECT_TRUE(found->second.count(coreOption))
            << c.core << ": " << feature << "." << option << " -> " << mapped.core << "." << coreOption;
    }
  }
}

}  // namespace

namespace {

// A driver whose description does not parse is installed all the same, and the user is told that
// its settings plug-in could not initialise the printer; the sample itself installs without a word.
TEST_F(SamplePrinterTest, AddingAPrinterWhoseDescriptionDoesNotParseWarns) {
  const auto fine = Run({"printer", "add", "Fine", "--driver", DriverFolder().string()});
  ASSERT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(fine.err, "");
  const auto folder = Root() / "broken";
  fs::copy(DriverFolder(), folder);
  std::ofstream(folder / "qvsample.dxd", std::ios::app) << "\n*Feature: Broken\n{\n";
  const auto added = Run({"printer", "add", "Broken", "--driver", folder.string()});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.err,
            "warning: the settings plug-in did not initialise the printer: event 3 \"Broken\": PrinterEvent 3: E_FAIL\n");
  EXPECT_EQ(Lines(Run({"printer", "list"}).out).size(), 2u);
}

}  // namespace
