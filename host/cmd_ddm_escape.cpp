// ddm escape PRINTER [--printer-wide] STEP...: the printer's settings exchange as an outside management
// application reaches it: the host's named mutex is created (so the document events ask for the
// escape), a device context made, one command block of escape 0x1200 sent per step (a read sends
// its size question first), the context deleted. Each step prints `STEP -> RESULT` ("not
// recognised" when the result word came back as it was sent), then what it read:
//   `  answer N`, `  value 0xID kind K size S VALUE`, `  name "..."`, `  margins L T R B`, `  bytes N`.
// Steps: open, load, save[:full], size:WHAT, read:WHAT (values, devmode[:refresh|:new], fonts, krw,
// wmnames, margins, block, supported:2|4, pufc), write:values:ID=VALUE,..., write:devmode:FILE,
// write:fonts:NAME=SUBSTITUTE;..., write:krw:FILE, write:block:L,T,R,B, wm:select|add|delete:NAME,
// margins:read|write|delete:PAPER[:L,T,R,B] (a write with margins sends the margins block first),
// adc:ADDRESS:COMMUNITY. The status is 0 whenever every block was sent.
//
// sigmark PRINTER status|dialog|check|apply: the security-marking handler of the printer's settings:
// `enabled yes|no` with the reason, then the operation's answer.
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/support/number_parse.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/stores/krw_info.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/printer_dc.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "ui/docevents/ddm_command_block.h"
#include "ui/docevents/ddm_exchange.h"
#include "ui/docevents/jobdata/krw_handler.h"
#include "ui/docevents/jobdata/krw_library.h"

namespace {

using qvhost::CommandError;
using qvhost::Field;

constexpr INT kUnanswered = 0;  // no result code is 0: a block that comes back so was not taken

// One command before it is laid out in memory. As RunStep uses the classes, 0 steers the session
// (open, load, save), 1 asks for a size, 2 reads and 3 writes; the id then says which data is
// meant.
struct Block {
  WORD cls = 0, id = 0;
  DWORD flags = 0;
  std::vector<BYTE> data;
};

// Parts between two separators may be empty, and an empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  // getline reports no part after a final separator, so it is added here: "add:" gives "add" and
  // an empty text, which lets the callers count the parts correctly.
  if (!text.empty() && text.back() == by) parts.emplace_back();
  return parts;
}

// The whole step is quoted in the error because one command line can hold many. The result is
// signed, and callers that need a WORD cast it, so -1 goes out as 0xFFFF.
LONG Number(const std::string& text, const std::string& step) {
  int value = 0;
  if (!Qvpf::TryParseNumberA(text.c_str(), &value))
    throw CommandError{"step \"" + Field(step) + "\": \"" + Field(text) + "\" is not a number", 2};
  return value;
}

// Binary mode keeps the bytes as they are in the file. An empty file is accepted and gives a block
// without data.
std::vector<BYTE> FileBytes(const std::string& path, const std::string& step) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError{"step \"" + Field(step) + "\": cannot read \"" + Field(path) + "\"", 2};
  return {std::istreambuf_iterator<char>(in), {}};
}

// Texts travel in the ANSI code page. If the conversion fails, the UTF-8 bytes are sent unchanged.
std::string Ansi(const std::string& utf8) {
  return qv::WideToMultiByte(CP_ACP, qv::Utf8ToUtf16(utf8)).value_or(utf8);
}
// The way back for texts that were read; a failed conversion gives an empty text here, not the raw
// bytes.
std::string FromAnsi(const std::string& ansi) {
  return qv::Utf16ToUtf8(qv::MultiByteToWide(CP_ACP, ansi).value_or(u""));
}

// An empty text adds a lone NUL, which at the start of an entry is also what ends a list, so the
// order of the calls decides how it is read.
void AppendText(std::vector<BYTE>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

// Four little-endian words in the order given: "10,20,30,40" becomes 0A 00 14 00 1E 00 28 00.
// PrintRead takes the same layout apart for id 11.
std::vector<BYTE> MarginBlock(const std::string& text, const std::string& step) {
  const auto parts = Split(text, ',');
  if (parts.size() != 4) throw CommandError{"step \"" + Field(step) + "\": margins are L,T,R,B", 2};
  std::vector<BYTE> bytes(8);
  for (int i = 0; i < 4; ++i) qv::StoreLE<WORD>(bytes.data() + 2 * i, static_cast<WORD>(Number(parts[i], step)));
  return bytes;
}

// The class 1 and class 2 ids (and flags) of a read's or a size question's WHAT.
struct Target {
  // Used unchanged in both the size question and the read after it, so the two ask about the same
  // data.
  WORD id;
  DWORD flags;
  bool sized;  // a size question comes first
};
// The name may itself contain a colon, because RunStep cuts the step only at its first one:
// "read:devmode:refresh" arrives here as "devmode:refresh".
Target TargetOf(const std::string& what, const std::string& step) {
  // Two entries have no size question: block has a fixed area of eight bytes, and pufc is read
  // with no data area at all.
  static const std::map<std::string, Target> kTargets = {
      {"values", {1, 0, true}},       {"devmode", {2, 0, true}},       {"devmode:refresh", {2, 1, true}},
      {"devmode:new", {2, 2, true}},  {"fonts", {3, 0, true}},         {"krw", {4, 0, true}},
      {"wmnames", {5, 0, true}},      {"margins", {9, 0, true}},       {"block", {11, 0, false}},
      {"supported:2", {14, 2, true}}, {"supported:4", {14, 4, true}}, {"pufc", {13, 1, false}}};
  auto it = kTargets.find(what);
  if (it == kTargets.end()) throw CommandError{"step \"" + Field(step) + "\": nothing to read called \"" + Field(what) + "\"", 2};
  return it->second;
}

// The largest data area a read step takes.
constexpr std::size_t kMaxReadArea = 1 << 20;

class CExchangeClient {
 public:
  // The device context is borrowed; Escape made it and deletes it after the last step.
  explicit CExchangeClient(HDC dc) : dc_(dc) {}

  // Sends one block with a data area of `area` bytes (its data at the start); false when the
  // escape could not be sent at all.
  bool Send(const Block& block, std::size_t area, std::vector<BYTE>& buffer) {
    // The buffer is rebuilt for each block, so a span or answer from the send before it is no
    // longer valid. It takes the larger of the requested area and the data, and the zero fill
    // means that bytes the driver leaves alone read as NUL.
    buffer.assign(Qvpf::kDdmHeaderSize + std::max(area, block.data.size()), 0);
    // The header starts with the result word, followed by the class at 4, the id at 6, the flags
    // at 8 and the data size at 12.
    qv::StoreLE<INT>(buffer.data(), kUnanswered);
    qv::StoreLE<WORD>(buffer.data() + 4, block.cls);
    qv::StoreLE<WORD>(buffer.data() + 6, block.id);
    qv::StoreLE<DWORD>(buffer.data() + 8, block.flags);
    // The size leaves out the header. A size question goes out with 0 here and gets its answer in
    // this same field.
    qv::StoreLE<DWORD>(buffer.data() + 12, static_cast<DWORD>(buffer.size() - Qvpf::kDdmHeaderSize));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!block.data.empty()) std::memcpy(buffer.data() + Qvpf::kDdmHeaderSize, block.data.data(), block.data.size());
    // The block is passed as input only, with no output buffer, because the answer is written back
    // into the same memory. A return of 0 still counts as sent; the untouched result word then
    // makes the step print "not recognised".
    return ExtEscape(dc_, Qvpf::kDdmEscape, static_cast<int>(buffer.size()), reinterpret_cast<LPCSTR>(buffer.data()),
                     0, nullptr) >= 0;
  }

 private:
  HDC dc_;
};

// Both helpers read the header that Send has laid out, so they need a buffer that has been through
// it.
INT ResultOf(const std::vector<BYTE>& buffer) { return qv::LoadLE<INT>(buffer.data()); }
// This is the size field of the header, which holds the number of bytes once a size question has
// succeeded.
DWORD AnswerOf(const std::vector<BYTE>& buffer) { return qv::LoadLE<DWORD>(buffer.data() + 12); }

std::string ResultText(INT result) { return result == kUnanswered ? "not recognised" : std::to_string(result); }

// The NUL-terminated text at `at` (up to the end of `bytes`); `at` moves past its NUL.
std::string TextFrom(std::span<const BYTE> bytes, std::size_t& at) {
  // Lets a caller ask for a text past the end, as Pairs does when the list breaks off after a
  // name.
  if (at >= bytes.size()) return {};
  const auto* start = reinterpret_cast<const char*>(bytes.data() + at);
  const std::size_t length = strnlen(start, bytes.size() - at);
  // Without a NUL the length stops at the end of the bytes and the position lands one past it:
  // "AB" in two bytes leaves 3. The test at the top and the loops of the callers both treat that
  // as the end.
  at += length + 1;
  return {start, length};
}

// The texts of a list that ends with an empty one.
std::vector<std::string> Texts(std::span<const BYTE> bytes) {
  std::vector<std::string> texts;
  // A NUL where a text should begin ends the list, as does the end of the area: A, NUL, B, NUL,
  // NUL gives the texts A and B.
  for (std::size_t at = 0; at < bytes.size() && bytes[at] != 0;) texts.push_back(TextFrom(bytes, at));
  return texts;
}

// The pairs of a font list: only an empty name ends it, a substitute may be empty.
std::vector<std::pair<std::string, std::string>> Pairs(std::span<const BYTE> bytes) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t at = 0; at < bytes.size() && bytes[at] != 0;) {
    // The name is read in a statement of its own because both reads move the position, and the
    // order in which two arguments of one call are evaluated is not fixed. A, NUL, NUL, B, NUL, C,
    // NUL, NUL gives A with an empty substitute, then B with C.
    std::string name = TextFrom(bytes, at);
    pairs.emplace_back(std::move(name), TextFrom(bytes, at));
  }
  return pairs;
}

void PrintValues(std::span<const BYTE> area) {
  Qvpf::DdmValueList list;
  // An area that does not parse as a value list is still reported by its length, so the step shows
  // that something came back.
  if (!list.Parse(area)) {
    std::cout << "  bytes " << area.size() << "\n";
    return;
  }
  for (const auto& entry : list.Entries()) {
    const auto value = list.ValueOf(entry);
    char id[8];
    std::snprintf(id, sizeof id, "0x%04X", entry.interfaceId);
    std::cout << "  value " << id << " kind " << entry.kind << " size " << entry.size << " ";
    // A number entry with fewer than four bytes does not pass this test and is shown by the text
    // branch.
    if (entry.kind == Qvpf::kDdmValueNumber && value.size() >= 4) {
      std::cout << qv::LoadLE<LONG>(value.data());
    } else if (entry.kind == Qvpf::kDdmValueStruct) {
      LOGFONTA font{};
      // The structure starts as zeros and takes at most its own size, so a short entry leaves the
      // last members 0 and a long one is cut.
      std::memcpy(&font, value.data(), std::min(value.size(), sizeof font));
      // The face name may fill its whole array without a NUL, so its length is bounded by the
      // array.
      std::cout << "font " << qvhost::QuotedField(qv::Utf8ToUtf16(FromAnsi(std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName)))))
                << " height " << font.lfHeight << " weight " << font.lfWeight;
    } else {
      // The size of the entry bounds the text, because it need not end with a NUL.
      const auto* text = reinterpret_cast<const char*>(value.data());
      std::cout << qvhost::QuotedField(qv::Utf8ToUtf16(FromAnsi(std::string(text, strnlen(text, value.size())))));
    }
    std::cout << "\n";
  }
}

// The area is as long as was asked for, not as long as what was filled in, so lists are ended by
// their own terminators. Ids without a case, such as 2 and 4, show only the number of bytes.
void PrintRead(const Target& target, std::span<const BYTE> area) {
  switch (target.id) {
    case 1: PrintValues(area); break;
    case 3: {
      // Texts would stop at an empty substitute and lose the fonts after it, so this list is read
      // in pairs.
      for (const auto& [name, substitute] : Pairs(area))
        std::cout << "  name " << qvhost::QuotedField(qv::Utf8ToUtf16(FromAnsi(name))) << " "
                  << qvhost::QuotedField(qv::Utf8ToUtf16(FromAnsi(substitute))) << "\n";
      break;
    }
    case 5:
    case 9:
      for (const auto& text : Texts(area)) std::cout << "  name " << qvhost::QuotedField(qv::Utf8ToUtf16(FromAnsi(text))) << "\n";
      break;
    case 11:
      if (area.size() >= 8)
        std::cout << "  margins " << qv::LoadLE<WORD>(area.data()) << " " << qv::LoadLE<WORD>(area.data() + 2) << " "
                  << qv::LoadLE<WORD>(area.data() + 4) << " " << qv::LoadLE<WORD>(area.data() + 6) << "\n";
      break;
    case 14:
      // Each answer is one word. The test on i + 1 drops an odd last byte, so five bytes give two
      // answers.
      for (std::size_t i = 0; i + 1 < area.size(); i += 2) {
        char id[8];
        std::snprintf(id, sizeof id, "0x%04X", qv::LoadLE<WORD>(area.data() + i));
        std::cout << "  answer " << id << "\n";
      }
      break;
    // This read carries no data; its result line is the whole answer.
    case 13: break;
    default: std::cout << "  bytes " << area.size() << "\n";
  }
}

// Runs one step; false when a block could not be sent.
bool RunStep(CExchangeClient& client, const std::string& step, bool printerWide) {
  // "write:values:1=2" gives the verb "write" and the rest "values:1=2". Without a colon the whole
  // step is the verb and the rest is empty.
  const auto colon = step.find(':');
  const std::string verb = step.substr(0, colon);
  const std::string rest = colon == std::string::npos ? "" : step.substr(colon + 1);
  // One buffer serves the whole step, so the branches can look at the answer after sendAndShow has
  // printed its result.
  std::vector<BYTE> buffer;
  // False means that the block was not sent, and no result line is printed then; Escape writes the
  // "not sent" line. A result that reports an error still returns true.
  auto sendAndShow = [&](const Block& block, std::size_t area = 0) {
    if (!client.Send(block, area, buffer)) return false;
    std::cout << step << " -> " << ResultText(ResultOf(buffer)) << "\n";
    return true;
  };
  // The only step that uses the printer-wide choice: it goes out as flag 1.
  if (verb == "open") return sendAndShow({0, Qvpf::kDdmOpenId, printerWide ? 1u : 0u, {}});
  if (verb == "load") return sendAndShow({0, Qvpf::kDdmLoadId, 0, {}});
  if (verb == "save") {
    if (!rest.empty() && rest != "full") throw CommandError{"step \"" + Field(step) + "\": save or save:full", 2};
    return sendAndShow({0, Qvpf::kDdmSaveId, rest == "full" ? 1u : 0u, {}});
  }
  if (verb == "size" || verb == "read") {
    const Target target = TargetOf(rest, step);
    // The block read has no size question, so its four words are given room here; for the sized
    // reads this value is replaced by the answer.
    std::size_t area = target.id == 11 ? 8 : 0;
    if (target.sized) {
      if (!client.Send({1, target.id, target.flags, {}}, 0, buffer)) return false;
      // A size step ends here in any case. A read ends here only when the question failed, and
      // then shows that result as its own.
      if (verb == "size" || ResultOf(buffer) != Qvpf::kDdmOk) {
        std::cout << step << " -> " << ResultText(ResultOf(buffer)) << "\n";
        if (ResultOf(buffer) == Qvpf::kDdmOk) std::cout << "  answer " << AnswerOf(buffer) << "\n";
        return true;
      }
      area = AnswerOf(buffer);
      // The size the driver answers is read into memory: an answer past any real value is refused.
      if (area > kMaxReadArea) {
        // An area of exactly 1048576 bytes is still read, one byte more is not. The refusal
        // returns true because the block was sent, so the steps after it still run.
        std::cout << step << " -> size " << area << " is more than this command reads\n";
        return true;
      }
    } else if (verb == "size") {
      throw CommandError{"step \"" + Field(step) + "\": \"" + Field(rest) + "\" has no size to ask", 2};
    }
    if (!client.Send({2, target.id, target.flags, {}}, area, buffer)) return false;
    std::cout << step << " -> " << ResultText(ResultOf(buffer)) << "\n";
    // Only a successful read is taken apart; after any other result the area may still hold just
    // the zeros that Send put there.
    if (ResultOf(buffer) == Qvpf::kDdmOk) PrintRead(target, std::span<const BYTE>(buffer).subspan(Qvpf::kDdmHeaderSize));
    return true;
  }
  if (verb == "write") {
    // Only the first colon of the rest separates, so a file name may contain one:
    // "devmode:C:\a.bin" gives "devmode" and "C:\a.bin".
    const auto second = rest.find(':');
    const std::string what = rest.substr(0, second);
    const std::string value = second == std::string::npos ? "" : rest.substr(second + 1);
    Block block{3, 0, 0, {}};
    if (what == "values") {
      Qvpf::DdmValueListWriter list;
      // Each pair becomes one number entry of four bytes, so text and font values cannot be
      // written by this step. "0x12=5,0x13=-1" makes two entries.
      for (const auto& pair : Split(value, ',')) {
        const auto equals = pair.find('=');
        if (equals == std::string::npos) throw CommandError{"step \"" + Field(step) + "\": values are ID=VALUE,...", 2};
        BYTE bytes[4];
        qv::StoreLE<LONG>(bytes, Number(pair.substr(equals + 1), step));
        list.Add(static_cast<WORD>(Number(pair.substr(0, equals), step)), Qvpf::kDdmValueNumber, bytes);
      }
      block.id = 1;
      block.data = list.Bytes();
    } else if (what == "devmode" || what == "krw") {
      block.id = what == "devmode" ? 2 : 4;
      block.data = FileBytes(value, step);
    } else if (what == "fonts") {
      block.id = 3;
      // "A=B;C=" is stored as A, NUL, B, NUL, C, NUL, NUL: the empty substitute keeps its own
      // terminator.
      for (const auto& pair : Split(value, ';')) {
        const auto equals = pair.find('=');
        if (equals == std::string::npos) throw CommandError{"step \"" + Field(step) + "\": fonts are NAME=SUBSTITUTE;...", 2};
        AppendText(block.data, Ansi(pair.substr(0, equals)));
        AppendText(block.data, Ansi(pair.substr(equals + 1)));
      }
      // An empty name ends the list, so this NUL comes on top of the one after the last
      // substitute.
      block.data.push_back(0);
    } else if (what == "block") {
      block.id = 11;
      block.data = MarginBlock(value, step);
    } else {
      throw CommandError{"step \"" + Field(step) + "\": nothing to write called \"" + Field(what) + "\"", 2};
    }
    return sendAndShow(block, block.data.size());
  }
  if (verb == "wm" || verb == "margins") {
    // All colons separate here, so a name that contains one gives too many parts and is refused
    // below.
    const auto parts = Split(rest, ':');
    // Both verbs share this table, where select and read have the same flag, as do add and write.
    // The words therefore have to be checked against the verb as well.
    static const std::map<std::string, DWORD> kFlags = {{"select", 1}, {"add", 2}, {"delete", 4},
                                                        {"read", 1},   {"write", 2}};
    auto flag = parts.size() >= 2 ? kFlags.find(parts[0]) : kFlags.end();
    const bool wm = verb == "wm";
    // Refuses a step with fewer than two parts, a word that belongs to the other verb, too many
    // parts, and margins given with anything but write.
    if (flag == kFlags.end() || (wm && (parts[0] == "read" || parts[0] == "write")) ||
        (!wm && parts[0] == "select") || (!wm && parts[0] == "add") || parts.size() > (wm ? 2u : 3u) ||
        (parts.size() == 3 && parts[0] != "write"))
      throw CommandError{"step \"" + Field(step) + "\": " +
                             (wm ? "wm:select|add|delete:NAME" : "margins:read|write|delete:PAPER[:L,T,R,B]"),
                         2};
    // The margins go out as a separate block before the one that names the paper, and get a result
    // line of their own. Only a block that cannot be sent ends the step here.
    if (parts.size() == 3) {
      const Block margins{3, 11, 0, MarginBlock(parts[2], step)};
      if (!client.Send(margins, margins.data.size(), buffer)) return false;
      std::cout << "write:block:" << parts[2] << " -> " << ResultText(ResultOf(buffer)) << "\n";
    }
    Block block{3, static_cast<WORD>(wm ? 6 : 10), flag->second, {}};
    AppendText(block.data, Ansi(parts[1]));
    if (!sendAndShow(block, block.data.size())) return false;
    // The named read returns only a result, so the margins are fetched with a second read of id
    // 11. Its own result is not printed, only the values.
    if (!wm && parts[0] == "read" && ResultOf(buffer) == Qvpf::kDdmOk) {
      if (!client.Send({2, 11, 0, {}}, 8, buffer)) return false;
      PrintRead({11, 0, false}, std::span<const BYTE>(buffer).subspan(Qvpf::kDdmHeaderSize));
    }
    return true;
  }
  if (verb == "adc") {
    const auto parts = Split(rest, ':');
    if (parts.size() != 2) throw CommandError{"step \"" + Field(step) + "\": adc:ADDRESS:COMMUNITY", 2};
    const std::string address = Ansi(parts[0]), community = Ansi(parts[1]);
    // The limit is one below the field size, which leaves room for the NUL that the zero-filled
    // field provides.
    if (address.size() >= Qvpf::kDdmAddressField)
      throw CommandError{"step \"" + Field(step) + "\": the address holds at most " +
                             std::to_string(Qvpf::kDdmAddressField - 1) + " bytes", 2};
    // The address has a field of fixed length padded with zeros, so the community begins at offset
    // kDdmAddressField however short the address is.
    Block block{3, 12, 0, std::vector<BYTE>(Qvpf::kDdmAddressField, 0)};
    std::memcpy(block.data.data(), address.data(), address.size());
    AppendText(block.data, community);
    return sendAndShow(block, block.data.size());
  }
  throw CommandError{"step \"" + Field(step) + "\" is none of the exchange's steps", 2};
}

// The steps run in order on one device context and stop at the first block that cannot be sent. A
// malformed step is found only when its turn comes, so the ones before it have already been sent.
void Escape(const std::string& printer, bool printerWide, const std::vector<std::string>& steps) {
  const std::u16string name = qv::Utf8ToUtf16(printer);
  const auto core = qv::coredriver::CoreDriver::ForPrinter(name);
  if (!core) throw CommandError{"no printer \"" + Field(printer) + "\""};
  const bool postScript = core->Kind() == qv::spooler::CoreKind::PostScript;
  // The document events ask for the escape only while this mutex exists.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, postScript ? u"Local\\Mutex for DDM IF" : u"Local\\Mutex for UniDrv DDM IF");
  HDC dc = CreateDCW(u"WINSPOOL", name.c_str(), nullptr, nullptr);
  if (!dc) {
    if (mutex) CloseHandle(mutex);
    throw CommandError{"the printer \"" + Field(printer) + "\" gives no device context"};
  }
  CExchangeClient client(dc);
  bool sent = true;
  try {
    for (const auto& step : steps) {
      if (!RunStep(client, step, printerWide)) {
        std::cout << step << " -> not sent\n";
        sent = false;
        break;
      }
    }
  } catch (...) {
    // The handles are plain values without destructors, so they are released here before the error
    // goes on; the normal path below does the same.
    DeleteDC(dc);
    if (mutex) CloseHandle(mutex);
    throw;
  }
  DeleteDC(dc);
  if (mutex) CloseHandle(mutex);
  // Thrown only after both handles are released, outside the try block, so that the catch above
  // does not release them a second time.
  if (!sent) throw CommandError{"a command block could not be sent"};
}

// ---- sigmark

std::string EnabledReason(Qvpf::CDeviceModelMgr& manager, HANDLE printer) {
  // Goes through the conditions one by one and names the first that fails. The yes or no printed
  // before it comes from the handler, so a condition added there needs a line here, or the two
  // would disagree.
  std::string capability;
  if (manager.GetDeviceAttributeText("*CapSupport_ENABLE_KRW_INTERACTION:", capability) != S_OK)
    return "the description has no *CapSupport_ENABLE_KRW_INTERACTION:";
  // The comparison is exact, so "true" or "TRUE" is reported as a value that does not enable it.
  if (capability != "True") return "*CapSupport_ENABLE_KRW_INTERACTION: is \"" + Field(capability) + "\"";
  if (!Qvpf::KrwLib_IsInstalled()) return "the security-marking library is not installed";
  // A name that cannot be converted becomes empty and is then looked up as such.
  const auto driver = qv::WideToMultiByte(CP_ACP, Qvpf::GetPrinterDriverName(printer)).value_or("");
  if (!Qvpf::KrwLib_IsPrinterRegistered(driver)) return "the driver \"" + Field(driver) + "\" is not registered";
  return "the library is installed and the driver registered";
}

void Sigmark(const std::string& printer, const std::string& operation) {
  // Only the dialog can lead to a save, so the other operations manage with plain use access.
  const bool changes = operation == "dialog";
  qvhost::PrinterModel model(printer, changes ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  manager.LoadSettings(model.Handle(), 0, true, false);
  // The manager may have no such block, so the pointer is tested at each later use.
  Qvpf::CKrwInfo* info = manager.GetKrwInfo();
  if (info) info->Load(model.Handle(), Qvpf::kKrwMediumUser);
  Qvpf::CKrwHandler handler(model.Handle(), &manager);
  const bool enabled = handler.IsEnabled();
  std::cout << "enabled " << (enabled ? "yes" : "no") << " (" << EnabledReason(manager, model.Handle()) << ")\n";
  if (operation == "status") return;
  if (!enabled) throw CommandError{"the security marking is not enabled for \"" + Field(printer) + "\""};
  if (operation == "dialog") {
    const INT result = handler.ShowSettingsDialog(nullptr);
    std::string sigmark;
    // Read after the dialog has closed and printed whatever its result, so the line also shows the
    // state when nothing is saved.
    manager.GetCurrentOption("Sigmark", sigmark);
    std::cout << "dialog -> " << result << "\n";
    std::cout << "Sigmark \"" << Field(sigmark) << "\" block " << (info ? info->GetData().size() : 0) << " bytes\n";
    // Only result 1 keeps the changes. The settings, the marking block and the printer model are
    // saved by three separate calls, and leaving one out would lose its part.
    if (result == 1) {
      manager.SaveSettings(model.Handle(), 0);
      if (info) info->Save(model.Handle(), Qvpf::kKrwMediumUser);
      model.Save(printer);
    }
  } else if (operation == "check") {
    std::cout << "check -> " << handler.CheckConflict(nullptr) << "\n";
  } else if (operation == "apply") {
    INT outputs = 0;
    // Without a block the handler gets empty data. The output count is printed only when the call
    // succeeds.
    const bool applied = handler.ApplySettings(info ? info->GetData() : std::vector<BYTE>{}, {}, &outputs);
    std::cout << "apply -> " << (applied ? "yes outputs " + std::to_string(outputs) : std::string("no")) << "\n";
  } else {
    // The option already limits the words, so this is reached only if a word is added to that list
    // without a branch here.
    throw CommandError{"sigmark: status, dialog, check or apply", 2};
  }
}

const bool registered = qvhost::Register([](CLI::App& app) {
  // The get and set commands ask for the same parent in the same way, since the order in which
  // constants of different source files are initialised is not fixed and either may come first.
  auto* ddm = qvhost::Subcommand(app, "ddm", "device data model: settings by numeric id, through the DEVMODE adapters");
  auto* escape = ddm->add_subcommand("escape", "send settings-exchange blocks (escape 0x1200) as a management tool");
  // The values are filled in by the parse, after this function has returned; the callback holds
  // shared pointers to keep them alive until then.
  auto printer = std::make_shared<std::string>();
  auto wide = std::make_shared<bool>(false);
  auto steps = std::make_shared<std::vector<std::string>>();
  escape->add_option("PRINTER", *printer, "the printer")->required();
  escape->add_flag("--printer-wide", *wide, "open the printer-wide settings instead of the user's");
  escape->add_option("STEP", *steps, "open, load, save[:full], size:, read:, write:, wm:, margins:, adc:")
      ->required();
  escape->callback([printer, wide, steps] { Escape(*printer, *wide, *steps); });

  auto* sigmark = app.add_subcommand("sigmark", "the security-marking handler: status, dialog, check, apply");
  auto sigmarkPrinter = std::make_shared<std::string>();
  auto operation = std::make_shared<std::string>();
  sigmark->add_option("PRINTER", *sigmarkPrinter, "the printer")->required();
  sigmark->add_option("OPERATION", *operation, "status, dialog, check or apply")
      ->required()
      ->check(CLI::IsMember({"status", "dialog", "check", "apply"}));
  sigmark->callback([sigmarkPrinter, operation] { Sigmark(*sigmarkPrinter, *operation); });
});

}  // namespace
