#include "platform/base/format_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "platform/base/memory.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/testing/machine_fixture.h"

namespace {

class FormatMessageTest : public qv::test::MachineTest {};

static_assert(!std::is_convertible_v<DWORD_PTR*, qv::MessageInserts>, "a bare pointer carries no count");
static_assert(std::is_convertible_v<DWORD_PTR (&)[3], qv::MessageInserts>);

DWORD_PTR Text(const char16_t* s) { return reinterpret_cast<DWORD_PTR>(s); }

// Formats with an allocated buffer and frees it.
std::u16string Allocated(const char16_t* pattern, qv::MessageInserts inserts, DWORD extraFlags = 0) {
  LPWSTR out = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | extraFlags, pattern, 0, 0,
                           reinterpret_cast<LPWSTR>(&out), 0, inserts);
  std::u16string text = out ? std::u16string(out, n) : u"<none>";
  EXPECT_EQ(LocalFree(out), nullptr);
  return text;
}

TEST_F(FormatMessageTest, InsertsBeyondTheGivenOnesAreLeftAsWritten) {
  DWORD_PTR inserts[] = {Text(u"Staple"), Text(u"Booklet")};
  std::size_t before = qv::LiveLocalGlobalBlocks();
  EXPECT_EQ(Allocated(u"%1 conflicts with %2 and %3 (%4!d!, %12).", inserts, FORMAT_MESSAGE_ARGUMENT_ARRAY),
            u"Staple conflicts with Booklet and %3 (%4!d!, %12).");
  EXPECT_EQ(Allocated(u"%2, %1", inserts), u"Booklet, Staple") << "an array with or without the array flag";
  EXPECT_EQ(Allocated(u"nothing to insert: %1", nullptr), u"nothing to insert: %1");
  EXPECT_EQ(qv::LiveLocalGlobalBlocks(), before) << "every allocated buffer was freed";
}

TEST_F(FormatMessageTest, PrintfFormatsShapeInserts) {
  DWORD_PTR tenths[] = {12, 5};
  EXPECT_EQ(Allocated(u"%1!d!.%2!d! mm", tenths), u"12.5 mm");
  DWORD_PTR values[] = {0xBEEF, static_cast<DWORD_PTR>(-3), Text(u"ab")};
  EXPECT_EQ(Allocated(u"%1!08X! %2!d! %2!u! [%3!-4s!]", values), u"0000BEEF -3 4294967293 [ab  ]");
  DWORD_PTR starred[] = {5, 42};
  EXPECT_EQ(Allocated(u"[%1!*d!]", starred), u"[   42]") << "'*' takes the next insert as the value";
  EXPECT_EQ(Allocated(u"[%2!*d!]", starred), u"[%2!*d!]") << "its value would be a third insert";
  EXPECT_EQ(Allocated(u"%1!n! %1!q!", starred), u"%1!n! %1!q!") << "unusable formats stay as written";
}

TEST_F(FormatMessageTest, EscapesAndLineBreaks) {
  EXPECT_EQ(Allocated(u"a%nb%%c%.d%!e% f%rg%th%0ignored %1", nullptr), u"a\r\nb%c.d!e f\rg\th");
  DWORD_PTR inserts[] = {Text(u"x")};
  EXPECT_EQ(Allocated(u"%1 and %2!d!%n%%", inserts, FORMAT_MESSAGE_IGNORE_INSERTS), u"%1 and %2!d!\r\n%");
  EXPECT_EQ(Allocated(u"one\r\ntwo\nthree%nfour", nullptr, FORMAT_MESSAGE_MAX_WIDTH_MASK), u"one two three\r\nfour");
  EXPECT_EQ(Allocated(u"one\r\ntwo", nullptr), u"one\r\ntwo");
  EXPECT_EQ(Allocated(u"trailing %", nullptr), u"trailing %");
}

TEST_F(FormatMessageTest, CallerBufferMustHoldTextAndTerminator) {
  DWORD_PTR inserts[] = {Text(u"A4")};
  char16_t buffer[8] = u"keep";
  SetLastError(0);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"Size %1!s!", 0, 0, buffer, 7, inserts), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buffer), u"keep");
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"Size %1!s!", 0, 0, buffer, 8, inserts), 7u);
  EXPECT_EQ(std::u16string(buffer), u"Size A4");

  LPWSTR out = nullptr;
  ASSERT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, u"ab", 0, 0,
                           reinterpret_cast<LPWSTR>(&out), 100, nullptr),
            2u);
  EXPECT_EQ(LocalSize(out), 200u) << "nSize is the least number of characters allocated";
  LocalFree(out);
  out = reinterpret_cast<LPWSTR>(&buffer);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, u"%0", 0, 0,
                           reinterpret_cast<LPWSTR>(&out), 0, nullptr),
            0u);
  EXPECT_EQ(out, nullptr) << "an empty text allocates nothing";
}

TEST_F(FormatMessageTest, UnsupportedOrMissingArgumentsFail) {
  char16_t buffer[16];
  struct Case {
    const char* what;
    DWORD flags;
    LPCVOID source;
    LPWSTR buffer;
  } cases[] = {
      {"system messages", FORMAT_MESSAGE_FROM_SYSTEM, nullptr, buffer},
      {"module messages", FORMAT_MESSAGE_FROM_HMODULE, u"x", buffer},
      {"null source", FORMAT_MESSAGE_FROM_STRING, nullptr, buffer},
      {"null buffer", FORMAT_MESSAGE_FROM_STRING, u"x", nullptr},
      {"wrapping width", FORMAT_MESSAGE_FROM_STRING | 80, u"x", buffer},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(c.flags, c.source, 0, 0, c.buffer, 16, nullptr), 0u) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
  }
}

}  // namespace

namespace {

// Patterns come from resource strings, i.e. from outside: whatever they hold, formatting reads
// only the inserts it was given (ASan reports any read past the two-element array).
TEST_F(FormatMessageTest, ArbitraryPatternsNeverReadPastTheInserts) {
  const char16_t alphabet[] = u"%!123456789*.-0nrtdsSxXcl# \r\nA\u3042";
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  DWORD_PTR inserts[] = {Text(u"first")};
  for (int round = 0; round < 3000; ++round) {
    std::u16string pattern;
    std::size_t length = next() % 24;
    for (std::size_t i = 0; i < length; ++i) pattern.push_back(alphabet[next() % (std::size(alphabet) - 1)]);
    auto text = qv::FormatMessageText(pattern, inserts);
    ASSERT_TRUE(text.has_value());
    auto none = qv::FormatMessageText(pattern, {});
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->find(u"first"), std::u16string::npos);
  }
}

}  // namespace
