// The page-layout lists: "Booklet" never offered as a button but written while the booklet is on,
// and the 2-up names of the two horizontal orders.
#include "ui/dialogs/layout_controls.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

class CLayoutData : public test::CControlData {
 public:
  CLayoutData() {
    features["PageLayout"] = {u"Layout", {}, {{"None", u"Normal"}, {"Booklet", u"Booklet"}, {"Poster", u"Poster"}}};
    features["ImageOrder"] = {u"Order",
                              {},
                              {{"Regular_Horz", u"Right, then Down"},
                               {"Regular_Vert", u"Down, then Right"},
                               {"Converse_Horz", u"Left, then Down"}}};
  }
};

TEST(LayoutControlsTest, PageLayoutOffersNoBookletButWritesItWhileTheBookletIsOn) {
  CLayoutData data;
  CDspInfo_PageLayout info(&data, nullptr);
  info.BindFeature("PageLayout");
  ASSERT_EQ(info.GetCount(), 2u);
  EXPECT_EQ(info.GetOptionName(0), "None");
  EXPECT_EQ(info.GetOptionName(1), "Poster");
  EXPECT_EQ(info.GetOptionDisplayName(1), u"Poster");

  data.values["PageLayout"] = "Poster";
  EXPECT_TRUE(info.LoadValue());
  EXPECT_EQ(info.GetCurrentIndex(), 1u);
  // A booklet has no button: the first is checked.
  data.values["PageLayout"] = "Booklet";
  EXPECT_TRUE(info.LoadValue());
  EXPECT_EQ(info.GetCurrentIndex(), 0u);

  data.values["BookletLayout"] = "On";
  EXPECT_TRUE(info.StoreValue());
  EXPECT_EQ(data.values["PageLayout"], "Booklet");
  data.values["BookletLayout"] = "Off";
  EXPECT_TRUE(info.StoreValue());
  EXPECT_EQ(data.values["PageLayout"], "None");
  EXPECT_FALSE(info.StoreValue());
}

TEST(LayoutControlsTest, TwoUpRenamesTheHorizontalOrders) {
  CLayoutData data;
  CDspInfo_ImageOrder info(&data, nullptr, u"Left to Right", u"Right to Left");
  info.BindFeature("ImageOrder");
  ASSERT_EQ(info.GetCount(), 3u);
  data.values["MultipleUp"] = "2Up";
  EXPECT_EQ(info.GetOptionDisplayName(0), u"Left to Right");
  EXPECT_EQ(info.GetOptionDisplayName(1), u"Down, then Right");
  EXPECT_EQ(info.GetOptionDisplayName(2), u"Right to Left");
  data.values["MultipleUp"] = "4Up";
  EXPECT_EQ(info.GetOptionDisplayName(0), u"Right, then Down");
  EXPECT_EQ(info.GetOptionDisplayName(2), u"Left, then Down");
  data.values.erase("MultipleUp");
  EXPECT_EQ(info.GetOptionDisplayName(0), u"Right, then Down");
}

}  // namespace
}  // namespace Qvpf
