#include "platform/device/record_fields.h"

#include <gtest/gtest.h>

namespace qv::device {
namespace {

TEST(RecordFields, ReadsTextsNumbersAndColoursAsTheReaderWritesThem) {
  const RecordFields f(R"(text="a \"b\" c\x5Cd\x0A" n=-2.5 list=1,0.5,-3 colour=0A0B0C fl=0,0.5,1 bad=1e x=)");
  EXPECT_EQ(f.Unquoted("text").value_or("?"), "a \"b\" c\\d\n");
  EXPECT_EQ(RecordFields::Number(f.Find("n").value_or("")), -2.5);
  EXPECT_EQ(f.Numbers("list").value_or(std::vector<double>{}), (std::vector<double>{1, 0.5, -3}));
  EXPECT_EQ(f.ColourBytes(4), (std::array<uint8_t, 3>{0x0A, 0x0B, 0x0C}));
  EXPECT_FALSE(f.ColourBytes(3));  // one byte is due for grey, three stand there
  EXPECT_FALSE(RecordFields::Number(f.Find("bad").value_or("")));
  EXPECT_FALSE(RecordFields::Number("nan"));
  EXPECT_EQ(f.Find("x").value_or("?"), "");
  EXPECT_FALSE(f.Find("missing"));
  EXPECT_FALSE(f.Unquoted("n"));

  const RecordFields floats("space=4 colour=0,0.5,1");
  EXPECT_EQ(floats.ColourBytes(4), (std::array<uint8_t, 3>{0, 128, 255}));
  // A text cut inside its quotes ends with the record.
  EXPECT_FALSE(RecordFields(R"(why="cut)").Unquoted("why"));
}

}  // namespace
}  // namespace qv::device
