#include "framework/jobheader/jcl_attr_maker.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/jobheader/job_info.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

class JclAttrMakerTest : public qv::test::MachineTest {
 protected:
  test::CScriptedModelMgr manager_;
  CJobInfo record_;
};

TEST_F(JclAttrMakerTest, LineFormatsAndLineEnds) {
  CJclAttrMaker maker(&manager_, &record_);
  std::string out;
  maker.AppendSet(out, "HOLD", "STORE", false);
  maker.AppendSet(out, "USERNAME", "Jo \"J\" Doe", true);  // quotes go out as they are
  maker.AppendSetW(out, "JOBNAME", u"R\u00e9sum\u00e9", true);
  maker.AppendJobAttr(out, "LUNA", "ABC");
  maker.AppendJobAttr(out, "JOEP", "");
  maker.AppendJobAttrW(out, "JOAU", u"\u00c5sa");
  maker.AppendJobAttrRaw(out, "@HOAD=10.0.0.1");
  maker.AppendJobAttrRaw(out, "");  // nothing, not even a line end
  EXPECT_EQ(out,
            "@PJL SET HOLD=STORE\r\n"
            "@PJL SET USERNAME=\"Jo \"J\" Doe\"\r\n"
            "@PJL SET JOBNAME=\"R\xe9sum\xe9\"\r\n"
            "@PJL SET JOBATTR=\"@LUNA=ABC\"\r\n"
            "@PJL SET JOBATTR=\"@JOEP=\"\r\n"
            "@PJL SET JOBATTR=\"@JOAU=\xc5sa\"\r\n"
            "@PJL SET JOBATTR=\"@HOAD=10.0.0.1\"\r\n");

  const struct {
    std::int32_t kind;
    const char* end;
  } kinds[] = {{kPdlPostScript, "\r\n"}, {kPdlPcl, "\n"}, {kPdlQnt, "\n"}, {7, "\n"}};
  for (const auto& k : kinds) {
    maker.SetPdlKind(k.kind);
    std::string line;
    maker.AppendSet(line, "A", "1", false);
    EXPECT_EQ(line, std::string("@PJL SET A=1") + k.end) << k.kind;
  }
}

TEST_F(JclAttrMakerTest, ValuesThatWouldBreakTheLineAreNotSent) {
  CJclAttrMaker maker(&manager_, &record_);
  const char* unsafe[] = {"a\rb", "a\nb", "a\r\n@PJL SET HOLD=STORE", "\x1b%-12345X", "end\n"};
  for (const char* value : unsafe) {
    std::string out;
    maker.AppendSet(out, "JOBNAME", value, true);
    maker.AppendJobAttr(out, "LUNA", value);
    maker.AppendJobAttrRaw(out, value);
    EXPECT_EQ(out, "") << value;
  }
  std::string out;
  maker.AppendJobAttrW(out, "LUNA", u"a\u000db");
  EXPECT_EQ(out, "");
  // A line that does not fit 1024 bytes is left out; the longest that fits goes out.
  // (The attribute line around a value is 25 bytes.)
  maker.AppendJobAttr(out, "ACNA", std::string(1024 - 25, 'x'));
  EXPECT_EQ(out, "");
  maker.AppendJobAttr(out, "ACNA", std::string(1023 - 25, 'x'));
  EXPECT_EQ(out.size(), 1023u + 2);
}

TEST_F(JclAttrMakerTest, JobTypeFromItem17) {
  const struct {
    const char* text;
    JobType type;
  } rows[] = {{"NormalPrint", kJobNormalPrint},
              {"SecurePrint", kJobSecurePrint},
              {"SamplePrint", kJobSamplePrint},
              {"DelayedPrint", kJobDelayedPrint},
              {"Fax", kJobFax},
              {"SaveToMailBox", kJobSaveToMailBox},
              {"Form", kJobForm},
              {"fax", kJobNormalPrint},
              {"Fax ", kJobNormalPrint},
              {"", kJobNormalPrint}};
  for (const auto& r : rows) {
    CJobInfo record;
    ASSERT_TRUE(record.SetString(kJobInfoJobType, r.text));
    EXPECT_EQ(CJclAttrMaker(&manager_, &record).GetJobType(), r.type) << r.text;
  }
  CJobInfo withoutItem17;
  EXPECT_EQ(CJclAttrMaker(&manager_, &withoutItem17).GetJobType(), kJobNormalPrint);
  EXPECT_EQ(CJclAttrMaker(&manager_, nullptr).GetJobType(), kJobNormalPrint);
}

TEST_F(JclAttrMakerTest, EachMakerHasItsOwnCopyOfTheLengthRules) {
  CJclAttrMaker first(&manager_, &record_);
  CJclAttrMaker second(&manager_, &record_);
  const struct {
    std::uint16_t key;
    std::uint32_t flags;
    std::uint16_t maximum;
  } table[] = {{1, 0x8000F, 32}, {2, 0xC000F, 32}, {7, 0xE000F, 64}, {8, 0xE000F, 64}, {9, 0xE000F, 260}};
  for (const auto& row : table) {
    const LengthRule* rule = first.FindRule(row.key);
    ASSERT_NE(rule, nullptr) << row.key;
    EXPECT_EQ(rule->flags, row.flags);
    EXPECT_EQ(rule->minimum, 0);
    EXPECT_EQ(rule->maximum, row.maximum);
  }
  EXPECT_EQ(first.FindRule(3), nullptr);
  EXPECT_EQ(first.FindRule(0), nullptr);
  EXPECT_FALSE(first.SetRuleMaxLength(3, 10));
  ASSERT_TRUE(first.SetRuleMaxLength(kRuleJobName, 5));
  EXPECT_EQ(first.FindRule(kRuleJobName)->maximum, 5);
  EXPECT_EQ(second.FindRule(kRuleJobName)->maximum, 64);

  std::string name = "Quarterly";
  EXPECT_TRUE(first.CheckRuleA(kRuleJobName, name));
  EXPECT_EQ(name, "Quart");
  std::u16string wide = u"Quarterly";
  EXPECT_TRUE(first.CheckRuleW(kRuleJobName, wide));
  EXPECT_EQ(wide, u"Quart");
  std::string host(40, 'h');
  EXPECT_FALSE(first.CheckRuleA(kRuleHostName, host));  // the host-name rule does not cut
  EXPECT_EQ(host.size(), 40u);
  std::string missing = "x";
  EXPECT_FALSE(first.CheckRuleA(3, missing));
}

TEST_F(JclAttrMakerTest, OptionOrDefault) {
  CJclAttrMaker maker(&manager_, &record_);
  manager_.current["BannerSheet"] = "StartPage";
  manager_.featureAttributes[{"BannerSheet", "DefaultOption"}] = "Printer";
  manager_.featureAttributes[{"Staple", "DefaultOption"}] = "Off";
  std::string option;
  EXPECT_TRUE(maker.GetOptionOrDefault("BannerSheet", option));
  EXPECT_EQ(option, "StartPage");
  EXPECT_TRUE(maker.GetOptionOrDefault("Staple", option));
  EXPECT_EQ(option, "Off");
  EXPECT_FALSE(maker.GetOptionOrDefault("Nothing", option));
}

TEST_F(JclAttrMakerTest, RunSetsTheKindAndReturnsOnlyTheMakersLines) {
  struct Probe : CJclAttrMaker {
    using CJclAttrMaker::CJclAttrMaker;
    void Make(std::string& output) override {
      AppendSet(output, "BKTP", bookletNumber_ ? std::to_string(*bookletNumber_) : "none", false);
    }
  } probe(&manager_, &record_);
  std::int32_t booklet = 3;
  EXPECT_EQ(probe.Run(kJclOutputPjl), "@PJL SET BKTP=none\r\n");
  EXPECT_EQ(probe.Run(kJclOutputPjl, kPdlQnt), "@PJL SET BKTP=none\n");
  EXPECT_EQ(probe.Run(kJclOutputPjl, kPdlPostScript, &booklet), "@PJL SET BKTP=3\r\n");
  EXPECT_EQ(CJclAttrMaker(&manager_, &record_).Run(kJclOutputPjl), "");
}

}  // namespace
}  // namespace Qvpf
