#include "render/plugin/support/spooler_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/description/support/tests/installed_printer_fixture.h"
#include "platform/base/memory.h"

namespace qv::test {
namespace {

class SpoolerFormsTest : public InstalledPrinterTest {
 protected:
  void AddForm(const std::u16string& name, LONG width, LONG height) {
    FORM_INFO_1W form{};
    form.pName = const_cast<LPWSTR>(name.c_str());
    form.Size = {width, height};
    form.ImageableArea = {1000, 2000, width - 3000, height - 4000};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)));
  }
};

TEST_F(SpoolerFormsTest, FormRecordsByNameAndPositionInTenthsOfAMillimetre) {
  FormRecord record{};
  ASSERT_EQ(GetFormRecord(printer_, u"A4", 0, &record), kFormFound);
  EXPECT_EQ(record.width, 2100);
  EXPECT_EQ(record.height, 2970);
  EXPECT_EQ(std::u16string(record.name), u"A4");

  ASSERT_EQ(GetFormRecord(printer_, nullptr, 9, &record), kFormFound);  // the ninth predefined form
  EXPECT_EQ(std::u16string(record.name), u"A4");
  EXPECT_EQ(record.right, 2100);

  AddForm(u"Board", 300000, 400000);
  ASSERT_EQ(GetFormRecord(printer_, u"Board", 0, &record), kFormFound);
  EXPECT_EQ(record.left, 10);
  EXPECT_EQ(record.top, 20);
  EXPECT_EQ(record.right, 2970);
  EXPECT_EQ(record.bottom, 3960);
}

TEST_F(SpoolerFormsTest, MissingFormsPositionsAndArgumentsHaveTheirCodes) {
  FormRecord record{};
  record.width = 77;
  EXPECT_EQ(GetFormRecord(printer_, u"No such form", 0, &record), kFormMissing);
  EXPECT_EQ(record.width, 77);  // left as it was
  EXPECT_EQ(GetFormRecord(printer_, nullptr, 0, &record), kFormBadArgument);
  EXPECT_EQ(GetFormRecord(printer_, nullptr, 100000, &record), kFormMissing);
  EXPECT_EQ(GetFormRecord(printer_, u"A4", 0, nullptr), kFormBadArgument);
  FORM_INFO_1W* block = reinterpret_cast<FORM_INFO_1W*>(1);
  EXPECT_EQ(GetFormByName(nullptr, u"A4", &block), kFormBadArgument);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(GetFormByPosition(printer_, 0, &block), kFormBadArgument);
  EXPECT_EQ(block, nullptr);

  // A form too large for a 16-bit record is refused rather than wrapped.
  AddForm(u"Banner", 210000, 5000000);
  EXPECT_EQ(GetFormRecord(printer_, u"Banner", 0, &record), kFormReadFailed);
  EXPECT_EQ(record.width, 77);
}

TEST_F(SpoolerFormsTest, ALongFormNameIsCutTo31CharactersInItsBlock) {
  const std::u16string longName(40, u'L');
  AddForm(longName, 100000, 100000);
  FORM_INFO_1W* all = nullptr;
  DWORD needed = 0, count = 0;
  ASSERT_EQ(EnumAllForms(printer_, &all, &needed, &count), kFormFound);
  ASSERT_GT(count, 0u);
  EXPECT_EQ(std::u16string(all[count - 1].pName), longName);
  GlobalFree(all);

  FORM_INFO_1W* form = nullptr;
  ASSERT_EQ(GetFormByPosition(printer_, count, &form), kFormFound);
  EXPECT_EQ(std::u16string(form->pName), std::u16string(31, u'L'));
  EXPECT_EQ(form->Size.cx, 100000);
  GlobalFree(form);
  EXPECT_EQ(GetFormByPosition(printer_, count + 1, &form), kFormMissing);
  EXPECT_EQ(form, nullptr);

  FormRecord record{};
  ASSERT_EQ(GetFormRecord(printer_, longName.c_str(), 0, &record), kFormFound);
  EXPECT_EQ(std::u16string(record.name), std::u16string(31, u'L'));
}

}  // namespace
}  // namespace qv::test
