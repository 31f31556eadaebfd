/*
 * Checks the predefined and the user-defined watermark stores against the sample printer's
 * settings and the registry. Both stores work on the current settings in `data_`: applying a
 * predefined watermark fills them from the printer's description, writing a user watermark saves
 * them under a registry key, and loading it brings them back. The settings carry over from step to
 * step within a test, so the order of the calls matters. Several tests change registry values
 * behind the store's back to see how it lists and loads damaged entries.
 */
#include "ui/docevents/watermarks/watermark_defs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/utf.h"
#include "platform/registry/registry.h"
#include "ui/core/tests/sample_data_fixture.h"

namespace {

using Qvpf::CWaterMarkPreDef;
using Qvpf::CWaterMarkUserDef;

// The sample printer's stores, made fresh for each test as a newly loaded plug-in makes them.
class WatermarkDefsTest : public Qvpf::test::SampleDataMgrTest {
 protected:
  // The reset comes first, so no store from an earlier test is handed out again. A fatal failure
  // in the base SetUp only returns from that function, hence the check before `data_` is used.
  void SetUp() override {
    Qvpf::ResetWatermarkDefsForTest();
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    preDef_ = Qvpf::GetWaterMarkPreDef(&data_);
    userDef_ = Qvpf::GetWaterMarkUserDef(&data_);
    ASSERT_NE(preDef_, nullptr);
    ASSERT_NE(userDef_, nullptr);
  }
  // The stores were obtained with `data_`, so they are dropped before the base class takes its
  // fixture down.
  void TearDown() override {
    Qvpf::ResetWatermarkDefsForTest();
    SampleDataMgrTest::TearDown();
  }

  // The status is ignored here and in the next two readers. Each starts from a fixed value (empty,
  // or -1 for a number), which a comparison with the expected setting then exposes.
  std::string Value(const char* setting) {
    std::string value;
    data_.GetValue(setting, value);
    return value;
  }
  std::u16string Wide(const char* setting) {
    std::u16string value;
    data_.GetCurrentOptionW(setting, value);
    return value;
  }
  LONG Int(const char* setting) {
    LONG value = -1;
    data_.GetCurrentOptionValue(setting, &value);
    return value;
  }
  LOGFONTW Font() {
    LOGFONTW font{};
    EXPECT_EQ(data_.GetFeatureData(Qvpf::kWmLogfont, &font, sizeof font), S_OK);
    return font;
  }
  // Stores user watermarks `names` in order, each with its own text.
  void StoreAll(const std::vector<std::u16string>& names) {
    // Write saves the current settings, so the text must be set before it. The last name's text
    // stays current afterwards, and the other settings are whatever the test had selected.
    for (const auto& name : names) {
      ASSERT_EQ(data_.SetCurrentOptionW(Qvpf::kWmText, u"text of " + name), S_OK);
      ASSERT_EQ(userDef_->Write(&data_, name), S_OK) << qv::Utf16ToUtf8(name);
    }
  }
  std::vector<std::u16string> Listed() {
    std::vector<std::u16string> names;
    EXPECT_EQ(userDef_->Enumerate(names), S_OK);
    return names;
  }
  bool KeyExists(const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // Gives the stored position, 98 when the key cannot be opened and 99 when the value cannot be
  // read. Neither can be mistaken for a real position, as the list holds ten.
  DWORD Order(const std::u16string& name) {
    HKEY key = nullptr;
    DWORD order = 99, size = 4, type = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, userDef_->SubKeyPath(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return 98;
    RegQueryValueExW(key, u"Order", nullptr, &type, reinterpret_cast<BYTE*>(&order), &size);
    RegCloseKey(key);
    return order;
  }
  // Writes straight to the registry, past the store's own Write, so a test can plant a wrong type,
  // size or position. An existing key is opened and keeps its other values.
  void SetRaw(const std::u16string& name, const char16_t* value, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, userDef_->SubKeyPath(name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, value, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }

  CWaterMarkPreDef* preDef_ = nullptr;
  CWaterMarkUserDef* userDef_ = nullptr;
};

TEST_F(WatermarkDefsTest, FontKeywordsNameGdiConstantsOrNumbers) {
  // ParseFlags splits at "|" and adds the parts up: 16 + 64 = 80 for the clip flags, 2 + 32 = 34
  // for pitch and family. ParseConstant takes the whole text as one keyword or number, so the same
  // texts give 0. The eleven-digit number does not fit a 32-bit LONG and gives 0, not a wrapped
  // value.
  const struct {
    const char* text;
    LONG flags;  // ParseFlags
    LONG constant;  // ParseConstant
  } cases[] = {
      {"CLIP_LH_ANGLES|CLIP_DFA_DISABLE", 80, 0},
      {"VARIABLE_PITCH | FF_SWISS", 34, 0},
      {"650", 650, 650},
      {"FW_BOLD", 700, 700},
      {"CLIP_DFA_OVERRIDE", 64, 64},
      {"OEM_CHARSET", 255, 255},
      {"-12", -12, -12},
      // Garbage is 0, never a part of a number.
      {"FW_BOLDER", 0, 0},
      {"12abc", 0, 0},
      {"", 0, 0},
      {"|", 0, 0},
      {"99999999999", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preDef_->ParseFlags(c.text), c.flags) << c.text;
    EXPECT_EQ(preDef_->ParseConstant(c.text), c.constant) << c.text;
  }
}

TEST_F(WatermarkDefsTest, ThePredefinedListTakesEachNameOnceWithItsDefaults) {
  EXPECT_EQ(preDef_->GetNames(), (std::vector<std::u16string>{u"Confidential", u"Draft", u"Copy", u"Date", u"Logo"}));
  EXPECT_EQ(preDef_->GetCount(), 5);
  // Room for 123 does not raise the count above the five names there are.
  EXPECT_EQ(preDef_->GetCountForCapacity(123), 5);

  // Of the two options named "Confidential" the first (red, not blue) is applied.
  ASSERT_EQ(preDef_->Apply(&data_, u"Confidential"), S_OK);
  EXPECT_EQ(Wide(Qvpf::kWmName), u"Confidential");
  EXPECT_EQ(Value(Qvpf::kWmType), "Text");
  EXPECT_EQ(Wide(Qvpf::kWmText), u"CONFIDENTIAL");
  // A COLORREF keeps red in its lowest byte, so 255 is pure red; pure blue would be 16711680.
  EXPECT_EQ(Int(Qvpf::kWmColor), 255);
  EXPECT_EQ(Int(Qvpf::kWmAngle), 45);
  EXPECT_EQ(Int(Qvpf::kWmDensity), 50);
  EXPECT_EQ(Value(Qvpf::kWmPosition), "Center");
  LOGFONTW font = Font();
  EXPECT_EQ(font.lfHeight, 72);
  EXPECT_EQ(font.lfWeight, 700);
  // 16 is CLIP_LH_ANGLES and 34 is VARIABLE_PITCH | FF_SWISS, so the keywords went through the
  // flag parsing tested above.
  EXPECT_EQ(font.lfClipPrecision, 16);
  EXPECT_EQ(font.lfPitchAndFamily, 34);
  EXPECT_EQ(font.lfQuality, 2);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"Arial");

  // "Copy" has no text of its own: it takes "wmText"'s default. "Draft" leaves out the offsets.
  ASSERT_EQ(preDef_->Apply(&data_, u"Copy"), S_OK);
  EXPECT_EQ(Wide(Qvpf::kWmText), u"COPY");
  EXPECT_EQ(Value(Qvpf::kWmRepeatOnWholePage), "On");
  // "Logo" has no face name: an empty one, not the default font's.
  ASSERT_EQ(preDef_->Apply(&data_, u"Logo"), S_OK);
  EXPECT_EQ(Value(Qvpf::kWmType), "Bitmap");
  EXPECT_EQ(std::u16string(Font().lfFaceName), u"");
  EXPECT_EQ(Font().lfHeight, 12);

  // A keyword left out takes its setting's default, not what the last watermark left there.
  ASSERT_EQ(preDef_->Apply(&data_, u"Draft"), S_OK);
  EXPECT_EQ(Wide(Qvpf::kWmBitmap), u"");
  EXPECT_EQ(Int(Qvpf::kWmHorizontal), 0);

  // An unknown name changes nothing.
  EXPECT_FALSE(preDef_->Exists(u"Secret"));
  EXPECT_EQ(preDef_->Apply(&data_, u"Secret"), E_FAIL);
  // "Draft" was the last one applied, so its name shows that the failed call did not touch the
  // setting.
  EXPECT_EQ(Wide(Qvpf::kWmName), u"Draft");
}

TEST_F(WatermarkDefsTest, UserWatermarksLiveUnderHexadecimalSubKeysInTheirOrder) {
  EXPECT_EQ(userDef_->KeyPath(), u"Software\\QV\\QV Office MFP C4500\\WaterMark");
  EXPECT_EQ(userDef_->GetCapacity(&data_), 10);
  EXPECT_EQ(userDef_->GetCount(), 0);
  EXPECT_TRUE(Listed().empty());

  // Each character becomes four hexadecimal digits: 63 make 252, within the 255 characters a
  // registry key name may have, while 64 would make 256.
  const std::u16string longest(63, u'W');
  StoreAll({u"Ab", longest});
  // "A" is 0x0041 and "b" is 0x0062.
  EXPECT_TRUE(KeyExists(userDef_->KeyPath() + u"\\00410062"));
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Ab", longest}));
  EXPECT_EQ(Order(longest), 1u);
  // A name beyond what a sub-key name holds is refused without a key.
  EXPECT_EQ(userDef_->Write(&data_, std::u16string(64, u'W')), E_FAIL);
  EXPECT_EQ(userDef_->Write(&data_, u""), E_FAIL);
  EXPECT_EQ(userDef_->GetCount(), 2);

  // Loading gives the stored definition back, its name included.
  ASSERT_EQ(data_.SetCurrentOptionW(Qvpf::kWmText, u"changed"), S_OK);
  ASSERT_EQ(userDef_->Load(&data_, u"Ab"), S_OK);
  EXPECT_EQ(Wide(Qvpf::kWmName), u"Ab");
  EXPECT_EQ(Wide(Qvpf::kWmText), u"text of Ab");
  // The comparison is with the definition just loaded, so it is clean right after Load and
  // modified as soon as one setting, here the angle, differs.
  EXPECT_FALSE(userDef_->IsModified(&data_));
  ASSERT_EQ(data_.SetCurrentOptionInt(Qvpf::kWmAngle, 30), S_OK);
  EXPECT_TRUE(userDef_->IsModified(&data_));
  // Sync puts the stored definition back over the edited settings: the angle returns from 30 to
  // the 45 it was stored with.
  ASSERT_EQ(userDef_->Sync(&data_, true), S_OK);
  EXPECT_EQ(Int(Qvpf::kWmAngle), 45);
  EXPECT_EQ(userDef_->Load(&data_, u"Nobody"), E_FAIL);
}

TEST_F(WatermarkDefsTest, AFullListRefusesNewNamesWithoutAKeyButOverwritesOldOnes) {
  std::vector<std::u16string> names;
  // Ten names fill the capacity exactly, at positions 0 to 9.
  for (int i = 0; i < 10; ++i) names.push_back(u"wm" + qv::Utf8ToUtf16(std::to_string(i)));
  StoreAll(names);
  ASSERT_EQ(userDef_->GetCount(), 10);

  EXPECT_EQ(userDef_->Write(&data_, u"Eleventh"), E_FAIL);
  // No key is left for the refused name: the count and the first position stay.
  EXPECT_FALSE(KeyExists(userDef_->SubKeyPath(u"Eleventh")));
  EXPECT_EQ(userDef_->GetCount(), 10);
  EXPECT_EQ(Listed(), names);

  ASSERT_EQ(data_.SetCurrentOptionW(Qvpf::kWmText, u"rewritten"), S_OK);
  // Overwriting needs no free place, so a full list allows it, and the entry keeps position 3
  // instead of moving to the end.
  EXPECT_EQ(userDef_->Write(&data_, u"wm3"), S_OK);
  EXPECT_EQ(Order(u"wm3"), 3u);
  ASSERT_EQ(userDef_->Load(&data_, u"wm3"), S_OK);
  EXPECT_EQ(Wide(Qvpf::kWmText), u"rewritten");
}

TEST_F(WatermarkDefsTest, DeletingClosesTheGapInOrder) {
  StoreAll({u"one", u"two", u"three", u"four"});
  // Position 1 becomes free, so "three" moves from 2 to 1 and "four" from 3 to 2, while "one"
  // before the gap stays.
  ASSERT_EQ(userDef_->Delete(u"two"), S_OK);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"one", u"three", u"four"}));
  EXPECT_EQ(Order(u"one"), 0u);
  EXPECT_EQ(Order(u"three"), 1u);
  EXPECT_EQ(Order(u"four"), 2u);
  EXPECT_EQ(userDef_->Delete(u"two"), E_FAIL);
  // A new one goes to the end again.
  StoreAll({u"five"});
  EXPECT_EQ(Order(u"five"), 3u);
  ASSERT_EQ(userDef_->DeleteAll(), S_OK);
  EXPECT_EQ(userDef_->GetCount(), 0);
  // Deleting everything from an empty list is a success, unlike deleting a single name that is not
  // there.
  EXPECT_EQ(userDef_->DeleteAll(), S_OK);
}

TEST_F(WatermarkDefsTest, LoadingABitmapForTransparentPostScriptMovesItToTheBackground) {
  // StoreAll replaces only the text, so "picture" is stored with the bitmap type of "Logo" and
  // "words" with the text type of "Confidential".
  ASSERT_EQ(preDef_->Apply(&data_, u"Logo"), S_OK);
  StoreAll({u"picture"});
  ASSERT_EQ(preDef_->Apply(&data_, u"Confidential"), S_OK);
  StoreAll({u"words"});
  const struct {
    const char* pdl;
    const char* before;  // the type selected before the load
    const char16_t* load;
    const char* layer;   // "WatermarkOptions" after it
  } cases[] = {
      {"PS", "Text", u"picture", "Background"},
      {"PS", "Bitmap", u"picture", "Transparency"},
      {"PS", "Text", u"words", "Transparency"},
      {"PCL", "Text", u"picture", "Transparency"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qv::Utf16ToUtf8(c.load) + " after " + c.before + " on " + c.pdl);
    ASSERT_EQ(data_.SetValue("PDLKind", c.pdl), S_OK);
    ASSERT_EQ(data_.SetValue("WatermarkOptions", "Transparency"), S_OK);
    // Set just before Load, which replaces the type with the stored one; the case depends on the
    // type that Load finds.
    ASSERT_EQ(data_.SetValue(Qvpf::kWmType, c.before), S_OK);
    ASSERT_EQ(userDef_->Load(&data_, c.load), S_OK);
    EXPECT_EQ(Value("WatermarkOptions"), c.layer);
  }
}

TEST_F(WatermarkDefsTest, MissingOrWronglyTypedValuesLeaveTheirSettingAndTheFontTakesAtMostItsBytes) {
  StoreAll({u"good", u"fine"});
  const char16_t arial[] = u"Arial";
  const DWORD seven = 7;
  const struct {
    const char* name;
    const char16_t* value;  // nullptr: "wmBorder" deleted
    DWORD type;
    const void* data;
    DWORD size;
  } skipped[] = {
      {"a font as text", u"wmLogfont", REG_SZ, arial, sizeof arial},
      {"a number where a name belongs", u"wmBorder", REG_DWORD, &seven, 4},
      {"a text where a number belongs", u"wmAngle", REG_SZ, arial, sizeof arial},
      {"a value missing", nullptr, 0, nullptr, 0},
  };
  for (const auto& c : skipped) {
    SCOPED_TRACE(c.name);
    // Each row starts from a whole definition: "good" resets the settings, and storing "fine"
    // again writes back the value that the previous row damaged or deleted.
    ASSERT_EQ(userDef_->Load(&data_, u"good"), S_OK);
    StoreAll({u"fine"});
    if (c.value) {
      SetRaw(u"fine", c.value, c.type, c.data, c.size);
    } else {
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, userDef_->SubKeyPath(u"fine").c_str(), 0, KEY_ALL_ACCESS, &key),
                ERROR_SUCCESS);
      ASSERT_EQ(RegDeleteValueW(key, u"wmBorder"), ERROR_SUCCESS);
      RegCloseKey(key);
    }
    // The height, border and angle get marker values that differ from the stored ones. After the
    // load a marker still in place means the setting was skipped, and a marker gone means it was
    // read.
    LOGFONTW marked = Font();
    marked.lfHeight = -77;
    ASSERT_EQ(data_.SetFeatureData(Qvpf::kWmLogfont, &marked, sizeof marked), S_OK);
    ASSERT_EQ(data_.SetValue(Qvpf::kWmBorder, "Square"), S_OK);
    ASSERT_EQ(data_.SetCurrentOptionInt(Qvpf::kWmAngle, 33), S_OK);
    EXPECT_EQ(userDef_->Load(&data_, u"fine"), S_OK) << "the definition can still be selected";
    EXPECT_EQ(Wide(Qvpf::kWmName), u"fine");
    EXPECT_EQ(Wide(Qvpf::kWmText), u"text of fine");
    // Exactly one setting is expected to be skipped in each row; for the border that is so both
    // with the wrong type and with the value missing.
    const bool font = c.value && std::u16string_view(c.value) == u"wmLogfont";
    const bool border = !c.value || std::u16string_view(c.value) == u"wmBorder";
    const bool angle = c.value && std::u16string_view(c.value) == u"wmAngle";
    EXPECT_EQ(Font().lfHeight == -77, font) << "the skipped setting keeps its value, the others are loaded";
    EXPECT_EQ(Value(Qvpf::kWmBorder) == "Square", border);
    EXPECT_EQ(Int(Qvpf::kWmAngle) == 33, angle);
  }

  // A font value shorter than a LOGFONTW is read as far as it goes, the rest zero; a longer one is cut.
  std::vector<BYTE> stored(120, 0x41);
  for (const DWORD size : {10u, 120u}) {
    SCOPED_TRACE(size);
    StoreAll({u"fine"});
    SetRaw(u"fine", u"wmLogfont", REG_BINARY, stored.data(), size);
    ASSERT_EQ(userDef_->Load(&data_, u"fine"), S_OK);
    const LOGFONTW font = Font();
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&font);
    for (std::size_t i = 0; i < sizeof font; ++i) ASSERT_EQ(bytes[i], i < size ? 0x41 : 0) << i;
    // The stored value has another length than the font in the settings, yet this must not count
    // as a change by the user.
    EXPECT_FALSE(userDef_->IsModified(&data_));
  }
}

TEST_F(WatermarkDefsTest, AValueTheSettingsRefuseFailsTheLoadAndChangesNothing) {
  StoreAll({u"good", u"fine"});
  const char16_t nowhere[] = u"Nowhere";
  // The type is right here and only the option is unknown. A wrong type is skipped and the load
  // goes on, but a refused value fails the whole load.
  SetRaw(u"fine", u"wmPosition", REG_SZ, nowhere, sizeof nowhere);
  ASSERT_EQ(userDef_->Load(&data_, u"good"), S_OK);
  // Changed after loading "good", so the last check also shows that an edit not yet stored
  // survives the failed load.
  ASSERT_EQ(data_.SetValue(Qvpf::kWmPosition, "LeftTop"), S_OK);
  EXPECT_EQ(userDef_->Load(&data_, u"fine"), E_FAIL);
  EXPECT_EQ(Wide(Qvpf::kWmName), u"good");
  EXPECT_EQ(Wide(Qvpf::kWmText), u"text of good");
  EXPECT_EQ(Value(Qvpf::kWmPosition), "LeftTop");
}

TEST_F(WatermarkDefsTest, AnEntryWithoutAPositionIsLeftOutOfTheListButNeverLost) {
  // Sub-keys 00410062, 004200690067, 00540069006c0065: the damaged one sorts last.
  StoreAll({u"Ab", u"Big", u"Tile"});
  // The UTF-16 text "2" with its terminator. It names the very position "Tile" had, but as REG_SZ
  // it is not taken as a position.
  const BYTE textTwo[4] = {'2', 0, 0, 0};
  SetRaw(u"Tile", u"Order", REG_SZ, textTwo, 4);
  // The list is as long as there are entries, the damaged one included. Position 2 has no readable
  // owner and shows as an empty name, while GetUnlisted gives the name that is missing.
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Ab", u"Big", u""}));
  EXPECT_EQ(userDef_->GetUnlisted(), (std::vector<std::u16string>{u"Tile"}));
  EXPECT_FALSE(userDef_->Exists(u"Tile"));
  EXPECT_EQ(userDef_->Load(&data_, u"Tile"), E_FAIL);

  // A new name takes the free position, not one beyond the list.
  StoreAll({u"New"});
  // With four entries the list has four places: "New" takes the free position 2, and the empty
  // place for "Tile" moves to 3.
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Ab", u"Big", u"New", u""}));
  // The damaged entry can be deleted; nobody moves onto a taken position.
  ASSERT_EQ(userDef_->Delete(u"Tile"), S_OK);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Ab", u"Big", u"New"}));

  // Two on one position: the first keeps it, the other waits unlisted; a delete before them lists both.
  const DWORD one = 1;
  // "Big" already holds position 1, and its key 004200690067 sorts before the one of "New", which
  // starts with 004e, so "Big" is the one that keeps it.
  SetRaw(u"New", u"Order", REG_DWORD, &one, 4);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Ab", u"Big", u""}));
  EXPECT_EQ(userDef_->GetUnlisted(), (std::vector<std::u16string>{u"New"}));
  // "Big" moves down from 1 to 0, which leaves position 1 to "New" alone.
  ASSERT_EQ(userDef_->Delete(u"Ab"), S_OK);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Big", u"New"}));
  EXPECT_EQ(Order(u"Big"), 0u);
  EXPECT_EQ(Order(u"New"), 1u);

  // Storing an unlisted name again gives it a position of its own.
  const DWORD nine = 9;
  // Position 9 lies beyond a list of two entries, so "New" is unlisted although its value has the
  // right type.
  SetRaw(u"New", u"Order", REG_DWORD, &nine, 4);
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Big", u""}));
  StoreAll({u"New"});
  EXPECT_EQ(Listed(), (std::vector<std::u16string>{u"Big", u"New"}));
  EXPECT_TRUE(userDef_->GetUnlisted().empty());
}

// A stray key of any name, up to the longest the registry holds (255 characters, here enumerated
// before every watermark), hides none of the watermarks.
TEST_F(WatermarkDefsTest, AStrayKeyTakesNoPlaceInTheList) {
  // 4 + 251 = 255 characters. "0000" sorts before "0077", the code of the "w" that the watermark
  // names start with.
  const std::u16string longest = u"0000" + std::u16string(251, u'x');
  for (const std::u16string& stray : {std::u16string(u"zz-not-hex"), longest}) {
    SCOPED_TRACE(stray.size());
    // Removes the ten watermarks of the previous round, which would otherwise leave no capacity
    // for this one.
    ASSERT_EQ(userDef_->DeleteAll(), S_OK);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (userDef_->KeyPath() + u"\\" + stray).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(userDef_->GetCount(), 0);
    std::vector<std::u16string> names;
    for (int i = 0; i < 10; ++i) names.push_back(u"wm" + qv::Utf8ToUtf16(std::to_string(i)));
    // All ten names must fit with the stray key present: if it counted as an entry, the tenth
    // Write would be refused.
    StoreAll(names);
    EXPECT_EQ(Listed(), names);
    EXPECT_EQ(Order(u"wm9"), 9u);
    EXPECT_FALSE(userDef_->Exists(stray));
    std::vector<std::u16string> enumerated;
    EXPECT_EQ(userDef_->Enumerate(enumerated), S_OK);
  }
}

}  // namespace
