/*
 * Drives the driver's private escape handlers the way an application would, with raw little-endian
 * buffers against a fake device, and checks three things: the returned code, the state kept in the
 * record, and the job read back from the printer bytes. EscapeJob sets up the device and record,
 * and InsertJob adds an open page. A positive answer means taken, 0 means not offered, and a
 * negative one is a refusal. Most handlers answer 0 until Enable has switched the interface on, so
 * a typical test enables, sends its escapes, prints pages and then parses the job with EndDoc.
 * Overrides and blocks are stored when sent but take effect in the job set-up, which is why
 * several tests look at results after Page.
 */
#include "render/engine/private_escapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/device/qnt_reader.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"
#include "render/engine/colour_pipeline.h"
#include "render/engine/escape_image.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"
#include "render/engine/tests/drawing_fixture.h"
#include "render/engine/writer/qnt_writer.h"

namespace {

using qv::render::test::FakeDevice;
using qv::render::test::PrinterBytes;
using Bytes = std::vector<BYTE>;
using Numbers = std::map<uint16_t, int64_t>;

// The handlers return ULONG, so a refusal such as -4 arrives as 0xFFFFFFFC. Casting the expected
// value the same way keeps both sides of a comparison unsigned.
constexpr ULONG R(int value) { return static_cast<ULONG>(value); }

// Writes each word low byte first, whatever the host's order: Words({0x1201}) gives the two bytes
// 0x01, 0x12. Request builds on it, so its leading {8, 0} is one 32-bit size of 8.
Bytes Words(std::initializer_list<WORD> words) {
  Bytes out;
  for (WORD w : words) out.insert(out.end(), {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)});
  return out;
}
// The 8-byte input of 0x1071 and 0x1074: size, sub-code, value.
Bytes Request(WORD code, WORD value) { return Words({8, 0, code, value}); }

// A colour device on the newest level with the driver's own feature set, before any document: Letter
// at 600 dpi, simplex, 1-up, duplex possible, colour decided per page.
struct EscapeJob {
  // The record is built over these members, and tests change device.numbers afterwards expecting
  // the handlers to see it. The members must therefore outlive the record and stay at their
  // addresses, which is why copying is deleted below.
  DEVOBJ devobj{};
  RenderPdevOwner owner;
  SURFOBJ surface{};
  FakeDevice device;
  RenderPdev* record = nullptr;

  // The arguments are laid over the defaults by key, so a case names just what differs from the
  // usual device. Values that matter while the record is being created have to come in here; those
  // read at the time of a call can be changed later through device.
  explicit EscapeJob(std::map<uint16_t, int64_t> attributes = {}, std::map<std::string, std::string> features = {},
                     uint32_t colourDevice = 2) {
    std::map<uint16_t, int64_t> numbers = {{8205, 0x01020013}, {1332, 1}, {4103, 1}, {6, 0x1000},
                                           {20, 600},         {348, 600}, {13, 7},   {16, 1}, {12, 1},
                                           {270, 0},          {295, 1}};
    for (const auto& [id, value] : attributes) numbers[id] = value;
    std::map<std::string, std::string> chosen = {{"pfsst_FeatureSet", "QV"}, {"PDLKind", "QNT"}};
    for (const auto& [name, value] : features) chosen[name] = value;
    device = FakeDevice(numbers, {}, chosen);
    device.keywords["*RMColorDevice:"] = colourDevice;
    // The device must be complete before this line, because the record is created from it.
    // InitPrivateEscapeState comes after, since it needs the finished record.
    record = qv::render::test::NewLetterRecord(devobj, surface, owner, device);
    InitPrivateEscapeState(record);
  }
  // Gives the record back through the driver's own disable entry. It runs before the members are
  // destroyed, so the surface and device are still there while the driver tidies up.
  ~EscapeJob() { DrvDisablePDEVImpl(record); }
  EscapeJob(const EscapeJob&) = delete;
  EscapeJob& operator=(const EscapeJob&) = delete;

  // The input is taken by value so that the handler gets a writable buffer without touching the
  // caller's bytes. An empty input becomes a null pointer with size 0, and an empty output looks
  // to the handler just like no output at all.
  ULONG Call(ApplicationEscapeHandler handler, Bytes in, Bytes* out = nullptr, BOOL query = FALSE) {
    return handler(record, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
                   out ? static_cast<ULONG>(out->size()) : 0, out && !out->empty() ? out->data() : nullptr, query);
  }
  // Sub-code 1 switches the interface on for this record and sub-code 2 switches it off again. The
  // answer is returned so that a test can check it, though most callers ignore it.
  ULONG Enable() { return Call(HandleEscapeCapabilityQuery, Request(1, 0)); }
  void StartDoc() { qv::render::test::StartLetterDocument(surface, record, u"escapes"); }
  void Page() {
    DrvStartPageImpl(&surface);
    RECTL rect{0, 0, 1, 1};
    // The raster operation 0xAAAA leaves the destination as it is, so nothing visible is printed,
    // yet the driver still goes through its drawing path. The test of images cut short relies on
    // the same effect: such a call is enough to end a running image.
    DrvBitBltImpl(&surface, 0, 0, 0, 0, &rect, 0, 0, 0, 0, 0xAAAA);
    DrvSendPageImpl(&surface);
  }
  // Ends the document and parses what reached the printer, so the tests judge the job as a reader
  // would see it and not by the writer's internal state. Call it once per document, after the last
  // page.
  std::vector<qv::device::QntRecord> EndDoc() {
    DrvEndDocImpl(&surface, 0);
    const std::string& b = PrinterBytes();
    return qv::device::ReadQntJob(std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size())).records;
  }
};

class PrivateEscapesTest : public qv::test::MachineTest {};

// ---- the function table --------------------------------------------------------------------------

TEST_F(PrivateEscapesTest, TheFunctionTableAnswersByLevelAndTheDevicesRules) {
  // An answer of 0 means the function is offered and the entry was filled in; -1 means it is not,
  // and the escape and capability columns are then unused. colourDevice is the last member so that
  // most rows can leave it at 2.
  struct Case {
    const char* name;
    std::map<uint16_t, int64_t> attributes;
    std::map<std::string, std::string> features;
    WORD function;
    int answer;
    DWORD escape, firstCapability;
    uint32_t colourDevice = 2;
  };
  // The device level in attribute 8205 selects the table entry: one function gives first
  // capabilities of 0x30, 0x10 and 0 at levels 0x01010701, 0x01010601 and 0x01010501. With
  // attribute 1332 at 0 the level counts as not set, so the oldest entry answers even though 8205
  // holds 0x01010701. Attribute 4103 at 0 takes 0x0C out of the layout capabilities, turning 0x31F
  // into 0x313.
  const Case cases[] = {
      {"0x01010701 takes the first insert entry", {{8205, 0x01010701}}, {}, 0x1102, 0, 0x1072, 0x30},
      {"0x01010601 skips the entry above its level", {{8205, 0x01010601}}, {}, 0x1102, 0, 0x1072, 0x10},
      {"0x01010501 gets no insert capability", {{8205, 0x01010501}}, {}, 0x1102, 0, 0x1072, 0},
      {"a level not set is the oldest", {{8205, 0x01010701}, {1332, 0}}, {}, 0x1102, 0, 0x1072, 0},
      {"below the oldest entry", {{8205, 0x01010400}}, {}, 0x1101, -1, 0, 0},
      {"attribute 1333 refuses insert", {{1333, 1}}, {}, 0x1102, -1, 0, 0},
      {"4103 = 0 drops two layout bits", {{4103, 0}}, {}, 0x1104, 0, 0x1074, 0x313},
      {"4103 set keeps them", {}, {}, 0x1104, 0, 0x1074, 0x31F},
      {"per-page colour", {}, {}, 0x1103, 0, 0x1073, 0x1F},
      {"per-page colour needs 0x01010601", {{8205, 0x01010501}}, {}, 0x1103, -1, 0, 0},
      {"per-page colour on a colour-only device", {}, {}, 0x1103, -1, 0, 0, 18},
      {"per-page colour on a monochrome device", {}, {}, 0x1103, -1, 0, 0, 1},
      {"per-page colour with 5202 = 1", {{5202, 1}}, {}, 0x1103, -1, 0, 0},
      {"0x1106 and 0x1107 share an escape", {}, {}, 0x1106, 0, 0x1077, 0},
      {"", {}, {}, 0x1107, 0, 0x1077, 0},
      {"texts on the own feature set", {}, {}, 0x1110, 0, 0x1080, 1},
      {"texts refused for PostScript", {}, {{"PDLKind", "PS"}}, 0x1110, -1, 0, 0},
      {"texts refused on another feature set", {}, {{"pfsst_FeatureSet", "QVX"}}, 0x1116, -1, 0, 0},
      {"unknown function", {}, {}, 0x1109, -1, 0, 0},
  };
  for (const Case& c : cases) {
    EscapeJob job(c.attributes, c.features, c.colourDevice);
    PrivateFunctionEntry entry{};
    ASSERT_EQ(GetPrivateEscapeInfo(job.record, c.function, &entry), c.answer) << c.name;
    if (c.answer != 0) continue;
    EXPECT_EQ(entry.function, c.function) << c.name;
    EXPECT_EQ(entry.escape, c.escape) << c.name;
    EXPECT_EQ(entry.capabilities[0], c.firstCapability) << c.name;
  }
  // Per-page colour is refused where the description or the administrator fixed the colour.
  {
    EscapeJob job;
    // Set after the record exists, so the refusal shows that the rule is looked up when the
    // function is asked for and not fixed at initialisation. The null entry is allowed here: the
    // caller just wants to know whether the function is offered.
    job.device.featureKeywords["OutputColor *CustomizeFlag:"] = "NotChange";
    EXPECT_EQ(GetPrivateEscapeInfo(job.record, 0x1103, nullptr), -1);
  }
  {
    EscapeJob job;
    job.record->preConfiguredOutputColor = 1;
    EXPECT_EQ(GetPrivateEscapeInfo(job.record, 0x1103, nullptr), -1);
  }
  // A level above the newest, kept at initialisation, offers nothing.
  EscapeJob above(Numbers{{8205, 0x01020014}});
  // 0x01020014 is one above the default level of 0x01020013. Walking the driver's own table
  // instead of a list of numbers means that a function added later is covered without changing
  // this test.
  for (const PrivateFunctionEntry& e : PrivateFunctionTable())
    EXPECT_EQ(GetPrivateEscapeInfo(above.record, e.function, nullptr), -1) << std::hex << e.function;
  EXPECT_EQ(GetPrivateEscapeInfo(nullptr, 0x1101, nullptr), -1);
}

TEST_F(PrivateEscapesTest, TheCapabilityQueryAnswersAFunctionAndTheIdentification) {
  EscapeJob job(Numbers{{8205, 0x01010701}});
  // Another handler's query answers by the interface's switch.
  EXPECT_EQ(job.Call(HandleInsertImageEscape, {}, nullptr, TRUE), 0u);
  EXPECT_EQ(job.Enable(), 1u);
  EXPECT_EQ(job.Call(HandleInsertImageEscape, {}, nullptr, TRUE), 1u);

  // The answer is 18 bytes: the caller's first four bytes left as they were, the escape number at
  // 4, and the capabilities from 6 on. Here 0x1072 appears as 72 10 and 0x30 as 30 00 00 00. The
  // fill of 0xEE shows that the remaining capability bytes really are written as zeros.
  Bytes out(18, 0xEE);
  // A buffer of exactly 18 bytes is accepted whatever its first word holds, and that word must
  // survive. In a larger buffer the word has to name 18, as the next block checks.
  qv::StoreLE<DWORD>(out.data(), 0x12345678);
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Request(3, 0x1102), &out), 1u);
  const Bytes expected = {0x78, 0x56, 0x34, 0x12, 0x72, 0x10, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(out, expected);
  // A larger output whose first word names 18 takes the answer; anything shorter is refused untouched.
  Bytes larger(24, 0);
  larger[0] = 18;
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Request(3, 0x1101), &larger), 1u);
  EXPECT_EQ(qv::LoadLE<DWORD>(larger.data() + 6), 0x7F8Fu);
  // Two ways to fail the size rule: 24 bytes whose first word is 0, and 17 bytes, one short of the
  // answer. The comparison after the calls shows that a refusal leaves the short buffer alone.
  Bytes unnamed(24, 0), shorter(17, 0xEE);
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Request(3, 0x1101), &unnamed), R(-4));
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Request(3, 0x1101), &shorter), R(-4));
  EXPECT_EQ(shorter, Bytes(17, 0xEE));
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Request(3, 0x1109), &out), R(-3));

  Bytes id(4, 0);
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Request(0x6585, 0), &id), 1u);
  EXPECT_EQ(id, (Bytes{0x45, 0x50, 0x56, 0x51}));
  Bytes noRoom(3, 0);
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Request(0x6585, 0), &noRoom), R(-4));

  // The size word and the real input length are checked separately: first a size of 7 in a full
  // 8-byte input, then a size of 8 with 7 bytes behind it. Both give -4, whereas an unknown
  // sub-code gives -2 and no input at all gives -1.
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Words({7, 0, 1, 0})), R(-4));
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Bytes{8, 0, 0, 0, 1, 0, 0}), R(-4));
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Request(9, 0)), R(-2));
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, {}), R(-1));
  // Switching the interface off must also reach the other handlers, so the insert handler's query
  // goes back from 1 to 0.
  EXPECT_EQ(job.Call(HandleEscapeCapabilityQuery, Request(2, 0)), 1u);
  EXPECT_EQ(job.Call(HandleInsertImageEscape, {}, nullptr, TRUE), 0u);
  // A null record is refused with -1 before anything else is looked at, even for a mere query.
  EXPECT_EQ(HandleNupLayoutEscape(nullptr, 0, nullptr, 0, nullptr, TRUE), R(-1));
}

// ---- per-page colour ----------------------------------------------------------------------------

TEST_F(PrivateEscapesTest, PerPageColourIsSwitchedOutsideDocumentsAndChosenWhileOn) {
  struct Case {
    const char* name;
    WORD code;
    bool on, inDocument;
    ULONG answer;
  };
  // Codes 0x1201 and 0x1202 switch per-page colour and are refused with -6 inside a document.
  // Codes 0x1203 to 0x1205 choose the colour of the coming pages; they work inside or outside a
  // document but need the switch on, otherwise they too give -6. An unknown code gives -3.
  const Case cases[] = {
      {"on before a document", 0x1201, false, false, 1},       {"off before a document", 0x1202, true, false, 1},
      {"on inside a document", 0x1201, false, true, R(-6)},    {"off inside a document", 0x1202, true, true, R(-6)},
      {"black and white while on", 0x1203, true, false, 1},    {"colour while on", 0x1204, true, true, 1},
      {"automatic while on", 0x1205, true, false, 1},          {"black and white while off", 0x1203, false, false, R(-6)},
      {"colour while off", 0x1204, false, true, R(-6)},        {"an unknown code", 0x1206, true, false, R(-3)},
  };
  for (const Case& c : cases) {
    EscapeJob job;
    ASSERT_EQ(job.Call(HandleColourModeEscape, Words({0x1201})), 0u) << "the interface is off";
    job.Enable();
    // The switch has to be thrown before StartDoc, because inside a document the handler would
    // refuse it and the case could not be set up.
    if (c.on) { ASSERT_EQ(job.Call(HandleColourModeEscape, Words({0x1201})), 1u); }
    if (c.inDocument) job.StartDoc();
    // This is a copy, not a reference, so that a refused call can be compared with the state
    // before it.
    const PrivateEscapeState before = job.record->privateEscapes;
    EXPECT_EQ(job.Call(HandleColourModeEscape, Words({c.code})), c.answer) << c.name;
    // The answer is unsigned, so it is cast back to int to tell refusals from successes.
    if (static_cast<int>(c.answer) < 0) {
      EXPECT_EQ(job.record->privateEscapes.pageColourOn, before.pageColourOn) << c.name;
      EXPECT_EQ(job.record->privateEscapes.pageColour, before.pageColour) << c.name;
    }
  }
  EscapeJob job;
  job.Enable();
  // One byte is too short to hold the 16-bit code, so the input is refused with -4 and not read as
  // 0x01.
  EXPECT_EQ(job.Call(HandleColourModeEscape, Bytes{0x01}), R(-4));
}

TEST_F(PrivateEscapesTest, EachSheetTakesThePerPageColourChosenBeforeIt) {
  EscapeJob job;
  job.Enable();
  ASSERT_EQ(job.Call(HandleColourModeEscape, Words({0x1201})), 1u);
  ASSERT_EQ(job.Call(HandleColourModeEscape, Words({0x1203})), 1u);
  job.StartDoc();
  job.Page();
  ASSERT_EQ(job.Call(HandleColourModeEscape, Words({0x1204})), 1u);
  job.Page();
  ASSERT_EQ(job.Call(HandleColourModeEscape, Words({0x1203})), 1u);
  job.Page();
  std::vector<std::string> modes;
  // Keeps just the first field of each Ec record, which holds the colour mode: 1 for black and
  // white, 2 for colour. A choice sent between two pages must show on the next sheet and leave the
  // one already sent unchanged, hence 1, 2, 1.
  for (const auto& r : job.EndDoc())
    if (r.kind == "Ec") modes.push_back(r.fields.substr(0, r.fields.find(' ')));
  EXPECT_EQ(modes, (std::vector<std::string>{"mode=1", "mode=2", "mode=1"}));
}

// ---- duplex and N-up ----------------------------------------------------------------------------

TEST_F(PrivateEscapesTest, TheLayoutEscapeAnswersAndKeepsItsOverrides) {
  // Attribute 16 holds the duplex mode, and the escape reports it as 0x1310 plus that value, so 2
  // reads back as 0x1312. Attribute 321 makes the job a poster, for which the pages-per-sheet
  // query answers 0 whatever attribute 295 says.
  EscapeJob job(Numbers{{16, 2}, {321, 1}});
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1304, 4)), 0u) << "the interface is off";
  job.Enable();
  Bytes out(2, 0);
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1301, 0), &out), 1u);
  EXPECT_EQ(qv::LoadLE<WORD>(out.data()), 0x1312);
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1303, 0), &out), 1u);
  EXPECT_EQ(qv::LoadLE<WORD>(out.data()), 0) << "a poster has no pages per sheet";
  // With the poster off, the count comes from attribute 295. Three is not a count the escape
  // knows, so the query fails instead of passing it on; the setter refuses 3 as well, with -5.
  job.device.numbers[321] = 0;
  job.device.numbers[295] = 3;
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1303, 0), &out), R(-1)) << "an unknown count";

  // A reference, so each check below sees the state as the latest call left it. In these fields -1
  // means that the application has given no override.
  const PrivateEscapeState& s = job.record->privateEscapes;
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1304, 3)), R(-5));
  EXPECT_EQ(s.pagesPerSheet, -1);
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1304, 4)), 1u);
  // One accepted count sets several fields together. Four pages bring page order 3, orientation 1
  // and poster grid 0, while the layout kind stays without an override. Two pages bring page order
  // 1, and a count of 0 withdraws all five at once.
  EXPECT_EQ((std::vector<int>{s.pagesPerSheet, s.pageOrder, s.nupOrientation, s.layoutKind, s.posterGrid}),
            (std::vector<int>{4, 3, 1, -1, 0}));
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1304, 2)), 1u);
  EXPECT_EQ(s.pageOrder, 1);
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1304, 0)), 1u);
  EXPECT_EQ((std::vector<int>{s.pagesPerSheet, s.pageOrder, s.nupOrientation, s.layoutKind, s.posterGrid}),
            (std::vector<int>(5, -1)));

  // The duplex setter uses the same numbering as the query: 0x1313 stores 3 and 0x1311 stores 1.
  // 0x1314 is not a mode but withdraws the override, and 0x1315 is out of range, so it is refused.
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1302, 0x1313)), 1u);
  EXPECT_EQ(s.duplex, 3);
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1302, 0x1315)), R(-5));
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1302, 0x1314)), 1u);
  EXPECT_EQ(s.duplex, -1);
  // Attribute 6 says whether the device can print both sides. Without that ability a two-sided
  // mode is refused with -6, but 0x1311 is still accepted, because one-sided printing needs no
  // unit.
  job.device.numbers[6] = 0;
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1302, 0x1313)), R(-6)) << "no duplex unit";
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1302, 0x1311)), 1u);
  EXPECT_EQ(s.duplex, 1);

  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1305, 0)), R(-2));
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Words({7, 0, 0x1304, 4})), R(-4));
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Bytes{8, 0, 0, 0, 4, 0x13}), R(-4));
  Bytes none;
  // An empty output has no room for the 16-bit answer, so a reading sub-code gives -4. The setting
  // sub-codes above are called without any output and do not mind.
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1301, 0), &none), R(-4));
  // A description that fixes the N-up refuses the count.
  job.device.featureKeywords["MultipleUp *CustomizeFlag:"] = "NotChange";
  EXPECT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1304, 4)), R(-5));
}

TEST_F(PrivateEscapesTest, OverridesReachTheAttributesOncePerJobAndAreTakenBack) {
  // These are the device's own values, chosen to differ from the overrides so that both applying
  // and restoring can be seen: attribute 16 goes from 1 to 2, 295 from 1 to 4, 294 from 0 to 1 and
  // 270 from 2 to 0, and then they all return.
  EscapeJob job(Numbers{{16, 1}, {295, 1}, {264, 0}, {294, 0}, {321, 0}, {296, 0}, {270, 2}});
  job.Enable();
  ASSERT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1304, 4)), 1u);
  ASSERT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1302, 0x1312)), 1u);
  ASSERT_EQ(job.Call(HandleColourModeEscape, Words({0x1201})), 1u);
  // Fixing the image order in the description must hold back just that part of the N-up override.
  // Attribute 264 therefore stays 0, where page order 3 would otherwise go, while the count in 295
  // still changes.
  job.device.featureKeywords["ImageOrder *CustomizeFlag:"] = "NotChange";
  ASSERT_EQ(ApplyEscapeOverrides(job.record), 0);
  auto& n = job.device.numbers;
  EXPECT_EQ((std::vector<int64_t>{n[16], n[295], n[264], n[294], n[296], n[270]}),
            (std::vector<int64_t>{2, 4, 0, 1, 0, 0}))
      << "the page order is fixed by the description";
  EXPECT_EQ(job.record->privateEscapes.applied, 1u);

  // Cleared overrides give the next job the device's own values back.
  ASSERT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1304, 0)), 1u);
  ASSERT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1302, 0x1314)), 1u);
  ASSERT_EQ(job.Call(HandleColourModeEscape, Words({0x1202})), 1u);
  // Applying again with the overrides withdrawn must first give back what the previous call
  // changed. Without that the second job would inherit the first one's duplex, N-up and colour,
  // although the application had cancelled them.
  ASSERT_EQ(ApplyEscapeOverrides(job.record), 0);
  EXPECT_EQ((std::vector<int64_t>{n[16], n[295], n[294], n[270]}), (std::vector<int64_t>{1, 1, 0, 2}));

  // A device that takes no override fails the step.
  job.device.unreadable.insert(16);
  ASSERT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1302, 0x1312)), 1u);
  EXPECT_EQ(ApplyEscapeOverrides(job.record), -1);
  EXPECT_EQ(job.record->privateEscapes.applied, 0u);
}

TEST_F(PrivateEscapesTest, AnNupOverrideSentAfterTheDocumentStartsShapesItsSheets) {
  EscapeJob job;
  job.Enable();
  job.StartDoc();
  ASSERT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1304, 4)), 1u);
  // Eight pages at four per sheet make two sheets. The override arrived after StartDoc but before
  // the first page, which is when the layout is settled.
  for (int i = 0; i < 8; ++i) job.Page();
  // After the first page it waits for the next job.
  ASSERT_EQ(job.Call(HandleNupLayoutEscape, Request(0x1304, 1)), 1u);
  int sheets = 0;
  // The job holds one Ec record per sheet, so counting them counts sheets and not the pages the
  // application sent.
  for (const auto& r : job.EndDoc()) sheets += r.kind == "Ec";
  EXPECT_EQ(sheets, 2);
}

// ---- the second document block -------------------------------------------------------------------

Bytes DataBlock(DWORD size, std::size_t actual) {
  // The declared size and the number of bytes behind it are separate arguments, so a test can make
  // them disagree: DataBlock(200, 100) claims 200 bytes but carries 100. The size word itself is
  // not counted in either.
  Bytes b(4 + actual, 0x5A);
  qv::StoreLE<DWORD>(b.data(), size);
  return b;
}

TEST_F(PrivateEscapesTest, TheDataBlockIsKeptReplacedOrClearedBySize) {
  EscapeJob job;  // the interface stays off: the block does not need it
  const PrivateEscapeState& s = job.record->privateEscapes;
  Bytes first = DataBlock(100, 100);
  // Makes the first data byte differ from the 0x5A fill, so a copy that started at the wrong
  // offset would fail the comparison.
  first[4] = 0x11;
  ASSERT_EQ(job.Call(HandleDataBlockEscape, first), 1u);
  ASSERT_EQ(s.dataBlockSize, 100u) << "the size word counts the data after it";
  EXPECT_EQ(Bytes(s.dataBlock, s.dataBlock + 100), Bytes(first.begin() + 4, first.end()));
  const BYTE* kept = s.dataBlock;
  ASSERT_EQ(job.Call(HandleDataBlockEscape, DataBlock(100, 100)), 1u);
  EXPECT_EQ(s.dataBlock, kept) << "the same size reuses the block";
  ASSERT_EQ(job.Call(HandleDataBlockEscape, DataBlock(20, 20)), 1u);
  EXPECT_EQ(s.dataBlockSize, 20u);

  // The largest block is 65532 bytes, which with its 4-byte size word makes 65536. One byte more
  // is refused, and the 20-byte block stored before has to survive that and the malformed inputs
  // after it.
  EXPECT_EQ(job.Call(HandleDataBlockEscape, DataBlock(65533, 65533)), R(-4));
  EXPECT_EQ(job.Call(HandleDataBlockEscape, DataBlock(200, 100)), R(-4)) << "the size runs past the input";
  EXPECT_EQ(job.Call(HandleDataBlockEscape, Bytes{1, 0}), R(-4));
  EXPECT_EQ(s.dataBlockSize, 20u) << "kept through refusals";
  ASSERT_EQ(job.Call(HandleDataBlockEscape, DataBlock(65532, 65532)), 1u);
  EXPECT_EQ(s.dataBlockSize, 65532u);
  // Sizes 1-3 are no block: refused and the block cleared, whatever the input holds after the
  // word; size 0 withdraws the block.
  const struct {
    DWORD size;
    std::size_t actual;
    ULONG answer;
  } clearing[] = {{3, 3, R(-1)}, {1, 0, R(-1)}, {2, 100, R(-1)}, {0, 0, 1u}, {0, 8, 1u}};
  for (const auto& c : clearing) {
    // Stores a real block before each case, so the null pointer and zero size afterwards prove
    // that the call cleared it and are not just left over from the previous round. Sizes 1 to 3
    // clear it too, although they answer -1.
    ASSERT_EQ(job.Call(HandleDataBlockEscape, DataBlock(20, 20)), 1u);
    EXPECT_EQ(job.Call(HandleDataBlockEscape, DataBlock(c.size, c.actual)), c.answer) << c.size << " " << c.actual;
    EXPECT_EQ(s.dataBlock, nullptr) << c.size;
    EXPECT_EQ(s.dataBlockSize, 0u) << c.size;
  }
}

// The block is the job's marking block: the job's settings are computed with the marking attribute
// on, so a job whose document data asks for marking goes to the marking pass; the attribute itself
// is given back.
TEST_F(PrivateEscapesTest, TheDataBlockAsksTheJobForTheMarkingPass) {
  for (const bool block : {false, true}) {
    EscapeJob job(Numbers{{1339, 0}});
    if (block) { ASSERT_EQ(job.Call(HandleDataBlockEscape, DataBlock(16, 16)), 1u); }
    job.StartDoc();
    // These values are put in by hand because this job carries no document blocks. They must be in
    // place before Page, since the settings, spoolToFile among them, are computed when the first
    // page begins.
    job.record->jobSettings.documentValueA = 1;  // the document data's values: one marked output
    job.record->jobSettings.documentValueB = 1;
    job.Page();
    EXPECT_EQ(job.record->jobSettings.spoolToFile, block ? 1u : 0u) << block;
    // The marking attribute may be on just while the settings are computed. The device has to show
    // its own value of 0 afterwards, or the next job would start with marking switched on.
    EXPECT_EQ(job.device.numbers[1339], 0) << block;
    job.EndDoc();
  }
}

// The job set-up reads the job's job-user record into the record escape 0x5034 reads back, but an
// application's record (escape 0x5033) stands; a job without one leaves the record as it was.
TEST_F(PrivateEscapesTest, TheSetUpReadsTheJobUserRecordUnlessTheApplicationGaveOne) {
  // Marks the record at its start and at offset 588, so a copy that stopped early or was shifted
  // would not compare equal to it.
  const Bytes fromJob = [] {
    Bytes b(kAccountRecordSize, 0);
    b[0] = 0x41;
    std::memcpy(b.data() + 588, "Sales", 5);
    return b;
  }();
  const Bytes fromApplication(kAccountRecordSize, 0x33);
  const struct {
    const char* name;
    bool jobHasRecord, applicationStored;
    const Bytes& expected;
  } cases[] = {
      {"the job's record is read", true, false, fromJob},
      {"the application's record stands", true, true, fromApplication},
      {"without a job record the application's stays", false, true, fromApplication},
  };
  for (const auto& c : cases) {
    EscapeJob job;
    if (c.jobHasRecord) job.device.jobUser = std::vector<uint8_t>(fromJob.begin(), fromJob.end());
    PrivateEscapeState& s = job.record->privateEscapes;
    // Stores the application's record directly in the state and sets the flag with it. The flag is
    // what tells the set-up not to read the job's record over the stored one; the bytes alone
    // would not protect it.
    if (c.applicationStored) {
      std::memcpy(s.jobUser, fromApplication.data(), kAccountRecordSize);
      s.jobUserStored = 1;
    }
    job.StartDoc();
    job.Page();
    EXPECT_EQ(Bytes(s.jobUser, s.jobUser + kAccountRecordSize), c.expected) << c.name;
    job.EndDoc();
  }
}

// The colour steps are chosen after the application's overrides: a monochrome device switched to
// per-page colour gets the colour curve it would otherwise leave out.
TEST_F(PrivateEscapesTest, TheColourStepsFollowThePerPageColourOverride) {
  for (const bool perPage : {false, true}) {
    // Attribute 270 at 1 makes the device print in monochrome. The per-page override changes that
    // attribute during the set-up, so the curve bit appears only if the colour steps are chosen
    // after the overrides are applied.
    EscapeJob job(Numbers{{270, 1}, {1314, 0}, {273, 1}, {274, 10}, {1326, 1}});
    job.Enable();
    if (perPage) { ASSERT_EQ(job.Call(HandleColourModeEscape, Words({0x1201})), 1u); }
    job.StartDoc();
    job.Page();
    ASSERT_NE(job.record->output.colourPipeline, nullptr) << perPage;
    EXPECT_EQ((job.record->output.colourPipeline->requests & kColourOneCurve) != 0, perPage) << perPage;
    job.EndDoc();
  }
}

// The set-up copies the document's data blocks and their two values: the marking block sends the
// job to the marking pass; an application's block by escape stands over the document's.
TEST_F(PrivateEscapesTest, TheSetUpTakesTheDocumentDataBlocksOver) {
  // The three blocks differ in both length and fill, so a mix-up shows in either. The
  // application's one matches what DataBlock(16, 16) carries after its size word: 16 bytes of
  // 0x5A.
  const Bytes first(12, 0x11), second(20, 0x22), application(16, 0x5A);
  const struct {
    const char* name;
    bool firstBlock, secondBlock, escapeBlock;
    Bytes expectedSecond;
    uint32_t valueA, valueB, spoolToFile;
  } cases[] = {
      {"both blocks", true, true, false, second, 1, 2, 1},
      {"the first block only", true, false, false, {}, 1, 2, 0},
      {"no block leaves the values out", false, false, false, {}, 0, 0, 0},
      {"the application's block stands", true, true, true, application, 1, 2, 1},
  };
  for (const auto& c : cases) {
    EscapeJob job(Numbers{{1339, 0}});
    qv::render::DocumentBlocks blocks;
    if (c.firstBlock) blocks.first.assign(first.begin(), first.end());
    if (c.secondBlock) blocks.second.assign(second.begin(), second.end());
    // The values are filled in for every case, including the one without blocks. There the
    // settings must still show 0 and 0, because the values count only when a block comes with
    // them.
    blocks.values[0] = 1;
    blocks.values[1] = 2;
    job.device.documentBlocks = blocks;
    if (c.escapeBlock) { ASSERT_EQ(job.Call(HandleDataBlockEscape, DataBlock(16, 16)), 1u); }
    job.StartDoc();
    job.Page();
    const PrivateEscapeState& s = job.record->privateEscapes;
    EXPECT_EQ(Bytes(s.firstDataBlock, s.firstDataBlock + s.firstDataBlockSize), c.firstBlock ? first : Bytes{})
        << c.name;
    EXPECT_EQ(Bytes(s.dataBlock, s.dataBlock + s.dataBlockSize), c.expectedSecond) << c.name;
    EXPECT_EQ(job.record->jobSettings.documentValueA, c.valueA) << c.name;
    EXPECT_EQ(job.record->jobSettings.documentValueB, c.valueB) << c.name;
    EXPECT_EQ(job.record->jobSettings.spoolToFile, c.spoolToFile) << c.name;
    EXPECT_EQ(job.device.numbers[1339], 0) << c.name;
    job.EndDoc();
  }
}

// The blocks, their values and the job user strings are one document's: a second document on the same
// device context is marked only with what it brings itself, never with the one before's.
TEST_F(PrivateEscapesTest, ADocumentTakesNoneOfTheBlocksOfTheOneBefore) {
  const Bytes first(12, 0x11), marking(20, 0x22), other(24, 0x33);
  qv::render::JobUserStrings strings{};
  // Copies eight units: the seven letters and the terminator.
  std::copy_n(u"payroll", 8, strings.item2);
  // An empty second argument leaves the document without a marking block, which is how the cases
  // marked by the application start. The value differs between the two documents, 7 and then 9, so
  // a value carried over from the first would be noticed.
  auto blocks = [&](const Bytes& second, uint32_t value) {
    qv::render::DocumentBlocks b;
    b.first.assign(first.begin(), first.end());
    b.second.assign(second.begin(), second.end());
    b.values[0] = value;
    return b;
  };
  const struct {
    const char* name;
    bool documentMarks, applicationMarks;  // how the first document is marked
    bool secondHasInformation;             // the second document's own marking block, or none at all
    Bytes expected;
    uint32_t spoolToFile, valueA;
  } cases[] = {
      {"the document's marking block", true, false, false, {}, 0, 0},
      {"the application's marking block", false, true, false, {}, 0, 0},
      {"the application's block, then a document's own", false, true, true, other, 1, 9},
      {"a document's block, then another's", true, false, true, other, 1, 9},
  };
  for (const auto& c : cases) {
    EscapeJob job(Numbers{{1339, 0}});
    job.device.documentBlocks = blocks(c.documentMarks ? marking : Bytes{}, 7);
    job.device.userStrings = strings;
    if (c.applicationMarks) { ASSERT_EQ(job.Call(HandleDataBlockEscape, DataBlock(16, 16)), 1u) << c.name; }
    job.StartDoc();
    job.Page();
    // Checks the starting point: the first document really went to the marking pass. Without that,
    // finding the second one unmarked would prove nothing about the blocks being dropped.
    ASSERT_EQ(job.record->jobSettings.spoolToFile, 1u) << c.name;
    job.EndDoc();

    // Takes the information away from the device before the second StartDoc, so anything still
    // found afterwards can only come from the record that both documents share.
    job.device.documentBlocks.reset();
    job.device.userStrings.reset();
    if (c.secondHasInformation) {
      job.device.documentBlocks = blocks(other, 9);
      job.device.userStrings = qv::render::JobUserStrings{};
    }
    job.StartDoc();
    job.Page();
    const PrivateEscapeState& s = job.record->privateEscapes;
    EXPECT_EQ(Bytes(s.dataBlock, s.dataBlock + s.dataBlockSize), c.expected) << c.name;
    const Bytes firstBlock(s.firstDataBlock, s.firstDataBlock + s.firstDataBlockSize);
    EXPECT_EQ(firstBlock, c.secondHasInformation ? first : Bytes{}) << c.name;
    EXPECT_EQ(job.record->jobSettings.spoolToFile, c.spoolToFile) << c.name;
    EXPECT_EQ(job.record->jobSettings.documentValueA, c.valueA) << c.name;
    EXPECT_EQ(std::u16string(job.record->jobUserStrings.item2), u"") << c.name;
    job.EndDoc();
  }
}

// ---- job-information texts ----------------------------------------------------------------------

Bytes Text(const std::string& text, bool terminated = true) {
  // With the terminator, an empty text becomes a single zero byte and not an empty buffer. The
  // tests use both forms, and both must be refused.
  Bytes b(text.begin(), text.end());
  if (terminated) b.push_back(0);
  return b;
}

TEST_F(PrivateEscapesTest, JobTextsAreCutToTheirLimitsAndPasscodesKeptOnlyAsDigests) {
  EscapeJob job;
  // Sets the owner's limit at 32, so of the hundred characters sent below exactly the first 32 are
  // kept.
  job.device.itemLengths["PJLInfo JOAU"] = 32;
  const JobInfoStrings& s = job.record->jobInfoStrings;
  EXPECT_EQ(job.Call(HandleJobOwnerNameEscape, Text("owner")), 0u) << "the interface is off";
  job.Enable();
  const std::string hundred(100, 'o');
  ASSERT_EQ(job.Call(HandleJobOwnerNameEscape, Text(hundred)), 1u);
  EXPECT_EQ(std::string(s.owner), hundred.substr(0, 32));
  EXPECT_EQ(s.present, kJobInfoOwner);

  // Without "ACID" the account id follows the device type.
  const std::string account(40, '7');
  // The same 40 digits are sent again and again while the limit changes: 24 by default, 8 once the
  // device type is a printer, and all 40 when the item length of 64 is known. The last case shows
  // that a known item length takes precedence over the device type.
  ASSERT_EQ(job.Call(HandleAccountIdEscape, Text(account)), 1u);
  EXPECT_EQ(std::string(s.accountId).size(), 24u);
  job.device.features["pfsst_DeviceType"] = "Printer";
  ASSERT_EQ(job.Call(HandleAccountIdEscape, Text(account)), 1u);
  EXPECT_EQ(std::string(s.accountId).size(), 8u);
  ASSERT_EQ(job.Call(HandleAccountNameEscape, Text(account)), 1u);
  EXPECT_EQ(std::string(s.accountName).size(), 12u);
  job.device.itemLengths["PJLInfo ACID"] = 64;
  ASSERT_EQ(job.Call(HandleAccountIdEscape, Text(account)), 1u);
  EXPECT_EQ(std::string(s.accountId), account);
  ASSERT_EQ(job.Call(HandleLoginUserNameEscape, Text(std::string(300, 'u'))), 1u);
  EXPECT_EQ(std::string(s.loginUser).size(), 255u);
  ASSERT_EQ(job.Call(HandleDaidEscape, Text("D1", false)), 1u) << "a text without terminator ends with the input";
  EXPECT_EQ(std::string(s.daid), "D1");

  ASSERT_EQ(job.Call(HandleOwnerSecretEscape, Text("secret-code-123")), 1u);
  const std::string digest(s.ownerSecret);
  EXPECT_EQ(digest.size(), 16u);
  EXPECT_EQ(digest.find("secret"), std::string::npos);
  // This text is exactly the first 12 characters of the 15 sent before. Equal digests show that
  // the rest is ignored, and also that owner and account passcodes are digested alike, so the
  // field they belong to plays no part.
  ASSERT_EQ(job.Call(HandleAccountSecretEscape, Text("secret-code-")), 1u);
  EXPECT_EQ(std::string(s.accountSecret), digest) << "a passcode counts its first 12 characters";
  ASSERT_EQ(job.Call(HandleAccountSecretEscape, Text("other")), 1u);
  EXPECT_NE(std::string(s.accountSecret), digest);
  // One bit per text: owner, account id, account name, login user, DAID and the two passcodes make
  // seven, so the full set is 0x7F.
  EXPECT_EQ(s.present, 0x7F);
  // SHA-256, its first eight bytes: fixed values a device can compare with.
  const struct {
    const char* secret;
    const char* digest;
  } digests[] = {{"Zq7Wq", "20A460AED5670E9F"}, {"123456789012", "2A33349E7E606A8A"}, {"123456789013", nullptr}};
  char out[kJobInfoSecretDigestSize];
  for (const auto& d : digests) {
    // Fills the buffer with letters first, so the terminator checked at index 16 must have been
    // written by the call. The eight digest bytes become 16 characters, which puts the terminator
    // right behind them.
    std::memset(out, 'x', sizeof out);
    DigestJobInfoSecret(d.secret, out);
    ASSERT_EQ(out[16], 0) << d.secret;
    if (d.digest) EXPECT_STREQ(out, d.digest);
    else EXPECT_STRNE(out, "2A33349E7E606A8A") << "one digit apart";
  }

  EXPECT_EQ(job.Call(HandleJobOwnerNameEscape, Text("")), R(-1));
  EXPECT_EQ(job.Call(HandleJobOwnerNameEscape, {}), R(-1));
  EXPECT_EQ(std::string(s.owner), hundred.substr(0, 32)) << "kept through refusals";
  // The text escapes need the driver's own feature set.
  job.device.features["PDLKind"] = "PS";
  EXPECT_EQ(job.Call(HandleJobOwnerNameEscape, Text("other")), 0u);
}

TEST_F(PrivateEscapesTest, ATextCutAtItsLimitKeepsDoubleByteCharactersWhole) {
  // Code page 932 is a double-byte one in which 0x81 and 0x82 open a two-byte character. It has to
  // be set before any text is cut, because the cut depends on where characters begin.
  machine().SetKnob("acp", "932");
  const std::string kana = "\x82\xA0";
  const struct {
    std::string text;
    std::size_t limit, kept;
  } cases[] = {
      {"a" + kana + kana, 2, 1},  // the limit falls inside the first kana
      {"a" + kana + kana, 3, 3},
      {kana + kana, 3, 2},
      {"ab\x82", 3, 2},  // a first byte without its second
      {"abc", 5, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(CutTextLength(c.text, c.limit), c.kept) << c.limit;
  EscapeJob job;
  // The text is six bytes: two letters and two kana. A limit of 5 falls between the bytes of the
  // second kana, so the cut goes back to 4.
  job.device.itemLengths["PJLInfo JOAU"] = 5;
  job.Enable();
  ASSERT_EQ(job.Call(HandleJobOwnerNameEscape, Text("ab" + kana + kana)), 1u);
  EXPECT_EQ(std::string(job.record->jobInfoStrings.owner), "ab" + kana);
  // A lone first byte keeps nothing: refused like an empty text, the stored ones left alone.
  for (ApplicationEscapeHandler handler : {HandleJobOwnerNameEscape, HandleOwnerSecretEscape}) {
    // A copy taken for each handler, because the refusal must leave both the stored text and the
    // presence bits as they were. The passcode handler is included to show that it cuts before it
    // digests.
    const JobInfoStrings before = job.record->jobInfoStrings;
    EXPECT_EQ(job.Call(handler, Text("\x81")), R(-1));
    EXPECT_EQ(job.record->jobInfoStrings.present, before.present);
    EXPECT_EQ(std::string(job.record->jobInfoStrings.owner), std::string(before.owner));
  }
}

// ---- pieces of inserted images ----------------------------------------------------------------------

TEST_F(PrivateEscapesTest, ImagePiecesAreFollowedByOffsetAndId) {
  struct Step {
    DWORD total, offset, size;
    WORD id;
    WORD answer;
    WORD running;
  };
  const struct {
    const char* name;
    WORD counterBefore;
    std::vector<Step> steps;
  } cases[] = {
      {"in order", 0, {{100, 0, 40, 0, 1, 1}, {100, 40, 40, 1, 1, 1}, {100, 80, 20, 1, 1, 0}}},
      {"a first piece needs offset 0", 0, {{100, 10, 40, 0, 0, 0}}},
      {"a first piece needs id 0", 0, {{100, 0, 40, 5, 0, 0}}},
      {"a wrong offset keeps the image", 0, {{100, 0, 40, 0, 1, 1}, {100, 50, 40, 1, 0, 1}, {100, 40, 60, 1, 1, 0}}},
      {"another id drops it", 0, {{100, 0, 40, 0, 1, 1}, {100, 40, 40, 2, 0, 0}, {100, 0, 100, 0, 2, 0}}},
      {"an overshoot keeps it running", 0, {{100, 0, 60, 0, 1, 1}, {100, 60, 60, 1, 0, 1}, {100, 0, 10, 7, 0, 0}}},
      {"the counter restarts after 0x3FFF", 0x3FFF, {{10, 0, 10, 0, 1, 0}}},
      {"one piece", 0x3FFE, {{10, 0, 10, 0, 0x3FFF, 0}}},
  };
  for (const auto& c : cases) {
    PrivateEscapeState s{};
    // Ids run from 1 to 0x3FFF and then start again at 1. They skip 0 because that value marks a
    // first piece and also the state in which no image is running.
    s.imageIdCounter = c.counterBefore;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      EXPECT_EQ(TrackImagePart(&s, step.total, step.offset, step.size, step.id), step.answer) << c.name << " " << i;
      EXPECT_EQ(s.runningImageId, step.running) << c.name << " " << i;
    }
  }
}

// ---- inserted images ---------------------------------------------------------------------------------

// A 0x1072 block: parameter record at 4, image record at 40, bitmap header at 72, colour table, clip,
// then the data.
struct InsertBlock {
  // The defaults describe a complete one-piece image of six bytes. The piece size is independent
  // of data.size(), so a case can announce a length that the block does not hold.
  DWORD total = 6, offset = 0, piece = 6;
  WORD id = 0, rotation = 0;
  SHORT x = 10, y = 20;
  WORD destinationWidth = 0, destinationHeight = 0, width = 4, height = 2;
  WORD bitCount = 24;
  DWORD compression = kInsertRunLength, coloursUsed = 0, colourTableEntries = 0, rop = kInsertSourceCopy;
  std::vector<SHORT> clip;
  Bytes data = Bytes(6, 0xAB);

  // Lays the block out in the order the handler expects and fills in the offsets as the parts are
  // appended. By default the headers take 72 + 40 = 112 bytes, so the data starts at 112 and the
  // block is 118 long. A clip of four values takes eight bytes at 112 and moves the data to 120,
  // and a 256-entry colour table would move it to 1136.
  Bytes Build() const {
    Bytes b(72 + 40 + colourTableEntries * 4, 0);
    auto put32 = [&](std::size_t at, DWORD v) { qv::StoreLE<DWORD>(b.data() + at, v); };
    auto put16 = [&](std::size_t at, WORD v) { qv::StoreLE<WORD>(b.data() + at, v); };
    put32(8, 40);
    put32(12, total);
    put32(16, offset);
    put32(20, piece);
    put16(24, id);
    put16(26, rotation);
    put16(44, static_cast<WORD>(x));
    put16(46, static_cast<WORD>(y));
    put16(48, destinationWidth);
    put16(50, destinationHeight);
    put16(56, width);
    put16(58, height);
    put32(68, rop);
    put32(64, 72);
    put32(72, 40);
    put32(76, width);
    put32(80, height);
    put16(86, bitCount);
    put32(88, compression);
    put32(104, coloursUsed);
    // The table starts at 112, right after the 40-byte bitmap header. An entry is stored as blue,
    // green, red and a spare byte, so red is at offset 2.
    for (DWORD i = 0; i < colourTableEntries; ++i) b[112 + 4 * i + 2] = static_cast<BYTE>(i);  // red = index
    if (!clip.empty()) {
      // The clip offset is taken before the clip is appended, so it points at its first value.
      // Without a clip the field stays 0, which means there is none.
      put32(36, static_cast<DWORD>(b.size()));
      for (SHORT v : clip) b.insert(b.end(), {static_cast<BYTE>(v), static_cast<BYTE>(static_cast<WORD>(v) >> 8)});
    }
    put32(60, static_cast<DWORD>(b.size()));
    b.insert(b.end(), data.begin(), data.end());
    // Written last, because the block size has to count the clip and the data.
    put32(0, static_cast<DWORD>(b.size()));
    return b;
  }
};

// An open page of the newest level with the interface on.
struct InsertJob : EscapeJob {
  // The order matters: the interface has to be on before an insert is accepted, and there must be
  // an open page, as an insert between StartDoc and StartPage is refused. The page is left open
  // for the test and closed by Ops.
  InsertJob() {
    Enable();
    StartDoc();
    DrvStartPageImpl(&surface);
  }
  ULONG Insert(const InsertBlock& block) { return Call(HandleInsertImageEscape, block.Build()); }
  // The page's operators.
  std::vector<std::string> Ops() {
    // Closes the page and the document, so it can be called once and nothing may be inserted after
    // it. The full list stays in records for tests that also look for errors or job-level records.
    DrvSendPageImpl(&surface);
    records = EndDoc();
    std::vector<std::string> ops;
    bool inPage = false;
    for (const auto& r : records) {
      // The end of a page is tested before an operator is added and the start after it, so neither
      // of those two records gets into the list.
      if (r.kind == "EP") inPage = false;
      if (inPage) ops.push_back(r.fields.empty() ? r.kind : r.kind + " " + r.fields);
      if (r.kind == "AI") inPage = true;
    }
    return ops;
  }
  std::vector<qv::device::QntRecord> records;
};

// Looks at the first operator of the given kind. "missing" means there is no such operator, while
// an empty string means it is there but lacks the field, so a test can tell a refused image from
// an incomplete one.
std::string FieldOf(const std::vector<std::string>& ops, const std::string& kind, const std::string& name) {
  for (const std::string& op : ops) {
    if (op.rfind(kind + " ", 0) != 0) continue;
    // The space in front of the name keeps a short field from matching the tail of a longer one.
    // For "Cq x=10 y=20" and x the match is at 2, the value starts two characters plus the name's
    // length later, at 5, and ends at the next space: "10".
    const std::size_t at = op.find(" " + name + "=");
    if (at == std::string::npos) return {};
    const std::string rest = op.substr(at + name.size() + 2);
    return rest.substr(0, rest.find(' '));
  }
  return "missing";
}

TEST_F(PrivateEscapesTest, AnInsertedImageTakesItsMethodAndFormatFromItsCompression) {
  const struct {
    const char* name;
    DWORD compression;
    WORD bits;
    DWORD coloursUsed, tableEntries;
    ULONG answer;
    const char* method;
    const char* format;
    const char* entries;
  } cases[] = {
      {"JPEG", kInsertJpeg, 24, 0, 0, 1, "4", "5", ""},
      {"own code, 24 bits", kInsertRunLength, 24, 0, 0, 1, "8", "4", ""},
      {"own code, 8 bits, colours used 0", kInsertRunLength, 8, 0, 256, 1, "8", "15", "256"},
      {"own code, 8 bits, 300 colours used", kInsertRunLength, 8, 300, 256, 1, "8", "15", "256"},
      {"own code, 8 bits, 3 colours", kInsertRunLength, 8, 3, 3, 1, "8", "15", "3"},
      {"own code, 16 bits", kInsertRunLength, 16, 0, 0, R(-5), "", "", ""},
      {"own code, 8 bits, table past the block", kInsertRunLength, 8, 0, 10, R(-5), "", "", ""},
      {"bit fields", 3, 24, 0, 0, R(-3), "", "", ""},
  };
  for (const auto& c : cases) {
    InsertJob job;
    InsertBlock block;
    block.compression = c.compression;
    block.bitCount = c.bits;
    block.coloursUsed = c.coloursUsed;
    block.colourTableEntries = c.tableEntries;
    EXPECT_EQ(job.Insert(block), c.answer) << c.name;
    const auto ops = job.Ops();
    // A refused image must leave no trace on the page. Any field name would do here, since the
    // helper answers "missing" as soon as there is no operator of that kind.
    if (c.answer != 1) {
      EXPECT_EQ(FieldOf(ops, "Cq", "x"), "missing") << c.name;
      continue;
    }
    EXPECT_EQ(FieldOf(ops, "Cq", "method"), c.method) << c.name;
    EXPECT_EQ(FieldOf(ops, "Cq", "format"), c.format) << c.name;
    EXPECT_EQ(FieldOf(ops, "Cq", "size"), "6") << c.name;
    EXPECT_EQ(FieldOf(ops, "Cq", "x"), "10") << c.name;
    // 204 is 0xCC, the raster code of a plain source copy.
    EXPECT_EQ(FieldOf(ops, "AL", "value"), "204") << c.name;
    if (*c.entries) {
      EXPECT_EQ(FieldOf(ops, "AV", "entries"), c.entries) << c.name;
      // The palette in the job takes three bytes per entry against four in the block, so 256
      // entries give a length of 768. Both 0 and 300 colours used end up at 256, the most that 8
      // bits can index.
      EXPECT_EQ(FieldOf(ops, "AV", "length"), std::to_string(3 * std::stoi(c.entries))) << c.name;
    }
  }
}

TEST_F(PrivateEscapesTest, TheImageMatrixTurnsAndScalesToTheDestination) {
  const struct {
    WORD rotation;
    std::vector<float> matrix;
  } cases[] = {
      {0, {0.5f, 0, 0, 0.5f, 0, 0}},
      {90, {0, -0.5f, 0.5f, 0, 0, 50}},
      {180, {-0.5f, 0, 0, -0.5f, 100, 50}},
      {270, {0, 0.5f, -0.5f, 0, 100, 0}},
  };
  for (const auto& c : cases) {
    InsertImageBlock block{};
    block.width = 100;
    block.height = 50;
    block.destinationWidth = 200;
    block.destinationHeight = 100;
    block.rotation = c.rotation;
    float m[6];
    // The scale is source over destination, here 100 / 200 and 50 / 100, so the matrix leads from
    // the destination back to the image. At 180 degrees the far corner (200, 100) gives -0.5 * 200
    // + 100 = 0 and -0.5 * 100 + 50 = 0, the image's origin.
    InsertImageMatrix(block, m);
    EXPECT_EQ(std::vector<float>(m, m + 6), c.matrix) << c.rotation;
  }
  InsertImageBlock unscaled{};
  unscaled.width = 100;
  unscaled.height = 50;
  // Just the width is given and the height stays 0. Half a destination size does not count as one,
  // so the matrix is the identity and there is no division by 0.
  unscaled.destinationWidth = 200;
  float m[6];
  InsertImageMatrix(unscaled, m);
  EXPECT_EQ(std::vector<float>(m, m + 6), (std::vector<float>{1, 0, 0, 1, 0, 0}));
}

TEST_F(PrivateEscapesTest, AJpegInTwoPiecesIsOneHeaderAndBothPiecesUnchanged) {
  InsertJob job;
  ASSERT_EQ(job.record->state.pageColourMode, 0) << "an automatic page";
  InsertBlock first;
  first.compression = kInsertJpeg;
  first.total = 10;
  first.piece = 6;
  first.data = {0xFF, 0xD8, 1, 2, 3, 4};
  first.clip = {5, 6, 300, 400};
  ASSERT_EQ(job.Insert(first), 1u);
  // An inserted image settles an automatic page as colour and stops the collecting for the
  // two-colour check, as the next line shows.
  EXPECT_EQ(job.record->state.pageColourMode, 2);
  EXPECT_EQ(job.record->state.twoColourState.collecting, 0u);
  InsertBlock second = first;
  second.offset = 6;
  second.piece = 4;
  // The id is the answer to the first insert. The offset of 6 equals the bytes already sent, and 6
  // + 4 completes the total of 10.
  second.id = 1;
  second.data = {5, 6, 0xFF, 0xD9};
  second.clip.clear();
  ASSERT_EQ(job.Insert(second), 1u);
  const auto ops = job.Ops();
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const std::string& op) { return op.rfind("Cq", 0) == 0; }), 1);
  EXPECT_EQ(FieldOf(ops, "AB", "left"), "5");
  EXPECT_EQ(FieldOf(ops, "AB", "bottom"), "400");
  // The header goes out with the first piece but already declares the total of 10 and not that
  // piece's 6. The reader counts on those bytes, which is why an image cut short has to be filled
  // up.
  EXPECT_EQ(FieldOf(ops, "Cq", "size"), "10");
  EXPECT_NE(PrinterBytes().find(std::string("\xFF\xD8\x01\x02\x03\x04\x05\x06\xFF\xD9", 10)), std::string::npos);
}

// The lines the driver traced that tell of an image cut short.
std::vector<std::u16string> CutImageLines() {
  std::vector<std::u16string> lines;
  // The recorder keeps the calls of the whole test, so callers compare the number of lines before
  // and after a step. The function name is checked first because texts[0] is read only for the
  // debug output call.
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "OutputDebugStringW" && call.texts[0].find(u"inserted image was cut short") != std::u16string::npos)
      lines.push_back(call.texts[0]);
  return lines;
}

// Passes every write on to the job's sink but refuses the one carrying exactly `refused`.
class DataRefusingSink : public qv::render::ByteSink {
 public:
  DataRefusingSink(qv::render::ByteSink* to, std::vector<uint8_t> refused) : to_(to), refused_(std::move(refused)) {}

 protected:
  int32_t Overflow(const uint8_t* data, uint32_t length) override {
    // The length is compared first, which keeps std::equal within the stored bytes. The header and
    // other writes differ from the image data and pass through, so the failure comes after the
    // header is already out.
    if (length == refused_.size() && std::equal(data, data + length, refused_.begin())) return -1;
    return to_->WriteBytes(data, length);
  }

 private:
  qv::render::ByteSink* to_;
  std::vector<uint8_t> refused_;
};

// An image whose pieces stop coming is made up to the size its header declared, so the rest of the
// page and the job still read; a later piece of it is refused, and the cut is traced.
TEST_F(PrivateEscapesTest, AnImageCutShortIsMadeUpToItsDeclaredSize) {
  InsertBlock first;
  first.compression = kInsertJpeg;
  first.total = 10;
  first.piece = 6;
  first.data = {0xFF, 0xD8, 1, 2, 3, 4};
  InsertBlock second = first;
  second.offset = 6;
  second.piece = 4;
  second.id = 1;
  second.data = {5, 6, 0xFF, 0xD9};
  const struct {
    const char* name;
    std::function<void(InsertJob&)> cut;
    int images;  // Cq headers on the first page
  } cases[] = {
      {"the page ends",
       [](InsertJob& job) {
         DrvSendPageImpl(&job.surface);
         DrvStartPageImpl(&job.surface);
       },
       1},
      {"another image starts",
       [&first](InsertJob& job) {
         // A first piece carries id 0, which does not match the running image. The tracking
         // therefore drops that image and refuses the piece, and only when it is sent again does
         // it start image number 2.
         EXPECT_EQ(job.Insert(first), R(-4));
         EXPECT_EQ(job.Insert(first), 2u) << "sent again, it is the next image";
       },
       2},
      {"something is drawn",
       [](InsertJob& job) {
         RECTL rect{0, 0, 8, 8};
         DrvBitBltImpl(&job.surface, 0, 0, 0, 0, &rect, 0, 0, 0, 0, 0xAAAA);
       },
       1},
  };
  for (const auto& c : cases) {
    InsertJob job;
    ASSERT_EQ(job.Insert(first), 1u) << c.name;
    const std::size_t traced = CutImageLines().size();
    c.cut(job);
    // Read straight after the cut and before any more inserts. In the second case another image is
    // running by now and will be cut short in its turn, which could add a line of its own.
    const auto lines = CutImageLines();
    ASSERT_EQ(lines.size(), traced + 1) << c.name;
    EXPECT_EQ(lines.back(), u"qv: an inserted image was cut short; its last 4 bytes were written as zeros\n") << c.name;
    EXPECT_EQ(job.Insert(second), R(-4)) << c.name;
    EXPECT_EQ(job.record->privateEscapes.runningImageId, 0) << c.name;
    const auto ops = job.Ops();
    for (const auto& r : job.records) EXPECT_NE(r.kind, "error") << c.name << ": " << r.fields;
    EXPECT_EQ(std::count_if(job.records.begin(), job.records.end(), [](const auto& r) { return r.kind == "EB"; }), 1)
        << c.name;
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const std::string& op) { return op.rfind("Cq", 0) == 0; }),
              c.images)
        << c.name;
    // The length is given explicitly because the text contains zero bytes, at which a plain string
    // would end. Six bytes arrived out of 10, so four zeros must follow them directly.
    EXPECT_NE(PrinterBytes().find(std::string("\xFF\xD8\x01\x02\x03\x04\0\0\0\0", 10)), std::string::npos)
        << c.name << ": the missing bytes are zeros";
    EXPECT_EQ(PrinterBytes().find(std::string("\x05\x06\xFF\xD9", 4)), std::string::npos) << c.name;
  }
  // The job ends with an image short of its bytes.
  {
    InsertJob job;
    ASSERT_EQ(job.Insert(first), 1u);
    // The page is deliberately not sent first, so ending the document has to fill up the image by
    // itself.
    const auto records = job.EndDoc();
    for (const auto& r : records) EXPECT_NE(r.kind, "error") << r.fields;
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.kind == "EB"; }), 1);
  }
  // A first piece that cannot be written is not counted: the next one starts the image again.
  {
    InsertJob job;
    qv::render::QntWriter* writer = job.record->output.writer;
    // Without a writer the insert fails before its header is out, so nothing is owed. The counter
    // stays at 0, and the repeated first piece gets id 1 again, the id that the second piece
    // carries.
    job.record->output.writer = nullptr;
    EXPECT_EQ(job.Insert(first), R(-1));
    job.record->output.writer = writer;
    EXPECT_EQ(job.record->privateEscapes.runningImageId, 0);
    EXPECT_EQ(job.record->privateEscapes.imageIdCounter, 0);
    EXPECT_EQ(job.Insert(first), 1u);
    EXPECT_EQ(job.Insert(second), 1u);
  }
  // A first piece whose bytes are refused once its header is out: the header declared the image's
  // size, so the image stays owed and is made up at the page's end; no later piece continues it.
  {
    InsertJob job;
    qv::render::QntWriter* writer = job.record->output.writer;
    qv::render::ByteSink* real = writer->sink;
    DataRefusingSink refusing(real, first.data);
    writer->sink = &refusing;
    EXPECT_EQ(job.Insert(first), R(-1));
    // The real sink must be back before the page ends, so that the zeros can be written. It also
    // has to happen before the block closes, as refusing is a local that goes away before the job
    // does.
    writer->sink = real;
    EXPECT_NE(job.record->privateEscapes.runningImageId, 0);
    EXPECT_EQ(job.Insert(second), R(-4)) << "its second piece has nothing to follow";
    const auto ops = job.Ops();
    for (const auto& r : job.records) EXPECT_NE(r.kind, "error") << r.fields;
    EXPECT_EQ(std::count_if(job.records.begin(), job.records.end(), [](const auto& r) { return r.kind == "EB"; }), 1);
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const std::string& op) { return op.rfind("Cq", 0) == 0; }), 1);
    EXPECT_EQ(FieldOf(ops, "Cq", "size"), "10");
    EXPECT_EQ(PrinterBytes().find(std::string("\x05\x06\xFF\xD9", 4)), std::string::npos);
  }
  // A first piece larger than the image it announces is refused with nothing written: the page's
  // end owes nothing for it, or its zeros would be read as the stream. The image stays running, so
  // a later piece of it is refused as well.
  {
    InsertJob job;
    InsertBlock tooLarge = first;
    tooLarge.total = 4;
    EXPECT_EQ(job.Insert(tooLarge), R(-4));
    EXPECT_NE(job.record->privateEscapes.runningImageId, 0);
    // Uses the id that is really running, so the refusal cannot be put down to a wrong id. This
    // changes the shared second piece, which works because this is the last block to use it.
    second.id = job.record->privateEscapes.runningImageId;
    EXPECT_EQ(job.Insert(second), R(-4));
    const std::size_t traced = CutImageLines().size();
    const auto ops = job.Ops();
    EXPECT_EQ(CutImageLines().size(), traced) << "no cut image is traced";
    for (const auto& r : job.records) EXPECT_NE(r.kind, "error") << r.fields;
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const std::string& op) { return op.rfind("Cq", 0) == 0; }), 0);
    EXPECT_EQ(std::count_if(job.records.begin(), job.records.end(), [](const auto& r) { return r.kind == "EB"; }), 1);
  }
}

TEST_F(PrivateEscapesTest, HostileInsertBlocksAreRefusedBeforeAnythingIsWritten) {
  auto with = [](auto change) {
    InsertBlock b;
    change(b);
    return b.Build();
  };
  // Takes the block by value, so the shared good block stays as it is and each case differs from
  // it in one field.
  auto poke = [](Bytes b, std::size_t at, DWORD v) {
    qv::StoreLE<DWORD>(b.data() + at, v);
    return b;
  };
  const Bytes good = InsertBlock{}.Build();
  // The wrapping offsets are chosen so that a 32-bit sum would look harmless. 0xFFFFFFF0 plus the
  // 32 bytes of the image record gives 16, 0xFFFFFFFF plus 6 data bytes gives 5, and 0xFFFFFFFC
  // plus an 8-byte clip gives 4, all inside the 118-byte block. The cases that point one part over
  // another stay within the block, so a check of the end alone would let them through.
  const struct {
    const char* name;
    Bytes block;
    ULONG answer;
  } cases[] = {
      {"block size past the input", poke(good, 0, static_cast<DWORD>(good.size() + 1)), R(-5)},
      {"block size below its records", poke(good, 0, 30), R(-5)},
      {"image record past the block", poke(good, 8, static_cast<DWORD>(good.size() - 8)), R(-5)},
      {"image record offset wraps", poke(good, 8, 0xFFFFFFF0), R(-5)},
      {"data past the block", poke(good, 60, static_cast<DWORD>(good.size() - 2)), R(-5)},
      {"bitmap header past the block", poke(good, 64, static_cast<DWORD>(good.size() - 20)), R(-5)},
      {"bitmap header size past the block", poke(good, 72, 0x10000), R(-5)},
      {"bitmap header too small", poke(good, 72, 12), R(-5)},
      {"clip past the block", poke(good, 36, static_cast<DWORD>(good.size() - 4)), R(-5)},
      {"piece above 65280", with([](InsertBlock& b) { b.total = b.piece = 65281; }), R(-5)},
      {"piece of 0", with([](InsertBlock& b) { b.piece = 0; }), R(-5)},
      {"total of 0", with([](InsertBlock& b) { b.total = 0; }), R(-5)},
      {"negative piece", with([](InsertBlock& b) { b.piece = 0xFFFFFFFF; }), R(-5)},
      {"rotation 45", with([](InsertBlock& b) { b.rotation = 45; }), R(-5)},
      {"inverted clip", with([](InsertBlock& b) { b.clip = {100, 0, 50, 10}; }), R(-5)},
      {"image size unlike the header", poke(good, 76, 5), R(-5)},
      {"reserved value set", poke(good, 52, 1), R(-5)},
      {"empty image", with([](InsertBlock& b) { b.width = 0; }), R(-5)},
      {"too short for a size", Bytes{1, 2, 3}, R(-5)},
      {"data offset wraps", poke(good, 60, 0xFFFFFFFF), R(-5)},
      {"bitmap header size wraps", poke(good, 72, 0xFFFFFFF0), R(-5)},
      {"clip offset wraps", poke(good, 36, 0xFFFFFFFC), R(-5)},
      {"300 colours used reach past the block",
       with([](InsertBlock& b) {
         // 300 colours are capped at 256 entries, which would end at 112 + 1024 = 1136. With 200
         // entries and six data bytes the block is 918 long, so the table is still too short after
         // the cap.
         b.bitCount = 8;
         b.coloursUsed = 300;
         b.colourTableEntries = 200;
       }),
       R(-5)},
      {"image record over the parameters", poke(good, 8, 20), R(-5)},
      {"data over the bitmap header", poke(good, 60, 72), R(-5)},
      {"clip over the image record", poke(good, 36, 48), R(-5)},
      {"top-down bitmap", poke(good, 80, static_cast<DWORD>(-2)), R(-5)},
      {"total above 64 MiB", with([](InsertBlock& b) { b.total = 0xFFFFFFFF; }), R(-5)},
      {"another raster operation", with([](InsertBlock& b) { b.rop = 0x00660046; }), 0},
      {"out of sequence", with([](InsertBlock& b) { b.offset = 6; }), R(-4)},
  };
  for (const auto& c : cases) {
    InsertJob job;
    const PrivateEscapeState before = job.record->privateEscapes;
    EXPECT_EQ(job.Call(HandleInsertImageEscape, c.block), c.answer) << c.name;
    // Besides the answer, a refused block must use up no image id and leave an automatic page
    // undecided. Otherwise the next valid image would get an unexpected number, or the page would
    // print in colour for an image it does not hold.
    EXPECT_EQ(job.record->privateEscapes.imageIdCounter, before.imageIdCounter) << c.name;
    EXPECT_EQ(job.record->state.pageColourMode, 0) << c.name;
    const auto ops = job.Ops();
    EXPECT_EQ(FieldOf(ops, "Cq", "x"), "missing") << c.name;
  }
  // Between StartDoc and StartPage there is no page for it, and the job stays whole.
  {
    // A plain EscapeJob, because InsertJob would already have opened a page. The page printed
    // afterwards shows that the refused insert left the document usable.
    EscapeJob job;
    job.Enable();
    job.StartDoc();
    EXPECT_EQ(job.Call(HandleInsertImageEscape, good), R(-1));
    job.Page();
    const auto records = job.EndDoc();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.kind == "EB"; }), 1);
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.kind == "Cq"; }), 0);
  }
  // Not offered: the interface off, or attribute 1333 set.
  EscapeJob off;
  EXPECT_EQ(off.Call(HandleInsertImageEscape, good), 0u);
  // Here the interface is on and attribute 1333 alone withholds the function. The answer is the
  // same 0 as with the interface off, so an application cannot tell the two apart.
  EscapeJob journal(Numbers{{1333, 1}});
  journal.Enable();
  EXPECT_EQ(journal.Call(HandleInsertImageEscape, good), 0u);
}

}  // namespace
