/*
 * Tests how the output bin is derived from job settings, in three stages. The first test fills an
 * OutputBinFacts by hand and calls DeriveOutputBin, the second checks how CollectOutputFacts turns
 * current settings into facts, and the third follows the whole path through ResolveChange, which
 * reports a bin only when it differs from the current one. The fixture's model manager supplies
 * settings and device keywords, while the wrapped inner handler supplies the paper size macro. The
 * wrapper gets raw pointers to both, so it is built after Fresh and used before the next Fresh.
 */
#include "framework/constraints/cst_handler_output_bin.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/tests/cst_test_support.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::CCstTestDescription;
using test::CCstTestModelMgr;

// Lists A4 and Letter but not A3, which makes A3 the size that goes to the side tray with an A
// finisher: PCL with A4 gives FinisherTray, PCL with A3 gives SideTray.
const char* const kSizesMacro = R"(*ConstraintMacro: CM_PaperSize_All_CanOutput_OutputBin_AFinisher
{
    *Return: .LIST(A4, Letter)
}
)";

// Owns the description, manager and handler that the tests share. Tests that run several cases
// call Fresh again for each, since settings written to the manager stay there until it is
// replaced.
class CstOutputBinTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Fresh();
  }
  // Replaces the manager and handler with new ones. The old handler goes first because it was
  // created with a raw pointer to the old manager, which the next assignment destroys. A wrapper
  // built earlier holds stale pointers after this call.
  void Fresh() {
    handler_.reset();
    manager_ = std::make_unique<CCstTestModelMgr>();
    // Both size features offer the same three options because the side tray rule may look at
    // either one. With PCL and FitToNewPage on, PaperSize A4 and OutputPaperSize A3 give SideTray,
    // so the output size is the one looked up; without the fit setting, PaperSize decides.
    for (const char* feature : {"PaperSize", "OutputPaperSize"}) manager_->Options(feature, {"A3", "A4", "Letter"});
    handler_.reset(CreateCstHandler(description_.Get(), manager_.get()));
  }

  // Members are destroyed in reverse order, so the handler goes before the manager and the
  // description it was created from. Keep this order when adding members.
  CCstTestDescription description_{kSizesMacro};
  std::unique_ptr<CCstTestModelMgr> manager_;
  std::unique_ptr<CCstHandler> handler_;
};

// The decision table: facts as the settings give them, the settings the rules read themselves
// (job type, global keywords, the side tray's paper), and the bin.
TEST_F(CstOutputBinTest, TheDerivedBinFollowsTheDecisionTable) {
  using Facts = std::function<void(OutputBinFacts&)>;
  using Settings = std::map<std::string, std::string>;
  // For cases that depend on the facts alone.
  const Settings none;
  // Builds the function that fills in a case's facts. The optional third argument runs last, so it
  // can add to or overwrite the finisher and output method set before it.
  auto F = [](std::uint8_t finisher, std::uint8_t method = kOutputMethodNone, Facts more = nullptr) -> Facts {
    // Captures by copy, because the returned function runs in the loop below, long after the
    // arguments of F are gone.
    return [=](OutputBinFacts& f) {
      f.finisher = finisher;
      f.outputMethod = method;
      // An empty std::function throws when called, so cases without extra facts must skip it.
      if (more) more(f);
    };
  };
  // Shorthand for the third argument of F. The code matters as well as its presence: with a C
  // finisher, 2 leads to FinisherTray and 11 to BookletTray, while with a Light finisher 11 stays
  // in CenterTray.
  auto staple = [](std::uint8_t code) { return [=](OutputBinFacts& f) { f.staple = code; }; };
  const Settings mailBox{{"JobType", "SaveToMailBox"}};
  // The colon is part of the keyword, and the leading asterisk sends the entry to the device
  // attributes in the loop below. With this capability a plain C finisher job moves from TopTray
  // to CenterTrayALT, but a punched one stays in TopTray.
  const Settings cap{{"*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:", "True"}};
  // One row per case: a label for failure messages, the facts, the settings to install first and
  // the expected bin. Rows that combine several facts show which rule wins, so a new rule needs a
  // row for each overlap with an existing one.
  const struct {
    const char* name;
    Facts facts;
    Settings settings;  // current options, and device keywords (names starting with '*')
    const char* bin;
    // Set to build the wrapper without an inner handler, so that no macro can be evaluated. The
    // PCL job on A3 then gets FinisherTray instead of SideTray.
    bool noInner = false;
  } cases[] = {
      // A job saved to a mailbox goes by the finisher alone; the output method is not looked at.
      {"mailbox AFinisher", F(kFinisherA, kOutputMethodFaceUp), mailBox, "FinisherTray"},
      {"mailbox Light", F(kFinisherLight, kOutputMethodFaceUp), mailBox, "CenterTray"},
      {"mailbox BFinisher", F(kFinisherB, kOutputMethodHCStack), mailBox, "CenterTrayALT"},
      {"mailbox SBFinisher", F(kFinisherSB), mailBox, "CenterTrayALT"},
      {"print job", F(kFinisherA, kOutputMethodFaceUp), {{"JobType", "Normal"}}, "SideTray"},
      // By the output method.
      {"LargeStack", F(kFinisherNone, kOutputMethodLargeStack), none, "FinisherTray"},
      {"FaceUp", F(kFinisherNone, kOutputMethodFaceUp), none, "SideTray"},
      {"MailBin1", F(kFinisherNone, kOutputMethodMailBin1), none, "MainBin1"},
      {"MailBin10", F(kFinisherNone, kOutputMethodMailBin1 + 9), none, "MainBin10"},
      {"HCStack", F(kFinisherD, kOutputMethodHCStack), none, "HCSTray"},
      {"FaceDown inner tray",
       F(kFinisherNone, kOutputMethodFaceDown, [](OutputBinFacts& f) { f.innerOutputTray = true; }), none,
       "CenterTrayUpper"},
      {"FaceDown finisher",
       F(kFinisherLight, kOutputMethodFaceDown, [](OutputBinFacts& f) { f.innerOutputTray = true; }), none,
       "CenterTray"},
      {"FaceDown no inner tray", F(kFinisherNone, kOutputMethodFaceDown), none, "CenterTray"},
      {"Top finisher", F(kFinisherC, kOutputMethodTop), none, "TopTray"},
      {"Top no finisher", F(kFinisherNone, kOutputMethodTop), none, "CenterTray"},
      {"unknown method", F(kFinisherC, kOutputMethodOther, staple(2)), none, "CenterTray"},
      {"unassigned method 15", F(kFinisherC, 15, staple(2)), none, "CenterTray"},
      // No finisher.
      {"None stacker", F(kFinisherNone, kOutputMethodNone, [](OutputBinFacts& f) { f.stacker = true; }), none,
       "HCSTopTray"},
      {"None inner tray", F(kFinisherNone, kOutputMethodNone, [](OutputBinFacts& f) { f.innerOutputTray = true; }),
       none, "CenterTrayLower"},
      {"None plain", F(kFinisherNone), none, "CenterTray"},
      // Light and BFinisher: the offset rule.
      {"Light staple", F(kFinisherLight, kOutputMethodNone, staple(2)), none, "FinisherTray"},
      {"Light booklet staple", F(kFinisherLight, kOutputMethodNone, staple(11)), none, "CenterTray"},
      {"Light offset", F(kFinisherLight, kOutputMethodNone, [](OutputBinFacts& f) { f.offsetStacking = true; }), none,
       "FinisherTray"},
      {"Light offset catch tray",
       F(kFinisherLight, kOutputMethodNone, [](OutputBinFacts& f) { f.offsetStacking = f.offsetCatchTray = true; }),
       none, "CenterTray"},
      {"BFinisher plain", F(kFinisherB), none, "CenterTrayALT"},
      {"BFinisher staple", F(kFinisherB, kOutputMethodNone, staple(1)), none, "FinisherTray"},
      // C finishers: the default by capability and punching, then the staple rule.
      {"CFinisher fold and staple", F(kFinisherC, kOutputMethodNone, staple(11)), none, "BookletTray"},
      {"CFinisher corner staple", F(kFinisherC, kOutputMethodNone, staple(2)), none, "FinisherTray"},
      {"CFinisher plain", F(kFinisherC), none, "TopTray"},
      {"CFinisher plain centre", F(kFinisherC), cap, "CenterTrayALT"},
      {"CFinisher punched centre", F(kFinisherC, kOutputMethodNone, [](OutputBinFacts& f) { f.punch = 1; }), cap,
       "TopTray"},
      {"CFinisherBooklet booklet",
       F(kFinisherCBooklet, kOutputMethodNone,
         [](OutputBinFacts& f) {
           // Layout 2 together with fold and staple selects the booklet tray, even though no
           // staple or fold code is set.
           f.pageLayout = 2;
           f.bookletFoldAndStaple = true;
         }),
       none, "BookletTray"},
      {"CFinisherBooklet poster booklet",
       F(kFinisherCBooklet, kOutputMethodNone,
         [](OutputBinFacts& f) {
           // Same flag as the case above, but layout 1, which CollectOutputFacts reports for
           // Poster. The flag alone is not enough, so the job falls back to TopTray.
           f.pageLayout = 1;
           f.bookletFoldAndStaple = true;
         }),
       none, "TopTray"},
      {"CFinisher bi-fold", F(kFinisherC, kOutputMethodNone, [](OutputBinFacts& f) { f.fold = 5; }), none,
       "BookletTray"},
      // D finishers.
      {"DFinisherFold C tri-fold", F(kFinisherDFold, kOutputMethodNone, [](OutputBinFacts& f) { f.fold = 3; }), none,
       "FoldTray"},
      {"DFinisher Z tri-fold", F(kFinisherD, kOutputMethodNone, [](OutputBinFacts& f) { f.fold = 2; }), none,
       "FoldTray"},
      {"DFinisher stacker", F(kFinisherD, kOutputMethodNone, [](OutputBinFacts& f) { f.stacker = true; }), none,
       "HCSTopTray"},
      {"DFinisher no stacker", F(kFinisherD), none, "TopTray"},
      {"DFinisher stacker punched",
       F(kFinisherD, kOutputMethodNone,
         [](OutputBinFacts& f) {
           // A stacker would give HCSTopTray, but punching takes the job back to TopTray.
           f.stacker = true;
           f.punch = 2;
         }),
       none, "TopTray"},
      {"DFinisher stacker coil punch",
       F(kFinisherD, kOutputMethodNone,
         [](OutputBinFacts& f) {
           // Coil punch lifts the punching exception: the same punch value of 2 now keeps the job
           // in HCSTopTray.
           f.stacker = f.coilPunch = true;
           f.punch = 2;
         }),
       none, "HCSTopTray"},
      {"DFinisher stacker half Z-fold",
       F(kFinisherD, kOutputMethodNone,
         [](OutputBinFacts& f) {
           // Fold value 1 rules out the stacker's top tray but does not select the fold tray,
           // unlike values 2 and 3 in the D finisher cases above.
           f.stacker = true;
           f.fold = 1;
         }),
       none, "TopTray"},
      {"DFinisher stacker interposer",
       F(kFinisherD, kOutputMethodNone, [](OutputBinFacts& f) { f.stacker = f.interposer = true; }), none, "TopTray"},
      {"DFinisher staple", F(kFinisherD, kOutputMethodNone, staple(11)), none, "BookletTray"},
      {"DFinisher offset", F(kFinisherD, kOutputMethodNone, [](OutputBinFacts& f) { f.offsetStacking = true; }), none,
       "FinisherTray"},
      // SB finisher.
      {"SBFinisher plain", F(kFinisherSB), none, "CenterTrayALT"},
      {"SBFinisher punched", F(kFinisherSB, kOutputMethodNone, [](OutputBinFacts& f) { f.punch = 1; }), none,
       "FinisherTray"},
      {"SBFinisher offset catch tray",
       F(kFinisherSB, kOutputMethodNone, [](OutputBinFacts& f) { f.offsetStacking = f.offsetCatchTray = true; }), none,
       "CenterTrayALT"},
      {"SBFinisher offset catch tray for offset",
       F(kFinisherSB, kOutputMethodNone, [](OutputBinFacts& f) { f.offsetStacking = f.offsetCatchTray = true; }),
       {{"*SBFinisherType:", "USEFOROFFSET"}},
       "FinisherTray"},
      {"SBFinisher offset", F(kFinisherSB, kOutputMethodNone, [](OutputBinFacts& f) { f.offsetStacking = true; }), none,
       "FinisherTray"},
      // A finisher: the side tray takes the sizes the macro does not list.
      {"AFinisher no side tray", F(kFinisherA), {{"SideOutputTray", "False"}}, "FinisherTray"},
      {"AFinisher PCL listed", F(kFinisherA), {{"PDLKind", "PCL"}, {"PaperSize", "A4"}}, "FinisherTray"},
      {"AFinisher PCL unlisted", F(kFinisherA), {{"PDLKind", "PCL"}, {"PaperSize", "A3"}}, "SideTray"},
      {"AFinisher PCL fit",
       F(kFinisherA),
       {{"PDLKind", "PCL"}, {"FitToNewPage", "On"}, {"PaperSize", "A4"}, {"OutputPaperSize", "A3"}},
       "SideTray"},
      {"AFinisher QNT same",
       F(kFinisherA),
       {{"PDLKind", "QNT"}, {"OutputPaperSize", "SameAsPaperSize"}, {"PaperSize", "Letter"}},
       "FinisherTray"},
      {"AFinisher QNT output size",
       F(kFinisherA),
       {{"PDLKind", "QNT"}, {"OutputPaperSize", "A3"}, {"PaperSize", "A4"}},
       "SideTray"},
      {"AFinisher QNT size unreadable", F(kFinisherA), {{"PDLKind", "QNT"}, {"PaperSize", "A3"}}, "FinisherTray"},
      {"AFinisher other PDL", F(kFinisherA), {{"PDLKind", "PS"}, {"PaperSize", "A3"}}, "FinisherTray"},
      {"AFinisher no macro", F(kFinisherA), {{"PDLKind", "PCL"}, {"PaperSize", "A3"}}, "FinisherTray", true},
      // Finishers the table does not name keep the centre tray.
      {"finisher 8", F(8, kOutputMethodNone, staple(2)), none, "CenterTray"},
      {"other finisher", F(kFinisherOther, kOutputMethodNone, staple(2)), none, "CenterTray"},
  };
  // Each case gets its own manager, handler and wrapper, so the rows are independent and can be
  // reordered.
  for (const auto& c : cases) {
    // Adds the row's label to a failure, since the expectation below is the same line for all
    // rows.
    SCOPED_TRACE(c.name);
    // Must come before the settings are written, as it discards the manager that holds them.
    Fresh();
    for (const auto& [name, value] : c.settings) {
      // Device keywords and current options live in separate maps of the manager, and the first
      // character decides which one gets the entry. Names in the table must therefore not be
      // empty.
      if (name[0] == '*') manager_->deviceAttributes[name] = value;
      else manager_->current[name] = value;
    }
    OutputBinFacts facts;
    // Every case begins with no stacker and layout 0, and asks for anything else itself.
    // CollectOutputFacts would report a stacker and layout 2 for missing settings, which would
    // change the outcome of many rows.
    facts.stacker = false;
    facts.pageLayout = 0;
    // Runs after the starting values, so a case can overwrite them.
    c.facts(facts);
    CCstHandler_OutputBin wrapper(c.noInner ? nullptr : handler_.get(), manager_.get());
    // The facts are passed in directly, so only the job type, device keywords and paper settings
    // are read from the manager here.
    EXPECT_EQ(wrapper.DeriveOutputBin(facts), c.bin);
  }
}

// The facts come from the settings; unreadable ones count as empty texts.
TEST_F(CstOutputBinTest, FactsAreReadFromTheSettings) {
  // One wrapper serves the whole test while the manager's settings are swapped beneath it, so the
  // test also requires CollectOutputFacts to read them afresh on each call.
  CCstHandler_OutputBin wrapper(handler_.get(), manager_.get());
  // No current setting has been assigned yet, so this shows the value each fact takes when its
  // setting cannot be read.
  OutputBinFacts empty = wrapper.CollectOutputFacts();
  EXPECT_EQ(empty.finisher, kFinisherOther);
  EXPECT_TRUE(empty.stacker) << "a device without a stacker setting counts as having one";
  EXPECT_EQ(empty.outputMethod, kOutputMethodOther);
  EXPECT_TRUE(empty.offsetStacking) << "an unreadable value is not \"None\"";
  // A missing layout gives 2, the same value that selects the booklet tray when combined with fold
  // and staple.
  EXPECT_EQ(empty.pageLayout, 2);
  EXPECT_FALSE(empty.interposer || empty.coilPunch || empty.innerOutputTray || empty.offsetCatchTray);

  // Assigning the whole map drops earlier settings. Several values here are the opposite of the
  // empty result, such as Stacker False and OffsetStacking None, so a fact that was not read would
  // show up.
  manager_->current = {
      {"Finisher", "DFinisherFold"},         {"Stacker", "False"},        {"OutputMethod", "MailBin7"},
      {"OffsetCatchTray", "True"},           {"OffsetStacking", "None"},  {"PageLayout", "Poster"},
      {"BookletFinishing", "FoldAndStaple"}, {"InnerOutputTray", "True"}, {"PunchHoleInMenu", "CoilPunchTab"}};
  OutputBinFacts f = wrapper.CollectOutputFacts();
  EXPECT_EQ(f.finisher, kFinisherDFold);
  EXPECT_FALSE(f.stacker);
  // Mail bins are numbered from the first one, so MailBin7 is six above kOutputMethodMailBin1.
  EXPECT_EQ(f.outputMethod, kOutputMethodMailBin1 + 6);
  EXPECT_TRUE(f.offsetCatchTray);
  EXPECT_FALSE(f.offsetStacking);
  EXPECT_EQ(f.pageLayout, 1);
  EXPECT_TRUE(f.bookletFoldAndStaple && f.innerOutputTray && f.coilPunch);
  EXPECT_FALSE(f.interposer);

  // Each entry must be enough to report the interposer by itself. Covers and inserted separators
  // need both the switch and the tray name, while the last two entries need one setting.
  const std::vector<std::map<std::string, std::string>> interposers = {
      {{"AddFrontCover", "On"}, {"FrontCoverTray", "Interposer"}},
      {{"AddBackCover", "On"}, {"BackCoverTray", "Interposer"}},
      {{"InsertSeparators", "On"}, {"SeparatorTray", "Interposer"}},
      {{"Separators", "Tray8"}},
      {{"SP_CNST_6868", "True"}},
  };
  for (const auto& settings : interposers) {
    // Replaces the map instead of adding to it; otherwise the first entry would make all the later
    // ones pass.
    manager_->current = settings;
    EXPECT_TRUE(wrapper.CollectOutputFacts().interposer) << settings.begin()->first;
  }
  // Near misses: the front cover names the interposer but is switched off, and the separators come
  // from Tray7 instead of Tray8.
  manager_->current = {{"AddFrontCover", "Off"}, {"FrontCoverTray", "Interposer"}, {"Separators", "Tray7"}};
  EXPECT_FALSE(wrapper.CollectOutputFacts().interposer);
}

// ResolveChange ignores the change it is given and answers the derived bin when it differs from
// the current one; the answer is always true.
TEST_F(CstOutputBinTest, TheOnlySolutionIsTheDerivedBinWhenItDiffers) {
  // Pairs current settings with the expected solution entries. In the first row the missing
  // stacker setting counts as a stacker, so the derived bin is HCSTopTray and differs from
  // CenterTray, giving one entry. The second row already has HCSTopTray and gives none.
  const struct {
    std::map<std::string, std::string> settings;
    std::vector<std::string> entries;
  } cases[] = {
      // No stacker setting: a device without one counts as having one.
      {{{"Finisher", "None"}, {"OutputMethod", "None"}, {"OutputBin", "CenterTray"}}, {"OutputBin.HCSTopTray"}},
      {{{"Finisher", "None"}, {"OutputMethod", "None"}, {"OutputBin", "HCSTopTray"}}, {}},
      {{{"Finisher", "None"},
        {"OutputMethod", "FaceDown"},
        {"InnerOutputTray", "True"},
        {"Stacker", "False"},
        {"OutputBin", "CenterTray"}},
       {"OutputBin.CenterTrayUpper"}},
      // An output method outside the table keeps the centre tray.
      {{{"Finisher", "CFinisher"}, {"OutputMethod", "Sideways"}, {"OutputBin", "TopTray"}}, {"OutputBin.CenterTray"}},
      {{{"Finisher", "AFinisher"}, {"OutputMethod", "FaceUp"}, {"JobType", "SaveToMailBox"}, {"OutputBin", "SideTray"}},
       {"OutputBin.FinisherTray"}},
      // Nothing readable at all: the centre tray, written because no bin is current.
      {{}, {"OutputBin.CenterTray"}},
  };
  for (const auto& c : cases) {
    Fresh();
    manager_->current = c.settings;
    // The tentative LargeStack set next would lead to FinisherTray in the first row if the
    // derivation read it, instead of the expected HCSTopTray.
    CCstHandler_OutputBin wrapper(handler_.get(), manager_.get());
    // The engine's overlay is not what the derivation reads.
    handler_->GetCstDMM()->SetTentativeOption("OutputMethod", "LargeStack");
    CFinalSolutionsInfo solutions;
    // The feature and option passed in match no setting, which shows that they do not affect the
    // result. The return value is true even for the row with no entries, so callers must look at
    // the entries to see whether the bin changes.
    EXPECT_TRUE(wrapper.ResolveChange(0, 0, "Ignored", "Ignored", solutions));
    std::vector<std::string> entries;
    // The entries are pointers obtained from solutions, so they are copied into text for
    // comparison while it is still in scope.
    for (const CstSettingRecord* e : solutions.GetEntries()) entries.push_back(e->feature + "." + e->option);
    EXPECT_EQ(entries, c.entries);
    EXPECT_TRUE(manager_->writes.empty()) << "the caller sets the bin";
  }
}

}  // namespace
}  // namespace Qvpf
