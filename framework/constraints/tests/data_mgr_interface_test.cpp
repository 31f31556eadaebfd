#include "framework/constraints/data_mgr_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/constraints/tests/fake_data_mgr.h"
#include "framework/description/model/tests/scripted_model_mgr.h"

namespace Qvpf {
namespace {

// What the conflict messages rely on, through the interface alone: answers come from the model and
// the tables, and every failed lookup leaves its answer empty, whatever the caller's variable held.
TEST(DataMgrInterfaceTest, TheFakeAnswersFromTheModelAndLeavesFailedAnswersEmpty) {
  test::CScriptedModelMgr manager;
  manager.current = {{"Duplex", "LongEdge"}};
  HANDLE printer = reinterpret_cast<HANDLE>(0x1234);
  test::CFakeDataMgr fake(manager, printer);
  fake.featureKeywords[{"Duplex", "*Bitmap:"}] = {"qvres.dll", "101"};
  fake.globalKeywords["*MaxCommonForm:"] = "20";
  fake.resourceDlls[u"String"] = u"qvstr.dll";
  fake.strings[{u"qvstr.dll", 7}] = u"Duplex";
  fake.macros[{"@CM_NoConstraintMessageFeatures", "Duplex"}] = {"None"};
  IDataMgr& data = fake;

  EXPECT_EQ(data.GetModelMgr(), &manager);
  EXPECT_EQ(data.GetPrinterHandle(), printer);

  std::string value = "stale";
  EXPECT_EQ(data.GetValue("Duplex", value), S_OK);
  EXPECT_EQ(value, "LongEdge");
  value = "stale";
  EXPECT_EQ(data.GetValue("NoSuchFeature", value), E_FAIL);
  EXPECT_EQ(value, "");
  std::u16string wide = u"stale";
  EXPECT_EQ(data.GetCurrentOptionW("Duplex", wide), S_OK);
  EXPECT_EQ(wide, u"LongEdge");
  wide = u"stale";
  EXPECT_EQ(data.GetCurrentOptionW("NoSuchFeature", wide), E_FAIL);
  EXPECT_EQ(wide, u"");
  std::u16string name = u"stale";
  EXPECT_FALSE(data.GetFeatureDisplayName("NoSuchFeature", name));
  EXPECT_EQ(name, u"");

  std::vector<std::string> values{"stale"};
  EXPECT_EQ(data.GetFeatureKeyword("Duplex", "*Bitmap:", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"qvres.dll", "101"}));
  EXPECT_EQ(data.GetFeatureKeyword("Duplex", "*ErrMsgID:", values), E_FAIL);
  EXPECT_TRUE(values.empty());
  std::string global;
  EXPECT_EQ(data.GetGlobalKeyword("*MaxCommonForm:", global), S_OK);
  EXPECT_EQ(global, "20");
  std::u16string library;
  EXPECT_EQ(data.GetResourceDllName(u"String", library), S_OK);
  EXPECT_EQ(library, u"qvstr.dll");
  std::u16string text = u"stale";
  EXPECT_TRUE(data.LoadStringFromDlls(library, 7, text));
  EXPECT_EQ(text, u"Duplex");
  EXPECT_FALSE(data.LoadStringFromDlls(library, 8, text));
  EXPECT_EQ(text, u"");
  std::vector<std::string> options;
  EXPECT_EQ(data.EvaluateMacro("@CM_NoConstraintMessageFeatures", "Duplex", options), S_OK);
  EXPECT_EQ(options, std::vector<std::string>{"None"});
}

}  // namespace
}  // namespace Qvpf
