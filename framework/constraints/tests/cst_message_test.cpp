// The conflict messages over a scripted data manager: how texts are built from strings and inserts,
// how a setting becomes a line, which message the creator makes, and what each kind of message
// shows and answers.
#include "framework/constraints/cst_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_message_box.h"
#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/constraints/model_data_mgr.h"
#include "framework/constraints/tests/cst_test_support.h"
#include "framework/constraints/tests/fake_data_mgr.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/description/support/os_helpers.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/message_box.h"
#include "platform/user/recorder.h"

namespace Qvpf {
namespace {

using qv::user::RecordedCall;
using qv::user::Recorder;

// Display names from tables.
class CNamedModelMgr : public test::CScriptedModelMgr {
 public:
  std::map<std::string, std::u16string> featureNames;
  std::map<std::pair<std::string, std::string>, std::u16string> optionNames;

  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    auto it = featureNames.find(feature);
    if (it == featureNames.end()) return false;
    name = it->second;
    return true;
  }
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override {
    auto it = optionNames.find({feature, option});
    if (it == optionNames.end()) return false;
    name = it->second;
    return true;
  }
};

constexpr const char16_t* kLibrary = u"qvres.dll";

class CstMessageTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Recorder::Clear();
    model_.featureNames = {{"Duplex", u"&Duplex"},        {"Staple", u"Staple (&S)\rCMB_X\rStapling"},
                           {"Punch", u"Punch"},           {"Watermark", u"Watermark"},
                           {"wmName", u"Watermark Name"}, {"HFDatePosition", u"Date Position"},
                           {"HFFont", u"Header Font"},    {"Hidden", u"Hidden Feature"},
                           {"UserID", u"User ID"}};
    model_.optionNames = {{{"Duplex", "LongEdge"}, u"Long Edge"},
                          {{"Staple", "TopLeft"}, u"Top &Left"},
                          {{"Punch", "2Hole"}, u"2 Holes"},
                          {{"Watermark", "None"}, u"(none)"},
                          {{"HFUserIDToPrint", "Off"}, u"Not Printed"},
                          {{"Hidden", "On"}, u"On"}};
    model_.current["wmName"] = "Draft";
    data_.macros[{"@CM_NoConstraintMessageFeatures", ""}] = {"Hidden"};
    Strings({{4106, u"\n%1: %2"}});
  }
  void Strings(std::initializer_list<std::pair<UINT, std::u16string>> strings) {
    for (const auto& [id, text] : strings) data_.strings[{kLibrary, id}] = text;
  }
  static RecordedCall OnlyCall() {
    auto calls = Recorder::Calls();
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? RecordedCall{} : calls.front();
  }
  static std::vector<CstSettingRecord*> Pointers(std::vector<CstSettingRecord>& records) {
    std::vector<CstSettingRecord*> pointers;
    for (CstSettingRecord& record : records) pointers.push_back(&record);
    return pointers;
  }

  CNamedModelMgr model_;
  test::CFakeDataMgr data_{model_, nullptr};
};

// Inserts go in as an array with its count: markers take them in order, a marker with no insert
// behind it stays as written, and a piece without inserts keeps its markers.
TEST_F(CstMessageTest, TextPiecesTakeTheirInsertsAndNeverReadPastThem) {
  const struct {
    const char16_t* text;
    std::vector<std::u16string> inserts;
    const char16_t* expected;
  } cases[] = {
      {u"%1 and %2", {u"first", u"second"}, u"first and second"},
      {u"%2 before %1", {u"first", u"second"}, u"second before first"},
      {u"%1, %2 and %3", {u"first", u"second"}, u"first, second and %3"},
      {u"%9%10%99", {u"one"}, u"%9%10%99"},
      {u"%1 keeps 100%%", {u"it"}, u"it keeps 100%"},
      {u"no markers", {u"unused"}, u"no markers"},
      {u"", {u"unused"}, u""},
  };
  for (const auto& c : cases) {
    CMessage box(&data_, kLibrary, nullptr, MB_OK);
    box.AddLiteralText(c.text, c.inserts);
    EXPECT_EQ(box.BuildText(), c.expected) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
  // Pieces join without separator; one without inserts is taken as written, markers and all.
  CMessage box(&data_, kLibrary, nullptr, MB_OK);
  box.AddLiteralText(u"%1 as written, ");
  box.AddLiteralText(u"%1 formatted", {u"this"});
  EXPECT_EQ(box.BuildText(), u"%1 as written, this formatted");
}

// A string the library lacks gives an empty caption or piece; the box is shown anyway.
TEST_F(CstMessageTest, MissingStringsShowEmptyPiecesAndTheBoxStillShows) {
  Strings({{4158, u"Locked"}});
  CCstMessage_113 message(&data_, kLibrary, nullptr);
  EXPECT_EQ(message.Show(), IDOK);
  RecordedCall call = OnlyCall();
  EXPECT_EQ(call.function, "MessageBoxW");
  EXPECT_EQ(call.texts, (std::vector<std::u16string>{u"", u"Locked"}));
  EXPECT_EQ(call.flags, 48);

  // A library name the data manager does not know loads nothing at all.
  Recorder::Clear();
  CCstMessage_16 other(&data_, u"missing.dll", nullptr, {{"Duplex", "LongEdge", 0}});
  EXPECT_EQ(other.Show(), IDOK);
  EXPECT_EQ(OnlyCall().texts, (std::vector<std::u16string>{u"", u""}));
}

// One setting as the two inserts of a line: the first display variant without accelerator marks,
// the features the macro leaves out never, and the features with their own option text.
TEST_F(CstMessageTest, SettingLinesFollowTheFeatureRules) {
  CCstMessage message(&data_, kLibrary, nullptr);
  const struct {
    const char* feature;
    const char* option;
    bool made;
    std::u16string featureText, optionText;
  } cases[] = {
      {"Duplex", "LongEdge", true, u"Duplex", u"Long Edge"},
      {"Staple", "TopLeft", true, u"Staple ", u"Top Left"},
      {"Hidden", "On", false, u"", u""},
      {"NoName", "On", false, u"", u""},
      {"Duplex", "NoSuchOption", true, u"Duplex", u""},
      {"wmName", "Draft", true, u"Watermark Name", u"Draft"},
      {"wmName", "", true, u"Watermark Name", u"(none)"},
      {"HFDatePosition", "", true, u"Date Position", u"Not Printed"},
      {"HFFont", "Courier \xC3\xA9", true, u"Header Font", u"Courier \u00E9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "." + c.option);
    std::vector<std::u16string> inserts{u"kept"};
    EXPECT_EQ(message.FormatSettingLine(c.feature, c.option, inserts), c.made);
    if (c.made) {
      EXPECT_EQ(inserts, (std::vector<std::u16string>{u"kept", c.featureText, c.optionText}));
    } else {
      EXPECT_EQ(inserts, std::vector<std::u16string>{u"kept"});
    }
  }
  // Without the macro every feature with a text makes a line.
  data_.macros.clear();
  std::vector<std::u16string> inserts;
  EXPECT_TRUE(message.FormatSettingLine("Hidden", "On", inserts));
}

TEST_F(CstMessageTest, LengthLimitsReadTheFirstValues) {
  CCstMessage message(&data_, kLibrary, nullptr);
  data_.featureKeywords[{"UserID", "*MinLength:"}] = {"2", "9"};
  data_.featureKeywords[{"UserID", "*MaxLength:"}] = {"32", "64"};
  data_.featureKeywords[{"Name", "*MaxLength:"}] = {"16"};
  std::u16string minimum, maximum;
  EXPECT_TRUE(message.GetLengthLimitText("UserID", minimum, maximum));
  EXPECT_EQ(minimum, u"2");
  EXPECT_EQ(maximum, u"32");
  EXPECT_TRUE(message.GetLengthLimitText("Name", minimum, maximum));
  EXPECT_EQ(minimum, u"0");
  EXPECT_EQ(maximum, u"16");
  EXPECT_FALSE(message.GetLengthLimitText("Duplex", minimum, maximum));
}

TEST_F(CstMessageTest, TheCreatorMakesTheMessageOfEachTypeAndKey) {
  CCstMessageCreator creator(&data_, kLibrary, nullptr);
  EXPECT_NE(dynamic_cast<CCstMessage_16*>(creator.CreateByType(2, "MSG_X").get()), nullptr);
  EXPECT_NE(dynamic_cast<CCstMessage_08_WithCheck*>(creator.CreateByType(3, "").get()), nullptr);
  auto selection = creator.CreateByType(4, "");
  EXPECT_NE(dynamic_cast<CCstMessage_08*>(selection.get()), nullptr);
  EXPECT_EQ(dynamic_cast<CCstMessage_08_WithCheck*>(selection.get()), nullptr);
  EXPECT_NE(dynamic_cast<CCstMessage_07*>(creator.CreateByType(5, "").get()), nullptr);
  EXPECT_NE(dynamic_cast<CCstMessage_113*>(creator.CreateByKey("WARNING_113").get()), nullptr);
  EXPECT_NE(dynamic_cast<CCstMessage_115*>(creator.CreateByKey("WARNING_115").get()), nullptr);
  auto made = creator.CreateByType(3, "");
  EXPECT_EQ(made->GetDataMgr(), &data_);
  EXPECT_EQ(made->GetResourceName(), kLibrary);

  // Other types and keys give the plain message: nothing shown, 0, and consent to lists.
  std::vector<CstSettingRecord> records{{"Duplex", "LongEdge", 0}};
  std::vector<std::unique_ptr<CCstMessage>> plains;
  plains.push_back(creator.CreateByType(1, "WARNING_113"));
  plains.push_back(creator.CreateByType(6, ""));
  plains.push_back(creator.CreateByKey("WARNING_99"));
  plains.push_back(creator.CreateByKey(""));
  for (const auto& plain : plains) {
    EXPECT_EQ(typeid(*plain), typeid(CCstMessage));
    EXPECT_EQ(plain->Show(), 0);
    EXPECT_TRUE(plain->ShowWithList(Pointers(records)));
    EXPECT_TRUE(plain->ShowSolutions("Duplex", "LongEdge", Pointers(records)));
  }
  EXPECT_TRUE(Recorder::Calls().empty());

  // The custom-form creator knows the form limits by key, everything else as the base.
  CCstMessageCreator_AddCustomForm forms(&data_, kLibrary, nullptr);
  EXPECT_NE(dynamic_cast<CCstMessage_99*>(forms.CreateByType(2, "WARNING_99").get()), nullptr);
  EXPECT_NE(dynamic_cast<CCstMessage_100*>(forms.CreateByType(5, "WARNING_100").get()), nullptr);
  EXPECT_NE(dynamic_cast<CCstMessage_07*>(forms.CreateByType(5, "WARNING_113").get()), nullptr);
}

// The refusal lists each reason's feature once, in reason order; a setting without a line shows
// nothing and refuses.
TEST_F(CstMessageTest, NotAllowedListsEachReasonFeatureOnceAndNeedsItsOwnLine) {
  Strings({{4011, u"T"}, {4012, u"%1=%2:"}});
  std::vector<CstSettingRecord> reasons{
      {"Punch", "2Hole", 5}, {"Duplex", "LongEdge", 5}, {"Punch", "4Hole", 5}, {"Hidden", "On", 5}};
  Recorder::SetMessageBoxScript("IDOK,IDCANCEL");
  CCstMessage_07 message(&data_, kLibrary, nullptr);
  EXPECT_TRUE(message.ShowSolutions("Staple", "TopLeft", Pointers(reasons)));
  EXPECT_EQ(OnlyCall().texts[0], u"Staple =Top Left:\nPunch: 2 Holes\nDuplex: Long Edge");
  EXPECT_FALSE(message.ShowSolutions("Staple", "TopLeft", Pointers(reasons)));  // cancelled

  Recorder::Clear();
  EXPECT_FALSE(message.ShowSolutions("Hidden", "On", Pointers(reasons)));
  EXPECT_TRUE(Recorder::Calls().empty());
}

// The changes box never lists the requested change itself, and always consents.
TEST_F(CstMessageTest, ChangesLeaveOutTheRequestedChange) {
  Strings({{4127, u"Changed"}, {4128, u"These change:"}});
  std::vector<CstSettingRecord> entries{
      {"Duplex", "LongEdge", 0}, {"Staple", "TopLeft", 0}, {"Duplex", "ShortEdge", 0}};
  Recorder::SetMessageBoxScript("IDCANCEL");
  CCstMessage_16 message(&data_, kLibrary, nullptr);
  EXPECT_TRUE(message.ShowSolutions("Duplex", "LongEdge", Pointers(entries)));
  EXPECT_EQ(OnlyCall().texts[0], u"These change:\nStaple : Top Left\nDuplex: ");
}

// Before version 6.0 the asking box ends with two empty lines; reasons and entries of the changed
// feature itself are left out.
TEST_F(CstMessageTest, TheAskingBoxEndsWithEmptyLinesOnlyBeforeVersionSix) {
  Strings({{4013, u"Ask"}, {4014, u"%1 %2?"}, {4015, u" Then:"}});
  std::vector<CstSettingRecord> reasons{{"Duplex", "LongEdge", 3}, {"Staple", "Other", 3}};
  std::vector<CstSettingRecord> entries{{"Staple", "TopLeft", 0}, {"Punch", "2Hole", 0}};
  for (const auto& [version, tail] : {std::pair{"5.1.2600", u"\n\n"}, std::pair{"6.0.6002", u""}}) {
    machine().SetKnob(qv::knob::kWindowsVersion, version);
    ResetOsVersionCacheForTest();
    Recorder::Clear();
    Recorder::SetMessageBoxScript("IDYES");
    CCstMessage_08 message(&data_, kLibrary, nullptr, kCstStyleYesNo);
    EXPECT_TRUE(message.ShowSolutionsWithReasons("Staple", "TopLeft", Pointers(reasons), Pointers(entries)));
    const RecordedCall call = OnlyCall();
    EXPECT_EQ(call.texts[0], std::u16string(u"Staple  Top Left?\nDuplex: Long Edge Then:\nPunch: 2 Holes") + tail);
    EXPECT_EQ(call.flags, 68);
    // Its list operation confirms without a box.
    EXPECT_TRUE(message.ShowSolutions("Staple", "TopLeft", Pointers(entries)));
    EXPECT_EQ(Recorder::Calls().size(), 1u);
  }
  ResetOsVersionCacheForTest();
  Recorder::SetMessageBoxScript("IDNO");
  CCstMessage_08 message(&data_, kLibrary, nullptr, kCstStyleYesNo);
  EXPECT_FALSE(message.ShowSolutionsWithReasons("Staple", "TopLeft", Pointers(reasons), Pointers(entries)));
}

// Names far longer than any limit the messages state pass through whole; a maximum that is no
// number halves to 0, a missing one leaves its inserts empty.
TEST_F(CstMessageTest, OverLongNamesAndBrokenLimitsShowWithoutHarm) {
  Strings({{4016, u"Long"}, {4017, u"%1|%2|%3|%4|%5"}});
  const std::u16string longName(40000, u'N');
  model_.featureNames["UserID"] = longName;
  data_.featureKeywords[{"UserID", "*MinLength:"}] = {"1"};
  data_.featureKeywords[{"UserID", "*MaxLength:"}] = {"many"};
  EXPECT_EQ(CCstMessage_24(&data_, kLibrary, nullptr, "UserID").Show(), IDOK);
  EXPECT_EQ(OnlyCall().texts[0], longName + u"|1|many|0|%5");

  Recorder::Clear();
  data_.featureKeywords.clear();
  EXPECT_EQ(CCstMessage_24(&data_, kLibrary, nullptr, "UserID").Show(), IDOK);
  EXPECT_EQ(OnlyCall().texts[0], longName + u"|0|||%5");

  // A long option name in a setting line.
  Recorder::Clear();
  Strings({{4127, u"Changed"}, {4128, u"Now:"}});
  const std::u16string longOption(40000, u'O');
  model_.optionNames[{"Punch", "2Hole"}] = longOption;
  CCstMessage_16(&data_, kLibrary, nullptr, {{"Punch", "2Hole", 0}}).Show();
  EXPECT_EQ(OnlyCall().texts[0], u"Now:\nPunch: " + longOption);
}

// The table messages: each shows its row's title, text and style, with the inserts of its kind.
TEST_F(CstMessageTest, TableMessagesShowTheirRows) {
  Strings({{4061, u"T31"},
           {4062, u"X31"},
           {4063, u"T32"},
           {4064, u"X32 %1"},
           {4067, u"T41"},
           {4068, u"%1 %2-%3"},
           {4020, u"T30"},
           {4021, u"%1 \"%2\""},
           {4077, u"T98"},
           {4078, u"[%1]"},
           {23084, u"TC"},
           {23085, u"C %1"}});
  data_.featureKeywords[{"UserID", "*MaxLength:"}] = {"8"};
  CCstMessage_31(&data_, kLibrary, nullptr).Show();
  CCstMessage_32(&data_, kLibrary, nullptr).ShowWithArgs(4063, 4064);
  CCstMessage_41(&data_, kLibrary, nullptr, "UserID").Show();
  CCstMessage_30(&data_, kLibrary, nullptr, "Duplex", u"Mine").Show();
  CCstMessage_98(&data_, kLibrary, nullptr).ShowWithArgs(u"bad:name");
  CCstMessage_Completed(&data_, kLibrary, nullptr).ShowWithArgs(u"Form 1");
  const std::vector<std::pair<std::vector<std::u16string>, std::int64_t>> expected{
      {{u"X31", u"T31"}, 65},         {{u"X32 %1", u"T32"}, 48},
      {{u"User ID 0-8", u"T41"}, 48}, {{u"Duplex \"Mine\"", u"T30"}, 65},
      {{u"[bad:name]", u"T98"}, 48},  {{u"C Form 1", u"TC"}, 65}};
  const auto calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].texts, expected[i].first) << i;
    EXPECT_EQ(calls[i].flags, expected[i].second) << i;
  }
}

// The messages of their own: each row shows one with its arguments and gives the text it must
// build from strings whose texts name their inserts, the style and the answer.
TEST_F(CstMessageTest, OwnMessagesBuildTheirInserts) {
  Strings({{4125, u"T05"},       {4126, u"05 %1 %2 %3"},
           {4011, u"T07"},       {4012, u"07 %1 %2:"},
           {4040, u"enter it"},  {4087, u"T10"},
           {4088, u"10 [%1]"},   {4129, u"T25"},
           {4132, u"25 %1 %2:"}, {4133, u"T26"},
           {4134, u"26 %1 %2:"}, {4018, u"T29"},
           {4019, u"29 %1 %2"},  {4135, u"T34"},
           {4136, u"34:"},       {4137, u"T35"},
           {4138, u"35:"},       {4022, u"T36"},
           {4023, u"36 %1"},     {4038, u"T42"},
           {4039, u"42 %1 %2:"}, {4041, u"number"},
           {4042, u"name"},      {4050, u"doc kind"},
           {4069, u"T48"},       {4070, u"48 %1 %2 %3 %4"},
           {4026, u"T55"},       {4027, u"55 %1 %2 %3"},
           {4139, u"T59"},       {4140, u"59 %1 %2:"},
           {4141, u" load %1?"}, {4142, u"T60"},
           {4143, u"60 %1 %2:"}, {4146, u"T61"},
           {4147, u"61 %1 %2:"}, {4097, u"T86"},
           {4098, u"86 %1:"},    {4049, u"T90"},
           {4095, u"T96"},       {4096, u"96 %1 %2"},
           {4083, u"T97"},       {4084, u"97 %1"},
           {4079, u"T99"},       {4080, u"99 %1"}});
  Strings({{4090, u"90 %1"}});
  model_.featureNames["SecurePrintUserID"] = u"User ID";
  model_.featureNames["MailboxNumber"] = u"Mailbox";
  model_.featureNames["RetrieveDocType"] = u"Kind\rCMB_D005_RetrieveDocType\rDocument Kind";
  model_.featureNames["RetrieveDocName"] = u"Name\rEDT_D005_RetrieveDocName\rDocument Name";
  model_.featureNames["FormFolder"] = u"Folder";
  data_.featureKeywords = {{{"UserID", "*MinLength:"}, {"4"}},
                           {{"UserID", "*MaxLength:"}, {"9"}},
                           {{"FormFolder", "*MaxLength:"}, {"63"}},
                           {{"FormName", "*MaxLength:"}, {"31"}}};
  data_.globalKeywords["*MaxCommonForm:"] = "0x10";
  std::vector<CstSettingRecord> list{{"Punch", "2Hole", 0}, {"Hidden", "On", 0}};
  CCstMessage_25 message25(&data_, kLibrary, nullptr);
  const struct {
    const char* name;
    std::function<long()> show;
    std::u16string caption, text;
    std::int64_t style;
    long answer;
  } rows[] = {
      {"05", [&] { return CCstMessage_05(&data_, kLibrary, nullptr, "UserID").ShowWithArgs(u"abc"); }, u"T05",
       u"05 abc 4 9", 48, IDOK},
      {"07 null user id",
       [&] { return long{CCstMessage_07_forNullUserID(&data_, kLibrary, nullptr).ShowWithArgs("Duplex", "LongEdge")}; },
       u"T07", u"07 Duplex Long Edge:\nUser ID: enter it", 48, 1},
      {"10",
       [&] { return CCstMessage_10(&data_, kLibrary, nullptr, u"a.dat", kCstStyleOkCancel).ShowWithArgs(4087, 4088); },
       u"T10", u"10 [a.dat]", 65, IDOK},
      {"25", [&] { return message25.ShowStandard("Duplex", "LongEdge", Pointers(list)); }, u"T25",
       u"25 Duplex Long Edge:\nPunch: 2 Holes", 48, IDOK},
      {"26",
       [&] { return CCstMessage_26(&data_, kLibrary, nullptr).ShowWithArgs("Duplex", "LongEdge", Pointers(list)); },
       u"T26", u"26 Duplex Long Edge:\nPunch: 2 Holes", 48, IDOK},
      {"29", [&] { return CCstMessage_29(&data_, kLibrary, nullptr, "Duplex", -7).Show(); }, u"T29", u"29 Duplex -7",
       48, IDOK},
      {"34", [&] { return CCstMessage_34(&data_, kLibrary, nullptr).ShowWithArgs(Pointers(list)); }, u"T34",
       u"34:\nPunch: 2 Holes", 48, IDOK},
      {"35", [&] { return CCstMessage_35(&data_, kLibrary, nullptr).ShowWithArgs(Pointers(list)); }, u"T35",
       u"35:\nPunch: 2 Holes", 48, IDOK},
      {"36", [&] { return CCstMessage_36(&data_, kLibrary, nullptr, "wmName").Show(); }, u"T36", u"36 Draft", 65, IDOK},
      {"42 null mailbox number",
       [&] {
         return long{CCstMessage_42_forNullMailboxNumber(&data_, kLibrary, nullptr).ShowWithArgs("Punch", "2Hole")};
       },
       u"T42", u"42 Punch 2 Holes:\nMailbox: number", 48, 1},
      {"42 null document name",
       [&] {
         return long{CCstMessage_42_forNullDocName(&data_, kLibrary, nullptr).ShowWithArgs(4050, "RetrieveDocType")};
       },
       u"T42", u"42 doc kind Document Kind:\nDocument Name: name", 48, 1},
      {"48", [&] { return CCstMessage_48(&data_, kLibrary, nullptr).Show(); }, u"T48", u"48 0 63 31 31", 48, IDOK},
      {"55", [&] { return CCstMessage_55(&data_, kLibrary, nullptr).ShowWithArgs("UserID", 12); }, u"T55",
       u"55 User ID 12 9", 48, IDOK},
      {"59",
       [&] { return long{CCstMessage_59(&data_, kLibrary, nullptr, "Duplex", u"Set1").ShowWithList(Pointers(list))}; },
       u"T59", u"59 Duplex Set1:\nPunch: 2 Holes load Set1?", 65, 1},
      {"60",
       [&] { return long{CCstMessage_60(&data_, kLibrary, nullptr, "Duplex", u"Set1").ShowWithList(Pointers(list))}; },
       u"T60", u"60 Duplex Set1:\nPunch: 2 Holes", 48, 1},
      {"61",
       [&] { return long{CCstMessage_61(&data_, kLibrary, nullptr, "Duplex", u"Set1").ShowWithList(Pointers(list))}; },
       u"T61", u"61 Duplex Set1:\nPunch: 2 Holes", 65, 1},
      {"86", [&] { return CCstMessage_86(&data_, kLibrary, nullptr).ShowWithArgs("Duplex", u"10", u"20"); }, u"T86",
       u"86 Duplex:\n10: 20", 48, IDOK},
      {"90", [&] { return CCstMessage_90(&data_, kLibrary, nullptr, "Duplex").ShowWithArgs(4049, 4090); }, u"T90",
       u"90 Duplex", 48, IDOK},
      {"96", [&] { return CCstMessage_96(&data_, kLibrary, nullptr).ShowWithArgs("UserID"); }, u"T96", u"96 User ID 9",
       48, IDOK},
      {"97", [&] { return CCstMessage_97(&data_, kLibrary, nullptr).ShowWithArgs(4083, 4084, u"F1"); }, u"T97",
       u"97 F1", 68, IDOK},
      {"99", [&] { return long{CCstMessage_99(&data_, kLibrary, nullptr).ShowSolutions("", "", {})}; }, u"T99",
       u"99 16", 65, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Recorder::Clear();
    EXPECT_EQ(row.show(), row.answer);
    const RecordedCall call = OnlyCall();
    EXPECT_EQ(call.texts, (std::vector<std::u16string>{row.text, row.caption}));
    EXPECT_EQ(call.flags, row.style);
  }

  // A first line that cannot be built shows nothing.
  Recorder::Clear();
  EXPECT_EQ(message25.ShowStandard("Hidden", "On", Pointers(list)), 0);
  EXPECT_FALSE(CCstMessage_07_forNullUserID(&data_, kLibrary, nullptr).ShowWithArgs("NoName", "On"));
  EXPECT_FALSE(CCstMessage_42_forNullMailboxNumber(&data_, kLibrary, nullptr).ShowWithArgs("Hidden", "On"));
  EXPECT_FALSE(CCstMessage_42_forNullDocName(&data_, kLibrary, nullptr).ShowWithArgs(4050, "NoName"));
  EXPECT_TRUE(Recorder::Calls().empty());
}

// Message 100 inserts the shared-forms limit unless custom forms are not shared, and shows nothing
// when it cannot tell.
TEST_F(CstMessageTest, TheCustomFormLimitFollowsSharing) {
  Strings({{4081, u"Forms"}, {4082, u"At most %1"}});
  model_.deviceAttributes["*MaxCommonForm:"] = "30";
  data_.globalKeywords = {{"*MaxCommonForm:", "30"}, {"*MaxLocalForm:", "12"}};
  CCstMessage_100 message(&data_, kLibrary, nullptr);
  EXPECT_FALSE(message.ShowSolutions("", "", {}));
  EXPECT_TRUE(Recorder::Calls().empty());
  for (const auto& [share, limit] : {std::pair{"Off", u"At most 12"}, std::pair{"On", u"At most 30"}}) {
    Recorder::Clear();
    model_.current["ShareCustomForm"] = share;
    EXPECT_TRUE(message.ShowSolutions("", "", {}));
    EXPECT_EQ(OnlyCall().texts[0], limit);
  }
}

class IsOptionAllowedTest : public CstMessageTest {
 protected:
  void SetUp() override {
    CstMessageTest::SetUp();
    model_.deviceAttributes["*CustomizedDriver:"] = "True";
    Lock("ColorMode", "Mono");
    Lock("Finisher", "Installed");
    model_.current = {{"ColorMode", "Mono"}, {"Duplex", "None"}, {"Finisher", "Installed"}};
  }
  void Lock(const std::string& feature, const std::string& option) {
    model_.featureAttributes[{feature, "*CustomizeFlag:"}] = "NotChange";
    model_.featureAttributes[{feature, "DefaultOption"}] = option;
  }
};

TEST_F(IsOptionAllowedTest, LockedSettingsRefuseWhatWouldMoveThem) {
  // The locked feature itself: only its fixed option (and the current one).
  EXPECT_TRUE(IsOptionAllowedByCustomization(&data_, "ColorMode", "Mono"));
  EXPECT_FALSE(IsOptionAllowedByCustomization(&data_, "ColorMode", "Color"));
  EXPECT_TRUE(data_.constraintQueries.empty());

  // Nothing scripted: the rules raise no objection.
  EXPECT_TRUE(IsOptionAllowedByCustomization(&data_, "Duplex", "LongEdge"));

  // Refused (levels 5, 8, 9) because of a setting fixed to its option: the user cannot undo it.
  data_.whyReasons = {{"Finisher", "Installed", 5}};
  for (int level : {5, 8, 9}) {
    data_.whyLevel = level;
    EXPECT_FALSE(IsOptionAllowedByCustomization(&data_, "Duplex", "LongEdge")) << level;
  }
  data_.whyLevel = 3;
  EXPECT_TRUE(IsOptionAllowedByCustomization(&data_, "Duplex", "LongEdge"));
  data_.whyLevel = 5;
  data_.whyReasons = {{"Duplex", "None", 5}};
  EXPECT_TRUE(IsOptionAllowedByCustomization(&data_, "Duplex", "LongEdge"));
  data_.whyLevel.reset();

  // The change would move a locked feature off its fixed option; moving an unlocked feature, or
  // naming a locked one at its fixed option, is fine.
  data_.solutions = std::vector<CstSettingRecord>{{"Duplex", "LongEdge", 0}, {"ColorMode", "Color", 0}};
  EXPECT_FALSE(IsOptionAllowedByCustomization(&data_, "Duplex", "LongEdge"));
  data_.solutions = std::vector<CstSettingRecord>{{"Duplex", "LongEdge", 0}, {"ColorMode", "Mono", 0}};
  EXPECT_TRUE(IsOptionAllowedByCustomization(&data_, "Duplex", "LongEdge"));
  EXPECT_EQ(data_.constraintQueries.back(), (std::pair<std::string, std::string>{"Duplex", "LongEdge"}));

  // Not a customised build: everything is allowed, nothing asked.
  model_.deviceAttributes.erase("*CustomizedDriver:");
  data_.constraintQueries.clear();
  EXPECT_TRUE(IsOptionAllowedByCustomization(&data_, "ColorMode", "Color"));
  EXPECT_TRUE(data_.constraintQueries.empty());
}

// Over the engine's own answers: a change the rules tie to a locked setting is refused, also where
// the lock check offers another paper size in its place; a change that touches no lock is allowed.
class IsOptionAllowedEngineTest : public qv::test::MachineTest {};

TEST_F(IsOptionAllowedEngineTest, ChangesTiedToALockedSettingAreRefused) {
  test::CCstTestDescription description{
      "*ConstraintsArray: PaperTray\n{\n    *Constraint: (PaperSize.A3, SILENTCHANGE, Tray.Manual)\n}\n"
      "*ConstraintsArray: DuplexTray\n{\n    *Constraint: (Duplex.On, SILENTCHANGE, Tray.Manual)\n}\n"
      "*ConstraintsArray: LegalBad\n{\n    *Constraint: (PaperSize.Legal, NOTALLOW, NONE)\n}\n"};
  const struct {
    bool legalCommitted;
    const char* feature;
    const char* option;
    bool allowed;
  } cases[] = {
      // The committed size is not allowed itself: the lock check offers A4 in place of A3.
      {true, "PaperSize", "A3", false},
      // An allowed committed size: A3 would move the locked tray.
      {false, "PaperSize", "A3", false},
      {false, "Duplex", "On", false},
      {false, "PaperSize", "Letter", true},
      // The locked feature itself: only the option it is fixed to.
      {false, "Tray", "Manual", false},
      {false, "Tray", "Auto", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "." + c.option);
    test::CCstTestModelMgr manager;
    manager.customised = true;
    manager.deviceAttributes["*CustomizedDriver:"] = "True";
    manager.Lock("Tray");
    manager.featureAttributes[{"Tray", "DefaultOption"}] = "Auto";
    manager.featureAttributes[{"PaperSize", "DefaultOption"}] = "A4";
    manager.Options("PaperSize", {"Legal", "Letter", "A3", "A4"});
    manager.current = {{"PaperSize", c.legalCommitted ? "Legal" : "Letter"}, {"Tray", "Auto"}, {"Duplex", "Off"}};
    std::unique_ptr<CCstHandler> handler(CreateCstHandler(description.Get(), &manager));
    ASSERT_NE(handler, nullptr);
    CModelDataMgr data(&manager, handler.get(), nullptr);
    EXPECT_EQ(IsOptionAllowedByCustomization(&data, c.feature, c.option), c.allowed);
  }
}

}  // namespace
}  // namespace Qvpf
