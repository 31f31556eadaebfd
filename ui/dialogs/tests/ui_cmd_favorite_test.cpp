// The saved-settings store over the sample printer's per-user registry key: first use, upgrade and
// repair of stored orders, entries added, moved and removed, values and comments, the saved-feature
// list and the header/footer check. Stores written by others (older versions, the PostScript save
// path, other tools) are made value by value with the registry calls.
#include "ui/dialogs/ui_cmd_favorite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/registry/registry.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/core/tests/sample_data_fixture.h"

namespace Qvpf {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Names = std::vector<std::u16string>;

// One stored value as another writer may have left it.
struct Raw {
  std::u16string name;
  DWORD type = REG_SZ;
  // Raw bytes, so that a value can lack its terminator, have an odd length or not fit its type.
  std::vector<BYTE> data;
};

// No terminator is added, which lets a comparison with stored data prove that the store wrote none
// either.
std::vector<BYTE> Bytes(std::u16string_view text) {
  std::vector<BYTE> bytes;
  qv::AppendUtf16LE(bytes, text);
  return bytes;
}
Raw Sz(std::u16string name, std::u16string_view text) { return {std::move(name), REG_SZ, Bytes(text)}; }
// With the terminator other writers store.
Raw SzNul(std::u16string name, std::u16string_view text) {
  Raw raw = Sz(std::move(name), text);
  raw.data.push_back(0);
  raw.data.push_back(0);
  return raw;
}
Raw Dword(std::u16string name, DWORD value) {
  std::vector<BYTE> data(4);
  qv::StoreLE(data.data(), value);
  return {std::move(name), REG_DWORD, data};
}

// Opens the key or creates it together with missing parents. Values already there stay unless one
// of the same name is given, so a test can add to a store in steps.
void WriteKey(const std::u16string& path, const std::vector<Raw>& values) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A failed write does not leave the function, so the key is still closed.
  for (const auto& value : values)
    EXPECT_EQ(RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                             static_cast<DWORD>(value.data.size())),
              ERROR_SUCCESS);
  RegCloseKey(key);
}

// Empty when the key or the value is missing. A value that exists with no bytes comes back with
// empty data, which keeps "absent" and "empty" apart.
std::optional<Raw> ReadRaw(const std::u16string& path, const std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  Raw raw{name, 0, {}};
  DWORD size = 0;
  // The first query gives only the type and the size in bytes; the second fills a buffer of that
  // size.
  LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    raw.data.resize(size);
    status = RegQueryValueExW(key, name.c_str(), nullptr, &raw.type, raw.data.data(), &size);
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return raw;
}

// Gives the direct children as the registry names them, undecoded, in the order of enumeration. A
// key that cannot be opened gives an empty list.
std::vector<std::u16string> SubKeys(const std::u16string& path) {
  std::vector<std::u16string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char16_t name[256];
    // The call replaces the length with that of the name it found, so it is set to the full buffer
    // again for each index. 256 characters hold the longest key name, 255, and its terminator.
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

// Every sub-key with its values, types and bytes, for "nothing was written".
std::string Dump(const std::u16string& path) {
  // Covers the key and one level below it; keys deeper down do not appear. Type and bytes are in
  // the text, so writing "2" again without its terminator changes the result.
  std::string out;
  auto values = [&](const std::u16string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
      char16_t name[300];
      DWORD length = 300, type = 0, size = 0;
      if (RegEnumValueW(handle, i, name, &length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
      const auto raw = ReadRaw(key, std::u16string(name, length));
      out += qv::Utf16ToUtf8(std::u16string(name, length)) + " " + std::to_string(type) + " " +
             BytesToHexA(raw->data.data(), raw->data.size()) + "\n";
    }
    RegCloseKey(handle);
  };
  values(path);
  for (const auto& sub : SubKeys(path)) {
    out += "[" + qv::Utf16ToUtf8(sub) + "]\n";
    values(path + u"\\" + sub);
  }
  return out;
}

class FavoriteStoreTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    // The list of saved features is built once for the process. Without the reset a test would see
    // the list made from another test's features, so it is dropped before and after each test.
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    std::u16string printerKey;
    ASSERT_TRUE(GetPerUserPrinterKeyPath(printer_, printerKey));
    // The store is expected directly below the printer's per-user key, with one sub-key for each
    // entry.
    key_ = printerKey + u"\\Favorite";
  }
  void TearDown() override {
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::TearDown();
  }

  // A name is spelled as four hexadecimal digits for each UTF-16 unit, so "A" is the sub-key
  // "0041".
  std::u16string EntryKey(const std::u16string& name) const { return key_ + u"\\" + EncodeHexW(name); }
  void WriteEntry(const std::u16string& name, const std::vector<Raw>& values) { WriteKey(EntryKey(name), values); }
  // A store of this layout version holding `entries` (name, values) and nothing else.
  void WriteStore(const std::vector<std::pair<std::u16string, std::vector<Raw>>>& entries,
                  std::u16string_view version = kFavoriteStoreVersion) {
    // The default version is the current one, which keeps the constructor from upgrading the
    // store. A test of the upgrade passes an older version.
    WriteKey(key_, {Sz(u"DriverVersion", version)});
    for (const auto& [name, values] : entries) WriteEntry(name, values);
  }
  std::optional<std::u16string> Text(const std::u16string& name, const std::u16string& value) {
    auto raw = ReadRaw(EntryKey(name), value);
    // A missing value and a value of another type both come back empty.
    if (!raw || raw->type != REG_SZ) return std::nullopt;
    return qv::LoadUtf16LE(raw->data.data(), raw->data.size());
  }
  Names Entries(CUICmd_Favorite& store) {
    Names names;
    // Enumerating can write, since it repairs orders that are out of shape. A test that compares
    // dumps has to take the first one with this in mind.
    EXPECT_TRUE(store.EnumEntries(names));
    return names;
  }
  // The stored "Order" of each entry in the listed order.
  std::vector<std::u16string> Orders(const Names& names) {
    std::vector<std::u16string> orders;
    // The marker cannot be mistaken for an order, so a missing value fails the comparison instead
    // of passing as an empty one.
    for (const auto& name : names) orders.push_back(Text(name, u"Order").value_or(u"<none>"));
    return orders;
  }

  std::u16string key_;
};

TEST_F(FavoriteStoreTest, FirstUseWritesTheVersionAndThePredefinedEntriesWithoutTerminators) {
  // The store finds its key through the data's printer, so this has to be the printer key_ was
  // made from.
  ASSERT_EQ(data_.GetPrinterHandle(), printer_);
  // Constructing the object is enough to create the store; no other call is needed.
  CUICmd_Favorite store(&data_);
  EXPECT_EQ(store.KeyPath(), key_);
  const auto version = ReadRaw(key_, u"DriverVersion");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(version->data, Bytes(u"6.4.19.1"));
  EXPECT_THAT(SubKeys(key_), ::testing::UnorderedElementsAre(u"005300740061006e0064006100720064",
                                                              u"00500072006500760069006f00750073",
                                                              u"004400750070006c00650078002000530068006f00720074"));
  // The orders follow the description's list and are stored as text: "0" is the two bytes 30 00.
  for (const auto& [name, order] : {std::pair<std::u16string, std::u16string>{u"Standard", u"0"}, {u"Previous", u"1"},
                                    {u"Duplex Short", u"2"}}) {
    const auto raw = ReadRaw(EntryKey(name), u"Order");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(raw->data, Bytes(order)) << "exactly two bytes";
  }
  EXPECT_THAT(Entries(store), ElementsAre(u"Standard", u"Previous", u"Duplex Short"));
  EXPECT_EQ(store.GetPreviousName(), u"Previous");
  std::u16string comment;
  EXPECT_TRUE(store.GetComment(u"Standard", comment));
  EXPECT_EQ(comment, u"Factory settings");
  Names users;
  store.GetUserEntries(users);
  EXPECT_THAT(users, IsEmpty());

  const std::string before = Dump(key_);
  // The version now matches, so a second object finds nothing to do and leaves each byte as it
  // was.
  CUICmd_Favorite again(&data_);
  EXPECT_EQ(Dump(key_), before);
}

TEST_F(FavoriteStoreTest, UpgradeKeepsUserEntriesAndAddsTheMissingPredefinedOnes) {
  // An entry without a "Comment" value counts as predefined, so "Old" goes because the description
  // no longer lists it. "Z" stays although its comment is binary: the value's presence counts, not
  // its type. "Standard" is still listed and keeps its place.
  WriteStore({{u"A", {Sz(u"Order", u"2"), Sz(u"Comment", u"mine"), Sz(u"Duplex", u"DuplexShortEdge")}},
              {u"Old", {Sz(u"Order", u"0")}},
              {u"Standard", {Sz(u"Order", u"1")}},
              {u"Z", {Sz(u"Order", u"3"), Raw{u"Comment", REG_BINARY, {1}}}}},
             u"6.4.18.0");
  CUICmd_Favorite store(&data_);
  const Names names = Entries(store);
  // With "Old" gone from place 0 the rest move up: Standard from 1 to 0, A from 2 to 1, Z from 3
  // to 2. The two missing predefined entries follow at 3 and 4.
  EXPECT_THAT(names, ElementsAre(u"Standard", u"A", u"Z", u"Previous", u"Duplex Short"));
  EXPECT_THAT(Orders(names), ElementsAre(u"0", u"1", u"2", u"3", u"4"));
  EXPECT_FALSE(ReadRaw(EntryKey(u"Old"), u"Order")) << "a stale predefined entry goes";
  EXPECT_EQ(Text(u"A", u"Comment"), u"mine");
  EXPECT_EQ(Text(u"A", u"Duplex"), u"DuplexShortEdge");
  EXPECT_EQ(ReadRaw(key_, u"DriverVersion")->data, Bytes(u"6.4.19.1"));
}

// Orders written by older versions or other tools: every entry is kept and the orders become 0..n-1.
TEST_F(FavoriteStoreTest, StoredOrdersOutOfShapeAreRepairedWithoutLosingAnEntry) {
  struct Case {
    const char* name;
    std::vector<std::optional<Raw>> orders;  // of A, B, C; none: no "Order"
    Names listed;
  };
  // An entry keeps its place if its order is in range and no later entry claims it; the others go
  // to the end. For "one missing", B reads as 0 and so does C: C, the later, keeps 0, A has 1 and
  // B goes last. In the case of another type, B's number 1 reads as 0 and takes that place from A.
  const Case cases[] = {
      {"a negative order", {Sz(u"Order", u"0"), Sz(u"Order", u"1"), Sz(u"Order", u"-1")}, {u"A", u"B", u"C"}},
      {"an order past the end", {Sz(u"Order", u"0"), Sz(u"Order", u"1"), Sz(u"Order", u"3")}, {u"A", u"B", u"C"}},
      {"a huge order", {Sz(u"Order", u"99999999999"), Sz(u"Order", u"0"), Sz(u"Order", u"1")}, {u"B", u"C", u"A"}},
      {"equal orders: the later keeps the place",
       {Sz(u"Order", u"0"), Sz(u"Order", u"0"), Sz(u"Order", u"1")},
       {u"B", u"C", u"A"}},
      {"one missing", {Sz(u"Order", u"1"), std::nullopt, Sz(u"Order", u"0")}, {u"C", u"A", u"B"}},
      {"an empty order", {Sz(u"Order", u""), Sz(u"Order", u"0"), Sz(u"Order", u"1")}, {u"B", u"C", u"A"}},
      {"a number of another type reads as 0",
       {Sz(u"Order", u"0"), Dword(u"Order", 1), Sz(u"Order", u"1")},
       {u"B", u"C", u"A"}},
      {"hexadecimal", {Sz(u"Order", u"0x2"), Sz(u"Order", u"0"), Sz(u"Order", u"2")}, {u"B", u"C", u"A"}},
      {"text after a NUL and an odd byte",
       {Raw{u"Order", REG_SZ, {'2', 0, 0, 0, 'x', 0, 7}}, Sz(u"Order", u"0"), Sz(u"Order", u"1")},
       {u"B", u"C", u"A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a store of its own; sub-keys left by the case before would be listed too.
    SHDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
    ResetFavoriteSavedFeaturesForTest();
    const Names written = {u"A", u"B", u"C"};
    std::vector<std::pair<std::u16string, std::vector<Raw>>> entries;
    for (std::size_t i = 0; i < written.size(); ++i) {
      std::vector<Raw> values = {Sz(u"Comment", u"")};
      // An absent order leaves the value out altogether, which differs in the registry from an
      // order with empty text.
      if (c.orders[i]) values.push_back(*c.orders[i]);
      entries.emplace_back(written[i], values);
    }
    WriteStore(entries);
    CUICmd_Favorite store(&data_);
    const Names names = Entries(store);
    EXPECT_EQ(names, c.listed);
    // The enumeration also writes the repaired orders back.
    EXPECT_THAT(Orders(names), ElementsAre(u"0", u"1", u"2"));
    EXPECT_EQ(Entries(store), c.listed) << "the same order on the next enumeration";
  }
}

TEST_F(FavoriteStoreTest, AStoreInOrderIsNotWrittenByTheEnumeration) {
  // Terminated values show that nothing wrote them again.
  WriteStore({{u"A", {SzNul(u"Order", u"2")}}, {u"B", {SzNul(u"Order", u"0")}}, {u"C", {SzNul(u"Order", u"1")}}});
  CUICmd_Favorite store(&data_);
  const std::string before = Dump(key_);
  EXPECT_THAT(Entries(store), ElementsAre(u"B", u"C", u"A"));
  EXPECT_EQ(Dump(key_), before);

  // A missing or empty order is the first place, so such a store is in order too.
  for (const auto& first : {std::optional<Raw>{}, std::optional<Raw>{SzNul(u"Order", u"")}}) {
    SCOPED_TRACE(first ? "empty" : "missing");
    SHDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
    std::vector<Raw> a = {SzNul(u"Comment", u"a")};
    if (first) a.push_back(*first);
    WriteStore({{u"A", a}, {u"B", {SzNul(u"Order", u"2")}}, {u"C", {SzNul(u"Order", u"1")}}});
    const std::string unordered = Dump(key_);
    EXPECT_THAT(Entries(store), ElementsAre(u"A", u"C", u"B"));
    EXPECT_EQ(Dump(key_), unordered);
  }
}

// Sub-keys whose names this store could not have written are someone else's.
TEST_F(FavoriteStoreTest, ForeignSubKeysAreNeitherListedNorTouched) {
  // An entry's sub-key has hexadecimal digits in groups of four. These names have other letters or
  // a length that is no multiple of four: 2, 3, 5 and 255.
  const std::vector<std::u16string> foreign = {u"zz", u"004", u"0041zz00", u"00410", std::u16string(255, u'a')};
  WriteStore({{u"A", {Sz(u"Order", u"0"), Sz(u"Comment", u"")}}}, u"6.4.18.0");
  // The older version makes the constructor upgrade, and these keys have no "Comment". If they
  // were taken for entries, the upgrade would delete them as stale, and their order 0 would clash
  // with A's.
  for (const auto& sub : foreign) WriteKey(key_ + u"\\" + sub, {Sz(u"Order", u"0")});
  CUICmd_Favorite store(&data_);
  const Names names = Entries(store);
  // None of the predefined entries exists yet, so they are added after A, and the foreign keys'
  // orders take no place.
  EXPECT_THAT(names, ElementsAre(u"A", u"Standard", u"Previous", u"Duplex Short"));
  EXPECT_THAT(Orders(names), ElementsAre(u"0", u"1", u"2", u"3"));
  EXPECT_EQ(store.GetEntryCount(), 4);
  for (const auto& sub : foreign) {
    const auto order = ReadRaw(key_ + u"\\" + sub, u"Order");
    ASSERT_TRUE(order) << qv::Utf16ToUtf8(sub);
    EXPECT_EQ(order->data, Bytes(u"0"));
  }
}

TEST_F(FavoriteStoreTest, EntryNamesThatCannotBeSubKeysAreRefused) {
  CUICmd_Favorite store(&data_);
  ASSERT_TRUE(store.AddEntry(u"Mine"));
  // The limit comes from the encoding: each unit takes four digits, and a registry key name can
  // have 255 characters at most.
  const std::u16string longest(kMaxFavoriteNameLength, u'x');
  const std::u16string tooLong(kMaxFavoriteNameLength + 1, u'x');
  // The length is given because a string made from the literal alone would end at the NUL.
  const std::u16string withNul(u"a\0b", 3);
  const std::string before = Dump(key_);
  // The empty name matters most: its sub-key path would lead to the store's own key, and a comment
  // or an order would be written there.
  for (const std::u16string& name : {std::u16string(), tooLong, withNul}) {
    SCOPED_TRACE(qv::Utf16ToUtf8(name));
    EXPECT_FALSE(store.AddEntry(name));
    EXPECT_FALSE(store.RenameEntry(u"Mine", name));
    EXPECT_FALSE(store.SetComment(name, u"x"));
    EXPECT_FALSE(store.Exists(name));
  }
  EXPECT_EQ(Dump(key_), before);
  EXPECT_FALSE(ReadRaw(key_, u"Order")) << "nothing lands in the store key itself";

  // Key names are found without regard to case: a sub-key in upper-case digits is that entry.
  WriteKey(key_ + u"\\004D", {Sz(u"Order", u"3"), Sz(u"Comment", u"")});
  EXPECT_TRUE(store.Exists(u"M"));
  EXPECT_FALSE(store.AddEntry(u"M"));
  EXPECT_TRUE(store.SetComment(u"M", u"upper"));
  EXPECT_THAT(SubKeys(key_), ::testing::Contains(u"004D"));
  EXPECT_TRUE(store.DeleteEntry(u"M"));
  EXPECT_FALSE(store.Exists(u"M"));

  EXPECT_TRUE(store.AddEntry(longest));
  // "m" is 006d and "M" is 004d, so the two names differ in a digit and not just in case, although
  // the registry ignores case in key names.
  EXPECT_TRUE(store.AddEntry(u"mine")) << "another case is another entry";
  EXPECT_FALSE(store.AddEntry(u"Mine"));
  EXPECT_THAT(Entries(store), ElementsAre(u"Standard", u"Previous", u"Duplex Short", u"Mine", longest, u"mine"));
  // Three predefined entries, "Mine" and the longest name hold 0 to 4, so the new entry is
  // appended at 5.
  EXPECT_EQ(Text(u"mine", u"Order"), u"5");
}

TEST_F(FavoriteStoreTest, DeletingAnEntryClosesTheGap) {
  CUICmd_Favorite store(&data_);
  for (const char16_t* name : {u"A", u"B", u"C"}) ASSERT_TRUE(store.AddEntry(name));
  // A was at 3; B and C move from 4 and 5 to 3 and 4.
  EXPECT_TRUE(store.DeleteEntry(u"A"));
  const Names names = Entries(store);
  EXPECT_THAT(names, ElementsAre(u"Standard", u"Previous", u"Duplex Short", u"B", u"C"));
  EXPECT_THAT(Orders(names), ElementsAre(u"0", u"1", u"2", u"3", u"4"));

  const std::string before = Dump(key_);
  // Predefined entries cannot be deleted, nor can a name that is gone already or empty.
  for (const char16_t* name : {u"Standard", u"Previous", u"A", u""}) EXPECT_FALSE(store.DeleteEntry(name));
  // An entry with a key of its own below it cannot go whole: it stays, and so do the orders.
  WriteKey(EntryKey(u"B") + u"\\inner", {Sz(u"x", u"y")});
  EXPECT_FALSE(store.DeleteEntry(u"B"));
  EXPECT_TRUE(store.Exists(u"B"));
  EXPECT_EQ(Dump(key_), before);
}

TEST_F(FavoriteStoreTest, RenamingMovesEveryValueAndKeepsThePlace) {
  CUICmd_Favorite store(&data_);
  ASSERT_TRUE(store.AddEntry(u"Mine"));
  ASSERT_TRUE(store.AddEntry(u"Other"));
  ASSERT_TRUE(store.SetComment(u"Mine", u"line 1\r\nline 2"));
  // The comment has a line break and the feature is off its default, so both are really stored and
  // can be followed to the new name.
  ASSERT_TRUE(store.SetEntryValue(u"Mine", "pfsst_Set_N_toNlpp", u"On"));

  const std::string before = Dump(key_);
  struct Refused {
    const char16_t* from;
    const char16_t* to;
  };
  // Refused are a target that exists, a target that is predefined, a source that is predefined and
  // a source that is missing.
  for (const auto& [from, to] : {Refused{u"Mine", u"Other"}, Refused{u"Mine", u"Standard"},
                                 Refused{u"Standard", u"Mine2"}, Refused{u"Previous", u"Mine2"},
                                 Refused{u"Missing", u"Mine2"}}) {
    EXPECT_FALSE(store.RenameEntry(from, to)) << qv::Utf16ToUtf8(from) << " -> " << qv::Utf16ToUtf8(to);
  }
  EXPECT_EQ(Dump(key_), before);

  ASSERT_TRUE(store.RenameEntry(u"Mine", u"Yours"));
  EXPECT_FALSE(store.Exists(u"Mine"));
  EXPECT_THAT(Entries(store), ElementsAre(u"Standard", u"Previous", u"Duplex Short", u"Yours", u"Other"));
  std::u16string comment, value;
  // Starts as the opposite of the expected result, so a call that leaves it alone would fail the
  // test.
  bool usedDefault = true;
  EXPECT_TRUE(store.GetComment(u"Yours", comment));
  EXPECT_EQ(comment, u"line 1\r\nline 2");
  EXPECT_TRUE(store.GetEntryValue(u"Yours", "pfsst_Set_N_toNlpp", value, usedDefault));
  EXPECT_EQ(value, u"On");
  EXPECT_FALSE(usedDefault);
  // The copied text has the same bytes, with the line break kept and no terminator added.
  EXPECT_EQ(ReadRaw(EntryKey(u"Yours"), u"Comment")->data, Bytes(u"line 1\r\nline 2"));
}

// Under a predefined name a user's entry could no longer be reached: refused even while that entry's
// sub-key is missing (deleted by another tool; never made on the PostScript core).
TEST_F(FavoriteStoreTest, ARenameOntoAPredefinedNameWithoutItsKeyIsRefused) {
  CUICmd_Favorite store(&data_);
  ASSERT_TRUE(store.AddEntry(u"Mine"));
  ASSERT_TRUE(store.SetComment(u"Mine", u"c"));
  // With both keys deleted, a check for an existing target would let the rename through; the names
  // have to be compared with the predefined ones.
  ASSERT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, EntryKey(u"Standard").c_str()), ERROR_SUCCESS);
  ASSERT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, EntryKey(u"Previous").c_str()), ERROR_SUCCESS);
  const std::string before = Dump(key_);
  EXPECT_FALSE(store.RenameEntry(u"Mine", u"Standard"));
  EXPECT_FALSE(store.RenameEntry(u"Mine", u"Previous"));
  EXPECT_EQ(Dump(key_), before);
  EXPECT_TRUE(store.DeleteEntry(u"Mine"));
}

TEST_F(FavoriteStoreTest, ARenameThatCannotCopyEveryValueLeavesTheOldEntryWhole) {
  // The current version keeps the constructor from adding "Duplex Short", so the store is just
  // what is written here.
  WriteStore({{u"Standard", {Sz(u"Order", u"0")}},
              {u"Previous", {Sz(u"Order", u"1")}},
              {u"Mine", {Sz(u"Order", u"2"), Sz(u"Comment", u"c"), Raw{u"Blob", REG_BINARY, {1, 2, 3}}}}});
  CUICmd_Favorite store(&data_);
  const std::string before = Dump(key_);
  // The binary value cannot be carried over. The values copied before it must not stay behind, or
  // there would be two entries, one of them incomplete.
  EXPECT_FALSE(store.RenameEntry(u"Mine", u"Yours"));
  EXPECT_EQ(Dump(key_), before);
  EXPECT_FALSE(store.Exists(u"Yours"));
}

TEST_F(FavoriteStoreTest, ReorderTakesEveryEntryExactlyOnce) {
  CUICmd_Favorite store(&data_);
  ASSERT_TRUE(store.AddEntry(u"A"));
  const std::string before = Dump(key_);
  // The four lists leave out Previous, name A twice in its stead, add an unknown B, and put B in
  // the place of A. Two of them have the right length, so counting the names is not enough.
  for (const Names& refused :
       {Names{u"A", u"Standard", u"Duplex Short"}, Names{u"A", u"A", u"Standard", u"Duplex Short"},
        Names{u"A", u"Standard", u"Previous", u"Duplex Short", u"B"},
        Names{u"B", u"Standard", u"Previous", u"Duplex Short"}})
    EXPECT_FALSE(store.Reorder(refused)) << refused.size();
  EXPECT_EQ(Dump(key_), before);
  // The position in the list becomes the stored order, and predefined entries may be moved as
  // well.
  EXPECT_TRUE(store.Reorder({u"A", u"Previous", u"Duplex Short", u"Standard"}));
  const Names names = Entries(store);
  EXPECT_THAT(names, ElementsAre(u"A", u"Previous", u"Duplex Short", u"Standard"));
  EXPECT_THAT(Orders(names), ElementsAre(u"0", u"1", u"2", u"3"));
}

TEST_F(FavoriteStoreTest, ValuesEqualToTheDefaultAreNotStored) {
  CUICmd_Favorite store(&data_);
  ASSERT_TRUE(store.AddEntry(u"Mine"));
  const std::string feature = "pfsst_Set_N_toNlpp";
  // Pins the default the rest of the test depends on: "On" must be stored and "Off" must not.
  ASSERT_EQ(store.GetDefaultValue(feature), u"Off");
  std::u16string value;
  bool usedDefault = false;

  ASSERT_TRUE(store.SetEntryValue(u"Mine", feature, u"On"));
  EXPECT_EQ(ReadRaw(EntryKey(u"Mine"), u"pfsst_Set_N_toNlpp")->data, Bytes(u"On"));
  EXPECT_TRUE(store.GetEntryValue(u"Mine", feature, value, usedDefault));
  EXPECT_EQ(value, u"On");
  EXPECT_FALSE(usedDefault);

  // Setting the default removes the stored value, so the entry will follow the default from then
  // on.
  ASSERT_TRUE(store.SetEntryValue(u"Mine", feature, u"Off"));
  EXPECT_FALSE(ReadRaw(EntryKey(u"Mine"), u"pfsst_Set_N_toNlpp"));
  // False does not mean that there is no value: the default is handed out and usedDefault tells
  // where it came from.
  EXPECT_FALSE(store.GetEntryValue(u"Mine", feature, value, usedDefault));
  EXPECT_EQ(value, u"Off");
  EXPECT_TRUE(usedDefault);

  // The predefined "Standard" holds no stored values; its own come from the description.
  EXPECT_FALSE(store.SetEntryValue(u"Standard", feature, u"On"));
  EXPECT_FALSE(store.GetEntryValue(u"Standard", feature, value, usedDefault));
  EXPECT_TRUE(usedDefault);
  // A missing entry leaves the outputs alone.
  value = u"kept";
  EXPECT_FALSE(store.GetEntryValue(u"Missing", feature, value, usedDefault));
  EXPECT_EQ(value, u"kept");
}

TEST_F(FavoriteStoreTest, BookkeepingValuesAndUnknownFeaturesAreRefused) {
  CUICmd_Favorite store(&data_);
  ASSERT_TRUE(store.AddEntry(u"Mine"));
  ASSERT_TRUE(store.SetComment(u"Mine", u"c"));
  const std::string before = Dump(key_);
  // "Order" as a feature would overwrite the entry's place with 7. Both setters have to refuse
  // these names, and names that are no saved feature, because either could write them.
  for (const char* feature : {"Order", "Comment", "SelectedFormName", "SelectedFormType", "NoSuchFeature", ""}) {
    EXPECT_FALSE(store.SetEntryValue(u"Mine", feature, u"7")) << feature;
    EXPECT_FALSE(store.SetPaperSizeValue(u"Mine", feature, u"7")) << feature;
  }
  EXPECT_EQ(Dump(key_), before);
}

TEST_F(FavoriteStoreTest, PreviousTakesValuesButNoCommentAndStays) {
  CUICmd_Favorite store(&data_);
  // This entry is predefined but holds the last print's settings, so unlike "Standard" it takes
  // values.
  EXPECT_TRUE(store.SetEntryValue(u"Previous", "pfsst_Set_N_toNlpp", u"On"));
  EXPECT_FALSE(store.SetComment(u"Previous", u"mine"));
  EXPECT_FALSE(store.SetComment(u"Standard", u"mine"));
  EXPECT_FALSE(store.DeleteEntry(u"Previous"));
  std::vector<std::string> stored;
  EXPECT_TRUE(store.GetStoredFeatures(u"Previous", stored));
  EXPECT_THAT(stored, ElementsAre("pfsst_Set_N_toNlpp"));
  std::u16string comment;
  EXPECT_TRUE(store.GetComment(u"Previous", comment));
  // The text comes from the description. HasComment asks for a stored comment value, so it is
  // false here although there is a text.
  EXPECT_EQ(comment, u"Settings of the last print");
  EXPECT_FALSE(store.HasComment(u"Previous"));

  // Clearing removes the saved features and leaves the order, without which the entry would read
  // as place 0.
  EXPECT_TRUE(store.ClearEntryValues(u"Previous"));
  EXPECT_TRUE(store.GetStoredFeatures(u"Previous", stored));
  EXPECT_THAT(stored, IsEmpty());
  EXPECT_EQ(Text(u"Previous", u"Order"), u"1");
  EXPECT_FALSE(store.ClearEntryValues(u"Standard"));
}

// The value source of a loaded saved setting reads through the store and removes under the entry's
// hex-named key, never the store's own bookkeeping.
TEST_F(FavoriteStoreTest, ALoadedSettingsValuesAreReadAndRemovedUnderItsOwnKey) {
  WriteStore({{u"Standard", {Sz(u"Order", u"0")}},
              {u"Previous", {Sz(u"Order", u"1"), Sz(u"pfsst_Set_N_toNlpp", u"On")}},
              {u"Mine", {Sz(u"Order", u"2"), Sz(u"Comment", u"x"), Sz(u"pfsst_Set_N_toNlpp", u"On"), Dword(u"Duplex", 1)}}});
  CFavoriteFromReg mine(u"Mine", &data_);
  // The output starts with other text, so the failing reads below prove that it is cleared and not
  // left alone. The store's GetEntryValue differs: it hands out the default when nothing is
  // stored.
  std::u16string value = u"stale";
  EXPECT_TRUE(mine.GetValue("pfsst_Set_N_toNlpp", value));
  EXPECT_EQ(value, u"On");
  value = u"stale";
  EXPECT_FALSE(mine.GetValue("Duplex", value)) << "a value of another type is no saved value";
  EXPECT_EQ(value, u"");
  value = u"stale";
  EXPECT_FALSE(CFavoriteFromReg(u"Nobody", &data_).GetValue("pfsst_Set_N_toNlpp", value));
  EXPECT_EQ(value, u"");

  mine.RemoveValue("pfsst_Set_N_toNlpp");
  // Order and comment are refused by name, and the empty name stands for the key's unnamed value.
  // Losing the order would move the entry.
  for (const char* bookkeeping : {"Order", "Comment", ""}) mine.RemoveValue(bookkeeping);
  CFavoriteFromReg(u"Nobody", &data_).RemoveValue("pfsst_Set_N_toNlpp");
  EXPECT_FALSE(ReadRaw(EntryKey(u"Mine"), u"pfsst_Set_N_toNlpp"));
  EXPECT_FALSE(mine.GetValue("pfsst_Set_N_toNlpp", value));
  EXPECT_EQ(Text(u"Mine", u"Order"), u"2");
  EXPECT_EQ(Text(u"Mine", u"Comment"), u"x");
  EXPECT_EQ(Text(u"Previous", u"pfsst_Set_N_toNlpp"), u"On") << "another entry keeps its value";
}

TEST_F(FavoriteStoreTest, StoredFeaturesAreTheSavedFeaturesHeldAsText) {
  WriteStore({{u"Standard", {Sz(u"Order", u"0")}},
              {u"Previous", {Sz(u"Order", u"1")}},
              {u"Mine",
               {Sz(u"Order", u"2"), Sz(u"Comment", u""), Sz(u"pfsst_Set_N_toNlpp", u"On"), Dword(u"Duplex", 1),
                Sz(u"Sigmark", u"On"), Sz(u"Other", u"x")}}});
  CUICmd_Favorite store(&data_);
  std::vector<std::string> stored;
  ASSERT_TRUE(store.GetStoredFeatures(u"Mine", stored));
  // "Duplex" drops out for its type, "Sigmark" and "Other" because they are not saved features,
  // and the order and comment because they are the store's own.
  EXPECT_THAT(stored, ElementsAre("pfsst_Set_N_toNlpp"));
  // The comment is empty but its value exists, and that is what counts.
  EXPECT_TRUE(store.HasComment(u"Mine"));
  Names users;
  store.GetUserEntries(users);
  EXPECT_THAT(users, ElementsAre(u"Mine"));

  // The values that GetStoredFeatures leaves out are left alone here too.
  EXPECT_TRUE(store.ClearEntryValues(u"Mine"));
  EXPECT_FALSE(ReadRaw(EntryKey(u"Mine"), u"pfsst_Set_N_toNlpp"));
  EXPECT_TRUE(ReadRaw(EntryKey(u"Mine"), u"Sigmark")) << "only saved features are cleared";
  EXPECT_EQ(Text(u"Mine", u"Comment"), u"");
  EXPECT_EQ(Text(u"Mine", u"Order"), u"2");
}

TEST_F(FavoriteStoreTest, ThePaperSizeIsSavedWithTheSelectedForm) {
  ASSERT_EQ(data_.SetCurrentOptionW("SelectedFormType", u"Local"), S_OK);
  CUICmd_Favorite store(&data_);
  ASSERT_TRUE(store.AddEntry(u"Mine"));
  // One call writes three values: the paper, the same text again as the form's name, and the
  // form's type as currently set in the data. A later load thus gets a form that matches the
  // paper.
  ASSERT_TRUE(store.SetPaperSizeValue(u"Mine", "PaperSize", u"A4"));
  EXPECT_EQ(Text(u"Mine", u"PaperSize"), u"A4");
  EXPECT_EQ(Text(u"Mine", u"SelectedFormName"), u"A4");
  EXPECT_EQ(Text(u"Mine", u"SelectedFormType"), u"Local");
  EXPECT_FALSE(store.SetPaperSizeValue(u"Standard", "PaperSize", u"A4"));
}

TEST_F(FavoriteStoreTest, TheSavedFeaturesAreTheStoredDocumentFeatures) {
  // The printer's settings as a sheet loads them: "PDLKind" is printer data.
  data_.LoadSettings(printer_, 0, true, false);
  std::string pdl;
  ASSERT_EQ(data_.GetValue("PDLKind", pdl), S_OK);
  ASSERT_EQ(pdl, "QNT");
  CUICmd_Favorite store(&data_);
  const std::vector<std::string> saved = store.GetSavedFeatures();
  auto has = [&](const char* feature) { return std::find(saved.begin(), saved.end(), feature) != saved.end(); };
  EXPECT_TRUE(has("pfsst_Set_N_toNlpp"));
  EXPECT_TRUE(has("Duplex"));
  EXPECT_TRUE(has("WarningDisplaying")) << "added on a QNT printer";
  EXPECT_FALSE(has("JobType")) << "an invocation feature";
  EXPECT_FALSE(has("Sigmark"));
  EXPECT_FALSE(has("Finisher")) << "a printer property";
  EXPECT_FALSE(has("FavoriteDefaultList")) << "kept nowhere";
  EXPECT_FALSE(has("pfsst_FeatureSet")) << "temporary";

  // Built once for the process: a later store sees the same list.
  data_.SetValue("PDLKind", "PCL");
  CUICmd_Favorite later(&data_);
  EXPECT_EQ(later.GetSavedFeatures(), saved);
}

// The store on the PostScript core belongs to the PostScript save and load dialogs.
class PostScriptFavoriteStoreTest : public FavoriteStoreTest {
 protected:
  void SetUp() override {
    // The core kind has to be set before the base SetUp, which prepares the printer with it.
    core_ = qv::spooler::CoreKind::PostScript;
    FavoriteStoreTest::SetUp();
  }
};

TEST_F(PostScriptFavoriteStoreTest, EntriesWrittenByThePostScriptSaveSurvive) {
  // These entries have neither order nor comment, and the store has no version. On the other core
  // the constructor would upgrade the store and the enumeration would give the entries orders.
  WriteEntry(u"Office", {SzNul(u"Duplex", u"DuplexNoTumble")});
  WriteEntry(u"Draft", {SzNul(u"pfsst_Set_N_toNlpp", u"On")});
  const std::string before = Dump(key_);
  CUICmd_Favorite store(&data_);
  // Without stored orders the sequence is not fixed, so it is not checked.
  EXPECT_THAT(Entries(store), ::testing::UnorderedElementsAre(u"Office", u"Draft"));
  EXPECT_EQ(Dump(key_), before);
  std::u16string value;
  bool usedDefault = true;
  EXPECT_TRUE(store.GetEntryValue(u"Draft", "pfsst_Set_N_toNlpp", value, usedDefault));
  EXPECT_EQ(value, u"On");
}

// Until the core driver hands over its helper the core is not known: the store is taken as the
// PostScript save wrote it, since the upgrade would delete its entries (they have no "Comment").
TEST_F(FavoriteStoreTest, AStoreIsNeitherCreatedNorUpgradedWhileTheCoreIsUnknown) {
  // The flag is shared by the process, so it is put back at the end for the tests that follow.
  const DWORD core = GetCoreDriverKindFlag();
  SetCoreDriverKindFlag(kCoreDriverKindUnknown);
  WriteEntry(u"Office", {SzNul(u"Duplex", u"DuplexNoTumble")});
  const std::string before = Dump(key_);
  {
    CUICmd_Favorite store(&data_);
    EXPECT_THAT(Entries(store), ElementsAre(u"Office"));
  }
  SetCoreDriverKindFlag(core);
  EXPECT_EQ(Dump(key_), before);
}

// ---- predefined values, a customised driver and the header/footer check, over table data

class CustomisedModel : public CDeviceModelMgr {
 public:
  // Returns a switch that a test sets before it makes the store.
  bool IsCustomizedDriver() override { return customised; }
  bool customised = false;
};

class CFavoriteData : public test::CControlData {
 public:
  CustomisedModel model;
  CDeviceModelMgr* GetModelMgr() override { return &model; }
  HRESULT EnumFeatures(std::list<std::string>& names) override {
    // The map hands the names out sorted, which fixes the sequence of the saved features in these
    // tests.
    for (const auto& [name, row] : features) names.push_back(name);
    return S_OK;
  }
  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& out) override {
    // The keyword is looked up with its asterisk and colon, and one value is given back. An
    // attribute that is not in the table fails, as when an option says nothing about a feature.
    auto it = attributes.find(feature + "." + option + "." + keyword);
    if (it == attributes.end()) return E_FAIL;
    out = {it->second};
    return S_OK;
  }
  std::map<std::string, std::string> attributes;  // "FEATURE.OPTION.KEYWORD" -> first value
};

class FavoriteTableTest : public FavoriteStoreTest {
 protected:
  void SetUp() override {
    FavoriteStoreTest::SetUp();
    if (HasFatalFailure()) return;
    // With the same printer the table data leads the store to the registry key in key_, so the
    // helpers of the base class work here as well.
    table_.printer = printer_;
    // Each option has a keyword and a display name. The entries are named by the display name,
    // while the attributes below are found by the keyword, as with "Economy" and "Eco".
    table_.features["FavoriteDefaultList"] = {
        u"Saved", {}, {{"Standard", u"Standard"}, {"Eco", u"Economy"}, {"Previous", u"Last"}}};
    table_.attributes = {{"FavoriteDefaultList.Eco.*Duplex:", "DuplexShortEdge"},
                         {"FavoriteDefaultList.Eco.*Comment:", "Saves paper"}};
    table_.features["Duplex"] = {u"Duplex", {{"DefaultOption", {"None"}}, {"*OEMDataType:", {"PUBDM"}}}, {}};
    table_.features["Copies"] = {u"Copies", {{"DefaultOption", {"1"}}, {"*OEMDataType:", {"OEMDM"}}}, {}};
    // In this setting "True" stands for a fixed header and footer: the features are then filtered
    // out and compared. With "False" both steps are skipped.
    table_.values["IsEnableChangeHF"] = "True";
    // Each to-print feature is currently "On" against a default of "Off", while each position is
    // at its default "TopLeft". The cases of the change check are built on these differences.
    for (const auto& pair : kPairs) {
      table_.features[pair.first] = {u"", {{"DefaultOption", {"Off"}}, {"*OEMDataType:", {"OEMDM"}}}, {}};
      table_.features[pair.second] = {u"", {{"DefaultOption", {"TopLeft"}}, {"*OEMDataType:", {"OEMDM"}}}, {}};
      table_.wideValues[pair.first] = u"On";
      table_.wideValues[pair.second] = u"TopLeft";
    }
    for (const char* font : {"HFFont", "HFFontSize", "HFFontBold", "HFFontItalic", "HFFontColor"})
      table_.features[font] = {u"", {{"*OEMDataType:", {"OEMDM"}}}, {}};
    table_.wideValues["HFFont"] = u"";
    // This string is the font that an empty "HFFont" stands for, so "Arial" in a saved setting
    // equals an empty current font.
    table_.strings[20540] = u"Arial";
  }

  const std::vector<std::pair<std::string, std::string>> kPairs = {
      {"HFUserNameToPrint", "HFUserNamePosition"},  {"HFUserIDToPrint", "HFUserIDPosition"},
      {"HFDocNameToPrint", "HFDocNamePosition"},    {"HFPageNumberToPrint", "HFPageNumberPosition"},
      {"HFDateToPrint", "HFDatePosition"},          {"HFTimeToPrint", "HFTimePosition"}};
  CFavoriteData table_;
};

TEST_F(FavoriteTableTest, PredefinedEntriesFollowTheListAndTheCustomisation) {
  {
    CUICmd_Favorite store(&table_);
    EXPECT_THAT(Entries(store), ElementsAre(u"Standard", u"Economy", u"Last"));
    EXPECT_EQ(store.GetPreviousName(), u"Last");
    std::string option;
    EXPECT_TRUE(store.GetPredefinedOption(u"Economy", option));
    EXPECT_EQ(option, "Eco");
    std::u16string value, comment;
    bool usedDefault = true;
    EXPECT_TRUE(store.GetEntryValue(u"Economy", "Duplex", value, usedDefault));
    EXPECT_EQ(value, u"DuplexShortEdge");
    EXPECT_FALSE(usedDefault);
    // The option says nothing about "Copies", so the feature's own default of 1 is given with the
    // same false result as for a stored entry without a value.
    EXPECT_FALSE(store.GetEntryValue(u"Economy", "Copies", value, usedDefault));
    EXPECT_EQ(value, u"1");
    EXPECT_TRUE(usedDefault);
    EXPECT_TRUE(store.GetComment(u"Economy", comment));
    EXPECT_EQ(comment, u"Saves paper");
    std::vector<std::string> stored;
    EXPECT_TRUE(store.GetStoredFeatures(u"Economy", stored));
    EXPECT_THAT(stored, ElementsAre("Duplex"));
    EXPECT_TRUE(store.SetEntryValue(u"Last", "Copies", u"3")) << "the previous settings, by display name";
  }
  // The store is deleted so that the next object goes through first use again. Otherwise "Economy"
  // would still be there from the first block.
  SHDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
  table_.model.customised = true;
  CUICmd_Favorite store(&table_);
  // A customised driver keeps the standard and the previous entry and drops the other options of
  // the list.
  EXPECT_THAT(Entries(store), ElementsAre(u"Standard", u"Last"));
  EXPECT_FALSE(store.IsPredefined(u"Economy"));
}

TEST_F(FavoriteTableTest, TheSavedFeaturesLeaveOutWhatAnEntryCannotHold) {
  // The features have to be in the table before GetSavedFeatures is first called, because the list
  // is not rebuilt afterwards.
  table_.features["Invoked"] = {u"", {{"*OEMDataType:", {"OEMDM"}}, {"*InvocationFeature:", {"True"}}}, {}};
  table_.features["NoData"] = {u"", {{"*OEMDataType:", {"NODATA"}}}, {}};
  table_.features["Unstored"] = {u"", {}, {}};
  table_.features["External"] = {u"", {{"*OEMDataType:", {"EXTERNAL"}}}, {}};
  table_.features["Mapped"] = {u"", {{"*GPDKeywordMap:", {"Mapped"}}}, {}};
  CUICmd_Favorite store(&table_);
  const std::vector<std::string> saved = store.GetSavedFeatures();
  auto has = [&](const char* feature) { return std::find(saved.begin(), saved.end(), feature) != saved.end(); };
  EXPECT_TRUE(has("Duplex"));
  EXPECT_TRUE(has("Mapped")) << "stored through its keyword map";
  for (const char* dropped : {"Invoked", "NoData", "Unstored", "External"}) EXPECT_FALSE(has(dropped)) << dropped;
}

TEST_F(FavoriteTableTest, HeaderAndFooterFeaturesLeaveAListOnlyWhileFixed) {
  CUICmd_Favorite store(&table_);
  const std::vector<std::string> saved = store.GetSavedFeatures();
  // Six pairs make 12 features and the font adds five, 17 in all.
  EXPECT_EQ(std::count_if(saved.begin(), saved.end(), [](const std::string& f) { return f.rfind("HF", 0) == 0; }), 17)
      << "the list itself keeps them";
  std::vector<std::string> list = saved;
  // The result is true whether or not something was removed, so it does not tell if the list
  // changed.
  EXPECT_TRUE(store.FilterHeaderFooter(list));
  EXPECT_THAT(list, ElementsAre("Copies", "Duplex"));
  table_.values["IsEnableChangeHF"] = "False";
  list = saved;
  EXPECT_TRUE(store.FilterHeaderFooter(list));
  EXPECT_EQ(list, saved);
}

class CSourceValues : public IFavoriteInterfaceForCstMsg {
 public:
  explicit CSourceValues(std::map<std::string, std::u16string> values) : values_(std::move(values)) {}
  bool GetValue(const std::string& feature, std::u16string& value) override {
    auto it = values_.find(feature);
    if (it == values_.end()) {
      // Clears the output on a miss, just as the registry source does.
      value.clear();
      return false;
    }
    value = it->second;
    return true;
  }
  void RemoveValue(const std::string& feature) override { values_.erase(feature); }

 private:
  std::map<std::string, std::u16string> values_;
};

TEST_F(FavoriteTableTest, HeaderAndFooterChangesKeepTheCurrentValues) {
  struct Case {
    const char* name;
    std::map<std::string, std::u16string> source;
    std::vector<std::string> features;
    std::vector<std::string> solutions;  // "FEATURE=VALUE"
  };
  // This is the one position off its default, which the case without a saved date position needs.
  table_.wideValues["HFDatePosition"] = u"BottomRight";
  const Case cases[] = {
      {"the same values", {{"HFUserNameToPrint", u"On"}, {"HFUserNamePosition", u"TopLeft"}}, {}, {}},
      {"another to-print empties the position",
       {{"HFUserNameToPrint", u"Off"}, {"HFUserNamePosition", u"BottomLeft"}, {"HFUserIDToPrint", u"Off"}},
       {"HFUserNameToPrint", "HFUserNamePosition", "HFUserIDToPrint"},
       {"HFUserNamePosition=", "HFUserIDPosition="}},
      {"the same to-print with another position keeps the current position",
       {{"HFDocNameToPrint", u"On"}, {"HFDocNamePosition", u"BottomLeft"}},
       {"HFDocNameToPrint", "HFDocNamePosition"},
       {"HFDocNamePosition=TopLeft"}},
      {"no position against a current one off its default",
       {{"HFDateToPrint", u"On"}},
       {"HFDateToPrint", "HFDatePosition"},
       {"HFDatePosition=BottomRight"}},
      {"no to-print: the position alone is not looked at", {{"HFTimePosition", u"BottomLeft"}}, {}, {}},
      {"the default font against an empty current font", {{"HFFont", u"Arial"}}, {}, {}},
      {"another font", {{"HFFont", u"Courier"}, {"HFFontBold", u"True"}}, {"HFFont", "HFFontBold"},
       {"HFFont=", "HFFontBold="}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CUICmd_Favorite store(&table_);
    CSourceValues source(c.source);
    CFinalSolutionsInfo solutions;
    std::vector<std::string> features;
    // A call that did not write the flag would leave the wrong value and be noticed.
    bool changed = c.features.empty();  // the opposite of what is expected
    store.CollectHeaderFooterChanges(&source, &solutions, features, changed);
    EXPECT_EQ(features, c.features);
    EXPECT_EQ(changed, !c.features.empty());
    std::vector<std::string> recorded;
    // To-print features are listed as changed but get no solution of their own, so the solutions
    // are compared apart from the features.
    for (const auto* entry : solutions.GetEntries()) recorded.push_back(entry->feature + "=" + entry->option);
    EXPECT_EQ(recorded, c.solutions);
  }
  // Unless the header and footer are fixed, nothing is looked at.
  table_.values["IsEnableChangeHF"] = "False";
  CUICmd_Favorite store(&table_);
  CSourceValues source({{"HFUserNameToPrint", u"Off"}});
  CFinalSolutionsInfo solutions;
  std::vector<std::string> features;
  // Starts true, so the call has to clear it even when it skips the comparison.
  bool changed = true;
  store.CollectHeaderFooterChanges(&source, &solutions, features, changed);
  EXPECT_FALSE(changed);
  EXPECT_THAT(features, IsEmpty());
}

}  // namespace
}  // namespace Qvpf
