// What `qvhost ui sheet --walk` calls a problem, judged in this process from the controls' records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ui_sheet_walk.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"
#include "ui/core/pages/dsp_base.h"

namespace {

// What the walk calls a problem, from the controls' records: a visible bound combo box showing
// nothing, and a range whose low end is above its high end; nothing else.
class SheetWalkProblemsTest : public qv::test::MachineTest {};

TEST_F(SheetWalkProblemsTest, OnlyAnEmptyBoundComboBoxAndABackwardRangeAreProblems) {
  struct Case {
    const char16_t* cls;
    const char16_t* feature;
    const char16_t* window;
    const char* problem;  // "" for none
  };
  const Case cases[] = {
      {u"CComboBox", u"Duplex", u"1018 ComboBox \"\" 1,1 9x9 items \"Off\" \"On\"", "shows nothing"},
      {u"CComboBox", u"Duplex", u"1018 ComboBox \"\" 1,1 9x9 items *\"\" \"On\"", ""},
      {u"CComboBox", u"Duplex", u"1018 ComboBox \"Off\" 1,1 9x9 items *\"Off\"", ""},
      {u"CComboBox", u"Duplex", u"1018 ComboBox \"\" 1,1 9x9 hidden disabled", ""},
      {u"CComboBox", u"-", u"1018 ComboBox \"\" 1,1 9x9", ""},
      {u"CEditComboBox_Favorite_PS", u"SettingName", u"1532 ComboBox \"\" 1,1 9x9 items \"Mine\"", ""},
      {u"CSliderCtrl", u"AppZoomValue", u"1090 msctls_trackbar32 \"\" 1,1 9x9 pos 100 range 25-400", ""},
      {u"CSliderCtrl", u"AppZoomValue", u"1090 msctls_trackbar32 \"\" 1,1 9x9 pos 100 range 400-25", "range 400-25"},
      {u"CSpinEditBox", u"Copies", u"1022 msctls_updown32 \"\" 1,1 9x9 pos 1 range 100..0", "range 100..0"},
      {u"CSpinEditBox", u"Shift", u"1022 msctls_updown32 \"\" 1,1 9x9 pos -7 range -10..-5", ""},
      {u"CSpinEditBox", u"Shift", u"1022 msctls_updown32 \"\" 1,1 9x9 pos -7 range -5..-10", "range -5..-10"},
  };
  qv::user::Recorder::SetWanted(Qvpf::kControlRecordCall);
  for (const Case& c : cases) {
    qv::user::Recorder::Clear();
    qv::user::Recorder::Record({Qvpf::kControlRecordCall, {u"TAB_X", u"ITEM", c.cls, c.feature, u"#1", c.window}});
    const std::vector<std::string> problems = qvhost::ControlRecordProblems();
    const std::string want = *c.problem ? std::string("TAB_X ITEM: ") + c.problem : "";
    EXPECT_EQ(problems.empty() ? "" : problems.front(), want) << static_cast<int>(&c - cases);
    EXPECT_LE(problems.size(), 1u);
  }
  qv::user::Recorder::SetWanted("");
}

}  // namespace
