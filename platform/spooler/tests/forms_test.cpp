/*
 * Exercises the spooler's form calls through one open printer handle: listing, finding, adding,
 * changing and deleting paper forms. The 118 predefined forms come first and are fixed; added ones
 * follow and are kept in the registry, where one test plants damaged values directly. Most tests
 * change something and then list the forms again, so a refused call is checked for its error and
 * for having changed nothing. Two knobs, for the administrator and for SetForm, are switched while
 * the handle stays open.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/machine/knobs.h"
#include "platform/registry/registry.h"
#include "platform/spooler/forms.h"
#include "platform/spooler/tests/spooler_printer_fixture.h"

namespace {

class FormsTest : public qv::test::PrinterTest {
 protected:
  void SetUp() override {
    // The base must run first, since installing and opening need its machine; TearDown closes the
    // handle before the base is torn down for the same reason.
    PrinterTest::SetUp();
    Install(u"QV Printer");
    // Use access is enough even for the tests that add and delete forms; what they may change
    // depends on the knobs, not on this handle's access.
    printer_ = Open(u"QV Printer", PRINTER_ACCESS_USE);
  }
  void TearDown() override {
    ClosePrinter(printer_);
    PrinterTest::TearDown();
  }

  // Holds its own copy of the name, because pName points into a buffer that is gone once Enum
  // returns.
  struct Form {
    std::u16string name;
    DWORD flags;
    SIZEL size;
    RECTL area;
  };

  // EnumFormsW as a driver calls it: size query, then the real call.
  std::vector<Form> Enum() {
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumFormsW(printer_, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    // needed is passed by value as the buffer size and by address for the result, so one variable
    // serves both.
    EXPECT_TRUE(EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &returned)) << GetLastError();
    std::vector<Form> forms;
    // The structures form an array at the start of the buffer, and their name pointers lead to
    // strings within it.
    const auto* info = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
      forms.push_back({info[i].pName, info[i].Flags, info[i].Size, info[i].ImageableArea});
    return forms;
  }

  // Sizes are in thousandths of a millimetre, so A4 is 210000 by 297000. The imageable area covers
  // the whole sheet, which leaves the name, size or flags as the reason for a refusal.
  BOOL Add(const char16_t* name, LONG cx, LONG cy, DWORD flags = FORM_USER) {
    FORM_INFO_1W info{flags, const_cast<LPWSTR>(name), SIZEL{cx, cy}, RECTL{0, 0, cx, cy}};
    return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  }

  // Joins the two halves into one 64-bit number so that times can be compared with a plain
  // greater-than.
  static ULONGLONG Ticks(FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

  HANDLE printer_ = nullptr;
};

TEST_F(FormsTest, PredefinedFormsComeFirstInDmpaperOrder) {
  auto forms = Enum();
  ASSERT_EQ(forms.size(), qv::spooler::PredefinedFormCount());
  ASSERT_EQ(forms.size(), 118u);
  struct Case {
    int dmpaper;
    std::u16string name;
    LONG cx, cy;
  } cases[] = {
      {1, u"Letter", 215900, 279400},
      {5, u"Legal", 215900, 355600},
      {8, u"A3", 297000, 420000},
      {9, u"A4", 210000, 297000},
      {11, u"A5", 148000, 210000},
      {13, u"B5 (JIS)", 182000, 257000},
      {20, u"Envelope #10", 104775, 241300},
      {27, u"Envelope DL", 110000, 220000},
      {43, u"Japanese Postcard", 100000, 148000},
      {70, u"A6", 105000, 148000},
      {77, u"A4 Rotated", 297000, 210000},
      {118, u"PRC Envelope #10 Rotated", 458000, 324000},
  };
  for (const auto& c : cases) {
    // DMPAPER numbers start at 1 and the list at 0: A4 is number 9 and stands at forms[8].
    const Form& form = forms[c.dmpaper - 1];
    EXPECT_EQ(form.name, c.name) << c.dmpaper;
    EXPECT_EQ(form.flags, FORM_BUILTIN) << c.dmpaper;
    EXPECT_EQ(form.size.cx, c.cx) << c.dmpaper;
    EXPECT_EQ(form.size.cy, c.cy) << c.dmpaper;
    EXPECT_EQ(form.area.left, 0);
    EXPECT_EQ(form.area.top, 0);
    EXPECT_EQ(form.area.right, c.cx);
    EXPECT_EQ(form.area.bottom, c.cy);
  }
  // Every predefined name is distinct without regard to case, so each can be found by name.
  std::set<std::u16string> folded;
  // insert reports false in second when the folded name is already there. The message gives the
  // name's length, since a UTF-16 string cannot be streamed as text.
  for (const auto& form : forms)
    EXPECT_TRUE(folded.insert(qv::registry::FoldName(form.name)).second) << form.name.size();
}

TEST_F(FormsTest, SizeQueryProtocolNeverWritesPastTheBuffer) {
  // Starts at 7 so that the later check for 0 proves the failing call wrote the count.
  DWORD needed = 0, returned = 7;
  ASSERT_FALSE(EnumFormsW(printer_, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(returned, 0u);
  // The array alone is not enough room, because the names need space as well.
  ASSERT_GT(needed, 118 * sizeof(FORM_INFO_1W));

  // One byte short: refused, and the guard bytes behind the offered size stay as they were.
  std::vector<BYTE> buffer(needed + 16, 0xAB);
  DWORD again = 0;
  EXPECT_FALSE(EnumFormsW(printer_, 1, buffer.data(), needed - 1, &again, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(again, needed);
  ASSERT_TRUE(EnumFormsW(printer_, 1, buffer.data(), needed, &again, &returned));
  EXPECT_EQ(returned, 118u);
  for (std::size_t i = needed; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB) << i;

  DWORD formNeeded = 0;
  EXPECT_FALSE(GetFormW(printer_, u"a4", 1, nullptr, 0, &formNeeded));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // sizeof(u"A4") is 6: two characters and the terminator at two bytes apiece. The form is asked
  // for as "a4" but measured and returned under its stored spelling.
  EXPECT_EQ(formNeeded, sizeof(FORM_INFO_1W) + sizeof(u"A4"));
  std::vector<BYTE> one(formNeeded);
  ASSERT_TRUE(GetFormW(printer_, u"a4", 1, one.data(), formNeeded, &formNeeded));
  const auto* a4 = reinterpret_cast<const FORM_INFO_1W*>(one.data());
  EXPECT_EQ(std::u16string(a4->pName), u"A4");
  EXPECT_EQ(a4->Size.cx, 210000);
}

TEST_F(FormsTest, AddedFormsFollowInOrderWithNamesUniqueWithoutRegardToCase) {
  ASSERT_TRUE(Add(u"abc", 100000, 150000));
  EXPECT_FALSE(Add(u"ABC", 120000, 170000));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(Add(u"a4", 100000, 100000));  // a predefined name
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  ASSERT_TRUE(Add(u"Label 1", 50000, 30000, FORM_PRINTER));
  ASSERT_TRUE(Add(u"Aardvark", 60000, 90000));

  auto forms = Enum();
  ASSERT_EQ(forms.size(), 121u);
  // Indexes 0 to 117 are the predefined forms, so 118 is the first added one. Added forms keep the
  // order they were added in: "Aardvark" comes last, not first.
  EXPECT_EQ(forms[118].name, u"abc");
  EXPECT_EQ(forms[118].size.cx, 100000);  // the refused add changed nothing
  EXPECT_EQ(forms[118].flags, FORM_USER);
  EXPECT_EQ(forms[119].name, u"Label 1");
  EXPECT_EQ(forms[119].flags, FORM_PRINTER);
  EXPECT_EQ(forms[120].name, u"Aardvark");

  DWORD needed = 0;
  std::vector<BYTE> buffer(256);
  ASSERT_TRUE(GetFormW(printer_, u"ABC", 1, buffer.data(), 256, &needed));
  EXPECT_EQ(std::u16string(reinterpret_cast<const FORM_INFO_1W*>(buffer.data())->pName), u"abc");
}

TEST_F(FormsTest, ChangesMoveTheLastWriteTimeAndReadsDoNot) {
  qv::SetFixedClock(SYSTEMTIME{2024, 5, 0, 1, 8, 0, 0, 0}, 1000);
  // The predefined forms do not count as a change, so the time is zero until something is added.
  EXPECT_EQ(Ticks(qv::spooler::FormsLastWriteTime()), 0u);
  ASSERT_TRUE(Add(u"FormForTryDBAccess", 210000, 297000));
  ULONGLONG added = Ticks(qv::spooler::FormsLastWriteTime());
  EXPECT_GT(added, 0u);
  Enum();
  EXPECT_EQ(Ticks(qv::spooler::FormsLastWriteTime()), added);

  // The name is null because the form is found by the call's own argument. The area ends at 210000
  // by 297000, inside the new sheet of 211000 by 299000.
  FORM_INFO_1W bigger{FORM_USER, nullptr, SIZEL{211000, 299000}, RECTL{1000, 2000, 210000, 297000}};
  ASSERT_TRUE(SetFormW(printer_, u"formfortrydbaccess", 1, reinterpret_cast<LPBYTE>(&bigger))) << GetLastError();
  ULONGLONG changed = Ticks(qv::spooler::FormsLastWriteTime());
  // The comparison is strict, so two changes made at the same clock reading must still give
  // different times.
  EXPECT_GT(changed, added);
  auto forms = Enum();
  // Still one added form: the change replaced the entry although its name was given in lower case.
  ASSERT_EQ(forms.size(), 119u);
  EXPECT_EQ(forms[118].name, u"FormForTryDBAccess");  // keeps the name it was added with
  EXPECT_EQ(forms[118].size.cx, 211000);
  EXPECT_EQ(forms[118].area.top, 2000);

  ASSERT_TRUE(DeleteFormW(printer_, u"FORMFORTRYDBACCESS"));
  EXPECT_GT(Ticks(qv::spooler::FormsLastWriteTime()), changed);
  EXPECT_EQ(Enum().size(), 118u);
  EXPECT_FALSE(DeleteFormW(printer_, u"FormForTryDBAccess"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
}

TEST_F(FormsTest, PredefinedFormsCannotBeChangedOrDeleted) {
  FORM_INFO_1W info{FORM_USER, nullptr, SIZEL{1000, 1000}, RECTL{0, 0, 1000, 1000}};
  EXPECT_FALSE(SetFormW(printer_, u"a4", 1, reinterpret_cast<LPBYTE>(&info)));
  // A predefined form gives a different error from an unknown name, which is
  // ERROR_INVALID_FORM_NAME, so a caller can tell them apart.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DeleteFormW(printer_, u"Letter"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetFormW(printer_, u"No Such Form", 1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  auto forms = Enum();
  EXPECT_EQ(forms[8].size.cx, 210000);
  EXPECT_EQ(forms[0].name, u"Letter");
}

TEST_F(FormsTest, RejectsBadArgumentsWithoutStoringAnything) {
  // The two names lie on either side of the length limit: one character over is refused, and the
  // exact limit is accepted at the end of the test.
  std::u16string longName(qv::spooler::kMaxFormName + 1, u'x');
  std::u16string longestName(qv::spooler::kMaxFormName, u'y');
  struct Case {
    const char16_t* name;
    DWORD flags;
    SIZEL size;
    RECTL area;
    DWORD error;
  } cases[] = {
      {nullptr, FORM_USER, {100, 100}, {0, 0, 100, 100}, ERROR_INVALID_FORM_NAME},
      {u"", FORM_USER, {100, 100}, {0, 0, 100, 100}, ERROR_INVALID_FORM_NAME},
      {longName.c_str(), FORM_USER, {100, 100}, {0, 0, 100, 100}, ERROR_INVALID_FORM_NAME},
      {u"Zero", FORM_USER, {0, 100}, {0, 0, 0, 100}, ERROR_INVALID_FORM_SIZE},
      {u"Negative", FORM_USER, {100, -5}, {0, 0, 100, 100}, ERROR_INVALID_FORM_SIZE},
      {u"Outside", FORM_USER, {100, 100}, {0, 0, 101, 100}, ERROR_INVALID_FORM_SIZE},
      {u"Inverted", FORM_USER, {100, 100}, {50, 0, 40, 100}, ERROR_INVALID_FORM_SIZE},
      {u"Builtin", FORM_BUILTIN, {100, 100}, {0, 0, 100, 100}, ERROR_INVALID_PARAMETER},
      {u"Odd flags", 0x10, {100, 100}, {0, 0, 100, 100}, ERROR_INVALID_FLAGS},
  };
  for (const auto& c : cases) {
    FORM_INFO_1W info{c.flags, const_cast<LPWSTR>(c.name), c.size, c.area};
    // Clears the error left by the previous case, so a call that set none cannot pass on an old
    // value.
    SetLastError(0);
    EXPECT_FALSE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&info))) << (c.name ? c.name[0] : 0);
    EXPECT_EQ(GetLastError(), c.error) << (c.name ? c.name[0] : 0);
  }
  // A valid form, so the refusals below come from the level or the handle alone. The last line
  // adds it unchanged to prove that.
  FORM_INFO_1W ok{FORM_USER, const_cast<LPWSTR>(longestName.c_str()), {100, 100}, {0, 0, 100, 100}};
  EXPECT_FALSE(AddFormW(printer_, 2, reinterpret_cast<LPBYTE>(&ok)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_FALSE(AddFormW(printer_, 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(AddFormW(reinterpret_cast<HANDLE>(0x1234), 1, reinterpret_cast<LPBYTE>(&ok)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD needed = 0, returned = 0;
  EXPECT_FALSE(EnumFormsW(reinterpret_cast<HANDLE>(0x1234), 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Has to stand before the final add, which would bring the count to 119.
  EXPECT_EQ(Enum().size(), 118u);
  EXPECT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&ok))) << GetLastError();
}

TEST_F(FormsTest, DamagedStoredFormsAreLeftOut) {
  ASSERT_TRUE(Add(u"Good", 1000, 2000));
  HKEY key = nullptr;
  // Writing to the registry directly goes around the checks in AddFormW, which would refuse a
  // sheet of no height.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms", 0, KEY_WRITE, &key),
            ERROR_SUCCESS);
  const BYTE shortValue[5] = {1, 2, 3, 4, 5};
  BYTE badArea[28] = {};
  // The low byte comes first, so this one byte makes cx 16 while the rest stays zero.
  badArea[0] = 0x10;  // cx 16, cy 0: no sheet
  ASSERT_EQ(RegSetValueExW(key, u"Short", 0, REG_BINARY, shortValue, sizeof(shortValue)), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"Empty sheet", 0, REG_BINARY, badArea, sizeof(badArea)), ERROR_SUCCESS);
  RegCloseKey(key);
  auto forms = Enum();
  ASSERT_EQ(forms.size(), 119u);
  EXPECT_EQ(forms.back().name, u"Good");
  std::vector<BYTE> buffer(256);
  DWORD needed = 0;
  // A damaged value is also not found by name, with the same error as a form that does not exist.
  EXPECT_FALSE(GetFormW(printer_, u"Short", 1, buffer.data(), 256, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
}

}  // namespace

namespace {

TEST_F(FormsTest, OnlyAnAdministratorChangesTheFormsAndEveryoneReadsThem) {
  ASSERT_TRUE(Add(u"Shared", 100000, 150000));
  // Switched after the handle was opened and "Shared" added: the right is checked at the time of
  // the call, not kept from the opening.
  machine().SetKnob(qv::knob::kAdministrator, "0");
  FORM_INFO_1W info{FORM_USER, const_cast<LPWSTR>(u"Mine"), SIZEL{1000, 1000}, RECTL{0, 0, 1000, 1000}};
  EXPECT_FALSE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetFormW(printer_, u"Shared", 1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFormW(printer_, u"Shared"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Listing still works without the right, and "Shared" has kept its size.
  auto forms = Enum();
  ASSERT_EQ(forms.size(), 119u);
  EXPECT_EQ(forms.back().name, u"Shared");
  EXPECT_EQ(forms.back().size.cx, 100000);
}

TEST_F(FormsTest, ADenyingSetFormPolicyLeavesAddAndDeleteToTheAdministrator) {
  ASSERT_TRUE(Add(u"Shared", 100000, 150000));
  machine().SetKnob(qv::knob::kFormsSetForm, "deny");
  // The same request is used under "deny" and "allow", so the knob alone explains the different
  // results.
  FORM_INFO_1W info{FORM_USER, const_cast<LPWSTR>(u"Shared"), SIZEL{120000, 150000}, RECTL{0, 0, 120000, 150000}};
  EXPECT_FALSE(SetFormW(printer_, u"Shared", 1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Enum().back().size.cx, 100000);
  EXPECT_TRUE(Add(u"Other", 100000, 150000));
  EXPECT_TRUE(DeleteFormW(printer_, u"Other")) << GetLastError();
  machine().SetKnob(qv::knob::kFormsSetForm, "allow");
  EXPECT_TRUE(SetFormW(printer_, u"Shared", 1, reinterpret_cast<LPBYTE>(&info))) << GetLastError();
  // "Other" has been deleted by now, so the last form is "Shared" again, this time with the new
  // width.
  EXPECT_EQ(Enum().back().size.cx, 120000);
}

}  // namespace
