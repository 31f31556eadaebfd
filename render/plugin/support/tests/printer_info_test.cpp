/*
 * Checks the queries that fetch printer and driver data from the spooler into newly allocated
 * blocks, and the lookup of a value in a list of name and value pairs. The caller owns each block
 * and releases it with one GlobalFree, after which the strings read through it are gone too. A
 * query that fails answers null and leaves nothing to free.
 */
#include "render/plugin/support/printer_info.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/description/support/tests/installed_printer_fixture.h"
#include "platform/base/memory.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"

namespace {

class PrinterInfoTest : public qv::test::InstalledPrinterTest {};

TEST_F(PrinterInfoTest, PrinterAndDriverInformationInNewBlocks) {
  LPBYTE printer = GetPrinterInfoAlloc(printer_, 1);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_1W*>(printer)->pName), u"Office");
  // GlobalFree answers null on success, so this also proves that the block came from the global
  // allocator.
  EXPECT_TRUE(GlobalFree(printer) == nullptr);

  LPBYTE driver = GetPrinterDriverInfoAlloc(printer_, 3);
  ASSERT_NE(driver, nullptr);
  const auto* info = reinterpret_cast<DRIVER_INFO_3W*>(driver);
  EXPECT_EQ(std::u16string(info->pName), u"QV Office");
  ASSERT_NE(info->pDependentFiles, nullptr);
  GlobalFree(driver);

  EXPECT_EQ(GetPrinterInfoAlloc(printer_, 77), nullptr);  // a level the spooler does not know
  EXPECT_EQ(GetPrinterDriverInfoAlloc(printer_, 77), nullptr);
  EXPECT_EQ(GetPrinterInfoAlloc(nullptr, 2), nullptr);
}

TEST_F(PrinterInfoTest, DriverDllFolderEndsInBackslash) {
  LPWSTR folder = GetDriverDllFolder(printer_);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\");
  GlobalFree(folder);
  EXPECT_EQ(GetDriverDllFolder(nullptr), nullptr);
}

// The list is read in pairs, name then value. "Courier" stands only in a value's place and is not
// found, and the later pair "arial", "Second" is hidden by the first. Whole names are compared, so
// neither "Ari" nor "Arial2" matches.
TEST(MultiSzFindValueTest, FindsTheValueOfTheFirstMatchingName) {
  const char16_t list[] = u"Arial\0Courier\0MS Mincho\0Mincho\0arial\0Second\0Empty\0\0";
  struct Case {
    const char16_t* name;
    const char16_t* value;  // null: not found
  } cases[] = {
      {u"Arial", u"Courier"},    {u"arial", u"Courier"}, {u"ARIAL", u"Courier"},
      {u"ms mincho", u"Mincho"}, {u"Courier", nullptr},  {u"Ari", nullptr},
      {u"Arial2", nullptr},      {u"", nullptr},         {u"Empty", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    LPCWSTR value = MultiSzFindValue(list, c.name);
    if (!c.value) {
      EXPECT_EQ(value, nullptr);
    } else {
      // An empty value is a pointer to an empty string, not null: that is how "Empty" differs from
      // a name that is not there.
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(std::u16string(value), c.value);
    }
  }
  EXPECT_EQ(MultiSzFindValue(nullptr, u"Arial"), nullptr);
  EXPECT_EQ(MultiSzFindValue(list, nullptr), nullptr);
  EXPECT_EQ(MultiSzFindValue(u"", u"Arial"), nullptr);
}

// Only ASCII letters fold: other letters must match exactly.
TEST(MultiSzFindValueTest, FoldsOnlyAsciiLetters) {
  // The capital E with acute must match as it stands, while "cole" still folds to "COLE" in the
  // same name.
  const char16_t list[] = u"\u00c9cole\0Value\0\0";
  EXPECT_EQ(MultiSzFindValue(list, u"\u00e9cole"), nullptr);
  ASSERT_NE(MultiSzFindValue(list, u"\u00c9COLE"), nullptr);
}

}  // namespace
