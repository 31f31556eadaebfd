/*
 * Checks how the PScript5 event object cuts watermark text into packets and counts pages. The
 * fixture swaps in a recording device maker and opens a DC through it, so the escapes a
 * PacketSender makes collect in test::g_seen. SentPackets then decodes the watermark ones for the
 * tests to compare. Since g_seen is shared and keeps growing, it has to be emptied before each
 * measurement.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/gdi/dc_entry.h"
#include "platform/spooler/document_events.h"
#include "platform/testing/machine_fixture.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/tests/recording_printer.h"

namespace Qvpf {
namespace {

// A PScript5 object whose escapes go to a recording DC.
class PacketSender : public CDocEventPS {
 public:
  // The DC is set by hand because the packet test calls SendWatermarkPacket with no event
  // dispatched first. It is borrowed: the fixture deletes it.
  explicit PacketSender(HDC dc) : CDocEventPS(nullptr) { dc_ = dc; }
};

struct Packet {
  DWORD continued, version;
  WORD kind, page;
  std::string text;
  bool zeroTail;  // the text area after the text and the last byte are zero
};

std::vector<Packet> SentPackets() {
  std::vector<Packet> packets;
  for (const test::Escape& e : test::g_seen.escapes) {
    if (e.code != kEscapeWatermarkPacket) continue;
    EXPECT_EQ(e.in.size(), kWatermarkPacketSize);
    // EXPECT_EQ does not stop the function, so this skip keeps the fixed-offset reads below inside
    // the buffer.
    if (e.in.size() != kWatermarkPacketSize) continue;
    Packet p{qv::LoadLE<DWORD>(e.in.data()), qv::LoadLE<DWORD>(e.in.data() + 4), qv::LoadLE<WORD>(e.in.data() + 8),
             qv::LoadLE<WORD>(e.in.data() + 10), {}, true};
    const char* text = reinterpret_cast<const char*>(e.in.data() + kWatermarkPacketHeader);
    // The bound ends the scan when the text fills the whole area and leaves no NUL in it.
    std::size_t n = 0;
    while (n < kWatermarkPacketText && text[n]) ++n;
    p.text.assign(text, n);
    for (std::size_t i = kWatermarkPacketHeader + n; i < kWatermarkPacketSize; ++i) p.zeroTail &= e.in[i] == 0;
    packets.push_back(std::move(p));
  }
  return packets;
}

class DocEventPSTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::g_seen = {};
    // Must come before CreateDCW, which makes its device through the maker installed at that
    // moment.
    previous_ = qv::gdi::SetPrinterDeviceMaker(&test::MakeRecording);
    dc_ = CreateDCW(u"WINSPOOL", u"Recorder", nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when dc_ can still be null.
    if (dc_) DeleteDC(dc_);
    qv::gdi::SetPrinterDeviceMaker(previous_);
    MachineTest::TearDown();
  }
  qv::gdi::PrinterDeviceMaker previous_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(DocEventPSTest, APieceIsCutIntoFixedSizePacketsAndJoinsBackWhole) {
  struct Case {
    std::size_t length;
    std::vector<std::size_t> parts;  // text bytes per packet
  };
  // Empty text still sends one packet. 200000 bytes make three full packets, 3 * 65535 = 196605,
  // and a last one of 3395.
  const Case cases[] = {
      {0, {0}},
      {1, {1}},
      {65535, {65535}},
      {65536, {65535, 1}},
      {131070, {65535, 65535}},
      {200000, {65535, 65535, 65535, 3395}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    test::g_seen.escapes.clear();
    std::string text(c.length, 'x');
    // The 26-letter cycle does not divide 65535 (remainder 15), so the second packet starts at 'p'
    // and a lost or repeated byte shows up in the joined text.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    PacketSender sender(dc_);
    sender.SendWatermarkPacket(kWatermarkPieceForeground, text, 7);
    const std::vector<Packet> packets = SentPackets();
    // Stops here on a wrong count, as the loop indexes c.parts by packet.
    ASSERT_EQ(packets.size(), c.parts.size());
    std::string joined;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(packets[i].continued, i == 0 ? 0u : 1u);
      EXPECT_EQ(packets[i].version, 0x00010000u);
      EXPECT_EQ(packets[i].kind, kWatermarkPieceForeground);
      EXPECT_EQ(packets[i].page, 7);
      EXPECT_EQ(packets[i].text.size(), c.parts[i]);
      EXPECT_TRUE(packets[i].zeroTail);
      joined += packets[i].text;
    }
    EXPECT_EQ(joined, text);
  }
}

TEST_F(DocEventPSTest, ThePageCounterCountsEveryStartPageAcrossAReset) {
  // No model and no watermark: the pages send nothing, and the counter still counts them.
  PacketSender sender(dc_);
  EXPECT_EQ(sender.Dispatch(DOCUMENTEVENT_STARTPAGE, dc_, 0, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(sender.Dispatch(DOCUMENTEVENT_STARTPAGE, dc_, 0, nullptr, 0, nullptr, nullptr), 1);
  sender.Dispatch(DOCUMENTEVENT_RESETDCPRE, dc_, 0, nullptr, 0, nullptr, nullptr);
  sender.Dispatch(DOCUMENTEVENT_RESETDCPOST, dc_, 0, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(sender.Dispatch(DOCUMENTEVENT_STARTPAGE, dc_, 0, nullptr, 0, nullptr, nullptr), 1);
  // Two pages before the reset and one after it; a counter restarted by the reset would give 1.
  EXPECT_EQ(sender.PageCounter(), 3u);
  EXPECT_TRUE(SentPackets().empty());
}

TEST(WatermarkPageIndexTest, StopsAt65535SoNoLaterPageIsTheFirstAgain) {
  // A plain cast to WORD would turn 65536 and 131072 into 0, the index of the first page.
  const std::pair<DWORD, WORD> cases[] = {{0, 0}, {1, 1}, {65534, 65534}, {65535, 65535}, {65536, 65535},
                                          {131072, 65535}, {0xFFFFFFFF, 65535}};
  for (const auto& [counter, index] : cases) EXPECT_EQ(WatermarkPageIndex(counter), index) << counter;
}

}  // namespace
}  // namespace Qvpf
