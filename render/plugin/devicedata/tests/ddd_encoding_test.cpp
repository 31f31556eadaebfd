// Counted strings (inverted ANSI text and references into the string libraries), the scratch
// buffers behind them, and typed values, read through the global fields of a written pair.
#include <string>
#include <vector>

#include "platform/kernel/codepage.h"
#include "render/plugin/devicedata/tests/ddd_test_fixture.h"

namespace qv::test {
namespace {

using S = dw::CountedString;
using dw::TypedValue;

// What bit-inverted bytes decode to in the machine's ANSI code page.
std::u16string InvertedText(const std::string& stored) {
  // Undoes the inversion byte by byte, then lets the system convert the result with the code page
  // that GetACP reports at the time of the call, so a test has to set the code page first.
  std::string plain;
  // The complement is computed as an int and cut back to one byte: a stored 0xB3 becomes 0x4C, the
  // letter L.
  for (char c : stored) plain.push_back(static_cast<char>(~static_cast<unsigned char>(c)));
  std::u16string text(plain.size(), u'\0');
  // Passing the byte count instead of -1 carries zero bytes through as characters and adds no
  // terminator to the result.
  const int chars = MultiByteToWideChar(GetACP(), 0, plain.data(), static_cast<int>(plain.size()), text.data(),
                                        static_cast<int>(text.size()));
  // The buffer was sized at one UTF-16 unit per byte. Double-byte characters need fewer, so the
  // unused tail is cut off.
  text.resize(static_cast<std::size_t>(chars));
  return text;
}

// Round trip for one string: OpenWithText writes it into a new pair, and ReadText reads it back,
// checking with each read that the scratch buffers were returned and the text is terminated.
class DddStringTest : public DddTest {
 protected:
  // Opens a pair whose global field 13 holds `text`; the libraries are installed unless told not to.
  WORD OpenWithText(const S& text, bool libraries = true, std::vector<S> libraryNames = {}) {
    dw::DddPairWriter writer;
    if (libraries) InstallStringLibraries(writer);
    // Set after the installation, so that a test can have the library files in place and still
    // give field 35 other names.
    if (!libraryNames.empty()) writer.SetGlobalTexts(ddd::kGlobalStringLibraries, libraryNames);
    writer.SetGlobalTexts(13, {text});
    return Open(writer);
  }
  std::u16string ReadText(WORD* status = nullptr) {
    // Starts out zeroed, so the null check and the free below have a defined value to work on even
    // if the read fails.
    DddString text{};
    const WORD result = DddReadGlobalString(&main_, 13, 0, &text);
    if (status) *status = result;
    // Checked before the string is freed: scratch buffers serve only during the read, and the
    // caller's text must not keep one occupied.
    EXPECT_EQ(DddScratchInUse(&main_), 0u);
    std::u16string value = TextOf(text);
    // An empty text may come back without a buffer, in which case there is no terminator to look
    // at.
    if (text.text) {
      EXPECT_EQ(text.text[value.size()], u'\0');
    }
    // The characters were copied into value above, since the buffer is gone after this call.
    DddFreeString(&text);
    return value;
  }
};

TEST_F(DddStringTest, CountedStringsResolve) {
  // Library 1 and id 10 as little-endian words, then a zero. The length is passed because
  // construction from the bare literal would stop at the first zero byte.
  const std::string referenceAlone("\x01\x00\x0A\x00\x00", 5);
  struct Case {
    const char* what;
    S stored;
    std::u16string expected;  // empty: the inverted bytes
    bool switchAfter;
  };
  const std::vector<Case> cases = {
      {"inverted text", S::Text("Letter"), u"Letter", true},
      {"library 1 is the default library", S::Reference(1, 10), u"Default ten", true},
      {"library 2 is global 35 element 1", S::Reference(2, 10), u"Second ten", true},
      {"an id the library lacks gives an empty text", S::Reference(1, 999), u"", true},
      {"library 1 with id 0 is no reference", S::Reference(1, 0), InvertedText(S::Reference(1, 0).bytes), true},
      {"library 0 is no reference", S::Reference(0, 10), InvertedText(S::Reference(0, 10).bytes), true},
      {"five bytes are too short for a reference", S::Raw(referenceAlone), InvertedText(referenceAlone), true},
      {"a last byte other than 0 is no reference", S::Raw("\xC0\x01\x00\x0A\x00\x01"),
       InvertedText("\xC0\x01\x00\x0A\x00\x01"), true},
      {"a library global 35 does not name falls back to the text", S::Reference(3, 10),
       InvertedText(S::Reference(3, 10).bytes), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(OpenWithText(c.stored), ddd::kOk);
    // A value the reader does not return here, so that ReadText must have stored the real status.
    WORD status = 99;
    EXPECT_EQ(ReadText(&status), c.expected);
    EXPECT_EQ(status, ddd::kOk);
    // Each row expects the switch to stay on. A missing id or an unnamed library 3 affects that
    // one string, whereas a default library that cannot be loaded turns references off for the
    // pair.
    EXPECT_EQ(main_.cache->resourceSwitch, c.switchAfter);
    // The next row opens into the same two file objects, so they have to be closed first.
    DddClosePair(&main_, &companion_);
  }
}

TEST_F(DddStringTest, TheDefaultLibraryIsLoadedOncePerPairAndFreedWithIt) {
  ASSERT_EQ(OpenWithText(S::Reference(1, 11)), ddd::kOk);
  // Opening the pair does not load the library; the first reference to it does.
  EXPECT_EQ(main_.cache->defaultLibrary, nullptr);
  EXPECT_EQ(ReadText(), u"Letter");
  HMODULE library = main_.cache->defaultLibrary;
  ASSERT_NE(library, nullptr);
  // With the file gone, only the library loaded by the first read can answer the later ones.
  const auto libraryFile = qv::HostPathFromWindows(kDriverFolder + u"dddstr1.dll");
  ASSERT_TRUE(libraryFile);
  ASSERT_TRUE(std::filesystem::remove(*libraryFile));
  EXPECT_EQ(ReadText(), u"Letter");
  EXPECT_EQ(main_.cache->defaultLibrary, library);
  // The companion resolves through the same cache.
  ASSERT_EQ(DddSeekGlobal(&companion_, 13), ddd::kOk);
  // Read at the companion's own cursor, which the seek has just placed on field 13, and not
  // through ReadText, which is tied to the main file.
  DddString text{};
  ASSERT_EQ(DddReadCountedString(&companion_, &text), ddd::kOk);
  EXPECT_EQ(TextOf(text), u"Letter");
  DddFreeString(&text);
  EXPECT_EQ(main_.cache->defaultLibrary, library);
  // GetModuleHandleW adds no reference to the module, so this check does not itself keep the
  // library loaded and spoil the one after the close.
  EXPECT_EQ(GetModuleHandleW(u"dddstr1.dll"), library);
  DddClosePair(&main_, &companion_);
  EXPECT_EQ(GetModuleHandleW(u"dddstr1.dll"), nullptr);
  // Library 2 is loaded for the one string and freed again.
  ASSERT_EQ(OpenWithText(S::Reference(2, 10)), ddd::kOk);
  EXPECT_EQ(ReadText(), u"Second ten");
  // Library 2 leaves no trace in the cache; that slot belongs to library 1.
  EXPECT_EQ(main_.cache->defaultLibrary, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"dddstr2.dll"), nullptr);
}

TEST_F(DddStringTest, ADefaultLibraryThatFailsTurnsReferencesOffForGood) {
  struct Case {
    const char* what;
    bool installed;
    std::vector<S> names;
  };
  // The name alone stays under 260 characters. It is the folder put in front of it that takes the
  // path to the limit.
  const std::string longName(250, 'x');
  // Without a plug-in module first: once installed, the plug-in's folder stays known.
  for (const Case& c : {Case{"no plug-in folder", false, {S::Text("dddstr1.dll"), S::Text("dddstr2.dll")}},
                        Case{"missing library", true, {S::Text("missing.dll"), S::Text("dddstr2.dll")}},
                        Case{"a path of 260 characters or more", true, {S::Text(longName), S::Text("dddstr2.dll")}},
                        Case{"no name", true, {S::Text(""), S::Text("dddstr2.dll")}}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(OpenWithText(S::Reference(1, 10), c.installed, c.names), ddd::kOk);
    // A failed load is no error to the caller: the read succeeds and the reference's own bytes are
    // decoded as inverted text.
    EXPECT_EQ(ReadText(), InvertedText(S::Reference(1, 10).bytes));
    EXPECT_FALSE(main_.cache->resourceSwitch);
    EXPECT_EQ(main_.cache->defaultLibrary, nullptr);
    DddClosePair(&main_, &companion_);
  }
  // The switch belongs to the pair: a new pair starts with it on.
  ASSERT_EQ(OpenWithText(S::Reference(2, 10)), ddd::kOk);
  // Library 2 is used here because it also shows that other libraries resolve again in the new
  // pair.
  EXPECT_EQ(ReadText(), u"Second ten");
}

TEST_F(DddStringTest, OnceOffTheSwitchAlsoSkipsOtherLibraries) {
  dw::DddPairWriter writer;
  InstallStringLibraries(writer);
  writer.SetGlobalTexts(ddd::kGlobalStringLibraries, {S::Text("missing.dll"), S::Text("dddstr2.dll")});
  // Both references sit in one field of one pair, so the second read runs with the switch as the
  // first one left it.
  writer.SetGlobalTexts(28, {S::Reference(1, 10), S::Reference(2, 10)});
  ASSERT_EQ(Open(writer), ddd::kOk);
  DddString text{};
  ASSERT_EQ(DddReadGlobalString(&main_, 28, 0, &text), ddd::kOk);
  EXPECT_EQ(TextOf(text), InvertedText(S::Reference(1, 10).bytes));
  DddFreeString(&text);
  ASSERT_EQ(DddReadGlobalString(&main_, 28, 1, &text), ddd::kOk);
  // dddstr2.dll is installed and correctly named, and the same reference gives "Second ten" in a
  // pair whose switch is on. Here it falls back to its bytes because element 0 has already failed.
  EXPECT_EQ(TextOf(text), InvertedText(S::Reference(2, 10).bytes));
  DddFreeString(&text);
}

TEST_F(DddStringTest, ALibraryNameThatIsItselfAReferenceIsReadAsText) {
  // Were the name resolved as a reference, resolving it would need the name again.
  ASSERT_EQ(OpenWithText(S::Reference(1, 10), true, {S::Reference(1, 10)}), ddd::kOk);
  // The name's bytes, decoded as inverted text, match no library file, so the load fails like that
  // of a missing library and the string falls back too.
  EXPECT_EQ(ReadText(), InvertedText(S::Reference(1, 10).bytes));
  EXPECT_FALSE(main_.cache->resourceSwitch);
}

TEST_F(DddStringTest, InvertedTextUsesTheAnsiCodePage) {
  // Has to precede the read, because the conversion uses the code page in force when the string is
  // decoded.
  machine().SetKnob("acp", "932");
  // Two double-byte characters: 83 86 and 81 5B. The last byte is an ordinary '[' when taken
  // alone, so decoding byte by byte would give four characters instead of two.
  ASSERT_EQ(OpenWithText(S::Text("\x83\x86\x81\x5B")), ddd::kOk);
  EXPECT_EQ(ReadText(), u"ユー");
}

TEST_F(DddStringTest, ALengthOfZeroGivesNoTextAndTakesNoBuffer) {
  ASSERT_EQ(OpenWithText(S::Text("")), ddd::kOk);
  // The length starts at 7 to show that the read resets it and does not merely leave it alone.
  DddString text{7, nullptr};
  EXPECT_EQ(DddReadGlobalString(&main_, 13, 0, &text), ddd::kOk);
  EXPECT_EQ(text.text, nullptr);
  EXPECT_EQ(text.length, 0u);
  EXPECT_EQ(DddScratchInUse(&main_), 0u);
  // No buffer was even allocated, so a zero length is settled before scratch memory is asked for.
  for (const DddScratch& scratch : main_.cache->scratch) EXPECT_EQ(scratch.data, nullptr);
}

TEST_F(DddTest, ScratchBuffers) {
  ASSERT_EQ(Open(dw::DddPairWriter()), ddd::kOk);
  BYTE* buffers[4] = {};
  for (BYTE*& buffer : buffers) ASSERT_EQ(DddTakeScratch(&main_, 10, &buffer), ddd::kOk);
  // A request for 10 bytes still gets 1024, the smallest size handed out here.
  for (const DddScratch& scratch : main_.cache->scratch) EXPECT_EQ(scratch.size, 1024u);
  // Starts as a non-null pointer so that the failing call can be seen to clear it.
  BYTE* fifth = reinterpret_cast<BYTE*>(1);
  EXPECT_EQ(DddTakeScratch(&companion_, 10, &fifth), ddd::kNoMemory);  // the companion shares them
  EXPECT_EQ(fifth, nullptr);
  EXPECT_EQ(DddScratchInUse(&main_), 4u);

  EXPECT_EQ(DddReleaseScratch(&main_, buffers[1]), ddd::kOk);
  // The slot is already free, so a second release is refused and does not lower the count again.
  EXPECT_EQ(DddReleaseScratch(&main_, buffers[1]), ddd::kBad);
  const BYTE local = 0;
  // An address that belongs to none of the four slots is refused as well.
  EXPECT_EQ(DddReleaseScratch(&main_, &local), ddd::kBad);
  // A larger request replaces the free buffer.
  BYTE* large = nullptr;
  // Slot 1 is the one free slot, and its 1024 bytes are too few, so its memory is exchanged for a
  // block of 5000.
  ASSERT_EQ(DddTakeScratch(&main_, 5000, &large), ddd::kOk);
  EXPECT_EQ(main_.cache->scratch[1].size, 5000u);
  EXPECT_EQ(main_.cache->scratch[1].data, large);
  // large stands in place of buffers[1], whose memory was replaced and whose pointer no longer
  // matches a slot.
  for (BYTE* buffer : {buffers[0], large, buffers[2], buffers[3]})
    EXPECT_EQ(DddReleaseScratch(&main_, buffer), ddd::kOk);
  // A smaller request takes the first free buffer as it is.
  BYTE* small = nullptr;
  ASSERT_EQ(DddTakeScratch(&main_, 1, &small), ddd::kOk);
  // With the four slots free, the search starts at slot 0, whose 1024 bytes suffice for a request
  // of 1.
  EXPECT_EQ(small, buffers[0]);
  EXPECT_EQ(DddReleaseScratch(&main_, small), ddd::kOk);
}

TEST_F(DddTest, AStringWithAllScratchBuffersTakenFailsWithFour) {
  dw::DddPairWriter writer;
  writer.SetGlobalTexts(13, {S::Text("abc")});
  ASSERT_EQ(Open(writer), ddd::kOk);
  BYTE* buffers[4] = {};
  for (BYTE*& buffer : buffers) ASSERT_EQ(DddTakeScratch(&main_, 10, &buffer), ddd::kOk);
  DddString text{};
  // Decoding a non-empty string needs a scratch buffer, and the four slots are occupied.
  EXPECT_EQ(DddReadGlobalString(&main_, 13, 0, &text), ddd::kNoMemory);
  EXPECT_EQ(text.text, nullptr);
  for (BYTE* buffer : buffers) DddReleaseScratch(&main_, buffer);
  // The same call now succeeds, so the earlier failure left nothing behind that blocks later
  // reads.
  EXPECT_EQ(DddReadGlobalString(&main_, 13, 0, &text), ddd::kOk);
  EXPECT_EQ(TextOf(text), u"abc");
  DddFreeString(&text);
}

// Typed values at the start of global field 41, whose bytes the test writes raw.
TEST_F(DddTest, TypedValues) {
  struct Case {
    const char* what;
    std::string stored;  // type, length, bytes (and a trailer the value must not take)
    WORD status;
    // Includes the three bytes of type and length: type 9 with six bytes of data moves the cursor
    // by 9.
    DWORD consumed;
    BYTE type;
    // Length of the value handed out, which can differ from the stored one: the text "hi" is
    // stored with length 2 and comes back as 6 bytes, two UTF-16 characters and a terminator.
    DWORD length;
    // True when the value was converted into memory of its own, false when it points into the
    // image or has no data.
    bool owned;
    DWORD number;  // types 1 and 10
  };
  // The EE bytes are trailers that show overreading. In the first row the length says 7, yet one
  // byte is taken, and its 5 is normalized to 1.
  const std::vector<Case> cases = {
      {"boolean with length 7 takes one byte", std::string("\x01\x07\x00\x05\xEE\xEE", 6), ddd::kOk, 4, 1, 4, true, 1},
      {"boolean false", std::string("\x01\x01\x00\x00", 4), ddd::kOk, 4, 1, 4, true, 0},
      {"type 10 takes four bytes whatever the length", std::string("\x0A\x01\x00\x78\x56\x34\x12\xEE", 8), ddd::kOk, 7,
       10, 4, true, 0x12345678},
      {"length 0 is no value", std::string("\x03\x00\x00\xEE", 4), ddd::kOk, 3, 3, 0, false, 0},
      {"boolean with length 0", std::string("\x01\x00\x00\xEE", 4), ddd::kOk, 3, 1, 0, false, 0},
      {"type 3 points into the image", std::string("\x03\x02\x00\x34\x12\xEE", 6), ddd::kOk, 5, 3, 2, false, 0},
      {"type 9 of six bytes",
       std::string("\x09\x06\x00"
                   "abcdef",
                   9),
       ddd::kOk, 9, 9, 6, false, 0},
      {"unknown type 200 is held as bytes", std::string("\xC8\x01\x00\x07", 4), ddd::kOk, 4, 200, 1, false, 0},
      {"text", std::string("\x06\x02\x00", 3) + S::Text("hi").bytes, ddd::kOk, 5, 6, 6, true, 0},
      {"bytes past the image", std::string("\x09\xFF\xFF\x01", 4), ddd::kBad, 0, 0, 0, false, 0},
      {"text past the image", std::string("\x06\xFF\xFF\x01", 4), ddd::kBad, 0, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dw::DddPairWriter writer;
    writer.SetGlobalRaw(41, c.stored);
    dw::PairImage pair = writer.Build();
    // Cut the file right after the value's bytes so that "past the image" means past the file.
    std::uint32_t start = 0;
    {
      ASSERT_EQ(OpenImage(pair), ddd::kOk);
      ASSERT_EQ(DddSeekGlobal(&main_, 41), ddd::kOk);
      // This first opening serves to learn where field 41 begins; the offset stays valid because
      // the cut below removes nothing in front of it.
      start = main_.cursor;
      DddClosePair(&main_, &companion_);
    }
    pair.main.resize(start + c.stored.size());
    ASSERT_EQ(OpenImage(pair), ddd::kOk);
    // Goes straight to the saved offset, since the cut file has lost everything that followed the
    // value.
    ASSERT_EQ(DddSeek(&main_, start), ddd::kOk);
    DddValue value{};
    EXPECT_EQ(DddReadValue(&main_, &value), c.status);
    if (c.status == ddd::kOk) {
      EXPECT_EQ(main_.cursor - start, c.consumed);
      EXPECT_EQ(value.type, c.type);
      EXPECT_EQ(value.length, c.length);
      EXPECT_EQ(value.owned, c.owned);
      if (c.type == 1 || c.type == 10) {
        // A boolean of length 0 has no number behind its pointer to compare.
        if (c.length) {
          EXPECT_EQ(*static_cast<DWORD*>(value.data), c.number);
        }
      } else if (c.type == 6) {
        EXPECT_EQ(std::u16string(static_cast<LPWSTR>(value.data)), u"hi");
      } else if (c.length) {
        // The data follows the type byte and the length word directly in the image, so the pointer
        // holds only as long as the file stays mapped.
        EXPECT_EQ(value.data, main_.image + start + 3);
      } else {
        EXPECT_EQ(value.data, nullptr);
      }
    } else {
      EXPECT_EQ(value.data, nullptr);
      EXPECT_EQ(value.length, 0u);
    }
    // Also called after a failed read, which leaves a null pointer and length 0, and before the
    // close, while pointers into the image are still valid.
    DddFreeValue(&value);
    EXPECT_EQ(DddScratchInUse(&main_), 0u);
    DddClosePair(&main_, &companion_);
  }
}

}  // namespace
}  // namespace qv::test
