// The saved-settings edit dialog's working copy over the sample printer's store: what it loads and
// selects, moving, deleting and appending entries, where values come from, and the commit, whose
// renames, imported duplicates and failed adds must never damage an entry of the user's.
#include "ui/dialogs/favorite_data_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "framework/settings/stores/tests/store_test_support.h"
#include "platform/machine/machine.h"
#include "ui/core/tests/sample_data_fixture.h"

namespace Qvpf {
namespace {

using Names = std::vector<std::u16string>;

// Gives each test a fresh store over the sample data manager. Tests change the store directly
// through store_ and through a cache from Open, then compare the two.
class FavoriteDataCacheTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    // Done both before the base SetUp and in TearDown, so saved-feature state from another test
    // does not carry over in either direction.
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    store_ = std::make_unique<CUICmd_Favorite>(&data_);
    // Registry() collects values under this path, so an empty one would make its comparisons
    // meaningless.
    ASSERT_FALSE(store_->KeyPath().empty());
  }
  // The store was built on a pointer to data_, so it is released before the base fixture is torn
  // down.
  void TearDown() override {
    store_.reset();
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::TearDown();
  }

  // A user entry with a comment and a value.
  void AddUser(const std::u16string& name, const std::u16string& comment, const std::u16string& duplex) {
    // A failed assertion leaves only this helper, not the calling test, which goes on with the
    // entry missing or partly filled.
    ASSERT_TRUE(store_->AddEntry(name));
    ASSERT_TRUE(store_->SetComment(name, comment));
    ASSERT_TRUE(store_->SetEntryValue(name, "Duplex", duplex));
  }
  // Builds a new working copy from what the store holds at this moment. Destroying the result
  // without calling Commit stands for Cancel.
  std::unique_ptr<CFavoriteDataCache> Open() {
    auto cache = std::make_unique<CFavoriteDataCache>(&data_);
    cache->Load();
    return cache;
  }
  Names Stored() {
    Names names;
    store_->EnumEntries(names);
    return names;
  }
  // Drops the usedDefault flag, so a test that cares whether a value came from the entry or from
  // the default has to ask the cache instead.
  std::u16string StoredValue(const std::u16string& name, const char* feature) {
    std::u16string value;
    bool usedDefault = false;
    store_->GetEntryValue(name, feature, value, usedDefault);
    return value;
  }
  std::u16string StoredComment(const std::u16string& name) {
    std::u16string comment;
    store_->GetComment(name, comment);
    return comment;
  }
  // Flattens everything under the store's key into one map, so that two snapshots compare equal
  // only if no collected value was added, removed or changed.
  std::map<std::string, std::string> Registry() {
    std::map<std::string, std::string> all;
    qv::test::CollectRegistryValues(HKEY_CURRENT_USER, store_->KeyPath(), "", all);
    return all;
  }
  // Builds an entry as an import would supply it, with its values held in the entry itself. The
  // fixed comment lets a test tell it from a stored entry of the same name.
  SavedSettingEntry Imported(const std::u16string& name, const std::u16string& duplex) {
    SavedSettingEntry entry;
    entry.storedName = entry.name = name;
    entry.comment = u"from a file";
    entry.values["Duplex"] = duplex;
    return entry;
  }

  // A store object apart from the caches under test, used to read back results and to play another
  // program changing entries while the dialog is open.
  std::unique_ptr<CUICmd_Favorite> store_;
};

TEST_F(FavoriteDataCacheTest, OpensOnTheLastAppliedEntryOnlyWhileTheSettingsAreUnchanged) {
  AddUser(u"Mine", u"first", u"DuplexShortEdge");
  const Names names = Stored();
  // New entries go to the end of the store, which other tests rely on when they look at the last
  // names.
  ASSERT_EQ(names.back(), u"Mine");
  ASSERT_EQ(data_.SetCurrentOptionW("FavoriteCurrentSelName", u"Mine"), S_OK);
  ASSERT_EQ(data_.SetValue("IsFavoriteChanged", "False"), S_OK);
  auto cache = Open();
  EXPECT_EQ(cache->Count(), names.size());
  EXPECT_EQ(cache->CurrentName(), u"Mine");
  EXPECT_EQ(cache->CurrentComment(), u"first");
  ASSERT_EQ(data_.SetValue("IsFavoriteChanged", "True"), S_OK);
  // The name still matches an entry, but the changed flag alone makes the cache fall back to index
  // 0.
  EXPECT_EQ(Open()->CurrentIndex(), 0u);
  // A name the store lacks selects the first entry.
  ASSERT_EQ(data_.SetValue("IsFavoriteChanged", "False"), S_OK);
  ASSERT_EQ(data_.SetCurrentOptionW("FavoriteCurrentSelName", u"Gone"), S_OK);
  EXPECT_EQ(Open()->CurrentIndex(), 0u);
}

TEST_F(FavoriteDataCacheTest, MovesFollowTheEntryAndStopAtTheEnds) {
  AddUser(u"A", u"", u"DuplexShortEdge");
  auto cache = Open();
  cache->SetCurrentIndex(0);
  EXPECT_FALSE(cache->CanMoveUp());
  cache->MoveUp();
  EXPECT_EQ(cache->CurrentIndex(), 0u);
  // "A" was added last, so the last index is its position.
  cache->SetCurrentIndex(cache->Count() - 1);
  EXPECT_FALSE(cache->CanMoveDown());
  ASSERT_TRUE(cache->CanMoveUp());
  cache->MoveUp();
  EXPECT_EQ(cache->CurrentName(), u"A");
  // One step up from Count() - 1 is Count() - 2, and the current index follows the entry rather
  // than staying on the old position.
  EXPECT_EQ(cache->CurrentIndex(), cache->Count() - 2);
  cache->SetCurrentIndex(cache->Count() + 5);  // ignored
  EXPECT_EQ(cache->CurrentName(), u"A");
}

TEST_F(FavoriteDataCacheTest, RenameCommentAndOrderReachTheStoreOnlyOnCommit) {
  AddUser(u"Mine", u"first", u"DuplexShortEdge");
  AddUser(u"Other", u"second", u"DuplexLongEdge");
  // Taken after both entries are added and before a cache exists, so any write made by editing
  // without a commit would show as a difference.
  const auto before = Registry();
  {
    auto cache = Open();
    cache->SetCurrentIndex(cache->IndexOf(u"Mine"));
    cache->RenameCurrent(u"Yours");
    cache->SetCurrentComment(u"changed");
    cache->MoveUp();
  }  // dropped without commit: Cancel
  EXPECT_EQ(Registry(), before);

  auto cache = Open();
  cache->SetCurrentIndex(cache->IndexOf(u"Mine"));
  cache->RenameCurrent(u"Yours");
  cache->MoveUp();
  // Captured before the commit, with "Yours" already in place of "Mine", so it is the exact list
  // the store must then show.
  const Names order = cache->EntryNames();
  EXPECT_TRUE(cache->Commit());
  EXPECT_EQ(Stored(), order);
  EXPECT_FALSE(store_->Exists(u"Mine"));
  // The value was never touched in the cache, so finding it under the new name shows that the
  // rename carried the entry's contents along.
  EXPECT_EQ(StoredValue(u"Yours", "Duplex"), u"DuplexShortEdge");
  EXPECT_EQ(StoredComment(u"Yours"), u"first");
  EXPECT_EQ(StoredComment(u"Other"), u"second");
}

TEST_F(FavoriteDataCacheTest, SwapsAndChainsOfNamesEndAsTheListSays) {
  AddUser(u"A", u"was A", u"DuplexShortEdge");
  AddUser(u"B", u"was B", u"DuplexLongEdge");
  AddUser(u"C", u"was C", u"None");
  auto cache = Open();
  // The positions are taken before any rename. After the first one two entries are called "B", and
  // a lookup by name could no longer tell them apart.
  const std::size_t a = cache->IndexOf(u"A"), b = cache->IndexOf(u"B"), c = cache->IndexOf(u"C");
  // A three-way cycle: A becomes B, B becomes C and C becomes A. Every target name is still held
  // in the store by another entry, so renaming them one after another directly would collide.
  for (auto [index, name] : {std::pair{a, u"B"}, std::pair{b, u"C"}, std::pair{c, u"A"}}) {
    cache->SetCurrentIndex(index);
    cache->RenameCurrent(name);
  }
  // Count() is the answer for "none found". The names count as writable because they are unique in
  // the list, although the store still has them under their old owners.
  ASSERT_EQ(cache->FirstUnwritableName(), cache->Count());
  EXPECT_TRUE(cache->Commit());
  EXPECT_EQ(StoredComment(u"B"), u"was A");
  EXPECT_EQ(StoredValue(u"B", "Duplex"), u"DuplexShortEdge");
  EXPECT_EQ(StoredComment(u"C"), u"was B");
  EXPECT_EQ(StoredComment(u"A"), u"was C");
  const Names names = Stored();
  // Renaming does not move entries, so the slots that held A, B, C now read B, C, A.
  EXPECT_EQ(Names(names.end() - 3, names.end()), (Names{u"B", u"C", u"A"}));
}

TEST_F(FavoriteDataCacheTest, AnImportedDuplicateNeverReachesTheStoredEntry) {
  AddUser(u"Mine", u"stored", u"DuplexShortEdge");
  auto cache = Open();
  const std::size_t stored = cache->IndexOf(u"Mine");
  cache->AppendEntry(Imported(u"Mine", u"DuplexLongEdge"), false);
  // Its name is taken: it becomes current to be renamed.
  ASSERT_EQ(cache->CurrentIndex(), cache->Count() - 1);
  // The import is reported, not the stored entry that had the name first, so the user is led to
  // rename the newcomer.
  EXPECT_EQ(cache->FirstUnwritableName(), cache->Count() - 1);
  std::u16string value;
  // Starts as true so that the later check proves the call cleared it.
  bool usedDefault = true;
  // Both entries are called "Mine", with DuplexShortEdge in the store and DuplexLongEdge in the
  // import. Getting the long edge shows that the import's own values are read, not the store's by
  // name.
  ASSERT_TRUE(cache->GetCurrentValue("Duplex", value, usedDefault));
  EXPECT_EQ(value, u"DuplexLongEdge");
  EXPECT_FALSE(usedDefault);
  std::map<std::string, std::u16string> values;
  cache->CollectCurrentValues(values);
  EXPECT_EQ(values["Duplex"], u"DuplexLongEdge");

  // The import is still current here, so this removes it from the list and must not delete the
  // stored entry that shares its name.
  cache->DeleteCurrent();
  EXPECT_TRUE(store_->Exists(u"Mine"));
  EXPECT_EQ(StoredValue(u"Mine", "Duplex"), u"DuplexShortEdge");
  EXPECT_EQ(cache->EntryAt(stored)->name, u"Mine");
  EXPECT_TRUE(cache->Commit());
  EXPECT_EQ(StoredComment(u"Mine"), u"stored");
  EXPECT_EQ(StoredValue(u"Mine", "Duplex"), u"DuplexShortEdge");
}

TEST_F(FavoriteDataCacheTest, AFailedAddWritesNothingIntoTheEntryOfThatName) {
  auto cache = Open();
  // At this point the name is free. The clash arises only afterwards, so checking names before the
  // commit could not catch it and the add itself has to fail.
  cache->AppendEntry(Imported(u"Mine", u"DuplexLongEdge"), false);
  // Someone stores "Mine" while the dialog is open.
  AddUser(u"Mine", u"theirs", u"DuplexShortEdge");
  EXPECT_FALSE(cache->Commit());
  // Comment and value are both checked, since going on to write them after the failed add would
  // overwrite the other entry.
  EXPECT_EQ(StoredComment(u"Mine"), u"theirs");
  EXPECT_EQ(StoredValue(u"Mine", "Duplex"), u"DuplexShortEdge");
  EXPECT_EQ(Stored().back(), u"Mine");
}

TEST_F(FavoriteDataCacheTest, AnEntryDeletedBehindTheDialogStaysGoneAndTheOrderStaysWhole) {
  AddUser(u"Gone", u"", u"DuplexShortEdge");
  AddUser(u"Kept", u"", u"None");
  auto cache = Open();
  cache->SetCurrentIndex(cache->IndexOf(u"Kept"));
  // The list now reads Kept, Gone, while the store still has Gone, Kept.
  cache->MoveUp();
  ASSERT_TRUE(store_->DeleteEntry(u"Gone"));
  AddUser(u"Late", u"", u"None");
  // The commit works from a list that names the deleted "Gone" and does not know "Late". It
  // succeeds, leaves the first out and keeps the second after the listed entries.
  EXPECT_TRUE(cache->Commit());
  EXPECT_FALSE(store_->Exists(u"Gone"));
  const Names names = Stored();
  EXPECT_EQ(Names(names.end() - 2, names.end()), (Names{u"Kept", u"Late"}));
}

TEST_F(FavoriteDataCacheTest, ImportedEntriesAreAddedWithTheirValuesInListOrder) {
  AddUser(u"Mine", u"", u"None");
  auto cache = Open();
  cache->AppendEntry(Imported(u"New", u"DuplexLongEdge"), false);
  // With a free name the import does not become current; the selection stays on the first entry,
  // unlike for a duplicate.
  EXPECT_EQ(cache->CurrentName(), cache->EntryAt(0)->name);
  cache->SetCurrentIndex(cache->Count() - 1);
  // Puts "New" above "Mine", so the commit has to place the added entry by its list position and
  // not simply at the end.
  cache->MoveUp();
  EXPECT_TRUE(cache->Commit());
  const Names names = Stored();
  EXPECT_EQ(Names(names.end() - 2, names.end()), (Names{u"New", u"Mine"}));
  EXPECT_EQ(StoredValue(u"New", "Duplex"), u"DuplexLongEdge");
  EXPECT_EQ(StoredComment(u"New"), u"from a file");
}

TEST_F(FavoriteDataCacheTest, DeletionIsImmediateAndMovesTheCurrentSettingToTheDefault) {
  AddUser(u"Mine", u"", u"DuplexShortEdge");
  ASSERT_EQ(data_.SetCurrentOptionW("FavoriteCurrentSelName", u"Mine"), S_OK);
  ASSERT_EQ(data_.SetValue("IsFavoriteChanged", "False"), S_OK);
  {
    auto cache = Open();
    ASSERT_EQ(cache->CurrentName(), u"Mine");
    cache->DeleteCurrent();
    // The entry being deleted is also the last applied one, so the selection goes to "Standard"
    // and the current setting checked below follows it.
    EXPECT_EQ(cache->CurrentName(), u"Standard");
  }  // Cancel
  // The cache was dropped without a commit, yet the entry is gone: deletion does not wait for
  // Commit as renames and moves do.
  EXPECT_FALSE(store_->Exists(u"Mine"));
  std::u16string selected;
  data_.GetCurrentOptionW("FavoriteCurrentSelName", selected);
  EXPECT_EQ(selected, u"Standard");
  // Predefined entries stay.
  auto cache = Open();
  cache->SetCurrentIndex(cache->IndexOf(u"Standard"));
  ASSERT_TRUE(cache->IsCurrentPredefined());
  const std::size_t count = cache->Count();
  // The call is made on purpose for a predefined entry; both the list and the store must come out
  // unchanged.
  cache->DeleteCurrent();
  EXPECT_EQ(cache->Count(), count);
  EXPECT_TRUE(store_->Exists(u"Standard"));
}

// A deletion the store refuses (a registry that only reads) leaves the entry in the list, where the
// store still holds it; nothing claims it gone.
TEST_F(FavoriteDataCacheTest, ADeletionTheStoreRefusesKeepsTheEntryListed) {
  AddUser(u"Mine", u"", u"DuplexShortEdge");
  auto cache = Open();
  cache->SetCurrentIndex(cache->IndexOf(u"Mine"));
  const std::size_t count = cache->Count();
  sqlite3* db = machine().Db().Handle();
  // SQLite's query_only makes this connection refuse changes while reads still work, so the
  // deletion fails but the checks can go on.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(cache->DeleteCurrent());
  // Lifted before the checks, because the second deletion below needs to write through the same
  // connection.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA query_only = 0", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(store_->Exists(u"Mine"));
  EXPECT_EQ(cache->Count(), count);
  EXPECT_EQ(cache->CurrentName(), u"Mine");
  // Once the store takes it, it goes.
  EXPECT_TRUE(cache->DeleteCurrent());
  EXPECT_FALSE(store_->Exists(u"Mine"));
  EXPECT_FALSE(cache->ContainsName(u"Mine"));
}

TEST_F(FavoriteDataCacheTest, DeletingAnotherEntryLeavesTheLastAppliedNameAlone) {
  AddUser(u"Mine", u"", u"DuplexShortEdge");
  AddUser(u"Other", u"", u"DuplexLongEdge");
  // The last applied name is "Other" while "Mine" is deleted, so this is the counterpart to the
  // case where the current setting moves to the default.
  ASSERT_EQ(data_.SetCurrentOptionW("FavoriteCurrentSelName", u"Other"), S_OK);
  auto cache = Open();
  cache->SetCurrentIndex(cache->IndexOf(u"Mine"));
  cache->DeleteCurrent();
  EXPECT_FALSE(store_->Exists(u"Mine"));
  std::u16string selected;
  data_.GetCurrentOptionW("FavoriteCurrentSelName", selected);
  EXPECT_EQ(selected, u"Other");
}

TEST_F(FavoriteDataCacheTest, ARenameToANameTakenBehindTheDialogKeepsBothEntries) {
  AddUser(u"Mine", u"first", u"DuplexShortEdge");
  auto cache = Open();
  cache->SetCurrentIndex(cache->IndexOf(u"Mine"));
  cache->RenameCurrent(u"Yours");
  // Added after the rename was entered, so the cache loaded without knowing this name and the
  // clash appears only at commit.
  AddUser(u"Yours", u"another's", u"DuplexLongEdge");  // by another program while the dialog was open
  EXPECT_FALSE(cache->Commit());
  // Each entry keeps its own name, values and comment; no temporary name is left behind.
  EXPECT_EQ(StoredValue(u"Mine", "Duplex"), u"DuplexShortEdge");
  EXPECT_EQ(StoredComment(u"Mine"), u"first");
  EXPECT_EQ(StoredValue(u"Yours", "Duplex"), u"DuplexLongEdge");
  EXPECT_EQ(StoredComment(u"Yours"), u"another's");
  // A rename that goes through an interim name must be undone when its final step fails; a
  // leftover would show up here as an extra entry.
  for (const auto& name : Stored()) EXPECT_EQ(name.find(u"~renaming"), std::u16string::npos);
}

TEST_F(FavoriteDataCacheTest, NamesThatCannotBeWrittenAreFound) {
  AddUser(u"Mine", u"", u"None");
  auto cache = Open();
  const std::size_t mine = cache->IndexOf(u"Mine");
  // Covers a blank name, a free one, one of 64 characters, one held by a predefined entry, and one
  // turned down only by the caller's check.
  struct Case {
    std::u16string name;
    bool writable;
  } cases[] = {{u"   ", false}, {u"Other", true}, {std::u16string(64, u'x'), false}, {u"Standard", false},
               {u"Bad", false}};
  for (const auto& c : cases) {
    // Selects by position because the previous round has already renamed the entry, so looking up
    // "Mine" would no longer find it.
    cache->SetCurrentIndex(mine);
    cache->RenameCurrent(c.name);
    // The callback adds the caller's own condition to the built-in checks. "Bad" is otherwise an
    // ordinary free name, so its case fails only through this.
    const std::size_t found = cache->FirstUnwritableName([](const std::u16string& name) { return name != u"Bad"; });
    EXPECT_EQ(found == cache->Count(), c.writable) << std::string(c.name.begin(), c.name.end());
  }
}

TEST_F(FavoriteDataCacheTest, ValuesComeFromTheStoreThenTheDefault) {
  AddUser(u"Mine", u"", u"DuplexShortEdge");
  auto cache = Open();
  cache->SetCurrentIndex(cache->IndexOf(u"Mine"));
  std::u16string value;
  bool usedDefault = true;
  ASSERT_TRUE(cache->GetCurrentValue("Duplex", value, usedDefault));
  EXPECT_EQ(value, u"DuplexShortEdge");
  EXPECT_FALSE(usedDefault);
  // AddUser stored a Duplex value but none for Collate, so this read has to fall through to the
  // store's default and set the flag.
  ASSERT_TRUE(cache->GetCurrentValue("Collate", value, usedDefault));
  EXPECT_EQ(value, store_->GetDefaultValue("Collate"));
  EXPECT_TRUE(usedDefault);
  // What the device keeps is its current value, not the description's default.
  ASSERT_EQ(data_.SetValue("DeviceStorage", "Card"), S_OK);
  ASSERT_TRUE(cache->GetCurrentValue("DeviceStorage", value, usedDefault));
  EXPECT_EQ(value, u"Card");
  EXPECT_FALSE(usedDefault);
  // The typed forms read the same values.
  std::string narrow;
  ASSERT_TRUE(cache->GetCurrentValueA("Duplex", narrow, usedDefault));
  EXPECT_EQ(narrow, "DuplexShortEdge");
  LONG number = 0;
  ASSERT_TRUE(cache->GetCurrentValueInt("MaxFontSizeAsBitmap", number, usedDefault));
  // The entry has no value of its own for this feature, so the number is the default's text
  // converted, and the flag says so.
  EXPECT_EQ(number, 600);
  EXPECT_TRUE(usedDefault);
}

}  // namespace
}  // namespace Qvpf
