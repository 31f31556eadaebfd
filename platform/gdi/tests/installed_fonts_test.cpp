#include "platform/gdi/installed_fonts.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/testing/machine_fixture.h"

namespace {

using InstalledFontsTest = qv::test::MachineTest;
using qv::gdi::InstalledFace;
using qv::gdi::InstalledFamily;

TEST_F(InstalledFontsTest, TheDefaultListIsFixedAndATestMayReplaceIt) {
  auto fonts = qv::gdi::InstalledFonts();
  EXPECT_EQ(fonts, qv::gdi::DefaultInstalledFonts());
  ASSERT_FALSE(fonts.empty());
  EXPECT_EQ(fonts[0].name, u"Arial");
  int psOpenType = 0;
  for (const auto& family : fonts)
    for (const auto& face : family.faces) psOpenType += face.psOpenType;
  EXPECT_EQ(psOpenType, 1);

  std::vector<InstalledFamily> mine = {
      {u"Courier", {InstalledFace{u"Courier", u"Courier", false, false}}},
      {u"Minion",
       {InstalledFace{u"Minion", u"Minion Regular", true, true}, InstalledFace{u"Minion", u"Minion Bold", true, true}}},
  };
  qv::gdi::SetInstalledFonts(mine);
  EXPECT_EQ(qv::gdi::InstalledFonts(), mine);
  EXPECT_EQ(machine().Knob(qv::gdi::kInstalledFontsKnob),
            "Courier|Courier|Courier|device;Minion|Minion|Minion Regular|truetype+psopentype;"
            "Minion|Minion|Minion Bold|truetype+psopentype");
  qv::gdi::SetInstalledFonts({});
  EXPECT_TRUE(qv::gdi::InstalledFonts().empty());
  machine().ClearKnob(qv::gdi::kInstalledFontsKnob);
  EXPECT_EQ(qv::gdi::InstalledFonts(), qv::gdi::DefaultInstalledFonts());
}

TEST_F(InstalledFontsTest, MalformedListsAreRefused) {
  for (const char* bad :
       {"Arial|Arial|Arial", "Arial|Arial|Arial|bitmap", "|Arial|Arial|truetype", "Arial|Arial|Arial|truetype|x"}) {
    EXPECT_FALSE(qv::gdi::ParseInstalledFonts(bad)) << bad;
    machine().SetKnob(qv::gdi::kInstalledFontsKnob, bad);
    EXPECT_EQ(qv::gdi::InstalledFonts(), qv::gdi::DefaultInstalledFonts()) << bad;
  }
  EXPECT_THROW(qv::gdi::SetInstalledFonts({{u"A|B", {InstalledFace{u"A", u"A", true, false}}}}), std::invalid_argument);
  EXPECT_THROW(qv::gdi::SetInstalledFonts({{u"A", {InstalledFace{u"A", u"A", false, true}}}}), std::invalid_argument);
  // Faces of one family are grouped wherever they appear.
  auto parsed = qv::gdi::ParseInstalledFonts("A|A|A|truetype; B|B|B|device ;A|A|A Bold|truetype;");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0].faces.size(), 2u);
  EXPECT_FALSE((*parsed)[1].faces[0].trueType);
}

}  // namespace
