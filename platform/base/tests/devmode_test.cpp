#include "platform/base/devmode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/testing/machine_fixture.h"

namespace {

class DevmodeTest : public qv::test::MachineTest {};

// A stored DEVMODE of `publicSize` bytes followed by `extra` private bytes (0x5A each).
std::vector<BYTE> MakeDevmode(WORD publicSize, WORD extra, std::size_t slack = 0) {
  std::vector<BYTE> bytes(publicSize + extra + slack, 0);
  qv::StoreLE<WORD>(bytes.data() + 64, DM_SPECVERSION);
  qv::StoreLE<WORD>(bytes.data() + 68, publicSize);
  qv::StoreLE<WORD>(bytes.data() + 70, extra);
  for (std::size_t i = publicSize; i < std::size_t{publicSize} + extra; ++i) bytes[i] = 0x5A;
  return bytes;
}

TEST_F(DevmodeTest, StoredFormPutsEveryFieldAtItsWindowsOffset) {
  DEVMODEW dm{};
  const char16_t name[] = u"QV Printer";
  std::copy(std::begin(name), std::end(name), dm.dmDeviceName);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = 0x1234;
  dm.dmFields = DM_PAPERSIZE | DM_COLLATE | DM_FORMNAME;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmPrintQuality = DMRES_HIGH;
  dm.dmCollate = DMCOLLATE_TRUE;
  const char16_t form[] = u"A4";
  std::copy(std::begin(form), std::end(form), dm.dmFormName);
  dm.dmNup = DMNUP_ONEUP;
  dm.dmMediaType = DMMEDIA_USER + 3;
  dm.dmPanningHeight = 0xA1B2C3D4;

  BYTE stored[220];
  qv::StoreDevmode(dm, stored);
  EXPECT_EQ(stored[0], 'Q');
  EXPECT_EQ(stored[1], 0);
  EXPECT_EQ(qv::LoadLE<WORD>(stored + 64), 0x0401);
  EXPECT_EQ(qv::LoadLE<WORD>(stored + 70), 0x1234);
  EXPECT_EQ(qv::LoadLE<DWORD>(stored + 72), 0x00018002u);
  EXPECT_EQ(qv::LoadLE<SHORT>(stored + 78), DMPAPER_A4);
  EXPECT_EQ(qv::LoadLE<SHORT>(stored + 90), -4);
  EXPECT_EQ(qv::LoadLE<SHORT>(stored + 100), 1);
  EXPECT_EQ(stored[102], 'A');
  EXPECT_EQ(stored[104], '4');
  EXPECT_EQ(qv::LoadLE<DWORD>(stored + 180), 2u);
  EXPECT_EQ(qv::LoadLE<DWORD>(stored + 196), 259u);
  const BYTE tail[4] = {0xD4, 0xC3, 0xB2, 0xA1};
  EXPECT_TRUE(std::equal(tail, tail + 4, stored + 216));

  stored[70] = stored[71] = 0;  // no private part, so the buffer is exactly the public part
  qv::DevmodeView view(stored, sizeof stored);
  ASSERT_TRUE(view.IsValid());
  DEVMODEW back = view.Public();
  EXPECT_EQ(back.dmPanningHeight, dm.dmPanningHeight);
  EXPECT_EQ(back.dmPrintQuality, DMRES_HIGH);
  EXPECT_EQ(view.DeviceName(), u"QV Printer");
  EXPECT_EQ(view.FormName(), u"A4");
}

TEST_F(DevmodeTest, ViewRejectsSizesThatDoNotFitTheBuffer) {
  struct Case {
    WORD publicSize;
    WORD extra;
    std::size_t length;  // bytes handed to the view
    bool valid;
  } cases[] = {
      {220, 0, 220, true},          {220, 100, 320, true}, {220, 100, 319, false},  // private part runs past the buffer
      {220, 0, 219, false},                                                         // public part runs past the buffer
      {156, 8, 164, true},                                                          // older, shorter public part
      {75, 0, 80, false},                                                           // too short to hold dmFields
      {0xFFFF, 0xFFFF, 300, false}, {220, 0, 71, false},  // buffer too short for the size fields
  };
  for (const Case& c : cases) {
    auto bytes = MakeDevmode(c.publicSize, c.extra, 300);
    qv::DevmodeView view(bytes.data(), c.length);
    EXPECT_EQ(view.IsValid(), c.valid) << c.publicSize << "+" << c.extra << " in " << c.length;
    if (!view.IsValid()) {
      EXPECT_FALSE(view.Word(offsetof(DEVMODEW, dmSpecVersion)));
      EXPECT_TRUE(view.DriverExtraBytes().empty());
      EXPECT_EQ(view.TotalSize(), 0u);
    }
  }
  EXPECT_FALSE(qv::DevmodeView(nullptr, 220).IsValid());
}

TEST_F(DevmodeTest, ShortPublicPartLacksLaterFieldsAndKeepsPrivatePartApart) {
  auto bytes = MakeDevmode(156, 12);
  qv::MutableDevmodeView view(bytes);
  ASSERT_TRUE(view.IsValid());
  EXPECT_TRUE(view.SetShort(offsetof(DEVMODEW, dmCopies), 3));
  EXPECT_EQ(view.Short(offsetof(DEVMODEW, dmCopies)), 3);
  EXPECT_FALSE(view.Dword(offsetof(DEVMODEW, dmMediaType))) << "beyond dmSize";
  EXPECT_FALSE(view.SetDword(offsetof(DEVMODEW, dmMediaType), 1)) << "would write into the private part";
  EXPECT_FALSE(view.Word(155)) << "a field straddling the end of the public part";
  EXPECT_FALSE(view.FormName()) << "dmFormName ends at 166, past a 156-byte public part";
  ASSERT_EQ(view.DriverExtraBytes().size(), 12u);
  for (BYTE b : view.DriverExtraBytes()) EXPECT_EQ(b, 0x5A);
  DEVMODEW dm = view.Public();
  EXPECT_EQ(dm.dmCopies, 3);
  EXPECT_EQ(dm.dmMediaType, 0u) << "fields past dmSize read as zero, not as private bytes";

  EXPECT_TRUE(view.SetDeviceName(u"A name that is much longer than thirty-one characters"));
  EXPECT_EQ(view.DeviceName()->size(), 31u) << "always leaves a terminator";
}

}  // namespace

namespace {

// DEVMODEs arrive from applications: any bytes and any claimed sizes must stay inside the buffer
// (ASan reports a read or write past the exact-size heap copy).
TEST_F(DevmodeTest, ArbitraryBytesNeverLeadOutsideTheBuffer) {
  std::uint32_t seed = 99;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 2000; ++round) {
    std::size_t length = next() % 400;
    std::vector<BYTE> bytes(length);
    for (BYTE& b : bytes) b = static_cast<BYTE>(next());
    if (length >= 72 && round % 2) {  // half the time, sizes near the buffer's
      qv::StoreLE<WORD>(bytes.data() + 68, static_cast<WORD>(next() % (length + 8)));
      qv::StoreLE<WORD>(bytes.data() + 70, static_cast<WORD>(next() % 64));
    }
    auto copy = std::make_unique<BYTE[]>(length);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    qv::MutableDevmodeView view(copy.get(), length);
    ASSERT_LE(view.TotalSize(), length);
    DEVMODEW dm = view.Public();
    (void)dm;
    (void)view.FormName();
    (void)view.DeviceName();
    std::size_t sum = 0;
    for (BYTE b : view.DriverExtraBytes()) sum += b;
    (void)sum;
    for (std::size_t offset = 0; offset < 230; offset += 2) {
      (void)view.Dword(offset);
      view.SetWord(offset, view.Word(offset).value_or(0));
    }
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), copy.get())) << "rewriting read values changes nothing";
  }
}

}  // namespace
