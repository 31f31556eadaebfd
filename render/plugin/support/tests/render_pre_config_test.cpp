// The render engine's reader of the driver's ".cfg": the model's section or "default", the preset,
// enforced and display lines of the feature table, the special switches, the value words and the
// translation into attribute values, and files it must survive.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "render/plugin/support/ddi_trace_log.h"
#include "render/plugin/support/render_pre_config.h"
#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace qv::test {
namespace {

const std::u16string kCfg = kDriverFolder + u"qvsample.cfg";

// Owns one record at a time. Tests read through Read and must not free what it returns, since the
// next Read or TearDown does.
class RenderPreConfigTest : public RenderPluginTest {
 protected:
  // The record goes before the base class resets the plug-in and the machine. It may be null here,
  // when the last file gave no record.
  void TearDown() override {
    FreeRenderPreConfig(record_);
    RenderPluginTest::TearDown();
  }
  // Writes the file anew, then drops the former record, so a pointer from an earlier call is dead
  // after this one. Null means that the file gave no record.
  RenderPreConfig* Read(const std::string& text, const char16_t* model = u"QV Office MFP C4500") {
    WriteMachineFile(kCfg, text);
    FreeRenderPreConfig(record_);
    record_ = ReadRenderPreConfig(model, kCfg.c_str());
    return record_;
  }
  // Turns a refusal into nullopt, so a table row can tell "no preset" from a preset of 0.
  std::optional<DWORD> Preset(WORD key, WORD* flags = nullptr) {
    DWORD value = 0;
    if (!GetPreConfigPreset(key, record_, &value, flags)) return std::nullopt;
    return value;
  }
  RenderPreConfig* record_ = nullptr;
};

// One file text, the model it is read for, and the preset expected for one key. Where `value` is
// nullopt the flags are not compared, and the 0 in those rows only fills the field.
struct PresetCase {
  const char* name;
  std::string cfg;
  const char16_t* model;
  WORD key;
  std::optional<DWORD> value;
  WORD flags;
};

// In the flags, 1 marks a default and 2 an enforced value; a special switch can give 10, which is
// the enforced 2 with 8 added. The value is the translated one, not the one in the file: staple 9
// presets 10 and staple 10 presets 9.
TEST_F(RenderPreConfigTest, PresetsTranslatedFromTheModelsLines) {
  // The two sections hold different numbers, so the result tells which one was read: 3 for the
  // model's own, 5 for "default".
  const std::string both = "[QV_Office_MFP_C4500]\r\nstaple.default=3\r\n[default]\r\nstaple.default=5\r\n";
  // The limit is uneven: 32 characters stay whole, but one more cuts the value to 31. The 9 at the
  // end makes this visible, as it presets 10 when kept and 0 when lost.
  const std::string thirtyTwo = std::string(31, '0') + "9";  // kept whole: 9
  const std::string thirtyThree = std::string(32, '0') + "9";  // cut to 31 zeros: 0
  const std::vector<PresetCase> cases = {
      {"model section, blanks '-' '/' made '_'", both, u"QV Office-MFP/C4500", 320, 3, 1},
      {"no such section: default", both, u"Other Model", 320, 5, 1},
      {"staple enforced 9 presets 10", "[default]\nstaple.enforced=9\n", u"M", 320, 10, 2},
      {"staple default 10 presets 9", "[default]\nstaple.default=10\n", u"M", 320, 9, 1},
      {"enforced before default", "[default]\nstaple.default=1\nstaple.enforced=2\n", u"M", 320, 2, 2},
      {"prefix without case", "[DEFAULT]\nSTAPLE.DEFAULT=4\n", u"M", 320, 4, 1},
      {"font_subst 0 presets 2", "[default]\nfont_subst.default=0\n", u"M", 292, 2, 1},
      {"value word", "[default]\nColorMode.default=Gray\n", u"M", 270, 1, 1},
      {"leading digits", "[default]\nstaple.default=7mm\n", u"M", 320, 7, 1},
      {"value without translation", "[default]\nstaple.default=16\n", u"M", 320, std::nullopt, 0},
      {"unknown word ignored", "[default]\nstaple.default=corner\npunch.display=show\n", u"M", 320, std::nullopt, 0},
      {"key without translation row", "[default]\nJobType.default=2\n", u"M", 999, std::nullopt, 0},
      {"display only presets nothing", "[default]\nduplex.display=hide\n", u"M", 16, std::nullopt, 0},
      {"32-character value whole", "[default]\nstaple.default=" + thirtyTwo + "\n", u"M", 320, 10, 1},
      {"33-character value cut", "[default]\nstaple.default=" + thirtyThree + "\n", u"M", 320, 0, 1},
      {"4359: the finisher wins", "[default]\nOption_Finisher.default=FinisherA\nOption_Punch.default=2\n", u"M",
       4359, 10, 1},
      {"4359: punch alone", "[default]\nOption_Punch.default=option2\n", u"M", 4359, 2, 1},
      {"MONOCOLOR_PRINT enforces 270", "[default]\nColorMode.enforced=color\nMONOCOLOR_PRINT=on\n", u"M", 270, 1,
       10},
      {"MONOCOLOR_PRINT enforces 4129", "[default]\nMONOCOLOR_PRINT=on\n", u"M", 4129, 0, 2},
      {"a switch off presets nothing", "[default]\nColorMode.default=color\nMONOCOLOR_PRINT=off\n", u"M", 270, 2, 1},
      {"DUPLEX_PRINT_SHORT", "[default]\nDUPLEX_PRINT_SHORT=1\n", u"M", 16, 3, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row must give a record, even those that expect no preset: "staple.default=16" is stored
    // and refused only when its value is asked for.
    ASSERT_NE(Read(c.cfg, c.model), nullptr);
    WORD flags = 0;
    EXPECT_EQ(Preset(c.key, &flags), c.value);
    if (c.value) {
      EXPECT_EQ(flags, c.flags);
    }
  }
}

// Four feature lines make three entries, because the default and the display line of ColorMode
// share one. The entries do not follow the file, which names duplex first, while the record starts
// with 4142.
TEST_F(RenderPreConfigTest, EntriesInReverseTableOrderWithTheirFlags) {
  ASSERT_NE(Read("[default]\nduplex.display=hide\nColorMode.display=dimout\nColorMode.default=gray\n"
                 "Option_SIPFax.display=show\nLOG=1\nUSE_SPECIAL1=0\n"),
            nullptr);
  ASSERT_EQ(record_->featureCount, 3);
  EXPECT_EQ(record_->features[0].key, 4142);
  EXPECT_EQ(record_->features[0].flags, kPreConfigShown);
  EXPECT_EQ(record_->features[1].key, 16);
  EXPECT_EQ(record_->features[1].flags, kPreConfigHidden);
  EXPECT_EQ(record_->features[2].key, 270);
  EXPECT_EQ(record_->features[2].flags, kPreConfigDefault | kPreConfigDimmed);
  EXPECT_EQ(record_->features[2].value, 1u);
  ASSERT_EQ(record_->specialCount, 2);
  EXPECT_EQ(record_->specials[0].id, 999);
  EXPECT_EQ(record_->specials[1].id, 0);
  // A switch set to 0 is still stored, so "off" differs from a switch that the file does not name.
  EXPECT_EQ(record_->specials[1].value, 0u);
  // The value of a type's width; an unknown type stores nothing.
  BYTE byte = 0xEE;
  EXPECT_TRUE(GetPreConfiguredAttributeValue(270, record_, &byte, 8));
  EXPECT_EQ(byte, 1);
  DWORD wide = 0xEEEEEEEE;
  EXPECT_FALSE(GetPreConfiguredAttributeValue(270, record_, &wide, 7));
  EXPECT_EQ(wide, 0xEEEEEEEEu);
  // A preset is a number: it is no text's address and no paper record, so neither is written.
  for (WORD type : {WORD{6}, WORD{9}}) {
    BYTE slot[16];
    // The whole slot is filled and checked, so that even a partial write would show.
    std::memset(slot, 0xEE, sizeof slot);
    EXPECT_FALSE(GetPreConfiguredAttributeValue(270, record_, slot, type)) << type;
    for (BYTE b : slot) ASSERT_EQ(b, 0xEE) << type;
  }
  // Both bytes start as 0xEE, so a result of exactly 1 proves that type 3 writes the full WORD; a
  // single byte would leave 0xEE01.
  WORD word = 0xEEEE;
  EXPECT_TRUE(GetPreConfiguredAttributeValue(270, record_, &word, 3));
  EXPECT_EQ(word, 1);
}

TEST_F(RenderPreConfigTest, FilesWithoutPresetsGiveNoRecordAndNoCrash) {
  // Taken before the first read and compared at the end, so a block left behind by any of the
  // reads below fails the test.
  const std::size_t blocks = LiveLocalGlobalBlocks();
  std::string garbage;
  // 37 is odd, so each run of 256 steps yields every byte value once, zero bytes and line ends
  // included. The text is the same on each run.
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 37) & 0xFF));
  const std::vector<std::pair<const char*, std::string>> files = {
      {"garbage", garbage},
      {"very long line", "[default]\nstaple.default=" + std::string(100000, '7') + "\n"},
      {"very long key", "[default]\n" + std::string(70000, 's') + "=1\n"},
      {"no sections", "staple.default=2\npunch.default=1\n"},
      {"empty", ""},
      {"only other sections", "[Log]\nLog=1\n"},
  };
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    RenderPreConfig* record = Read(text);
    if (std::string(name) == "very long line") {
      // Cut to 31 sevens, which has no translation.
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(Preset(320), std::nullopt);
    } else {
      // Lines above the first section heading count for nothing, so "no sections" gives no record
      // although its keys are known ones.
      EXPECT_EQ(record, nullptr);
    }
  }
  // The last record must go before the blocks are counted, and the pointer is cleared because
  // TearDown frees it again.
  FreeRenderPreConfig(record_);
  record_ = nullptr;
  // Called directly, since Read would first create the file.
  EXPECT_EQ(ReadRenderPreConfig(u"M", (kDriverFolder + u"missing.cfg").c_str()), nullptr);
  EXPECT_EQ(ReadRenderPreConfig(u"M", nullptr), nullptr);
  EXPECT_EQ(LiveLocalGlobalBlocks(), blocks);
}

TEST_F(RenderPreConfigTest, TheTraceSwitchIsReadAgainOnlyWhenTheFileIsThere) {
  InstallPluginModule();
  WriteMachineFile(kDriverFolder + u"TRQBMVK.CFG", "[LOG]\nLog=3\n");
  // Asking now makes the plug-in hold 3. Without this the later checks could not tell a kept word
  // from one read for the first time.
  ASSERT_EQ(GetDdiTraceWord(), 3u);
  WriteMachineFile(kDriverFolder + u"TRQBMVK.CFG", "[LOG]\nLog=0\n");
  EXPECT_EQ(ReadRenderPreConfig(u"M", (kDriverFolder + u"missing.cfg").c_str()), nullptr);
  EXPECT_EQ(GetDdiTraceWord(), 3u) << "no .cfg: the switch is not read";
  // Read writes the .cfg before it reads it, so this time the file is there and the changed switch
  // is picked up.
  ASSERT_NE(Read("[default]\nstaple.default=1\n"), nullptr);
  EXPECT_EQ(GetDdiTraceWord(), 0u) << "read again after the .cfg";
}

}  // namespace
}  // namespace qv::test
