/*
 * Turns a job's packed special-pages setting into a QPIF ticket, an XML text describing covers,
 * insert sheets and page overrides. CQPIFMaker::MakeHeader reads the bytes from the device model
 * and hands them to a CQPIFTicket, whose Parse has to come before Generate. Generate builds code
 * tables from the device description, walks the records in order, gathers neighbouring entries
 * under shared elements and keeps the result until the next Parse. The records hold only numeric
 * codes; the tables supply the texts that are written for them. A ticket that fails midway is
 * dropped whole, so partial XML does not reach the output.
 */
#include "render/plugin/support/qpif_maker.h"

#include <optional>
#include <vector>

#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {

namespace {

constexpr char kSyntax[] = "*QPIFSyntax:";
constexpr char kValue[] = "*QPIFValue:";
constexpr char kCode[] = "*Value:";

std::string Current(CDeviceModelMgr* manager, const char* feature) {
  std::string option;
  // A missing manager or a failed read becomes an empty text, so callers can compare the answer
  // without a separate error path.
  if (!manager || manager->GetCurrentOption(feature, option) != S_OK) return {};
  return option;
}

// The first value of an option keyword; none when the keyword is missing.
std::optional<std::string> First(CDeviceModelMgr* manager, const std::string& feature, const std::string& option,
                                 const char* keyword) {
  std::vector<std::string> values;
  if (manager->GetOptionAttributeValues(feature, option, keyword, values) != S_OK || values.empty()) return {};
  return values.front();
}

// A "*Value:" as a decimal number cut to 16 bits: blanks skipped, digits up to the first other
// character. A text without digits is no code at all.
std::optional<WORD> Code(const std::optional<std::string>& text) {
  if (!text) return {};
  std::size_t i = text->find_first_not_of(" \t");
  if (i == std::string::npos || (*text)[i] < '0' || (*text)[i] > '9') return {};
  unsigned long value = 0;
  // Cutting to 32 bits at each step leaves the low 16 bits exact however long the number is. "
  // 12ab" gives 12, and "65537" gives 1.
  for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i)
    value = (value * 10 + static_cast<unsigned long>((*text)[i] - '0')) & 0xFFFFFFFFul;
  return static_cast<WORD>(value & 0xFFFF);
}

std::vector<std::string> Options(CDeviceModelMgr* manager, const char* feature) {
  std::vector<std::string> names;
  // A failed call may have left names behind; clearing them makes the table come out empty instead
  // of partial.
  if (manager->GetOptionNames(feature, names, 0) != S_OK) names.clear();
  return names;
}

// A table whose entries hold the option's syntax and value; the code comes from the same-named
// option of `codeFeature`.
void BuildSyntaxTable(CDeviceModelMgr* manager, const char* feature, const char* codeFeature,
                      CQPIFTicket::CodeTable& table) {
  table.clear();
  for (const std::string& option : Options(manager, feature)) {
    // The code is looked up under this option's name in the other feature, so an option missing
    // there gets no entry.
    auto code = Code(First(manager, codeFeature, option, kCode));
    auto syntax = First(manager, feature, option, kSyntax);
    auto value = First(manager, feature, option, kValue);
    // All three parts are required. When two options share a code, the later one replaces the
    // earlier.
    if (code && syntax && value) table[*code] = {*syntax, *value};
  }
}

// A table whose entries hold the option keyword.
void BuildKeywordTable(CDeviceModelMgr* manager, const char* feature, CQPIFTicket::CodeTable& table) {
  table.clear();
  for (const std::string& option : Options(manager, feature)) {
    // The keyword goes into `value` and the syntax stays empty; users of these tables compare the
    // keyword or look up more attributes with it.
    if (auto code = Code(First(manager, feature, option, kCode))) table[*code] = {std::string(), option};
  }
}

// The pointer leads into the table, so it holds only until BuildTables clears that table again.
const CQPIFTicket::Entry* Find(const CQPIFTicket::CodeTable& table, WORD code) {
  auto it = table.find(code);
  return it == table.end() ? nullptr : &it->second;
}

void LineStart(std::string& out, int level) {
  out += "\r\n";
  out.append(static_cast<std::size_t>(level), '\t');
}

void SyntaxAttribute(std::string& out, const std::string& syntax) { out += " syntax=\"" + syntax + "\""; }

void Open(std::string& out, const char* name, const std::string& syntax, int level) {
  LineStart(out, level);
  out += "<";
  out += name;
  SyntaxAttribute(out, syntax);
  out += ">";
}

void Leaf(std::string& out, const char* name, const std::string& syntax, const std::string& value, int level) {
  LineStart(out, level);
  out += "<";
  out += name;
  SyntaxAttribute(out, syntax);
  out += ">" + value + "</" + name + ">";
}

void Close(std::string& out, const char* name, int level) {
  LineStart(out, level);
  out += "</";
  out += name;
  out += ">";
}

// `set` marks a group whose element can hold several entries of one kind; the others get a fresh
// element for each record.
struct Group {
  const char* name;
  const char* syntax;
  bool set;
};

const Group* GroupOf(BYTE kind) {
  static const Group kGroups[] = {{"cover-front", "collection", false},
                                  {"cover-back", "collection", false},
                                  {"insert-sheet", "1setOf", true},
                                  {"page-overrides", "1setOf", true}};
  // Kinds 1 to 4 pick entries 0 to 3. Any other kind, 0 included, gives null, which makes Write
  // refuse the ticket.
  return kind >= 1 && kind <= 4 ? &kGroups[kind - 1] : nullptr;
}

}  // namespace

bool IsQpifTicketWanted(CDeviceModelMgr* manager) {
  std::string option;
  // The match is exact, upper case included. MakeHeader does not ask this question itself, so it
  // is up to its caller.
  return manager && manager->GetCurrentOption("pfsst_QPIF_SpecialPages", option) == S_OK && option == "ON";
}

bool IsQpifBookletJob(CDeviceModelMgr* manager) {
  const std::string finishing = Current(manager, "BookletFinishing");
  // Either the layout or one of the two folding finishes is enough.
  return Current(manager, "BookletLayout") == "On" || finishing == "FoldAndStaple" || finishing == "Fold";
}

CQPIFTicket::CQPIFTicket(CDeviceModelMgr* manager, bool booklet) : manager_(manager), booklet_(booklet) {}

bool CQPIFTicket::Parse(const BYTE* bytes, DWORD size) {
  // Cleared before the outcome is known, so even after a refused value the next Generate does not
  // answer with the previous ticket's text. A value that reads well but holds no records is
  // refused too.
  generated_ = false;
  return reader_.Parse(bytes, size) != 0 && reader_.RecordCount() > 0;
}

bool CQPIFTicket::Generate(std::string& text) {
  if (!generated_) {
    // Set before writing, so a failed attempt is remembered as well: repeated calls answer the
    // same false and empty text without rebuilding the tables.
    generated_ = true;
    text_.clear();
    valid_ = Write(text_);
    if (!valid_) text_.clear();
  }
  text = text_;
  return valid_;
}

void CQPIFTicket::BuildTables() {
  // Paper type and colour take their codes from a second feature with the same option names; sides
  // and cover type find code, syntax and value in one feature.
  BuildSyntaxTable(manager_, "PaperType", "SPPaperType", mediaType_);
  BuildSyntaxTable(manager_, "PaperColor", "SPPaperColor", mediaColour_);
  BuildSyntaxTable(manager_, "Duplex", "Duplex", sides_);
  BuildSyntaxTable(manager_, "CoverPrintingOptions", "CoverPrintingOptions", coverType_);
  BuildKeywordTable(manager_, "SPPaperSize", paperSize_);
  BuildKeywordTable(manager_, "SPTray8Inserter", inserter_);
  BuildKeywordTable(manager_, "InsertOptions", insertPlace_);
}

bool CQPIFTicket::Write(std::string& out) {
  const auto& records = reader_.Records();
  // Nothing to write is a success with an empty text, not a failure; callers must check the text
  // as well as the result.
  if (!manager_ || reader_.RecordCount() == 0) return true;
  BuildTables();
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  LineStart(out, 0);
  out += "<qpif version=\"1.0\" cpss-version=\"2.06\" xml:lang=\"en-US\">";
  LineStart(out, 1);
  out += "<job-template-attributes>";

  const Group* open = nullptr;
  BYTE previous = 0;
  DWORD counted = 0;
  std::size_t index = 0;
  // Past the last record the end kind is answered, so the loop stops even when the list has no end
  // record of its own.
  auto kindAt = [&](std::size_t i) { return i < records.size() ? records[i].Kind() : kSpecialPageEnd; };
  BYTE kind = kindAt(index);
  while (kind != kSpecialPageEnd) {
    const Group* group = GroupOf(kind);
    if (!group) return false;
    // An entry joins the open element only if that is a set and the kind is unchanged. Insert,
    // insert, front cover gives one insert-sheet with two values, closed before cover-front opens.
    if (!(open && open->set && previous == kind)) {
      if (open) Close(out, open->name, 2);
      Open(out, group->name, group->syntax, 2);
      open = group;
    }
    // The text is left unfinished here; Generate clears it on a false answer.
    if (!WriteEntry(out, records[index], 3)) return false;
    ++counted;
    previous = kind;
    kind = kindAt(++index);
    // A booklet's back cover is the booklet's own last face: a later back-cover entry is left out
    // but counted, and the entry after it is taken as it is.
    if (kind == kSpecialPageBackCover && booklet_) {
      // Keeps the total in step with the reader: in a booklet, front cover then back cover counts
      // 2 with one written. The test runs only after an entry has been written, so a back cover in
      // first place is still written.
      ++counted;
      kind = kindAt(++index);
    }
  }
  if (open) Close(out, open->name, 2);
  Close(out, "job-template-attributes", 1);
  Close(out, "qpif", 0);
  // An end kind in the middle stops the walk early; the count then falls short and the whole
  // ticket is refused.
  return counted == reader_.RecordCount();
}

bool CQPIFTicket::WriteEntry(std::string& out, const SpecialPagesRecord& record, int level) {
  switch (record.Kind()) {
    case kSpecialPageFrontCover:
    case kSpecialPageBackCover: {
      const Entry* cover = Find(coverType_, record.Byte(2));
      // An unknown cover code fails the whole ticket, whereas unknown codes for media, sides or
      // insert place do not.
      if (!cover) return false;
      Leaf(out, "cover-type", cover->syntax, cover->value, level);
      WriteMedia(out, record, kCoverMediaOffset, level);
      return true;
    }
    case kSpecialPageInsert: {
      Open(out, "value", "collection", level);
      const Entry* place = Find(insertPlace_, record.Byte(1));
      // "Before" is expressed as after page 0. Another place, or a code the table does not know,
      // takes the page number from the record.
      const WORD page = place && place->value == "Before" ? 0 : record.Word(14);
      Leaf(out, "insert-after-page-number", "integer", std::to_string(page), level + 1);
      Leaf(out, "insert-count", "integer", std::to_string(record.Word(16)), level + 1);
      WriteMedia(out, record, kItemMediaOffset, level + 1);
      Close(out, "value", level);
      return true;
    }
    case kSpecialPageException: {
      Open(out, "value", "collection", level);
      Open(out, "input-documents", "1setOf", level + 1);
      // The document range is fixed at 1 to 1; only the page range below comes from the record.
      WriteRange(out, 1, 1, level + 2);
      Close(out, "input-documents", level + 1);
      Open(out, "pages", "1setOf", level + 1);
      WriteRange(out, record.Word(14), record.Word(16), level + 2);
      Close(out, "pages", level + 1);
      // An unknown code leaves the element out and the entry goes on.
      if (const Entry* sides = Find(sides_, record.Byte(12)))
        Leaf(out, "sides", sides->syntax, sides->value, level + 1);
      WriteMedia(out, record, kItemMediaOffset, level + 1);
      Close(out, "value", level);
      return true;
    }
    default: return false;
  }
}

void CQPIFTicket::WriteRange(std::string& out, WORD lower, WORD upper, int level) {
  Open(out, "value", "rangeOfInteger", level);
  Leaf(out, "lower-bound", "integer", std::to_string(lower), level + 1);
  Leaf(out, "upper-bound", "integer", std::to_string(upper), level + 1);
  Close(out, "value", level);
}

// The media part of a record at `at`: paper size, custom length and width, type, colour, inserter.
void CQPIFTicket::WriteMedia(std::string& out, const SpecialPagesRecord& record, std::size_t at, int level) {
  Open(out, "media-col", "collection", level);
  // Offsets from `at`: size code 0, height 2, width 4, type 6, colour 7, inserter 8. Type and
  // colour are single bytes, the rest are words.
  const WORD inserter = record.Word(at + 8);
  // A word of 256 or more is not looked up and counts as no inserter.
  const Entry* insert = inserter < 256 ? Find(inserter_, inserter) : nullptr;
  if (insert && insert->value == "On") {
    // A sheet from the inserter is named by this fixed type in place of the record's type and
    // colour; its size is still written below.
    Leaf(out, "media-type", "name", "interposer", level + 1);
  } else {
    if (const Entry* type = Find(mediaType_, record.Byte(at + 6)))
      Leaf(out, "media-type", type->syntax, type->value, level + 1);
    if (const Entry* colour = Find(mediaColour_, record.Byte(at + 7)))
      Leaf(out, "media-color", colour->syntax, colour->value, level + 1);
  }
  WriteMediaSize(out, record.Word(at), record.Word(at + 2), record.Word(at + 4), level + 1);
  Close(out, "media-col", level);
}

void CQPIFTicket::WriteMediaSize(std::string& out, WORD code, WORD height, WORD width, int level) {
  const Entry* size = Find(paperSize_, code);
  // Returning before anything is opened leaves the media-size element out altogether, and the
  // surrounding media-col stays well formed.
  if (!size) return;
  std::string syntax, x, y;
  if (size->value == "SpecifySize") {
    syntax = "integer";
    // Widened before multiplying, as 65535 * 10 = 655350 needs more than 16 bits. A width of 2100
    // is written as 21000. The record stores height first, but x is the width.
    x = std::to_string(static_cast<unsigned long>(width) * 10);
    y = std::to_string(static_cast<unsigned long>(height) * 10);
  } else {
    auto sizeSyntax = First(manager_, "SPPaperSize", size->value, kSyntax);
    auto value = First(manager_, "SPPaperSize", size->value, kValue);
    if (!sizeSyntax || !value) return;
    // Each search starts after the previous hit, and a miss is carried along, so the one test of
    // `close` covers all three. In "(21000,29700)" the hits are 0, 6 and 12, giving x "21000" and
    // y "29700"; blanks between them would be kept.
    const std::size_t open = value->find('(');
    const std::size_t comma = open == std::string::npos ? open : value->find(',', open + 1);
    const std::size_t close = comma == std::string::npos ? comma : value->find(')', comma + 1);
    if (close == std::string::npos) return;
    syntax = *sizeSyntax;
    x = value->substr(open + 1, comma - open - 1);
    y = value->substr(comma + 1, close - comma - 1);
  }
  Open(out, "media-size", "collection", level);
  Leaf(out, "x-dimension", syntax, x, level + 1);
  Leaf(out, "y-dimension", syntax, y, level + 1);
  Close(out, "media-size", level);
}

CQPIFMaker::CQPIFMaker(CDeviceModelMgr* manager, CJobInfo*) : manager_(manager) {}

// Answers true on every path: a missing setting, a failed read or a refused value leaves `output`
// as it was, and the job goes on without a ticket.
bool CQPIFMaker::MakeHeader(std::string& output) {
  if (!manager_) return true;
  // The setting carries its bytes as hexadecimal text: two digits a byte give its size.
  std::string hex;
  if (manager_->GetCurrentOption("SpecialPagesSummary", hex) != S_OK || hex.size() < 2) return true;
  // "0A1B" has 4 digits, so 2 bytes; an odd last digit is not counted. The test above guarantees
  // at least one byte.
  const DWORD size = static_cast<DWORD>(hex.size() / 2);
  std::vector<BYTE> bytes(size);
  if (manager_->GetFeatureData("SpecialPagesSummary", bytes.data(), size) != S_OK) return true;
  CQPIFTicket ticket(manager_, IsQpifBookletJob(manager_));
  std::string text;
  // Appended, so header text already gathered by the caller is kept.
  if (ticket.Parse(bytes.data(), size) && ticket.Generate(text)) output += text;
  return true;
}

}  // namespace Qvpf
