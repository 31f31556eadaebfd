#include "render/plugin/support/qpif_maker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/description/support/text_format.h"
#include "platform/testing/machine_fixture.h"
#include "render/plugin/support/tests/qpif_ticket_model.h"
#include "ui/specialpages/summary/tools/special_pages_summary_builder.h"

namespace {

using Qvpf::sp::Media;
using Qvpf::sp::SummaryBuilder;
constexpr std::uint8_t kFront = Qvpf::kSpecialPageFrontCover;
constexpr std::uint8_t kBack = Qvpf::kSpecialPageBackCover;

using Qvpf::test::TicketModel;

std::string Ticket(TicketModel& model) {
  std::string text;
  Qvpf::CQPIFMaker maker(&model, nullptr);
  EXPECT_TRUE(maker.MakeHeader(text));
  return text;
}

class QpifMakerTest : public qv::test::MachineTest {
 protected:
  static std::string Golden(const std::string& name) {
    const auto path = SourceFileDir(__FILE__) / "data" / "qpif" / (name + ".xml");
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

const Media kThickBlueA4{9, 2, 3, 0, 0, 0, 0};
const Media kPlainWhiteA4{9, 1, 1, 0, 0, 0, 0};

struct TicketCase {
  const char* golden;
  std::vector<std::uint8_t> summary;
  std::map<std::string, std::string> settings;
};

// Whole tickets against their golden texts, byte for byte.
TEST_F(QpifMakerTest, TicketsMatchTheirGoldenTexts) {
  const std::vector<TicketCase> cases = {
      // Covers are groups of their own; consecutive inserts share one group.
      {"covers_and_inserts",
       SummaryBuilder()
           .Cover(kFront, 0, 1, kThickBlueA4)
           .Cover(kFront, 0, 0, kPlainWhiteA4)
           .Insert(2, 3, 1, kPlainWhiteA4)
           .Insert(2, 3, 2, kThickBlueA4)
           .Exception(5, 6, 2, kPlainWhiteA4)
           .Insert(2, 7, 1, kPlainWhiteA4)
           .Bytes(),
       {}},
      // A custom size is written in hundredths of a millimetre; an insert "Before" goes after page 0.
      {"custom_size_before", SummaryBuilder().Insert(1, 5, 1, {256, 1, 1, 0, 0, 2970, 2100}).Bytes(), {}},
      // The inserter sheet is "interposer" for an inserter code below 256 only; an exception's 256
      // keeps its media; codes and sizes missing from the tables leave their elements out.
      {"interposer_and_missing_codes",
       SummaryBuilder()
           .Cover(kFront, 0, 1, {9, 2, 3, 1, 0, 0, 0})
           .Insert(2, 2, 1, {7, 5, 4, 0, 0, 0, 0})
           .Exception(3, 4, 9, {42, 1, 1, 0, 0, 0, 0})
           .Bytes(),
       {}},
      // In a booklet a later back cover is left out; one that comes first is written.
      {"booklet_back_covers",
       SummaryBuilder()
           .Cover(kBack, 0, 1, kThickBlueA4)
           .Insert(2, 3, 1, kPlainWhiteA4)
           .Cover(kBack, 0, 0, kPlainWhiteA4)
           .Bytes(),
       {{"BookletLayout", "On"}}},
  };
  for (const auto& c : cases) {
    TicketModel model;
    model.current.insert(c.settings.begin(), c.settings.end());
    model.SetSummary(c.summary);
    EXPECT_EQ(Ticket(model), Golden(c.golden)) << c.golden;
  }
}

// An exception carries the inserter code 256, which is never the inserter, even where a table
// would name it "On".
TEST_F(QpifMakerTest, AnInserterCodeOf256IsNeverTheInterposer) {
  TicketModel model;
  model.optionAttributes[{"SPTray8Inserter", "On", "*Value:"}] = "256";
  model.SetSummary(SummaryBuilder().Exception(3, 4, 1, kPlainWhiteA4).Bytes());
  const std::string text = Ticket(model);
  EXPECT_EQ(text.find("interposer"), std::string::npos) << text;
  EXPECT_NE(text.find("<media-type syntax=\"keyword\">stationery</media-type>"), std::string::npos) << text;
}

// Booklet finishing by folding counts as a booklet as well; without one the back cover is written.
TEST_F(QpifMakerTest, TheBookletFlagFollowsLayoutAndFinishing) {
  const auto summary = SummaryBuilder().Cover(kFront, 0, 1, kThickBlueA4).Cover(kBack, 0, 1, kThickBlueA4).Bytes();
  const std::vector<std::pair<std::map<std::string, std::string>, bool>> cases = {
      {{}, false},
      {{{"BookletLayout", "Off"}, {"BookletFinishing", "Off"}}, false},
      {{{"BookletFinishing", "Fold"}}, true},
      {{{"BookletFinishing", "FoldAndStaple"}}, true},
      {{{"BookletLayout", "On"}}, true},
  };
  for (const auto& [settings, booklet] : cases) {
    TicketModel model;
    model.current.insert(settings.begin(), settings.end());
    model.SetSummary(summary);
    EXPECT_EQ(Qvpf::IsQpifBookletJob(&model), booklet);
    EXPECT_EQ(Ticket(model).find("cover-back") != std::string::npos, !booklet);
  }
}

// Summaries that give no ticket at all, while the maker still answers success.
TEST_F(QpifMakerTest, NoTicketForEmptyBrokenOrUnmappableSummaries) {
  std::vector<std::uint8_t> zeroLength = {1, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"no entries", SummaryBuilder().Bytes()},
      {"a length byte of 0", SummaryBuilder().Raw(zeroLength).Bytes()},
      {"an unknown kind", SummaryBuilder().Cover(kFront, 0, 1, kThickBlueA4).Raw({6, 14}).Bytes()},
      {"a cover type missing from its table", SummaryBuilder().Cover(kFront, 0, 7, kThickBlueA4).Bytes()},
      {"a later cover type missing from its table",
       SummaryBuilder().Insert(2, 3, 1, kPlainWhiteA4).Cover(kBack, 0, 9, kThickBlueA4).Bytes()},
  };
  for (const auto& [what, bytes] : cases) {
    TicketModel model;
    model.SetSummary(bytes);
    EXPECT_EQ(Ticket(model), "") << what;
  }
  TicketModel missing;
  EXPECT_EQ(Ticket(missing), "");
}

// Only "ON", exactly, asks for a ticket.
TEST_F(QpifMakerTest, TheTicketIsWantedOnlyForOn) {
  for (const auto& [value, wanted] :
       std::vector<std::pair<const char*, bool>>{{"ON", true}, {"On", false}, {"OFF", false}}) {
    TicketModel model;
    model.current["pfsst_QPIF_SpecialPages"] = value;
    EXPECT_EQ(Qvpf::IsQpifTicketWanted(&model), wanted) << value;
  }
  TicketModel unset;
  EXPECT_FALSE(Qvpf::IsQpifTicketWanted(&unset));
}

// Two options with the same code: the later one names it; an option counts only with all its
// keywords, so one without its code leaves the earlier entry alone.
TEST_F(QpifMakerTest, ALaterOptionWithTheSameCodeNamesIt) {
  TicketModel model;
  model.Option("PaperType", "Heavy", {{"*QPIFSyntax:", "name"}, {"*QPIFValue:", "heavy-card"}});
  model.Option("SPPaperType", "Heavy", {{"*Value:", "3"}});
  model.Option("PaperColor", "Navy", {{"*QPIFSyntax:", "name"}, {"*QPIFValue:", "navy"}});
  model.SetSummary(SummaryBuilder().Cover(kFront, 0, 1, kThickBlueA4).Bytes());
  const std::string text = Ticket(model);
  EXPECT_NE(text.find("<media-type syntax=\"name\">heavy-card</media-type>"), std::string::npos) << text;
  EXPECT_EQ(text.find("cardstock"), std::string::npos) << text;
  EXPECT_NE(text.find("<media-color syntax=\"keyword\">blue</media-color>"), std::string::npos) << text;
}

// The text is generated once: a later call answers the same text.
TEST_F(QpifMakerTest, ATicketIsGeneratedOnce) {
  TicketModel model;
  const auto bytes = SummaryBuilder().Cover(kFront, 0, 1, kThickBlueA4).Bytes();
  Qvpf::CQPIFTicket ticket(&model, false);
  ASSERT_TRUE(ticket.Parse(bytes.data(), static_cast<DWORD>(bytes.size())));
  std::string first, second;
  ASSERT_TRUE(ticket.Generate(first));
  model.optionLists.clear();  // tables rebuilt from here would lose every name
  ASSERT_TRUE(ticket.Generate(second));
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("print-front"), std::string::npos);
}

}  // namespace
