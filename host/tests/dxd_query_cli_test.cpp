/*
 * Runs the `dxd pack` and `dxd query` commands and checks that a printer description answers alike
 * from its text files and from a packed image, and that an installed printer is answered from its
 * cache file. The fixture supplies the sample's files in load order and puts query arguments in
 * front of them. The error cases tell a question without an answer, status 1, from input that
 * cannot be loaded, status 2. The cache test depends on its sequence: install, a first query that
 * writes the cache, then a replaced cache and a second query.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;

class DxdQueryCliTest : public qvhost::test::CliTest {
 protected:
  // The sample printer's description set in load order (its media file is included by the main file).
  std::vector<std::string> SampleSet() {
    // Prefers the built driver folder and falls back to the sample sources when the description
    // has not been put there.
    fs::path folder = SamplesBuildDir() / "driver";
    if (!fs::exists(folder / "qvsample.dxd")) folder = SamplesDir();
    return {(folder / "qvsample.dxd").string(), (folder / "qvsample.dxdt").string(),
            (folder / "qvsample.dxds").string()};
  }

  // Builds `dxd query`, then the question, then the files. The files keep their order, because a
  // file loaded later overrides values of an earlier one.
  qvhost::test::RunResult Query(std::vector<std::string> args, const std::vector<std::string>& files) {
    args.insert(args.begin(), {"dxd", "query"});
    args.insert(args.end(), files.begin(), files.end());
    return Run(args);
  }
};

TEST_F(DxdQueryCliTest, AnswersSampleQueriesAlikeFromFilesAndFromPackedImage) {
  const std::string image = (Root() / "sample.dxdc").string();
  std::vector<std::string> pack = {"dxd", "pack"};
  for (const auto& file : SampleSet()) pack.push_back(file);
  // 305419896 is 0x12345678 in decimal. The image stores it low byte first, which gives the bytes
  // 78 56 34 12 checked below.
  pack.insert(pack.end(), {"-o", image, "--key", "305419896"});
  const auto packed = Run(pack);
  ASSERT_EQ(packed.status, 0) << packed.err;
  std::ifstream in(image, std::ios::binary);
  // Of the twelve bytes read, the mark stands at offset 4 and the key at offset 8. The first four
  // are not checked.
  char header[12] = {};
  in.read(header, sizeof header);
  EXPECT_EQ(std::string(header + 4, 4), "CDXD");
  EXPECT_EQ(std::string(header + 8, 4), "\x78\x56\x34\x12");

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  } cases[] = {
      {{"options", "Duplex"}, {"None", "DuplexLongEdge", "DuplexShortEdge"}},
      // The site file loaded last overrides the default of the main file.
      {{"value", "*Feature:=Duplex/*DefaultOption:"}, {"DuplexLongEdge"}},
      // #DEFINE names are expanded in values.
      {{"value", "*Feature:=Duplex/*Option:=DuplexLongEdge/*rcNameID:"}, {"RESDLL.StringRes.1121"}},
      {{"value", "*RegSubKey:"}, {"QV\\QV Office MFP C4500"}},
  };
  // Runs the same questions twice, first over the three text files and then over the image packed
  // from them, so any loss in packing shows as a different answer.
  for (const auto& files : {SampleSet(), std::vector<std::string>{image}}) {
    for (const auto& c : cases) {
      const auto result = Query(c.args, files);
      EXPECT_EQ(result.status, 0) << c.args[1] << ": " << result.err;
      EXPECT_EQ(Lines(result.out), c.lines) << c.args[1] << " from " << files[0];
    }
    const auto features = Lines(Query({"features"}, files).out);
    ASSERT_FALSE(features.empty());
    EXPECT_EQ(features.front(), "RESDLL");
    // A count of exactly one also catches a feature that is listed again because a later file of
    // the set adds to it.
    for (const char* name :
         {"PaperSize", "InputBin", "Duplex", "StapleInMenu", "PunchHoleInMenu", "OutputColor", "PaperType", "JobType"})
      EXPECT_EQ(std::count(features.begin(), features.end(), name), 1) << name;
  }
}

TEST_F(DxdQueryCliTest, ReportsMissingNodesAndDamagedImages) {
  const fs::path text = Root() / "tiny.dxd";
  // The smallest useful description, one feature with one option, so that the questions below have
  // a near miss: the feature exists but the option Off does not.
  std::ofstream(text, std::ios::binary) << "*Feature: Duplex\n{\n*Option: On\n}\n";
  const std::string image = (Root() / "tiny.dxdc").string();
  ASSERT_EQ(Run({"dxd", "pack", text.string(), "-o", image}).status, 0);

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"options", "Staple"}, 1, "no feature Staple"},
      {{"value", "*Feature:=Duplex/*Option:=Off"}, 1, "not found: *Feature:=Duplex/*Option:=Off"},
      {{"value", "*Missing:/*Name:"}, 1, "not found: *Missing:"},
  };
  for (const auto& c : cases) {
    const auto result = Query(c.args, {image});
    EXPECT_EQ(result.status, c.status) << c.args[1];
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    // A failed query must print nothing on standard output, so a script reading it cannot take an
    // error for an answer.
    EXPECT_TRUE(result.out.empty());
  }

  // An image cut short is refused, not read.
  fs::resize_file(image, fs::file_size(image) - 1);
  const auto damaged = Query({"features"}, {image});
  EXPECT_EQ(damaged.status, 2);
  EXPECT_NE(damaged.err.find("not a valid packed description image"), std::string::npos) << damaged.err;

  const auto broken = Run({"dxd", "pack", (Root() / "missing.dxd").string(), "-o", image});
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find(" is not found"), std::string::npos) << broken.err;
}

TEST_F(DxdQueryCliTest, PrinterQueriesLoadThroughTheDescriptionCache) {
  qv::spooler::PrinterInstall install;
  install.printerName = u"QV Sample";
  install.driverFolder = Root() / "driver";
  fs::create_directories(install.driverFolder);
  for (const auto& file : SampleSet()) fs::copy_file(file, install.driverFolder / fs::path(file).filename());
  // The description set, and the core's data file without which the spooler refuses the folder.
  const fs::path sampleFolder = fs::path(SampleSet()[0]).parent_path();
  for (const auto& entry : fs::directory_iterator(sampleFolder))
    if (entry.path().extension() == ".inc")
      fs::copy_file(entry.path(), install.driverFolder / entry.path().filename());
  for (const char* name : {"qvsample.gpd", "qvsample_paper.gpi"})
    fs::copy_file(sampleFolder / name, install.driverFolder / name);
  // The printer has to be installed before --printer can name it.
  ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);

  const auto first = Run({"dxd", "query", "options", "Duplex", "--printer", "QV Sample"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(Lines(first.out), (std::vector<std::string>{"None", "DuplexLongEdge", "DuplexShortEdge"}));

  // The first process wrote the cache file; replace it by another image with the same key, which a
  // later process must then answer from.
  const fs::path cache = machine().DriveC() / "Windows/System32/spool/drivers/W32X86/3/QV Sample.dxdc";
  std::string key(4, '\0');
  // Reads the four key bytes at offset 8 of the cache file, the same place the pack test checks.
  std::ifstream(cache, std::ios::binary).seekg(8).read(key.data(), 4);
  // Reassembles the key from its low byte up. The casts to an unsigned byte keep a value above
  // 0x7F from being sign-extended over the other bytes, and the last byte is widened first so that
  // its shift cannot reach the sign bit of an int.
  const std::uint32_t value = static_cast<std::uint8_t>(key[0]) | static_cast<std::uint8_t>(key[1]) << 8 |
                              static_cast<std::uint8_t>(key[2]) << 16 |
                              static_cast<std::uint32_t>(static_cast<std::uint8_t>(key[3])) << 24;
  // The cache file ends in the stamp of the files its key was made from ("DXST" ...): the substitute
  // keeps it, so that only the image differs.
  std::string original;
  {
    // The whole cache has to be in memory before the pack command below overwrites the file.
    std::ifstream in(cache, std::ios::binary);
    original.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Searches from the end because the stamp comes last; the same four letters earlier in the image
  // would not mislead it.
  const std::size_t stampAt = original.rfind("DXST");
  ASSERT_NE(stampAt, std::string::npos);
  const fs::path text = Root() / "substitute.dxd";
  std::ofstream(text, std::ios::binary) << "*Feature: Duplex\n{\n*Option: FromCache\n}\n";
  ASSERT_EQ(Run({"dxd", "pack", text.string(), "-o", cache.string(), "--key", std::to_string(value)}).status, 0);
  // Opened for appending, so the old stamp lands behind the new image and does not replace it.
  std::ofstream(cache, std::ios::binary | std::ios::app) << original.substr(stampAt);
  // The option FromCache exists in the substitute alone. Getting it back proves that the answer
  // came from the cache and not from the driver folder's files.
  EXPECT_EQ(Lines(Run({"dxd", "query", "options", "Duplex", "--printer", "QV Sample"}).out),
            std::vector<std::string>{"FromCache"});

  const auto missing = Run({"dxd", "query", "features", "--printer", "No Such Printer"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no printer No Such Printer"), std::string::npos) << missing.err;
  // With neither files nor a printer there is nothing to load, so the command must fail.
  const auto both = Run({"dxd", "query", "features"});
  EXPECT_NE(both.status, 0);
}

}  // namespace
