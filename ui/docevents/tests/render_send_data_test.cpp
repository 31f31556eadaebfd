#include "ui/docevents/render_send_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

class RenderSendDataTest : public qv::test::MachineTest {};

std::vector<BYTE> Built(CRenderSendData& package) {
  DWORD size = 0;
  const BYTE* buffer = nullptr;
  const DWORD returned = package.GetBuffer(&size, &buffer);
  EXPECT_EQ(returned, size);
  return buffer ? std::vector<BYTE>(buffer, buffer + size) : std::vector<BYTE>();
}

TEST_F(RenderSendDataTest, OneFiveByteBlockGivesTheGoldenPackage) {
  CRenderSendData package;
  EXPECT_EQ(package.AddBlock(0x1002, 5, "\x11\x22\x33\x44\x55"), 5u);
  const std::vector<BYTE> expected = {
      0xFE, 0xFF, 0xFF, 0xFF, 0x0C, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0x10, 0, 0, 0,  // start block
      0x02, 0x10, 0, 0, 5, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0, 0, 0,           // the block, padded
      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};                                           // end block
  EXPECT_EQ(Built(package), expected);
}

TEST_F(RenderSendDataTest, EmptyBlocksAddNothingAndAnUnchangedPackageIsNotBuiltAgain) {
  CRenderSendData package;
  DWORD size = 99;
  const BYTE* buffer = reinterpret_cast<const BYTE*>("x");
  EXPECT_EQ(package.GetBuffer(&size, &buffer), 0u);  // no block: nothing to send
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(package.AddBlock(0x2001, 0, "ignored"), 0u);
  EXPECT_EQ(package.AddBlock(0x2001, 4, nullptr), 0u);
  EXPECT_EQ(package.GetBuffer(&size, &buffer), 0u);

  ASSERT_EQ(package.AddBlock(0x2001, 8, "ABCDEFGH"), 8u);
  const BYTE* first = nullptr;
  ASSERT_EQ(package.GetBuffer(&size, &first), 20u + 16u + 8u);
  // Without a new block the package is not built again: a mark put into it survives the second call.
  const_cast<BYTE*>(first)[43] = 0x5A;
  const BYTE* again = nullptr;
  EXPECT_EQ(package.GetBuffer(&size, &again), 44u);
  ASSERT_EQ(again, first);
  EXPECT_EQ(again[43], 0x5A);
  // A new block rebuilds with both, in the order added, and counts them in the start block.
  ASSERT_EQ(package.AddBlock(0x2003, 1, "Z"), 1u);
  const std::vector<BYTE> both = Built(package);
  ASSERT_EQ(both.size(), 20u + 16u + 12u + 8u);
  EXPECT_EQ(both[12], 2);
  EXPECT_EQ(both[16], 16 + 12);
  EXPECT_EQ(both[20], 0x01);
  EXPECT_EQ(both[21], 0x20);
  EXPECT_EQ(both[36], 0x03);
  EXPECT_EQ(both[40], 1);
  EXPECT_EQ(both[44], 'Z');
}

TEST_F(RenderSendDataTest, OemDataListsTheRenderersFeaturesInModelOrder) {
  struct Model : test::CScriptedModelMgr {
    std::vector<std::string> order;
    HRESULT GetFeatureNames(std::vector<std::string>& names) override {
      names = order;
      return S_OK;
    }
  } model;
  model.order = {"Stapling", "Tray3", "Duplex", "Comm", "Unread", "Plain"};
  model.featureAttributes = {
      {{"Stapling", "*OEMDataType:"}, "OEMDM"},
      {{"Tray3", "*OEMDataType:"}, "EXTERNAL_PRINTERDATA"},
      {{"Tray3", "*FeatureProperty:"}, "DEVICE_OPTIONS"},
      {{"Duplex", "*OEMDataType:"}, "OEMDM_MUST"},  // kept in the DEVMODE: the renderer has it
      {{"Comm", "*OEMDataType:"}, "EXTERNAL_PRINTERDATA"},
      {{"Comm", "*FeatureProperty:"}, "DEVICE_COMMUNICATION"},
      {{"Unread", "*OEMDataType:"}, "OEMDM"},
      {{"Plain", "*OEMDataType:"}, "EXTERNAL_PRINTERDATA"},  // no property
  };
  model.current = {{"Stapling", "Corner"}, {"Tray3", "Installed"}, {"Duplex", "On"}, {"Comm", "Snmp"},
                   {"Plain", "x"}};
  std::vector<BYTE> out = {0xAA};
  ASSERT_TRUE(CollectOemData(&model, out));
  const std::string expected("\xAAStapling\0Corner\0Tray3\0Installed\0\0", 34);
  EXPECT_EQ(std::string(out.begin(), out.end()), expected);

  model.current.erase("Stapling");
  model.current.erase("Tray3");
  std::vector<BYTE> none;
  EXPECT_FALSE(CollectOemData(&model, none));
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(CollectOemData(nullptr, none));
}

}  // namespace
}  // namespace Qvpf
