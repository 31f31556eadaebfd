/*
 * Checks how FillJobSettings turns a device's answers into a job settings record, using FakeDevice
 * tables as input. The baseline kPlainFill holds the record's text lines for an almost bare
 * device; a case names only the lines that differ, and PlainFillWith merges them in. The Device
 * helper supplies the one side and newest level the baseline rests on. The table test clears a
 * record, fills it, prints it with JobSettingsLines and compares all lines, so a change in an
 * unlisted field fails too. Two further tests cover a null device and the fields a fill leaves
 * alone.
 */
#include "render/engine/record/job_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "render/engine/record/tests/fake_device.h"

namespace qv::render {
namespace {

using test::FakeDevice;

// One row of the table test. The device is held by value, so a row cannot disturb another one's
// attributes. The result is what FillJobSettings returns, 0 or -1, and is checked apart from the
// lines because a failed fill still fills fields.
struct FillCase {
  const char* name;
  FakeDevice device;
  int32_t result;
  std::vector<std::string> lines;  // the fields that differ from a fill over a device of no attributes
};

// The whole record a fill over a device with no attributes but one side and the newest level gives.
const std::vector<std::string> kPlainFill = {"qntVersion 0x01020013",
                                             "osMajorVersion 6",
                                             "osMinorVersion 1",
                                             "colourMode 0",
                                             "driverColourDetect 0",
                                             "twoColour 0",
                                             "twoColourValue 0",
                                             "twoColourKind 0",
                                             "sides 1",
                                             "pagesPerSheet 1",
                                             "prologueDeferred 0",
                                             "skipBlankPages 0",
                                             "poster 0",
                                             "posterColumns 0",
                                             "posterRows 0",
                                             "posterMarks 0",
                                             "booklet 0",
                                             "bookletBinding 0",
                                             "bookletSheetsPerSet 0",
                                             "bookletReverse 0",
                                             "separateCover 0",
                                             "bookletCountInHeader 0",
                                             "sheetDrawFront 0",
                                             "sheetDrawBack 0",
                                             "sheetDrawFlag 0",
                                             "sheetDrawValue 0",
                                             "trayPaperSize 0",
                                             "sourcePerSheet 1",
                                             "perPageDuplex 0",
                                             "pageFlagA 0",
                                             "pageFlagB 0",
                                             "formRegistration 0",
                                             "formOverlay 0",
                                             "coverMode 0",
                                             "sheetDrawTrayFlag 0",
                                             "sheetDrawBooklet 0",
                                             "sheetDrawTrays 65535,65535,65535,65535,65535,65535",
                                             "pageImagesEnabled 1",
                                             "bindingValueA 0",
                                             "bindingValueB 0",
                                             "edgeToEdge 0",
                                             "customMargins 0",
                                             "copies 0",
                                             "deferredPages 0",
                                             "driverCopies 0",
                                             "reverseOrder 0",
                                             "spoolToFile 0",
                                             "coverTray 0",
                                             "formCopySuppressed 0",
                                             "pjlTrailer 0",
                                             "collate 0",
                                             "tonerSave 0",
                                             "printType 0",
                                             "slipSheet 0",
                                             "documentName \"\"",
                                             "outputFileName \"\"",
                                             "hostHandle none",
                                             "documentValueA 0",
                                             "documentValueB 0",
                                             "backCover 0",
                                             "sheetInserts 0",
                                             "backCoverTray 0",
                                             "insertTray 0",
                                             "insertAfterSheet 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                                             "externalFilter 0",
                                             "emphasisMode 0",
                                             "attribute29253Flag 0",
                                             "transparentMethod 0"};

// kPlainFill with the given lines in place of the fields they name.
std::vector<std::string> PlainFillWith(const std::vector<std::string>& changes) {
  // Works on a copy, since the baseline is shared by all cases. Replacing a line in place keeps
  // the order of the fields, which the comparison by index in the table test depends on.
  std::vector<std::string> lines = kPlainFill;
  for (const std::string& change : changes) {
    // The field name is taken with its trailing space, so "booklet 1" looks for "booklet " and
    // cannot hit "bookletBinding 0". A change therefore needs a space: without one, find gives
    // npos, npos + 1 wraps to 0, and the empty prefix would match the first line.
    const std::string field = change.substr(0, change.find(' ') + 1);
    const auto at =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(field); });
    // A misspelt field name is reported here instead of silently leaving the baseline line in
    // place. It has to be an EXPECT, because a fatal assertion cannot be used in a function that
    // returns a value; hence the second check before the iterator is used.
    EXPECT_NE(at, lines.end()) << "no field " << field;
    if (at != lines.end()) *at = change;
  }
  return lines;
}

// Builds the device the baseline assumes, plus whatever the case adds. The print type is set
// afterwards because the FakeDevice constructor does not take it; left out, it is none.
FakeDevice Device(std::map<uint16_t, int64_t> numbers, std::set<uint32_t> caps = {},
                  std::map<std::string, std::string> features = {}, std::optional<std::string> printType = {},
                  std::map<uint16_t, std::u16string> texts = {}) {
  // try_emplace keeps a value the case gave itself, so {16, 4} stays four sides. Without this
  // default attribute 16 would read as 0, which is no valid number of sides, and the fill would
  // return -1.
  numbers.try_emplace(16, 1);
  // The newest level is the default because some fields depend on it: the page flags read -1 below
  // 0x01010701, and the blank front cover is dropped at 0x01010900. Cases about levels pass their
  // own 8205.
  numbers.try_emplace(8205, kQntVersionNewest);
  FakeDevice device(std::move(numbers), std::move(caps), std::move(features), std::move(texts));
  device.printType = std::move(printType);
  return device;
}

class JobSettingsTest : public qv::test::MachineTest {};

// Runs every row through the same steps. Most rows come in pairs or groups around one rule, with
// one input changed: 8205 at 0x01010700 and 0x01010701 shows where the page flags begin, and three
// copies with and without attribute 8206 show whether the driver or the device makes them. When a
// rule of the fill changes, look at the neighbouring rows as well.
TEST_F(JobSettingsTest, FillsFromTheDevicesAttributes) {
  // Short names for the two capabilities that the mailbox rows combine.
  constexpr uint32_t kBox = kCapConstBoxPrint, kPdl = kCapInterposerByPdl;
  // Shared by the two "SaveToMailBox" rows, which differ only in the box print capability. With it
  // the booklet, cover mode, back cover and inserts are all off, and sourcePerSheet stays 1;
  // without it they are kept. The cover tray, 3 from attribute 407, is filled in both.
  const std::map<uint16_t, int64_t> kBookletWithCovers = {{321, 2}, {446, 1}, {4364, 5}, {404, 1},
                                                          {407, 3}, {405, 1}, {406, 1},  {1340, 1}};
  // Some values need working out. Attribute 5126 packs two numbers: 0x1A7 is kind 1 in the upper
  // byte and 0xA7, or 167, in the lower. 344 is signed, so 0xFFFE becomes -2. 1343 counts as set
  // at 0x10000, which a 16-bit read would turn into 0. The inserts run from 1834 to 1853, twenty
  // slots, so those two ids land in the first and last place. 8205 is held between 0x01010501 and
  // 0x01020013. With four sides the fill returns -1 but still fills the fields after sides.
  std::vector<FillCase> cases = {
      {"three pages per sheet is one, blank pages skipped",
       Device({{295, 3}, {1334, 1}}),
       0,
       {"pagesPerSheet 1", "sourcePerSheet 1", "skipBlankPages 1"}},
      {"four pages per sheet",
       Device({{295, 4}, {262, 267}}),
       0,
       {"pagesPerSheet 4", "sourcePerSheet 0", "trayPaperSize 0"}},
      {"poster 258 is two columns, one row",
       Device({{321, 1}, {296, 258}, {1285, 1}}),
       0,
       {"poster 1", "posterColumns 2", "posterRows 1", "posterMarks 1"}},
      {"poster 259 is one column, three rows",
       Device({{321, 1}, {296, 259}}),
       0,
       {"poster 1", "posterColumns 1", "posterRows 3", "posterMarks 0"}},
      {"unknown poster grid turns the poster off",
       Device({{321, 1}, {296, 999}, {1285, 1}}),
       0,
       {"poster 0", "posterMarks 0"}},
      {"colour mode 3 with driver detection",
       Device({{270, 3}, {1289, 1}}),
       0,
       {"colourMode 0", "driverColourDetect 1"}},
      {"colour mode 3 without driver detection", Device({{270, 3}}), 0, {"colourMode 2", "driverColourDetect 0"}},
      {"unknown colour mode", Device({{270, 7}}), 0, {"colourMode 0"}},
      {"two colour of kind 1",
       Device({{4129, 1}, {5153, 1}, {5126, 0x1A7}}),
       0,
       {"twoColour 1", "twoColourValue 167", "twoColourKind 1"}},
      {"two colour of kind 3 is off", Device({{4129, 1}, {5153, 1}, {5126, 0x3A7}}), 0, {"twoColour 0"}},
      {"page flags below their level",
       Device({{8205, 0x01010700}, {1293, 1}, {1294, 1}}),
       0,
       {"qntVersion 0x01010700", "pageFlagA -1", "pageFlagB -1"}},
      {"page flags at their level",
       Device({{8205, 0x01010701}, {1293, 1}}),
       0,
       {"qntVersion 0x01010701", "pageFlagA 1", "pageFlagB 0"}},
      {"four sides fail the fill, later fields still filled",
       Device({{16, 4}, {295, 4}, {1320, 1}}, {}, {{"TransparentProcessMethod", "Type3"}}),
       -1,
       {"sides 0", "pagesPerSheet 4", "sourcePerSheet 0", "tonerSave 1", "transparentMethod 2"}},
      {"duplex", Device({{16, 3}}), 0, {"sides 2"}},
      {"box print to a mailbox drops booklet and covers",
       Device(kBookletWithCovers, {kBox, kPdl}, {}, "SaveToMailBox"),
       0,
       {"printType 3", "booklet 0", "coverMode 0", "coverTray 3", "backCover 0", "sheetInserts 0"}},
      {"a mailbox without box print keeps them",
       Device(kBookletWithCovers, {kPdl}, {}, "SaveToMailBox"),
       0,
       {"printType 3", "booklet 1", "bookletBinding 1", "bookletSheetsPerSet 5", "coverMode 1", "coverTray 3",
        "backCover 1", "sheetInserts 1", "sourcePerSheet 0"}},
      {"booklet count goes into the header",
       Device({{321, 2}, {446, 1}, {1328, 1}}, {kCapQjclBookletCount}),
       0,
       {"booklet 1", "bookletBinding 1", "sourcePerSheet 0", "bookletCountInHeader 1", "prologueDeferred 1"}},
      {"blank front cover needs its level",
       Device({{332, 2}, {333, 4}, {8205, 0x01010900}}),
       0,
       {"qntVersion 0x01010900", "coverMode 0", "coverTray 4"}},
      {"blank front cover", Device({{332, 2}, {333, 4}}), 0, {"coverMode 2", "coverTray 4"}},
      {"print type over 255 characters is unknown",
       Device({}, {}, {}, "SecurePrint" + std::string(300, ' ')),
       0,
       {"printType 0"}},
      {"secure print", Device({}, {}, {}, "SecurePrint"), 0, {"printType 1"}},
      {"per-page duplex off for N-up",
       Device({{1350, 1}, {4103, 1}, {295, 2}}),
       0,
       {"pagesPerSheet 2", "sourcePerSheet 0", "perPageDuplex 0"}},
      {"per-page duplex", Device({{1350, 1}, {4103, 1}}), 0, {"perPageDuplex 1"}},
      {"driver copies defer the pages",
       Device({{12, 3}, {18, 1}}),
       0,
       {"copies 3", "collate 1", "driverCopies 1", "deferredPages 1"}},
      {"device copies",
       Device({{12, 3}, {18, 1}, {8206, 1}}),
       0,
       {"copies 3", "collate 1", "driverCopies 0", "deferredPages 0"}},
      {"external filter", Device({{1343, 1}}), 0, {"externalFilter 1", "pageImagesEnabled 0", "deferredPages 1"}},
      {"external filter flag past 16 bits",
       Device({{1343, 0x10000}}),
       0,
       {"externalFilter 1", "pageImagesEnabled 0", "deferredPages 1"}},
      {"sheet-draw trays",
       Device({{1297, 1}, {352, 7}}),
       0,
       {"sheetDrawTrayFlag 1", "sheetDrawTrays 65535,7,65535,65535,65535,65535"}},
      {"sheet drawing needs both texts",
       Device({{1288, 1}, {1286, 5}}, {}, {}, {}, {{297, u"a"}}),
       0,
       {"sheetDrawFront 0", "sheetDrawBack 0", "sheetDrawFlag 0"}},
      {"sheet drawing on the front",
       Device({{1288, 1}, {1286, 5}, {1287, 9}}, {}, {}, {}, {{297, u"a"}, {299, u"b"}}),
       0,
       {"sheetDrawFront 1", "sheetDrawBack 0", "sheetDrawFlag 5", "sheetDrawValue 9"}},
      {"emphasis and transparency",
       Device({}, {}, {{"UniversalEmphasisPrint", "ShadeRedTextDark"}, {"TransparentProcessMethod", "Type2"}}),
       0,
       {"emphasisMode 2", "transparentMethod 3"}},
      {"transparency method unknown stays 0",
       Device({}, {}, {{"TransparentProcessMethod", "Type9"}}),
       0,
       {"transparentMethod 0"}},
      {"version above the newest", Device({{8205, 0x01030000}}), 0, {"qntVersion 0x01020013"}},
      {"version below the oldest",
       Device({{8205, 0x01000000}}),
       0,
       {"qntVersion 0x01010501", "pageFlagA -1", "pageFlagB -1"}},
      {"the PJL trailer capability", Device({}, {kCapPjlTrailer}), 0, {"pjlTrailer 1"}},
      {"slip sheets with a tray turn per-page duplex off",
       Device({{1313, 1}, {441, 3}, {1350, 1}, {4103, 1}}),
       0,
       {"slipSheet 2", "perPageDuplex 0"}},
      {"slip sheets", Device({{1313, 1}}), 0, {"slipSheet 1"}},
      {"form registration", Device({{336, 1}}), 0, {"formRegistration 1", "prologueDeferred 1"}},
      {"form overlay needs its name", Device({{339, 1}}), 0, {}},
      {"form overlay", Device({{339, 1}}, {}, {}, {}, {{340, u"F"}}), 0, {"formOverlay 1"}},
      {"paper geometry and binding values",
       Device({{383, 1}, {387, 1}, {326, 7}, {344, 0xFFFE}}),
       0,
       {"edgeToEdge 1", "customMargins 1", "bindingValueA 7", "bindingValueB -2"}},
      {"inserts and their trays",
       Device({{1834, 3}, {1853, 9}, {408, 5}, {409, 6}}),
       0,
       {"insertAfterSheet 3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,9", "backCoverTray 5", "insertTray 6"}},
      {"drawing flag and reverse order",
       Device({{29253, 1}, {1312, 1}}),
       0,
       {"attribute29253Flag 1", "reverseOrder 1", "deferredPages 1"}},
      {"sheet drawing on a booklet",
       Device({{1296, 1}, {351, 4}, {321, 2}, {295, 1}}, {kCapSwitchBookletHeaderFooter}),
       0,
       {"booklet 1", "sourcePerSheet 0", "sheetDrawTrayFlag 1", "sheetDrawBooklet 1",
        "sheetDrawTrays 4,65535,65535,65535,65535,65535"}},
  };
  // Built outside the table because the Device helper has no parameter for unreadable ids. The
  // helper does enter the newest level under 8205, but the unreadable mark hides it, and the fill
  // is expected to fall back to the oldest level, as it does for a version that is too low.
  FakeDevice unreadableVersion = Device({});
  unreadableVersion.unreadable.insert(8205);
  // The row stores a copy of the device, so the id has to be marked unreadable before this point.
  cases.push_back(
      {"version that cannot be read", unreadableVersion, 0, {"qntVersion 0x01010501", "pageFlagA -1", "pageFlagB -1"}});
  for (FillCase& c : cases) {
    JobSettings settings;
    // The fill does not write every field, so the record has to be cleared first; otherwise the
    // lines of untouched fields would not be the baseline's.
    ClearJobSettings(settings);
    // The check does not stop the loop: the lines are compared even when the result is wrong or
    // the fill is meant to fail, and the case name tells the rows apart in the output.
    EXPECT_EQ(FillJobSettings(settings, &c.device), c.result) << c.name;
    // The lines are compared as text, so a value in a case has to be written just as
    // JobSettingsLines prints it, for instance "qntVersion 0x01010700" with all eight digits.
    const std::vector<std::string> lines = JobSettingsLines(settings), expected = PlainFillWith(c.lines);
    // Stops the test if the counts differ, since the loop below indexes both lists by the same
    // number. A field added to the lines has to be added to kPlainFill at the same place.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << c.name;
  }
}

// Without a device every attribute is missing: the defaults at the oldest level, and a failed fill
// for the sides no device gives.
TEST_F(JobSettingsTest, WithoutADeviceTheFillFailsWithTheDefaultsAtTheOldestLevel) {
  JobSettings settings;
  ClearJobSettings(settings);
  // A null device is a valid argument: the fill returns -1 instead of reading through the pointer,
  // and it still writes the record.
  EXPECT_EQ(FillJobSettings(settings, nullptr), -1);
  // The Device helper plays no part here, so its two defaults are missing. That accounts for all
  // four differences: sides is 0 instead of 1, and at the oldest level both page flags are -1.
  EXPECT_EQ(JobSettingsLines(settings),
            PlainFillWith({"qntVersion 0x01010501", "sides 0", "pageFlagA -1", "pageFlagB -1"}));
}

// Marks three fields by hand, fills over them and expects the marks to survive. Code that fills a
// record again can therefore rely on these values staying until ClearJobSettings is called.
TEST_F(JobSettingsTest, TheFillLeavesWhatItDoesNotListAlone) {
  JobSettings settings;
  ClearJobSettings(settings);
  // The marks differ from the cleared values, so a fill that wrote 0 or an empty text would be
  // noticed.
  settings.formCopySuppressed = 7;
  settings.documentName[0] = u'D';
  settings.transparentMethod = 2;
  // "Other" is not a method the fill knows. The mark of 2 is also the value "Type3" gives, so it
  // is a value the field can really hold.
  FakeDevice device = Device({}, {}, {{"TransparentProcessMethod", "Other"}});
  EXPECT_EQ(FillJobSettings(settings, &device), 0);
  EXPECT_EQ(settings.formCopySuppressed, 7u);
  EXPECT_EQ(settings.documentName[0], u'D');
  // An unknown keyword leaves the earlier method in place; it does not reset it to 0. The "Type9"
  // row of the table test shows 0 only because its record was cleared just before the fill.
  EXPECT_EQ(settings.transparentMethod, 2);
  // Clearing is what resets the fields the fill passes over, so a record used for another job
  // needs this call before its next fill.
  ClearJobSettings(settings);
  EXPECT_EQ(settings.formCopySuppressed, 0u);
  EXPECT_EQ(settings.documentName[0], u'\0');
}

}  // namespace
}  // namespace qv::render
