// The constraint engine on the sample printer: its description's rules and macros over the device
// model that COpenedPrinter opens, as both plug-ins will use them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/opened_printer.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {


class CstSamplePrinterTest : public test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    OpenSamplePrinter(nullptr);
  }
};

TEST_F(CstSamplePrinterTest, MacroValuesAnswerTheirResolvedOption) {
  std::string value = "@CM_FinisherBins";
  EXPECT_TRUE(Manager().ResolveMacroOption(value));
  EXPECT_EQ(value, "Auto");
  value = "@CM_NoSuchMacro";
  EXPECT_FALSE(Manager().ResolveMacroOption(value));
  EXPECT_EQ(value, "@CM_NoSuchMacro");
  // The description writes its policy as a macro; the attribute query answers what it resolves to.
  std::string policy;
  EXPECT_EQ(Manager().GetDeviceAttributeText("*DimoutNotAllowPolicy:", policy), S_OK);
  EXPECT_EQ(policy, "NOTALLOW");
  std::vector<std::string> bins;
  EXPECT_TRUE(EvaluateCstMacro(Manager().GetDescription(), &Manager(), "@CM_FinisherBins", "OutputBin", bins));
  EXPECT_EQ(bins, (std::vector<std::string>{"Auto", "FaceDownTray", "FaceUpTray", "MainBin1"}));
}

// The finisher's own bin under "DIMOUTNOTALLOW" and the policy the macro gives. (The sample
// model cannot read or set the finisher's stored value yet; any value but "Installed" leaves the
// finisher out.)
TEST_F(CstSamplePrinterTest, TheFinisherBinIsNotAllowedUnderThePolicyTheMacroGives) {
  std::unique_ptr<CCstHandler> handler(CreateCstHandler(Manager().GetDescription(), &Manager()));
  ASSERT_NE(handler, nullptr);
  // Twelve arrays of the main file (three put the finishing picture's layers), the finisher's shipped
  // state, two of the special pages' include, one each of the fax and the margins includes, two of the
  // model variant's file; two forced, and one the pre-configuration's shown settings force.
  EXPECT_EQ(handler->GetArrays().size(), 19u);
  EXPECT_EQ(handler->GetForcedArrays().size(), 3u);
  const CConstraint* binRule = nullptr;
  for (const auto& array : handler->GetArrays())
    for (const auto& member : array->GetMembers())
      if (member->GetFeature() == "OutputBin") binRule = member.get();
  ASSERT_NE(binRule, nullptr);
  EXPECT_EQ(binRule->GetLevel(), 5);

  CCstOptionsInfo bins;
  handler->GetOptionsInfo(0, 0, "OutputBin", bins);
  ASSERT_EQ(bins.GetEntries().size(), 1u);
  EXPECT_EQ(bins.GetEntries()[0].option, "FinisherTray");
  EXPECT_EQ(bins.GetEntries()[0].level, 5);

  CWhyCstInfo why;
  handler->WhyConstrained(0, 0, "OutputBin", "FinisherTray", why);
  EXPECT_EQ(why.GetLevel(), 5);
  CFinalSolutionsInfo refused;
  EXPECT_FALSE(handler->ResolveAndCheckLocks(0, 0, "OutputBin", "FinisherTray", refused));
  EXPECT_TRUE(refused.GetEntries().empty());
  CFinalSolutionsInfo allowed;
  EXPECT_TRUE(handler->ResolveAndCheckLocks(0, 0, "OutputBin", "FaceUpTray", allowed));
  ASSERT_EQ(allowed.GetEntries().size(), 1u);
  EXPECT_EQ(allowed.GetEntries()[0]->option, "FaceUpTray");
}

}  // namespace
}  // namespace Qvpf
