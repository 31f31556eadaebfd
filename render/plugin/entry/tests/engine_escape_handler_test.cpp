/*
 * Sends escapes to DrvEscapeImpl on a hand-built engine record and checks the answer, the output
 * bytes and the record fields that changed. Requests normally go through the fixture's Escape,
 * which passes heap buffers of the exact size asked for, so an access past the end is caught.
 * Option and attribute values come from a scripted model. Page operators go to a scripted
 * transform that logs its steps through the global g_calls, which points at the fixture's log
 * while a test runs. Tests set the record's state flags before a call, because the answer of the
 * sheet and page escapes depends on the open job, sheet and page.
 */
#include "render/plugin/entry/engine_escape_handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "render/engine/encoder/tests/byte_sinks.h"
#include "render/engine/private_escapes.h"
#include "render/engine/writer/qnt_writer.h"
#include "render/plugin/entry/tests/render_attribute_fixture.h"

namespace qv::test {
namespace {

// The refusal answer as the ULONG that the entry returns. It is distinct from 0, which several
// escapes use for "not supported" or for an invalid record.
constexpr ULONG kMinus1 = static_cast<ULONG>(-1);

// Escape buffers hold little-endian values whatever the host's byte order: 3 becomes the bytes 3,
// 0, 0, 0.
std::vector<BYTE> Dword(DWORD value) {
  std::vector<BYTE> bytes(4);
  StoreLE<DWORD>(bytes.data(), value);
  return bytes;
}
std::vector<BYTE> Word(WORD value) {
  std::vector<BYTE> bytes(2);
  StoreLE<WORD>(bytes.data(), value);
  return bytes;
}

// What a scripted page transform was asked to do.
struct TransformCalls {
  float width = 0, height = 0;
  std::vector<std::string> steps;
  // Counted from 0, so 0 fails the first step. The default of -1 matches no step.
  int failAt = -1;  // the step number that fails
  const std::vector<uint8_t>* stream = nullptr;  // when set, its size at the first step is kept
  std::size_t streamAtFirstStep = 0;
};
// The scripted operations are plain function pointers and cannot carry a pointer to the test, so
// they reach the log through this global.
TransformCalls* g_calls = nullptr;

// Logs one operation and gives its result. The stream size is taken before the first entry is
// added, so it shows what had been written before the escape's first operator.
int Step(const std::string& step) {
  if (g_calls->steps.empty() && g_calls->stream) g_calls->streamAtFirstStep = g_calls->stream->size();
  g_calls->steps.push_back(step);
  // After the push, the size minus one is the index of the step just logged. It is compared with
  // failAt.
  return static_cast<int>(g_calls->steps.size()) - 1 == g_calls->failAt ? -1 : 0;
}

// A page transform that draws nothing. It writes its arguments into the log as text and returns
// fixed, recognisable values, so a test can compare the exact order of the steps.
const PageTransformOps kScriptedTransform = {
    [](RenderPdev*, float width, float height, LONG transform[6]) {
      g_calls->width = width;
      g_calls->height = height;
      // Fills the transform with 10 to 15. A later "matrix 10..15" step therefore proves that
      // these saved values were given back.
      for (int i = 0; i < 6; ++i) transform[i] = 10 + i;
      return Step("sheet size");
    },
    [](RenderPdev*, BOOL origin) { return Step(origin ? "reset clip and origin" : "reset clip"); },
    [](RenderPdev*, const LONG transform[6]) {
      return Step("matrix " + std::to_string(transform[0]) + ".." + std::to_string(transform[5]));
    },
    [](RenderPdev*, DWORD bits) { return Step("sheet transform " + std::to_string(bits)); },
    [](RenderPdev*, LONG x, LONG y, DWORD bits) {
      return Step("place " + std::to_string(x) + "," + std::to_string(y) + " bits " + std::to_string(bits));
    },
    [](RenderPdev*, float* x, float* y) {
      *x += 100;
      *y += 200;
      return Step("move point");
    },
};

class EngineEscapeTest : public RenderAttributeTest {
 protected:
  void SetUp() override {
    RenderAttributeTest::SetUp();
    // The record counts as valid with both tags set. The tests invalidate it by clearing either
    // one.
    Record()->tag = Record()->tailTag = kRenderPdevTag;
    devobj_.pdevOEM = pdev_.AsHostPdev();
    // The entry goes from the surface to the DEVOBJ and from there to the record, so the chain has
    // to be complete before the first escape.
    surface_.dhpdev = &devobj_;
    g_calls = &calls_;
  }
  // The transform operations and the part allocator are global and would reach into the next test,
  // so they are put back. The user record is freed while the fixture's record still exists.
  void TearDown() override {
    SetPageTransformOps(nullptr);
    SetUserInfoPartAllocator(nullptr);
    FreeUserInfoRecord(Record());
    g_calls = nullptr;
    RenderAttributeTest::TearDown();
  }

  struct Answer {
    ULONG result;
    std::vector<BYTE> out;
  };
  // Buffers of exactly the sizes given, so that the sanitizers catch any access past them.
  Answer Escape(ULONG code, std::optional<std::vector<BYTE>> in, std::optional<ULONG> outSize) {
    std::vector<BYTE> input = in.value_or(std::vector<BYTE>{});
    // Filled with 0xEE, as is the real buffer below. Bytes that an escape did not write can so be
    // told from zeros that it did write.
    Answer answer{0, std::vector<BYTE>(outSize.value_or(0), 0xEE)};
    // A missing input and an empty one both become a null pointer with size 0. An output size that
    // is left out or 0 is treated the same way.
    std::unique_ptr<BYTE[]> inCopy(in && !input.empty() ? new BYTE[input.size()] : nullptr);
    if (inCopy) std::memcpy(inCopy.get(), input.data(), input.size());
    std::unique_ptr<BYTE[]> outBuffer(outSize && *outSize ? new BYTE[*outSize] : nullptr);
    if (outBuffer) std::memset(outBuffer.get(), 0xEE, *outSize);
    answer.result = DrvEscapeImpl(&surface_, code, static_cast<ULONG>(input.size()), inCopy.get(),
                                  outSize.value_or(0), outBuffer.get());
    if (outBuffer) answer.out.assign(outBuffer.get(), outBuffer.get() + *outSize);
    return answer;
  }
  ULONG Query(WORD code) { return Escape(QUERYESCSUPPORT, Word(code), std::nullopt).result; }

  // Assigns the flags and does not add to them, so an open page or a drawing mark from an earlier
  // case is gone afterwards. Cases that need those add them after this call.
  void OpenSheet() { Record()->state.flags = kJobOpen | kOutputStarted | kSheetOpen; }

  DEVOBJ devobj_{};
  SURFOBJ surface_{};
  TransformCalls calls_;
};

// Asks for each code twice, with a valid and with an invalid record. Only the application escape
// 0x1073 changes its answer, from 0 to -1. The others come from the table.
TEST_F(EngineEscapeTest, QuerySupportAnswersFromTheTableWhetherOrNotTheRecordIsValid) {
  struct Case {
    WORD code;
    ULONG answer;
    ULONG answerWithoutRecord;
  };
  // The application escapes answer from the record (the interface is off): -1 without a valid one.
  const Case cases[] = {{GETTECHNOLOGY, 0x1071, 0x1071}, {SETCOPYCOUNT, 999, 999}, {0x5043, 1, 1},
                        {0x9999, 0, 0},                  {0x1071, 1, 1},           {0x5001, 1, 1},
                        {0x5044, 1, 1},                  {PASSTHROUGH, 0, 0},      {0x1073, 0, static_cast<ULONG>(-1)},
                        {0x5002, 0, 0}};
  for (bool valid : {true, false}) {
    Record()->tag = valid ? kRenderPdevTag : 0;
    for (const Case& c : cases)
      EXPECT_EQ(Query(c.code), valid ? c.answer : c.answerWithoutRecord) << std::hex << c.code << " valid " << valid;
  }
  Record()->tag = kRenderPdevTag;
  // With attribute 1333 set, the copy count is no longer offered. The copy-count test below shows
  // that the escape itself is then refused as well.
  Model().values[1333] = 1;
  EXPECT_EQ(Query(SETCOPYCOUNT), 0u);
  Model().values[1358] = 1;
  EXPECT_EQ(Query(PASSTHROUGH), 1u);
  // Support and execution are separate: the query now answers 1 for PASSTHROUGH, yet sending it to
  // this entry still gives 0.
  EXPECT_EQ(Escape(PASSTHROUGH, Dword(1), 4u).result, 0u);
}

TEST_F(EngineEscapeTest, AnInvalidRecordRefusesEveryOtherEscapeWithError87) {
  // Here the tail tag is the broken one, while the query test broke the leading tag.
  Record()->tailTag = 0;
  SetLastError(0);
  EXPECT_EQ(Escape(0x5043, std::nullopt, 4u).result, 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A null surface is answered with -1, unlike the 0 and error code for an invalid record behind a
  // surface.
  EXPECT_EQ(DrvEscapeImpl(nullptr, 0x5043, 0, nullptr, 0, nullptr), kMinus1);
}

// The request is limited to the range from 1 to the maximum in the printer description: with a
// maximum of 9, 50 becomes 9 and 0 becomes 1. Without a usable maximum the request is ignored and
// the count held before stays, except that a stored 0 still becomes 1.
TEST_F(EngineEscapeTest, SetCopyCountClampsToTheDescriptionsMaximum) {
  struct Case {
    DWORD requested;
    const char* maximum;  // "*MaxValue:" of "Copies", null for none
    DWORD before;
    DWORD stored;
  };
  const Case cases[] = {
      {0, "9", 5, 1},     // 0 becomes 1
      {50, "9", 1, 9},    // clamped
      {3, "9", 1, 3},     //
      {50, nullptr, 4, 4},  // no maximum: the count stays
      {50, "0", 4, 4},      // a maximum of 0 is none
      {0, nullptr, 0, 1},   // a stored 0 still becomes 1
  };
  for (const Case& c : cases) {
    Model().featureKeywords.clear();
    if (c.maximum) Model().AddFeature("Copies", {{"*MaxValue:", c.maximum}});
    Record()->attribute12 = c.before;
    // Removed in each round, so the value compared at the end was written by this escape and is
    // not left from the case before.
    Model().values.erase(12);
    Answer a = Escape(SETCOPYCOUNT, Dword(c.requested), 4u);
    EXPECT_EQ(a.result, 1u) << c.requested;
    EXPECT_EQ(Record()->attribute12, c.stored) << c.requested;
    // The count reported back is the one stored and not the one requested, so a caller can see
    // that it was limited.
    EXPECT_EQ(LoadLE<DWORD>(a.out.data()), c.stored) << c.requested;
    EXPECT_EQ(Model().values[12], static_cast<LONG>(c.stored)) << c.requested;
  }
  // Copies the device counts itself: refused, nothing changes.
  Model().values[1333] = 1;
  Record()->attribute12 = 2;
  EXPECT_EQ(Escape(SETCOPYCOUNT, Dword(5), 4u).result, kMinus1);
  EXPECT_EQ(Record()->attribute12, 2u);
}

TEST_F(EngineEscapeTest, GetTechnologyNeedsFourBytesOfOutput) {
  Answer a = Escape(GETTECHNOLOGY, Dword(0), 4u);
  EXPECT_EQ(a.result, 1u);
  // The answer is the three letters and their terminating null, which is why four bytes of output
  // are needed.
  EXPECT_EQ(std::memcmp(a.out.data(), "QNT\0", 4), 0);
  SetLastError(0);
  a = Escape(GETTECHNOLOGY, Dword(0), 3u);
  EXPECT_EQ(a.result, 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(a.out, std::vector<BYTE>(3, 0xEE));
  // A size without a buffer is no output.
  SetLastError(0);
  // Calls the entry directly, because the helper cannot pass a size together with a null pointer.
  EXPECT_EQ(DrvEscapeImpl(&surface_, GETTECHNOLOGY, 4, Dword(0).data(), 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The upper half of the code is ignored: 0x15001 is handled as 0x5001 and 0xABCD5043 as 0x5043.
TEST_F(EngineEscapeTest, CodesCompareOnTheirLow16Bits) {
  // Outside a job the page-area query answers eleven zero words.
  Answer a = Escape(0x15001, std::nullopt, 44u);
  EXPECT_EQ(a.result, 1u);
  EXPECT_EQ(a.out, std::vector<BYTE>(44, 0));
  Record()->docField = 77;
  EXPECT_EQ(LoadLE<DWORD>(Escape(0xABCD5043, std::nullopt, 4u).out.data()), 77u);
}

// Every escape refuses null or short buffers and wrong sizes without touching memory it was not
// given (the buffers are exactly as large as said).
TEST_F(EngineEscapeTest, NullAndShortBuffersAreRefused) {
  // The expected answers differ by escape. Some refuse a wrong size with -1. The sheet and count
  // escapes answer 1 but take nothing from the buffer, which the two checks after the loop
  // confirm.
  struct Case {
    const char* name;
    ULONG code;
    std::optional<std::vector<BYTE>> in;
    std::optional<ULONG> outSize;
    ULONG answer;
  };
  const std::vector<BYTE> none;
  const Case cases[] = {
      {"query, 1 byte", QUERYESCSUPPORT, std::vector<BYTE>(1, 0x14), std::nullopt, kMinus1},
      {"query, no input", QUERYESCSUPPORT, std::nullopt, std::nullopt, kMinus1},
      {"copy count, no input", SETCOPYCOUNT, std::nullopt, 4u, kMinus1},
      {"copy count, 2 bytes", SETCOPYCOUNT, Word(3), 4u, kMinus1},
      {"technology, no input", GETTECHNOLOGY, std::nullopt, 4u, 0},
      {"page area, no output", 0x5001, std::nullopt, std::nullopt, kMinus1},
      {"page area, 40 bytes", 0x5001, std::nullopt, 40u, kMinus1},
      {"page area, 48 bytes", 0x5001, std::nullopt, 48u, kMinus1},
      {"sheet drawing, 3 bytes", 0x5003, std::vector<BYTE>(3, 1), 3u, 1},
      {"placement, 7 bytes", 0x5004, std::vector<BYTE>(7, 1), std::nullopt, 1},
      {"read user info, 767 bytes", 0x5006, std::nullopt, 767u, kMinus1},
      {"set user info, 767 bytes", 0x5007, std::vector<BYTE>(767, 1), std::nullopt, kMinus1},
      {"set user info, no input", 0x5007, std::nullopt, std::nullopt, kMinus1},
      {"end sheet drawing, 2 bytes", 0x5008, Word(1), 2u, 1},
      {"state value, 3 bytes", 0x500D, std::nullopt, 3u, kMinus1},
      {"state value, no output", 0x500D, std::nullopt, std::nullopt, kMinus1},
      {"replay read, 11 bytes", 0x5028, std::nullopt, 11u, kMinus1},
      {"replay read, 16 bytes", 0x5028, std::nullopt, 16u, kMinus1},
      {"replay, 11 bytes", 0x5029, std::vector<BYTE>(11, 1), std::nullopt, kMinus1},
      {"replay, no input", 0x5029, std::nullopt, std::nullopt, kMinus1},
      {"settings value, 3 bytes", 0x502B, std::vector<BYTE>(3, 1), std::nullopt, kMinus1},
      {"block, 1-byte selector", 0x502E, std::vector<BYTE>(1, 0), 4u, kMinus1},
      {"block size, 3 bytes", 0x502E, Word(0), 3u, kMinus1},
      {"block, none held", 0x502E, Word(1), 4u, kMinus1},
      {"block, selector 2", 0x502E, Word(2), 4u, kMinus1},
      {"block, no output", 0x502E, Word(0), std::nullopt, kMinus1},
      {"account, 849 bytes", 0x5033, std::vector<BYTE>(849, 1), std::nullopt, kMinus1},
      {"account, 851 bytes", 0x5033, std::vector<BYTE>(851, 1), std::nullopt, kMinus1},
      {"account, no input", 0x5033, std::nullopt, std::nullopt, kMinus1},
      {"account read, 1-byte selector", 0x5034, std::vector<BYTE>(1, 0), 4u, kMinus1},
      {"account size, 3 bytes", 0x5034, Word(0), 3u, kMinus1},
      {"account bytes, 849 bytes", 0x5034, Word(1), 849u, kMinus1},
      {"account, selector 2", 0x5034, Word(2), 850u, kMinus1},
      {"job id, 2 bytes", 0x5043, std::nullopt, 2u, kMinus1},
      {"suppressed count, sizes 3", 0x5044, std::vector<BYTE>(3, 1), 3u, 1},
      {"application escape", 0x1073, Dword(1), 4u, 0},
      {"unknown", 0x9999, Dword(1), 4u, 0},
  };
  for (const Case& c : cases) {
    Answer a = Escape(c.code, c.in, c.outSize);
    EXPECT_EQ(a.result, c.answer) << c.name;
    // A refusal must leave the output as it was. Escape 0x5006 is left out of this check because
    // its refusal can still write output, as the test of missing user information shows.
    if (a.result == kMinus1 && c.code != 0x5006) {
      EXPECT_EQ(a.out, std::vector<BYTE>(a.out.size(), 0xEE)) << c.name;
    }
  }
  // Several cases sent three bytes of ones to escapes that take a 4-byte value. Neither field may
  // have picked up part of such an input.
  EXPECT_EQ(Record()->state.countSuppressed, 0u);
  EXPECT_FALSE(Record()->state.sheetDrawMode);
}

TEST_F(EngineEscapeTest, TheAccountRecordIsStoredReadBackAndLocked) {
  std::vector<BYTE> account(850);
  // Multiplying by 7 gives 256 different bytes before the pattern repeats, so a record stored or
  // returned at a slightly wrong offset would not compare equal.
  for (std::size_t i = 0; i < account.size(); ++i) account[i] = static_cast<BYTE>(i * 7);
  EXPECT_EQ(Escape(0x5033, account, std::nullopt).result, 1u);
  // Selector 0 asks for the size and selector 1 for the bytes, so a caller can size its buffer
  // first.
  Answer size = Escape(0x5034, Word(0), 4u);
  EXPECT_EQ(size.result, 1u);
  EXPECT_EQ(LoadLE<DWORD>(size.out.data()), 850u);
  Answer bytes = Escape(0x5034, Word(1), 850u);
  EXPECT_EQ(bytes.result, 1u);
  EXPECT_EQ(bytes.out, account);
  // Under the lock nothing changes.
  Record()->pluginPart.infoFlags = kJobSettingsInfoLocked;
  // The lock stops writing but not reading: the next line still gets the first record back.
  EXPECT_EQ(Escape(0x5033, std::vector<BYTE>(850, 1), std::nullopt).result, kMinus1);
  EXPECT_EQ(Escape(0x5034, Word(1), 850u).out, account);
}

TEST_F(EngineEscapeTest, SmallRecordValuesRoundTrip) {
  // The last two bytes are filled on purpose. The escape takes ten of the twelve bytes, and these
  // two come back as zeros.
  std::vector<BYTE> replay = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0xAA, 0xBB};
  EXPECT_EQ(Escape(0x5029, replay, std::nullopt).result, 1u);
  Answer read = Escape(0x5028, std::nullopt, 12u);
  EXPECT_EQ(read.result, 1u);
  EXPECT_EQ(read.out, (std::vector<BYTE>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));

  EXPECT_EQ(Escape(0x502B, Dword(0x1234), std::nullopt).result, 1u);
  EXPECT_EQ(Record()->jobSettings.formCopySuppressed, 0x1234u);

  std::vector<BYTE> block = {9, 8, 7, 6, 5};
  // The record borrows the test's buffer. The pointer is cleared again below, before the vector
  // goes out of scope.
  Record()->variableBlock = block.data();
  Record()->variableBlockSize = static_cast<DWORD>(block.size());
  EXPECT_EQ(LoadLE<DWORD>(Escape(0x502E, Word(0), 4u).out.data()), 5u);
  EXPECT_EQ(Escape(0x502E, Word(1), 5u).out, block);
  // The size has to match exactly. The block has 5 bytes, and a larger buffer of 6 is refused
  // instead of being partly filled.
  EXPECT_EQ(Escape(0x502E, Word(1), 6u).result, kMinus1);
  Record()->variableBlock = nullptr;

  EXPECT_EQ(Escape(0x5044, Dword(42), std::nullopt).result, 1u);
  EXPECT_EQ(Record()->state.countSuppressed, 42u);
  // Both at once: the output gets the value before the input replaces it.
  Answer both = Escape(0x5044, Dword(7), 4u);
  EXPECT_EQ(LoadLE<DWORD>(both.out.data()), 42u);
  EXPECT_EQ(Record()->state.countSuppressed, 7u);

  Record()->pluginPart.escape500DValue = 0xBEEF;
  EXPECT_EQ(LoadLE<DWORD>(Escape(0x500D, std::nullopt, 4u).out.data()), 0xBEEFu);
}

// ---- the user-information record -----------------------------------------------------------------

std::vector<BYTE> UserInfoInput() {
  std::vector<BYTE> in(768, 0);
  auto part = [&](std::size_t offset, std::size_t size, BYTE fill) { std::memset(in.data() + offset, fill, size); };
  // The parts lie one after another: 16 to 144, 144 to 208, 208 to 730, then 732 to 754 and 754 to
  // 766. The first 16 bytes and the words at 730 and 766 stay zero, since no part covers them.
  part(16, 128, 0x11);
  part(144, 64, 0x22);
  part(208, 522, 0x33);  // with the word at 728
  part(732, 22, 0x44);   // with the word at 752
  part(754, 12, 0x55);
  return in;
}

// Reads part 2 as text of at most 32 characters, 64 bytes. It stops at a null or at the end of the
// part, since a text of full length has no terminator.
std::u16string Part2Text(const std::vector<BYTE>& out) {
  std::u16string text;
  for (std::size_t i = 144; i < 208; i += 2) {
    const char16_t c = static_cast<char16_t>(LoadLE<WORD>(out.data() + i));
    if (!c) break;
    text += c;
  }
  return text;
}

TEST_F(EngineEscapeTest, TheUserInformationRecordRoundTripsWithPart2FromTheAttributes) {
  struct Case {
    const char* name;
    bool jba;
    std::map<DWORD, LONG> values;
    std::map<DWORD, std::u16string> texts;
    std::u16string part2;  // empty: the input's part stays
  };
  // Without the capability, attribute 5163 chooses the source: 1 takes text 5150 if 5178 is 7, and
  // 0 takes text 5121 if 5127 is 7. With it, 5164 or 5165 decides whether text 5174 is used. If
  // that one is 0, the plain rule applies again, as in the fallback case.
  const Case cases[] = {
      {"plain, account name", false, {{5163, 1}, {5178, 7}}, {{5150, u"Account Name"}}, u"Account Name"},
      {"plain, user name", false, {{5163, 0}, {5127, 7}}, {{5121, u"User Name"}}, u"User Name"},
      {"plain, not 7", false, {{5163, 0}, {5127, 6}}, {{5121, u"User Name"}}, u""},
      {"plain, empty text", false, {{5163, 1}, {5178, 7}}, {{5150, u""}}, u""},
      {"capability, direct", true, {{5163, 0}, {5164, 1}}, {{5174, u"Box Owner"}}, u"Box Owner"},
      {"capability, shifted", true, {{5163, 1}, {5165, 1}}, {{5174, u"Box Owner"}}, u"Box Owner"},
      {"capability, fallback", true, {{5163, 1}, {5165, 0}, {5178, 7}}, {{5150, u"Account Name"}}, u"Account Name"},
      {"capability, long text", true, {{5163, 0}, {5164, 1}}, {{5174, std::u16string(40, u'x')}},
       std::u16string(32, u'x')},
  };
  const std::vector<BYTE> input = UserInfoInput();
  // The capability cases need device data that is not null. One byte on the stack gives the record
  // an address, and the pointer is cleared again at the end of the test.
  BYTE fakeDeviceData = 0;
  for (const Case& c : cases) {
    // Drops the record of the case before, so part 2 cannot be left over from it.
    FreeUserInfoRecord(Record());
    Model().values = c.values;
    Model().texts = c.texts;
    Model().deviceAttributes.clear();
    if (c.jba) Model().deviceAttributes["*CapSupport_JBA:"] = "True";
    Record()->deviceData = c.jba ? &fakeDeviceData : nullptr;
    Record()->pluginPart.escape500DValue = 0x0102;
    ASSERT_EQ(Escape(0x5007, input, std::nullopt).result, 1u) << c.name;
    Answer out = Escape(0x5006, std::nullopt, 768u);
    ASSERT_EQ(out.result, 1u) << c.name;
    // Starts from the input and changes just the places where the read is known to differ: the
    // leading 16 bytes, the state word at 730, the last word, and part 2 when an attribute
    // supplies it.
    std::vector<BYTE> expected = input;
    std::memset(expected.data(), 0, 16);
    StoreLE<WORD>(expected.data() + 730, 0x0102);
    std::memset(expected.data() + 766, 0, 2);
    if (!c.part2.empty()) {
      // The whole part is cleared before the text goes in. A short name is therefore followed by
      // zeros and not by the 0x22 bytes of the input.
      std::memset(expected.data() + 144, 0, 64);
      for (std::size_t i = 0; i < c.part2.size(); ++i) StoreLE<WORD>(expected.data() + 144 + 2 * i, c.part2[i]);
      EXPECT_EQ(Part2Text(out.out), c.part2) << c.name;
    }
    EXPECT_EQ(out.out, expected) << c.name;
  }
  Record()->deviceData = nullptr;
}

TEST_F(EngineEscapeTest, TheHeaderFooterSettingsGiveTheRecordItsActiveWordPositionsAndPageNumber) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> options;
    DWORD active;
    SHORT positions[6];
  };
  // A position holds the column in its high byte and the row in its low byte. Left, middle and
  // right are 1, 2 and 3, top is 1 and bottom is 3, so "Bottom" is 0x203 and "RightTop" is 0x301.
  // The slots are in the order user name, user ID, document name, page number, date, time, and -1
  // means the item is not printed.
  const Case cases[] = {
      {"user name and page number at the bottom, the date off",
       {{"HFUserNameToPrint", "On"},
        {"HFUserNamePosition", "Bottom"},
        {"HFPageNumberToPrint", "On"},
        {"HFPageNumberPosition", "RightTop"},
        {"HFDateToPrint", "Off"},
        {"HFDatePosition", "Top"}},
       1,
       {0x203, -1, -1, 0x301, -1, -1}},
      // A place outside the six, or one that cannot be read, prints nothing.
      {"on without a known place",
       {{"HFUserIDToPrint", "On"}, {"HFUserIDPosition", "Center"}, {"HFTimeToPrint", "On"}},
       0,
       {-1, -1, -1, -1, -1, -1}},
      {"all six", {{"HFUserNameToPrint", "On"}, {"HFUserNamePosition", "LeftTop"}, {"HFUserIDToPrint", "On"},
                   {"HFUserIDPosition", "Top"}, {"HFDocNameToPrint", "On"}, {"HFDocNamePosition", "RightTop"},
                   {"HFPageNumberToPrint", "On"}, {"HFPageNumberPosition", "LeftBottom"}, {"HFDateToPrint", "On"},
                   {"HFDatePosition", "Bottom"}, {"HFTimeToPrint", "On"}, {"HFTimePosition", "RightBottom"}},
       1, {0x101, 0x201, 0x301, 0x103, 0x203, 0x303}},
      {"nothing set", {}, 0, {-1, -1, -1, -1, -1, -1}},
  };
  // An item on whose text came empty has no place; with nothing else on, nothing is active.
  std::vector<BYTE> noDocument = UserInfoInput();
  // Clears part 3, the range that holds the document name, so this item has no text although it is
  // switched on.
  std::memset(noDocument.data() + 208, 0, 522);
  ASSERT_EQ(Escape(0x5007, noDocument, std::nullopt).result, 1u);
  for (const bool withUser : {true, false}) {
    Model().options = {{"HFDocNameToPrint", "On"}, {"HFDocNamePosition", "Top"},
                       {"HFUserNameToPrint", withUser ? "On" : "Off"}, {"HFUserNamePosition", "Bottom"},
                       {"HFPageNumberToPrint", "Off"}};
    LoadHeaderFooterSettings(Record());
    Answer out = Escape(0x5006, std::nullopt, 768u);
    ASSERT_EQ(out.result, 1u);
    EXPECT_EQ(LoadLE<DWORD>(out.out.data()), withUser ? 1u : 0u) << withUser;
    EXPECT_EQ(static_cast<SHORT>(LoadLE<WORD>(out.out.data() + 4)), withUser ? 0x203 : -1) << withUser;
    // The document name has the third slot, at 4 + 2 * 2 = 8. It stays -1 in both rounds, and with
    // the user name off as well, the active word becomes 0.
    EXPECT_EQ(static_cast<SHORT>(LoadLE<WORD>(out.out.data() + 8)), -1) << withUser;
  }

  // Sends the complete input again, so each item in the cases below has a text and its place
  // depends on the options alone.
  ASSERT_EQ(Escape(0x5007, UserInfoInput(), std::nullopt).result, 1u);
  for (const Case& c : cases) {
    Model().options = c.options;
    LoadHeaderFooterSettings(Record());
    Answer out = Escape(0x5006, std::nullopt, 768u);
    ASSERT_EQ(out.result, 1u) << c.name;
    EXPECT_EQ(LoadLE<DWORD>(out.out.data()), c.active) << c.name;
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(static_cast<SHORT>(LoadLE<WORD>(out.out.data() + 4 + 2 * i)), c.positions[i]) << c.name << " " << i;
    // The settings fill just the 16 bytes in front of the texts. Part 1 begins right behind them
    // and still holds its fill bytes.
    EXPECT_EQ(LoadLE<DWORD>(out.out.data() + 16), 0x11111111u) << "the texts stay the document's";
  }

  // The page number counts the pages started and stops at its top.
  Record()->pluginPart.escape500DValue = 0;
  CountStartedPage(Record());
  CountStartedPage(Record());
  EXPECT_EQ(LoadLE<WORD>(Escape(0x5006, std::nullopt, 768u).out.data() + 730), 2);
  EXPECT_EQ(LoadLE<DWORD>(Escape(0x500D, std::nullopt, 4u).out.data()), 2u);
  // At the top of the 16-bit range the counter stays where it is. If it wrapped, the next page
  // would be numbered 0.
  Record()->pluginPart.escape500DValue = 0xFFFF;
  CountStartedPage(Record());
  EXPECT_EQ(Record()->pluginPart.escape500DValue, 0xFFFF);

  // The page added at end of document is started, then its count suppressed: its footer reads the
  // document's last page, however often the suppression is repeated.
  Record()->pluginPart.escape500DValue = 0;
  Record()->state.countSuppressed = 0;
  // Four pages are started, so the number is 4. The first suppression takes one back and gives 3.
  // Repeating the 1, or setting 0 afterwards, leaves it at 3.
  for (int page = 0; page < 4; ++page) CountStartedPage(Record());
  for (DWORD value : {1u, 1u, 0u}) {
    ASSERT_EQ(Escape(0x5044, Dword(value), std::nullopt).result, 1u);
    EXPECT_EQ(LoadLE<DWORD>(Escape(0x500D, std::nullopt, 4u).out.data()), 3u) << value;
  }
}

// Covers the paths on which no record, or just part of one, exists. A read without a record is
// refused, a write under the lock is dropped, and a part that is all zeros is not allocated.
TEST_F(EngineEscapeTest, UserInformationPartsAreTakenOnlyWhenPresentAndNotUnderTheLock) {
  // Without a record the read refuses but still reports the state value.
  Record()->pluginPart.escape500DValue = 0x0A0B;
  Answer empty = Escape(0x5006, std::nullopt, 768u);
  EXPECT_EQ(empty.result, kMinus1);
  EXPECT_EQ(LoadLE<WORD>(empty.out.data() + 730), 0x0A0B);
  EXPECT_EQ(LoadLE<DWORD>(empty.out.data() + 16), 0u);

  Record()->pluginPart.infoFlags = kJobSettingsInfoLocked;
  // The write still answers 1 under the lock, so a caller cannot tell from the result that nothing
  // was stored. The null record on the next line shows it.
  EXPECT_EQ(Escape(0x5007, UserInfoInput(), std::nullopt).result, 1u);
  EXPECT_EQ(Record()->userInfo, nullptr);
  Record()->pluginPart.infoFlags = 0;

  // Only part 4 is given: the others stay unallocated.
  std::vector<BYTE> only4(768, 0);
  std::memset(only4.data() + 732, 0x44, 22);
  EXPECT_EQ(Escape(0x5007, only4, std::nullopt).result, 1u);
  ASSERT_NE(Record()->userInfo, nullptr);
  // The array counts from 0, so part 1 is parts[0] and the part given here, part 4, is parts[3].
  EXPECT_EQ(Record()->userInfo->parts[0], nullptr);
  EXPECT_NE(Record()->userInfo->parts[3], nullptr);
}

// Selects the allocation that fails by its size. Parts 1 and 5 have 128 and 12 bytes, sizes that
// no other part has.
SIZE_T g_failingSize = 0;
// A plain function, since the allocator is installed as a function pointer. Other sizes get zeroed
// memory from GlobalAlloc.
void* FailingAllocator(SIZE_T bytes) { return bytes == g_failingSize ? nullptr : GlobalAlloc(GPTR, bytes); }

// Losing part 1 does not stop the others: the answer is 255 and part 5 is still allocated. Losing
// part 5 makes the whole call answer -1.
TEST_F(EngineEscapeTest, AFailedPartAllocationAnswers255AndPart5Refuses) {
  SetUserInfoPartAllocator(&FailingAllocator);
  g_failingSize = 128;
  EXPECT_EQ(Escape(0x5007, UserInfoInput(), std::nullopt).result, 255u);
  ASSERT_NE(Record()->userInfo, nullptr);
  EXPECT_EQ(Record()->userInfo->parts[0], nullptr);
  EXPECT_NE(Record()->userInfo->parts[4], nullptr);
  FreeUserInfoRecord(Record());
  g_failingSize = 12;
  EXPECT_EQ(Escape(0x5007, UserInfoInput(), std::nullopt).result, kMinus1);
}

// ---- sheet-level drawing -----------------------------------------------------------------------

struct PageAreaWords {
  DWORD w[3];
};

// On a 2-up job the first page counts from 0 to 1 and leaves the sheet part-filled, so the header
// and footer word stays 0. The second counts from 1 to 2 and fills it, so the word carries its
// value. This counting is done for the answer alone, and the record keeps its numbers.
TEST_F(EngineEscapeTest, PageAreaAnswersTheWordsForThePageBeingEndedWithoutCountingIt) {
  struct Case {
    const char* name;
    DWORD f;
    WORD n, k, m;
    DWORD extraFlags;
    DWORD modeFirst, modeSecond, headerFooter;
    PageAreaWords expected;
  };
  const Case cases[] = {
      // f clear: k counts up first; a full sheet counts the face.
      {"2-up, first page", 0, 2, 0, 0, kLogicalPageOpen | kPageHasDrawing, 1, 1, 5, {{0, 1, 0}}},
      {"2-up, second page", 0, 2, 1, 0, kLogicalPageOpen | kPageHasDrawing, 1, 1, 5, {{1, 1, 5}}},
      {"2-up, no drawing", 0, 2, 1, 0, kLogicalPageOpen, 1, 1, 5, {{0, 1, 0}}},
      {"no logical page", 0, 2, 1, 0, kPageHasDrawing, 1, 1, 5, {{1, 0, 5}}},
      {"second mode off", 0, 1, 3, 3, kLogicalPageOpen | kPageHasDrawing, 1, 0, 2, {{1, 0, 2}}},
      {"first mode off", 0, 1, 3, 3, kLogicalPageOpen | kPageHasDrawing, 0, 1, 2, {{0, 1, 2}}},
      // f set: no counting of k; a part-filled sheet counts the face.
      {"flag, part-filled", 1, 2, 1, 0, kLogicalPageOpen | kPageHasDrawing, 1, 1, 5, {{1, 0, 5}}},
      {"flag, full", 1, 2, 2, 4, kLogicalPageOpen | kPageHasDrawing, 1, 1, 5, {{0, 0, 0}}},
      {"counters stop", 0, 1, 0xFFFF, 0xFFFF, kLogicalPageOpen, 1, 1, 0, {{0, 1, 0}}},
  };
  for (const Case& c : cases) {
    OpenSheet();
    // Added after OpenSheet, which has just overwritten the flags of the case before.
    Record()->state.flags |= c.extraFlags;
    qv::render::JobSettings& job = Record()->jobSettings;
    job.pagesPerSheet = c.n;
    job.sheetDrawFront = c.modeFirst;
    job.sheetDrawBack = c.modeSecond;
    Record()->pluginPart.userInfoValue = c.headerFooter;
    Record()->state.logicalPageCount = c.k;
    Record()->state.faceCount = c.m;
    // The flag is passed as a DWORD of 1. A clear flag is passed as no input at all, which the
    // escape accepts.
    Answer a = Escape(0x5001, c.f ? std::optional(Dword(1)) : std::nullopt, 44u);
    ASSERT_EQ(a.result, 1u) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LoadLE<DWORD>(a.out.data() + 4 * i), c.expected.w[i]) << c.name << " " << i;
    // The answer is about the page being ended: the page and face counts stay the engine's, which
    // counts them when the page ends (counted here too, a stamped job reported its pages twice).
    EXPECT_EQ(Record()->state.logicalPageCount, c.k) << c.name;
    EXPECT_EQ(Record()->state.faceCount, c.m) << c.name;
  }
  // Headers and footers are due exactly when the page's settings switch an item on.
  for (const bool on : {true, false}) {
    OpenSheet();
    Record()->state.flags |= kLogicalPageOpen | kPageHasDrawing;
    Record()->jobSettings.pagesPerSheet = 1;
    Record()->state.logicalPageCount = 0;
    Model().options = {{"HFPageNumberToPrint", on ? "On" : "Off"}, {"HFPageNumberPosition", "Bottom"}};
    LoadHeaderFooterSettings(Record());
    Answer a = Escape(0x5001, std::nullopt, 44u);
    ASSERT_EQ(a.result, 1u);
    EXPECT_EQ(LoadLE<DWORD>(a.out.data() + 8), on ? 1u : 0u) << on;
  }
  // Zero pages per sheet inside a job is refused, and nothing is counted.
  Record()->jobSettings.pagesPerSheet = 0;
  // Set to 3 so that a count made before the refusal would be noticed.
  Record()->state.logicalPageCount = 3;
  EXPECT_EQ(Escape(0x5001, std::nullopt, 44u).result, kMinus1);
  EXPECT_EQ(Record()->state.logicalPageCount, 3);
}

// Reads one of the eight floats that follow the three leading words. The bits are copied, not read
// through a float pointer, which avoids alignment and aliasing trouble.
float FloatAt(const std::vector<BYTE>& out, int word) {
  const DWORD bits = LoadLE<DWORD>(out.data() + 4 * word);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST_F(EngineEscapeTest, PageAreaRectanglesAreInDevicePixels) {
  SetPageTransformOps(&kScriptedTransform);
  Model().values[20] = 600;
  OpenSheet();
  Record()->jobSettings.pagesPerSheet = 1;
  RenderPageGeometry& g = Record()->pageGeometry;
  // One inch is 18432 units: 600 pixels.
  const LONG page[4] = {0, 0, 18432 * 8, 18432 * 11};
  const LONG second[4] = {0, 0, 18432 * 4, 18432 * 5};
  std::copy(page, page + 4, g.pageRect);
  std::copy(second, second + 4, g.secondRect);
  // At 600 pixels per inch these margins are 100, 200, 300 and 600 pixels. The page is 4800 by
  // 6600 pixels, so its rectangle runs from 100, 200 to 4500, 6000.
  const LONG upright[4] = {18432 / 6, 18432 / 3, 18432 / 2, 18432};
  std::copy(upright, upright + 4, g.margins[0]);
  Record()->pageGeometry.marginFlag = TRUE;
  Answer a = Escape(0x5001, std::nullopt, 44u);
  ASSERT_EQ(a.result, 1u);
  const float expected[8] = {100, 200, 4800 - 300, 6600 - 600, 0, 0, 2400, 3000};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(FloatAt(a.out, 3 + i), expected[i]) << i;

  // Rotated: the second rectangle's pairs exchange, after the page transform moved its corner.
  g.rotated = TRUE;
  g.transformFlag = TRUE;
  Record()->state.sheetDrawActive = TRUE;
  a = Escape(0x5001, std::nullopt, 44u);
  ASSERT_EQ(a.result, 1u);
  // The second corner starts at 2400, 3000. The scripted transform moves it to 2500, 3200, and the
  // exchange for the rotated page then gives 3200, 2500.
  EXPECT_FLOAT_EQ(FloatAt(a.out, 9), 3200);
  EXPECT_FLOAT_EQ(FloatAt(a.out, 10), 2500);
  EXPECT_EQ(calls_.steps, std::vector<std::string>{"move point"});
}

// Switching on saves the transform that the writer reports and resets clip and origin. Ending with
// 1 puts the saved transform back. Without the saved copy, page drawing would go on in sheet
// coordinates.
TEST_F(EngineEscapeTest, SheetDrawingSavesTheWritersTransformAndRestoresItAtTheEnd) {
  SetPageTransformOps(&kScriptedTransform);
  OpenSheet();
  qv::render::JobSettings& job = Record()->jobSettings;
  job.sheetDrawFront = 1;
  job.sheetDrawFlag = 1;
  // The sheet size is in tenths of a millimetre, 254 to the inch. 2540 at 600 per inch gives 6000
  // pixels and 1270 at 300 gives 1500. Rotation exchanges the two.
  Record()->pageGeometry.sheetSize[0] = 2540;
  Record()->pageGeometry.sheetSize[1] = 1270;
  Record()->pageGeometry.resolutionX = 600;
  Record()->pageGeometry.resolutionY = 300;
  Record()->pageGeometry.rotated = TRUE;
  Answer on = Escape(0x5003, Dword(1), 4u);
  EXPECT_EQ(on.result, 1u);
  EXPECT_EQ(LoadLE<DWORD>(on.out.data()), 0u);  // the state before the switch
  EXPECT_FLOAT_EQ(calls_.width, 1500);            // exchanged for the rotated page
  EXPECT_FLOAT_EQ(calls_.height, 6000);
  EXPECT_EQ(calls_.steps, (std::vector<std::string>{"sheet size", "reset clip and origin"}));
  EXPECT_EQ(Record()->sheetTransform[0], 10);
  EXPECT_EQ(Record()->sheetTransform[5], 15);
  EXPECT_TRUE(Record()->state.sheetDrawMode);
  EXPECT_TRUE(IsSheetDrawActive(Record()));

  calls_.steps.clear();
  EXPECT_EQ(Escape(0x5008, Dword(1), std::nullopt).result, 1u);
  EXPECT_EQ(calls_.steps, std::vector<std::string>{"matrix 10..15"});
  EXPECT_FALSE(Record()->state.sheetDrawMode);
  // With an output and no input the escape reads instead of switching. It answers 1 after the
  // ending above.
  EXPECT_EQ(LoadLE<DWORD>(Escape(0x5008, std::nullopt, 4u).out.data()), 1u);

  // A failing writer refuses the switch and leaves the mode as it was.
  Record()->state.sheetDrawActive = FALSE;
  calls_.steps.clear();
  // Lets the first operation fail, the one that asks for the sheet size. The switch must then
  // answer -1 without turning the mode on.
  calls_.failAt = 0;
  EXPECT_EQ(Escape(0x5003, Dword(1), std::nullopt).result, kMinus1);
  EXPECT_FALSE(Record()->state.sheetDrawMode);
}

// Goes through the conditions one at a time: an open sheet, a writer, and a reason to draw on the
// sheet. No scripted transform is installed here, so a step that needs the writer fails.
TEST_F(EngineEscapeTest, SheetDrawingNeedsAnOpenSheetAndAWriter) {
  Record()->jobSettings.sheetDrawFront = 1;
  Record()->jobSettings.sheetDrawFlag = 1;
  Record()->pageGeometry.resolutionX = Record()->pageGeometry.resolutionY = 600;
  // Outside a sheet.
  EXPECT_EQ(Escape(0x5003, Dword(0), std::nullopt).result, kMinus1);
  OpenSheet();
  // Without a writer to hand the sheet to, the switch fails.
  EXPECT_EQ(Escape(0x5003, Dword(1), std::nullopt).result, kMinus1);
  EXPECT_FALSE(Record()->state.sheetDrawMode);
  // Nothing asked for, nothing to switch on with: refused, and the mode stays off.
  Record()->jobSettings = qv::render::JobSettings{};
  EXPECT_EQ(Escape(0x5003, Dword(1), std::nullopt).result, kMinus1);
  EXPECT_FALSE(Record()->state.sheetDrawMode);
  // This value alone is a sufficient reason. The mode can be switched on with empty job settings
  // and without a writer.
  Record()->pageGeometry.impositionValue = 1;
  EXPECT_EQ(Escape(0x5003, Dword(1), std::nullopt).result, 1u);
  EXPECT_TRUE(Record()->state.sheetDrawMode);
  EXPECT_EQ(Escape(0x5003, Dword(0), std::nullopt).result, 1u);
  EXPECT_FALSE(Record()->state.sheetDrawMode);
  // Ending sheet drawing with any value but 1 leaves no restore pending and restores nothing.
  Record()->state.sheetDrawMode = TRUE;
  Record()->state.sheetDrawActive = TRUE;
  EXPECT_EQ(Escape(0x5008, Dword(2), std::nullopt).result, 1u);
  EXPECT_FALSE(Record()->state.sheetDrawMode);
  EXPECT_FALSE(Record()->state.sheetDrawActive);
}

// A restore path adds 64 and a pending restore adds 128, so both give 192. With the sheet
// transform, the transform comes first with 384, or 448 with the restore path. The placement after
// it carries 0 or 64.
TEST_F(EngineEscapeTest, SheetPlacementPicksTheRotationBits) {
  SetPageTransformOps(&kScriptedTransform);
  struct Case {
    const char* name;
    BOOL restorePending;
    DWORD restorePath;
    bool sheetTransform;  // geometry flag, first mode word and sheet drawing all on
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"direct", FALSE, 0, false, {"place 3,4 bits 0", "reset clip"}},
      {"restore path", FALSE, 1, false, {"place 3,4 bits 64", "reset clip"}},
      {"restore pending", TRUE, 0, false, {"place 3,4 bits 128", "reset clip"}},
      {"both", TRUE, 1, false, {"place 3,4 bits 192", "reset clip"}},
      {"sheet first", FALSE, 0, true, {"sheet transform 384", "place 3,4 bits 0", "reset clip"}},
      {"sheet first, path", FALSE, 1, true, {"sheet transform 448", "place 3,4 bits 64", "reset clip"}},
  };
  // The input is two DWORDs, first the x and then the y coordinate, which appear as "3,4" in the
  // logged step.
  std::vector<BYTE> in(8);
  StoreLE<DWORD>(in.data(), 3);
  StoreLE<DWORD>(in.data() + 4, 4);
  for (const Case& c : cases) {
    calls_.steps.clear();
    // Begins each case from an empty state, because a placement changes the state that the next
    // case would otherwise start with.
    Record()->state = PageJobState{};
    Record()->state.flags = kJobOpen | kOutputStarted | kSheetOpen | kLogicalPageOpen;  // a page is open
    Record()->state.sheetDrawActive = c.restorePending;
    Record()->state.sheetDrawMode = c.sheetTransform;
    Record()->pageGeometry.restorePathFlags = c.restorePath;
    Record()->jobSettings.sheetDrawFront = c.sheetTransform;
    Record()->pageGeometry.transformFlag = c.sheetTransform;
    EXPECT_EQ(Escape(0x5004, in, std::nullopt).result, 1u) << c.name;
    EXPECT_EQ(calls_.steps, c.steps) << c.name;
    EXPECT_TRUE(Record()->state.flags & kLogicalPageOpen) << c.name;
  }
  // Outside a job the page cannot be begun.
  Record()->state = PageJobState{};
  EXPECT_EQ(Escape(0x5004, in, std::nullopt).result, kMinus1);
}

// A sheet escape sent between two pieces of an inserted image: the image's header declared the
// bytes that follow it, so the image ends first and its missing bytes go out as zeros before the
// escape's own operators; the next piece is then refused. Escapes that write nothing leave it.
TEST_F(EngineEscapeTest, EscapesThatWriteEndARunningInsertedImageFirst) {
  SetPageTransformOps(&kScriptedTransform);
  qv::render::test::VectorSink sink;
  qv::render::QntWriter* writer = qv::render::QntCreateWriter(&sink, 0x01020013, 0);
  ASSERT_NE(writer, nullptr);
  Record()->output.writer = writer;
  // Lets the log read the size of the output when the first operator arrives. That is how the
  // order of the zeros and the operators is checked.
  calls_.stream = &sink.bytes;
  std::vector<BYTE> place(8);
  StoreLE<DWORD>(place.data(), 3);
  const struct {
    const char* name;
    ULONG code;
    std::optional<std::vector<BYTE>> in;
    bool ends;
  } cases[] = {
      {"sheet drawing on", 0x5003, Dword(1), true},
      {"sheet placement", 0x5004, place, true},
      {"sheet drawing ends", 0x5008, Dword(1), true},
      {"sheet drawing state read", 0x5003, std::nullopt, false},
      {"state value read", 0x500D, std::nullopt, false},
  };
  for (const auto& c : cases) {
    calls_.steps.clear();
    calls_.streamAtFirstStep = 0;
    Record()->state = PageJobState{};
    Record()->state.flags = kJobOpen | kOutputStarted | kSheetOpen | kLogicalPageOpen;
    Record()->jobSettings.sheetDrawFront = Record()->jobSettings.sheetDrawFlag = 1;
    Record()->pageGeometry.resolutionX = Record()->pageGeometry.resolutionY = 600;
    Record()->pageGeometry.sheetSize[0] = Record()->pageGeometry.sheetSize[1] = 2540;
    PrivateEscapeState& s = Record()->privateEscapes;
    s.runningImageId = s.imageIdCounter = 1;  // a 10-byte image of which 6 were written
    s.runningImageTotal = 10;
    // 6 of the declared 10 bytes have been received and written, so 4 are still owed to the
    // stream.
    s.runningImageReceived = s.runningImageWritten = 6;
    const std::size_t before = sink.bytes.size();
    // The answer is not checked here. What counts is what reached the stream and what became of
    // the running image.
    Escape(c.code, c.in, 4u);
    const std::vector<uint8_t> written(sink.bytes.begin() + static_cast<std::ptrdiff_t>(before), sink.bytes.end());
    if (c.ends) {
      EXPECT_EQ(s.runningImageId, 0) << c.name;
      // The scripted operations write nothing to the sink, so the new bytes are exactly the zeros
      // that complete the image.
      EXPECT_EQ(written, std::vector<uint8_t>(4, 0)) << c.name << ": the four missing bytes";
      ASSERT_FALSE(calls_.steps.empty()) << c.name;
      EXPECT_EQ(calls_.streamAtFirstStep, before + 4) << c.name << ": zeros before the escape's operators";
      // Offers the 4 bytes from offset 6 that would have completed image 1. They are refused
      // because the image has been closed, and writing them would put image data among the
      // operators.
      EXPECT_EQ(TrackImagePart(&s, 10, 6, 4, 1), 0) << c.name << ": the next piece is refused";
    } else {
      EXPECT_EQ(s.runningImageId, 1) << c.name;
      EXPECT_TRUE(written.empty()) << c.name;
      EXPECT_EQ(TrackImagePart(&s, 10, 6, 4, 1), 1) << c.name << ": the next piece completes it";
    }
  }
  calls_.stream = nullptr;
  // The writer is taken out of the record before it is destroyed, so the fixture's TearDown does
  // not meet a pointer to a freed writer.
  Record()->output.writer = nullptr;
  qv::render::QntDestroyWriter(writer);
}

TEST_F(EngineEscapeTest, SheetDrawFunctionsFollowTheModeWords) {
  struct Case {
    BOOL on, restorePending;
    DWORD first, second, flag;
    BOOL active, skipClip;
    DWORD value;
  };
  // Sheet drawing counts as active while the mode is on with either mode word set, or while a
  // restore is pending. The clip is skipped when the first word is set and the flag is clear, even
  // with drawing off. The value 9 is given just while the mode is on and a mode word is set.
  const Case cases[] = {
      {TRUE, FALSE, 1, 0, 0, TRUE, TRUE, 9},  {TRUE, FALSE, 0, 1, 0, TRUE, FALSE, 9},
      {TRUE, FALSE, 0, 0, 0, FALSE, FALSE, 0}, {FALSE, TRUE, 1, 0, 1, TRUE, FALSE, 0},
      {FALSE, TRUE, 1, 0, 0, TRUE, TRUE, 0},  {FALSE, FALSE, 1, 0, 0, FALSE, TRUE, 0},
  };
  for (const Case& c : cases) {
    Record()->state.sheetDrawMode = c.on;
    Record()->state.sheetDrawActive = c.restorePending;
    Record()->jobSettings.sheetDrawFront = c.first;
    Record()->jobSettings.sheetDrawBack = c.second;
    Record()->jobSettings.sheetDrawFlag = c.flag;
    Record()->jobSettings.sheetDrawValue = 9;
    EXPECT_EQ(IsSheetDrawActive(Record()), c.active);
    EXPECT_EQ(SkipClipForSheetDraw(Record()), c.skipClip);
    EXPECT_EQ(GetSheetDrawValue(Record()), c.value);
  }
  // An open job alone has not started. It counts as started once its output has started too.
  Record()->state.flags = kJobOpen;
  EXPECT_FALSE(IsJobStarted(Record()));
  Record()->state.flags = kJobOpen | kOutputStarted;
  EXPECT_TRUE(IsJobStarted(Record()));

  EXPECT_EQ(SetHostCallback(nullptr, 5), -1);
  // Given a value first, to show that installing a callback also clears the job monitor handle.
  Record()->jobMonitorHandle = 3;
  EXPECT_EQ(SetHostCallback(Record(), 5), 0);
  EXPECT_EQ(Record()->hostCallback, 5u);
  EXPECT_EQ(Record()->jobMonitorHandle, 0u);
  EXPECT_EQ(ResetGraphicsStateChecked(nullptr, TRUE), -1);
  EXPECT_EQ(ResetGraphicsStateChecked(Record(), TRUE), 0);
  LONG to[6] = {};
  const LONG from[6] = {1, 2, 3, 4, 5, 6};
  // A null destination is refused with -1 instead of being written to. The copy that follows is
  // checked by its last element, so it has to cover the six values up to the end.
  EXPECT_EQ(CopySheetTransform(nullptr, from), -1);
  EXPECT_EQ(CopySheetTransform(to, from), 0);
  EXPECT_EQ(to[5], 6);
}

}  // namespace
}  // namespace qv::test
