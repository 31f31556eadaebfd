// qvhost ui sheet with the custom-form dialog of the sample printer: a form saved from the Basic tab
// lands in the user's registry and becomes the paper, opens again as the current form, and the device
// sheet's dialog, from the Device Options tab, only manages forms (no OK, Cancel reads "Close").
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

constexpr const char* kPrinter = "QV Office MFP C4500";
constexpr const char* kMineKey = "HKCU\\Software\\QV\\QV Office MFP C4500\\CustomForms\\004d0069006e0065";

class CustomFormCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  void SetUp() override {
    SamplePrinterCliTest::SetUp();
    // Sizes typed in millimetres: the units box follows the user's measurement system.
    ASSERT_EQ(Run({"machine", "set", "locale.LOCALE_IMEASURE=0"}).status, 0);
  }
  // The line of the --controls listing for the control `layout` of the custom-form dialog.
  static std::string Control(const std::string& out, const std::string& layout) {
    const auto at = out.find("  DLG_D052_CustomForm " + layout + " ");
    if (at == std::string::npos) return "";
    return out.substr(at, out.find('\n', at) - at);
  }

  qv::test::TempDir dir_;
};

TEST_F(CustomFormCliTest, ASavedLocalFormBecomesThePaperAndOpensAgain) {
  const auto saved =
      Run({"ui", "sheet", kPrinter, "--do", "click:#2060;ok", "--dialog",
           "check:#2079=0;type:#2063=Mine;type:#2065=100.0;type:#2068=150.0;click:#2080;ok", "--controls"});
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;

  const auto registry = Run({"reg", "export", "HKCU\\Software\\QV"});
  ASSERT_EQ(registry.status, 0) << registry.err;
  EXPECT_NE(registry.out.find(std::string(kMineKey) + "\tFormWidth\tREG_DWORD\t0x000186a0"), std::string::npos)
      << registry.out;
  EXPECT_NE(registry.out.find(std::string(kMineKey) + "\tFormLength\tREG_DWORD\t0x000249f0"), std::string::npos);

  const auto model = Run({"model", "show", kPrinter});
  ASSERT_EQ(model.status, 0) << model.err;
  EXPECT_NE(model.out.find("feature PaperSize\tPaper Size\tcurrent=QVL_1\t"), std::string::npos);

  // Opened again, the dialog shows the current paper's form, selected in the list.
  const auto again = Run({"ui", "sheet", kPrinter, "--do", "click:#2060;ok", "--dialog", "cancel", "--controls"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(Control(again.out, "EDT_D052_CustomFormName").find("Edit \"Mine\""), std::string::npos) << again.out;
  EXPECT_NE(Control(again.out, "SPN_D052_CustomFormWidth").find("Edit \"100.0\""), std::string::npos);
  EXPECT_NE(Control(again.out, "SPN_D052_CustomFormLength").find("Edit \"150.0\""), std::string::npos);
  EXPECT_NE(Control(again.out, "LST_D052_CustomFormListView").find("rows 1 selected 0"), std::string::npos);
  EXPECT_NE(Control(again.out, "BTN_D052_SaveCustomForm").find("disabled"), std::string::npos);
}

// A description without "*MinValue:" for the width still keeps a zero width out of the stores: the
// field puts the smallest size (0.1 mm) in its place.
TEST_F(CustomFormCliTest, AWidthWithoutMinimumNeverStoresZero) {
  const auto folder = dir_.Path() / "driver";
  std::filesystem::copy(SamplesBuildDir() / "driver", folder);
  std::filesystem::remove(folder / "qvsample.dxdc");
  std::string text = qvhost::test::ReadAll(folder / "qvsample_customform.inc");
  const auto at = text.find("*MinValue: 900");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, std::string("*MinValue: 900").size());
  std::ofstream(folder / "qvsample_customform.inc", std::ios::binary | std::ios::trunc) << text;
  ASSERT_EQ(Run({"printer", "add", "Narrow", "--driver", folder.string()}).status, 0);

  const auto saved = Run({"ui", "sheet", "Narrow", "--do", "click:#2060;ok", "--dialog",
                          "check:#2079=0;type:#2063=Mine;type:#2068=150.0;type:#2065=0.0;click:#2080;cancel"});
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  const auto registry = Run({"reg", "export", "HKCU\\Software\\QV"});
  EXPECT_EQ(registry.out.find(std::string(kMineKey) + "\tFormWidth\tREG_DWORD\t0x00000000"), std::string::npos)
      << registry.out;
  EXPECT_NE(registry.out.find(std::string(kMineKey) + "\tFormWidth\tREG_DWORD\t0x00000064"), std::string::npos)
      << registry.out;
}

TEST_F(CustomFormCliTest, TheDeviceSheetsDialogHasNoOkAndCloses) {
  const auto result =
      Run({"ui", "sheet", kPrinter, "--device", "--do", "page:2;click:#2061;cancel", "--dialog", "cancel", "--controls"});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  const std::string ok = Control(result.out, "BTN_D052_OK");
  EXPECT_NE(ok.find("hidden"), std::string::npos) << result.out;
  EXPECT_NE(Control(result.out, "BTN_D052_Cancel").find("Button \"Close\""), std::string::npos) << result.out;
}

}  // namespace
