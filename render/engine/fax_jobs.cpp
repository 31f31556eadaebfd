/*
 * Turns a job's fax lines into a destination table and sends the recorded job once per entry of
 * it. TakeFaxDestinations builds the table at output start and hangs it on the record's directFax
 * state, which the count, the cover page and the sending loop then read. WriteFaxJobs drives the
 * rest: for each destination it writes a prologue, an optional cover page and the replayed pages,
 * the first into the host's job and each later one into a job of its own. The table must therefore
 * be taken before WriteFaxJobs runs, since a count of 0 fails there.
 */
#include "render/engine/fax_jobs.h"

#include <algorithm>
#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/base/wtext.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/system_folders.h"
#include "render/engine/annotation_block.h"
#include "render/engine/imposition.h"
#include "render/engine/job_info.h"
#include "render/engine/page_framing.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/paper_records.h"
#include "render/engine/render_engine.h"
#include "render/engine/sink/output_sink.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/device_data_record.h"

namespace {

constexpr std::string_view kAttributeLine = "@PJL SET JOBATTR=\"@";
constexpr std::string_view kNumberKey = "DESE=";
constexpr std::string_view kNameKey = "DENA=";
constexpr WORD kCoverPaperId = 9;
constexpr LONG kCoverResolution = 600;
constexpr DWORD kMaxPathUnits = 260;

// The number counts from 1 and includes the lines that are passed over, so it matches the position
// in the text the device handed over.
std::string LineLabel(std::size_t n) { return "fax line " + std::to_string(n); }

enum class FaxLineKind { kOther, kNumber, kName };

// What a fax line (without its line end) opens or names; the rest of it after the key in `*rest`.
FaxLineKind KindOf(std::string_view line, std::string_view* rest) {
  // The comparison is exact, upper and lower case included; a line with another spelling counts as
  // kOther and is passed over without an error.
  if (line.substr(0, kAttributeLine.size()) != kAttributeLine) return FaxLineKind::kOther;
  std::string_view after = line.substr(kAttributeLine.size());
  const bool number = after.substr(0, kNumberKey.size()) == kNumberKey;
  if (!number && after.substr(0, kNameKey.size()) != kNameKey) return FaxLineKind::kOther;
  // One length serves both keys because "DESE=" and "DENA=" are five characters each. A key of
  // another length would need its own cut here.
  after.remove_prefix(kNumberKey.size());
  if (rest) *rest = after;
  return number ? FaxLineKind::kNumber : FaxLineKind::kName;
}

// Writes no terminator and checks no bound. The caller has limited the text to one unit less than
// its field and filled the table with zeros, which leaves the terminating zero in place.
void PutText(BYTE* entry, DWORD offset, const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) qv::StoreLE<WORD>(entry + offset + 2 * i, text[i]);
}

// A text attribute into a field of N units: cut to N - 1 units (never between the two halves of a
// surrogate pair) and terminated.
template <std::size_t N>
void CopyAttributeText(const RenderPdev* record, uint16_t id, WCHAR (&field)[N]) {
  // The attribute may carry units after an embedded zero; the text ends at the first one, or at
  // its own size if there is none.
  std::u16string text = EngineAttributeText(record, id);
  text.resize(std::min(std::char_traits<char16_t>::length(text.c_str()), text.size()));
  // A field of 5 units keeps 4 units of text. If the fourth is the first half of a surrogate pair
  // (D800 to DBFF), it goes too and 3 remain.
  if (text.size() > N - 1) {
    text.resize(N - 1);
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  }
  std::fill(std::begin(field), std::end(field), WCHAR{0});
  std::copy(text.begin(), text.end(), field);
}

// Copies between fields of different sizes: stops at the source's terminator, at its end, or one
// unit before the target's end. The rest of the target is zeroed, so it is terminated even when
// the source fills its whole array.
template <std::size_t A, std::size_t B>
void CopyField(const WCHAR (&from)[A], WCHAR (&to)[B]) {
  std::size_t n = 0;
  for (; n < A && n + 1 < B && from[n]; ++n) to[n] = from[n];
  std::fill(to + n, to + B, WCHAR{0});
}

WORD Word(const RenderPdev* record, uint16_t id) {
  return static_cast<WORD>(EngineAttribute(record, id, qv::render::kAttrEnum, 2));
}

// The page as the cover changes it; put back whole afterwards.
struct SavedPage {
  // Copies the geometry and the paper at construction and writes them back in the destructor, so
  // each early return of the cover page restores them too. The object must exist before the first
  // change to the page; copying is barred because a second holder would restore a second time.
  explicit SavedPage(RenderPdev* r) : record(r), geometry(r->pageGeometry), paper(r->pagePaper) {}
  ~SavedPage() {
    record->pageGeometry = geometry;
    record->pagePaper = paper;
  }
  SavedPage(const SavedPage&) = delete;
  SavedPage& operator=(const SavedPage&) = delete;
  RenderPdev* record;
  RenderPageGeometry geometry;
  RenderPaperRecord paper;
};

// The paper as BeginSheet wants it: the size code and the custom width and height, all zero until
// ChooseCoverPaper fills them.
struct CoverSheet {
  BYTE sizeCode = 0;
  LONG size[2] = {};
};

// The device data's paper id 9 as the page's paper: its record and block.
int TakeCoverPaper(RenderPdev* record, DddObject** held) {
  // Changes pagePaper before the sizes are checked, so a failure can leave the page half changed;
  // the caller's SavedPage undoes that. The object in `*held` stays the caller's to free, on
  // failure as well, and pagePaper merely points to it.
  auto* data = static_cast<DeviceDataRecord*>(record->deviceData);
  if (!data || DddFindPaperById(&data->main, &data->companion, kCoverPaperId, held) != 0 || !*held) {
    SetLastError(ERROR_NOT_FOUND);
    return -1;
  }
  RenderPaperRecord paper{};
  if (!FillPaperInfoFromRecord(*held, &paper, 0)) return -1;
  paper.paperObject = *held;
  record->pagePaper = paper;
  const LONG width = qv::render::InternalUnitsToTenthMm(paper.width);
  const LONG height = qv::render::InternalUnitsToTenthMm(paper.height);
  // The device data's sizes are outside input: a paper that does not fit the block fails the cover,
  // and its imageable area is kept inside the paper.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  // The order of the clamps matters: the printable size is first held within the paper, then each
  // margin within what is left. So the right and bottom margins below cannot go negative and wrap
  // when cast to WORD.
  const LONG printableWidth =
      std::clamp<LONG>(qv::render::InternalUnitsToTenthMm(paper.imageable[2] - paper.imageable[0]), 0, width);
  const LONG printableHeight =
      std::clamp<LONG>(qv::render::InternalUnitsToTenthMm(paper.imageable[3] - paper.imageable[1]), 0, height);
  const LONG marginLeft =
      std::clamp<LONG>(qv::render::InternalUnitsToTenthMm(paper.imageable[0]), 0, width - printableWidth);
  const LONG marginTop =
      std::clamp<LONG>(qv::render::InternalUnitsToTenthMm(paper.imageable[1]), 0, height - printableHeight);
  PaperBlock& b = record->pageGeometry.paper;
  b = PaperBlock{};
  b.paperId = kCoverPaperId;
  b.width = static_cast<WORD>(width);
  b.length = static_cast<WORD>(height);
  b.imageableWidth = static_cast<WORD>(printableWidth);
  b.imageableLength = static_cast<WORD>(printableHeight);
  // The offsets centre the printable area, rounding half a unit up, whereas the margins keep its
  // real position. With width 2100, printable 2000 and left margin 60, leftOffset is 101 / 2 = 50
  // and marginRight is 2100 - 60 - 2000 = 40.
  b.leftOffset = static_cast<WORD>((width - printableWidth + 1) / 2);
  b.topOffset = static_cast<WORD>((height - printableHeight + 1) / 2);
  b.marginLeft = static_cast<WORD>(marginLeft);
  b.marginTop = static_cast<WORD>(marginTop);
  b.marginRight = static_cast<WORD>(width - b.marginLeft - printableWidth);
  b.marginBottom = static_cast<WORD>(height - b.marginTop - printableHeight);
  b.flag = IsPaperFlagSet(*held) ? 1 : 0;
  record->pageGeometry.sheetSize[0] = width;
  record->pageGeometry.sheetSize[1] = height;
  return 0;
}

// The cover's paper into the page (restored by the caller) and its 'Ec' size.
int ChooseCoverPaper(RenderPdev* record, int kind, DddObject** held, CoverSheet* sheet) {
  const RenderDirectFax& fax = record->directFax;
  // Three sources in order of precedence: the device data's paper for fax mode 1 or an overlay
  // cover, the paper kept by SaveFaxPaper for several destinations, else the page's current paper.
  // The saved case returns early because its size code was stored with it; the other two have the
  // code worked out from the record as it now stands.
  if (fax.deviceMode == 1 || kind == 2) {
    if (TakeCoverPaper(record, held) != 0) return -1;
  } else if (IsSeveralFaxDestinations(record) && fax.savedPaperValid) {
    record->pageGeometry.paper = fax.savedPaper;
    record->pageGeometry.sheetSize[0] = fax.savedSheetSize[0];
    record->pageGeometry.sheetSize[1] = fax.savedSheetSize[1];
    sheet->sizeCode = fax.savedSizeCode;
    sheet->size[0] = fax.savedCustomSize[0];
    sheet->size[1] = fax.savedCustomSize[1];
    return 0;
  }
  return GetPaperSizeCode(record, &sheet->sizeCode, &sheet->size[0], &sheet->size[1]);
}

// The text block's lines for destination `n`.
bool CoverLines(const RenderPdev* record, DWORD n, std::vector<AnnotationLine>* lines) {
  // Gathers the destination's table entry, the cover and header attributes and the settings
  // derived from them, then has the layout turn these into lines. `lines` is replaced only on
  // success.
  const RenderDirectFax& fax = record->directFax;
  FaxDestinationRecord destination{};
  if (!CopyFaxDestinationRecord(fax.destinations, fax.destinationsSize, n, &destination)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  FaxCoverSheetRecord cover{};
  FaxHeaderRecord header{};
  ReadFaxCoverSheetRecord(record, FaxDestinationCount(record), &cover);
  ReadFaxHeaderRecord(record, &header);
  FaxSettingsRecord settings{};
  FaxSettingsFromRecords(cover, header, &settings);
  AnnotationTextItem* items = nullptr;
  DWORD count = 0;
  // The second prefix goes before the first. Both are arrays of the same type and length, so
  // swapping them would compile without a word and print the wrong prefix.
  if (!BuildAnnotationTextLines(&destination, &settings, header.prefix2, header.prefix1, &items, &count)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  lines->clear();
  for (DWORD i = 0; i < count; ++i) lines->push_back(AnnotationLineOf(items[i]));
  GlobalFree(items);
  return true;
}

}  // namespace

// Works in two passes: the lines are first checked and collected, then the table is sized by the
// number of destinations and filled. Since nothing is laid out before the last line has passed,
// one bad line refuses the whole list.
std::string BuildFaxDestinationTable(std::string_view lines, UINT codePage, std::vector<BYTE>* table) {
  table->clear();
  struct Destination {
    std::u16string number, name;
    bool named = false;
  };
  std::vector<Destination> destinations;
  std::size_t lineNumber = 0;
  for (std::size_t from = 0; from < lines.size();) {
    ++lineNumber;
    const std::size_t end = lines.find('\n', from);
    // This test comes before the line's kind is known, so an unfinished last line is refused even
    // if it is not a fax line.
    if (end == std::string_view::npos) return LineLabel(lineNumber) + " has no line feed";
    std::string_view line = lines.substr(from, end - from);
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest;
    const FaxLineKind kind = KindOf(line, &rest);
    if (kind == FaxLineKind::kOther) continue;
    const bool number = kind == FaxLineKind::kNumber;
    // Exactly one quote may follow the key, and it must be the last character: `123"` gives 123,
    // while `12"3"` and `123` are refused.
    if (rest.empty() || rest.back() != '"' || rest.substr(0, rest.size() - 1).find('"') != std::string_view::npos)
      return LineLabel(lineNumber) + " does not end in its closing quote";
    rest.remove_suffix(1);
    const std::optional<std::u16string> text = qv::MultiByteToWide(codePage, rest);
    if (!text) return LineLabel(lineNumber) + " cannot be read in code page " + std::to_string(codePage);
    const DWORD field = number ? kFaxNumberUnits : kFaxNameUnits;
    // The field counts its terminator, so a text may have at most field - 1 units. They are
    // counted after conversion to UTF-16, not in bytes of the code page.
    if (text->size() >= field)
      return LineLabel(lineNumber) + ": the " + (number ? "number" : "name") + " is longer than " +
             std::to_string(field - 1) + " characters";
    if (number) {
      // An empty number is refused, but an empty name is accepted below and leaves the entry's
      // name field blank.
      if (text->empty()) return LineLabel(lineNumber) + ": a destination without a number";
      // Tested before the entry is added: the 100th destination is taken, the 101st number line
      // refuses the list.
      if (destinations.size() == kFaxDestinationLimit)
        return "more than " + std::to_string(kFaxDestinationLimit) + " destinations";
      destinations.push_back({*text, {}, false});
    } else {
      if (destinations.empty()) return LineLabel(lineNumber) + ": a name before any number";
      // `named` is kept apart from the text because an empty name also counts as the destination's
      // one name.
      if (destinations.back().named) return LineLabel(lineNumber) + ": a second name for one number";
      destinations.back().name = *text;
      destinations.back().named = true;
    }
  }
  // No destination is no error: the reason and the table are both empty, and the caller has to
  // look at the table to tell this from a filled one.
  if (destinations.empty()) return {};
  // The zero fill is part of the format: it supplies entry type 0, the empty header texts and the
  // terminators PutText leaves out.
  table->assign(kFaxTableHeaderSize + destinations.size() * kFaxEntrySize, 0);
  qv::StoreLE<WORD>(table->data() + kFaxTableCountOffset, static_cast<WORD>(destinations.size()));
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    BYTE* entry = table->data() + kFaxTableHeaderSize + i * kFaxEntrySize;
    PutText(entry, kFaxEntryNameOffset, destinations[i].name);
    PutText(entry, kFaxEntryNumberOffset, destinations[i].number);
  }
  return {};
}

// Destinations are numbered by their number lines in order of appearance, as in the table, so `n`
// means the same entry in both. For two numbers with a name each and n = 1, `current` runs 0, 0,
// 1, 1 and the last two lines stay.
std::string FaxLinesForDestination(std::string_view lines, DWORD n) {
  std::string out;
  // The destination the number and name lines belong to: -1 before the first number.
  int64_t current = -1;
  for (std::size_t from = 0; from < lines.size();) {
    const std::size_t feed = lines.find('\n', from);
    // A last piece without a line feed is taken as it is; unlike the table builder, this function
    // refuses nothing.
    const std::size_t end = feed == std::string_view::npos ? lines.size() : feed + 1;
    const std::string_view piece = lines.substr(from, end - from);
    from = end;
    // The line end is cut off just for the comparison; `piece` keeps it and is what goes out.
    std::string_view line = piece;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const FaxLineKind kind = KindOf(line, nullptr);
    if (kind == FaxLineKind::kNumber) ++current;
    // The cast to 64 bits keeps the -1 before the first number from matching any `n`, so a name
    // line standing there is dropped.
    if (kind == FaxLineKind::kOther || current == static_cast<int64_t>(n)) out += piece;
  }
  return out;
}

void ReadFaxCoverSheetRecord(const RenderPdev* record, DWORD destinationCount, FaxCoverSheetRecord* out) {
  FaxCoverSheetRecord r{};
  r.flags = Word(record, 1804);
  // The caller passes the count in, so the record can be read without the destination table.
  r.destinations = destinationCount >= 2 ? Word(record, 379) : 0;
  r.variant = Word(record, 1807);
  r.choice1 = Word(record, 1808);
  r.choice2 = Word(record, 1809);
  CopyAttributeText(record, 1805, r.mark);
  CopyAttributeText(record, 1806, r.sender);
  CopyAttributeText(record, 1820, r.ownDestination);
  CopyAttributeText(record, 1821, r.comment);
  CopyAttributeText(record, 1822, r.senderDetails1);
  CopyAttributeText(record, 1823, r.senderDetails2);
  *out = r;
}

void ReadFaxHeaderRecord(const RenderPdev* record, FaxHeaderRecord* out) {
  FaxHeaderRecord r{};
  r.prefixOn = Word(record, 4111);
  CopyAttributeText(record, 5141, r.prefix2);
  r.value5142 = Word(record, 5142);
  CopyAttributeText(record, 5143, r.prefix1);
  r.value5144 = Word(record, 5144);
  r.value5145 = Word(record, 5145);
  *out = r;
}

void FaxSettingsFromRecords(const FaxCoverSheetRecord& cover, const FaxHeaderRecord& header,
                            FaxSettingsRecord* settings) {
  // The layout's settings and where each comes from. The destination always comes from the
  // destination table, never from the settings (ownDestination 0); the flags of attribute 1804, the
  // count of attribute 379 and the header's three numbers have no place in the layout.
  FaxSettingsRecord s{};
  s.variant = cover.variant;
  s.ownDestination = 0;
  s.choice1 = cover.choice1;
  s.choice2 = cover.choice2;
  // The switch is on for the value 1 alone; any other value of attribute 4111 turns it off.
  s.prefixSwitch = header.prefixOn == 1 ? 1 : 0;
  CopyField(cover.mark, s.mainText);
  CopyField(cover.ownDestination, s.destinationText);
  CopyField(cover.sender, s.textA);
  CopyField(cover.comment, s.textB);
  CopyField(cover.senderDetails1, s.textC);
  CopyField(cover.senderDetails2, s.textD);
  *settings = s;
}

// Frees the table of an earlier call first, so a repeated call does not leak and a refusal leaves
// the job without destinations. A device that is no direct fax, or a job without fax lines, is a
// success with a count of 0.
int TakeFaxDestinations(RenderPdev* record, std::string* reason) {
  if (!record) return -1;
  FreeFaxDestinations(record);
  if (!record->directFax.directFax) return 0;
  qv::render::IRenderDevice* device = record->owner ? record->owner->device : nullptr;
  const std::optional<std::string> lines = device ? device->GetJobFaxLines() : std::nullopt;
  if (!lines || lines->empty()) return 0;
  std::vector<BYTE> table;
  std::string why = BuildFaxDestinationTable(*lines, GetACP(), &table);
  if (!why.empty()) {
    if (reason) *reason = std::move(why);
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  if (table.empty()) return 0;
  // Allocated with GlobalAlloc because FreeFaxDestinations releases it with GlobalFree.
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, table.size()));
  if (!copy) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  std::memcpy(copy, table.data(), table.size());
  record->directFax.destinations = copy;
  record->directFax.destinationsSize = static_cast<DWORD>(table.size());
  // The pointer and the size must be set before this: both calls read the count out of the table
  // itself.
  record->directFax.destinationCount = FaxDestinationCount(record);
  record->directFax.severalDestinations = IsSeveralFaxDestinations(record);
  return 0;
}

// Clears the fields along with the memory, so a second call does nothing and a later count gives
// 0.
void FreeFaxDestinations(RenderPdev* record) {
  if (!record) return;
  if (record->directFax.destinations) GlobalFree(record->directFax.destinations);
  record->directFax.destinations = nullptr;
  record->directFax.destinationsSize = 0;
  record->directFax.destinationCount = 0;
  record->directFax.severalDestinations = FALSE;
}

DWORD FaxDestinationCount(const RenderPdev* record) {
  // The size is tested before the count is read, so a block shorter than the header counts as no
  // destinations.
  if (!record || !record->directFax.destinations || record->directFax.destinationsSize < kFaxTableHeaderSize) return 0;
  return qv::LoadLE<WORD>(record->directFax.destinations + kFaxTableCountOffset);
}

bool IsSeveralFaxDestinations(const RenderPdev* record) {
  return record && record->directFax.directFax && FaxDestinationCount(record) >= 2;
}

// savedPaperValid is set last, once the code, the block and the sheet size are all in place;
// ChooseCoverPaper uses the saved paper only with this flag. A call that fails does not set it.
int SaveFaxPaper(RenderPdev* record) {
  if (!record) return -1;
  RenderDirectFax& fax = record->directFax;
  if (GetPaperSizeCode(record, &fax.savedSizeCode, &fax.savedCustomSize[0], &fax.savedCustomSize[1]) != 0) return -1;
  fax.savedPaper = record->pageGeometry.paper;
  fax.savedSheetSize[0] = record->pageGeometry.sheetSize[0];
  fax.savedSheetSize[1] = record->pageGeometry.sheetSize[1];
  fax.savedPaperValid = TRUE;
  return 0;
}

void DeleteFaxWorkFile(const RenderPdev* record) {
  if (!record || !record->directFax.directFax) return;
  std::u16string name = EngineAttributeText(record, 375);
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  if (name.empty()) return;
  char16_t temp[kMaxPathUnits + 1] = {};
  const DWORD length = GetTempPathW(kMaxPathUnits + 1, temp);
  // On success GetTempPathW returns the length without the terminator, and for a buffer too small
  // the size it needs. A result above 260 is the latter, and `temp` then holds no usable path.
  if (length == 0 || length > kMaxPathUnits) return;
  std::u16string folder(temp, length);
  // The closing backslash makes the prefix test below end at a folder boundary; without it
  // `C:\Temp` would also match `C:\Temp2\a.tif`.
  if (folder.back() != u'\\') folder += u'\\';
  std::u16string file = name;
  if (name.find_first_of(u"\\/:") != std::u16string::npos) {
    // A name no longer than the folder has no file part left. Otherwise the start must equal the
    // folder, ignoring case: `c:\temp\a.tif` leaves `a.tif`.
    if (name.size() <= folder.size() || !qv::EqualsNoCase(std::u16string_view(name).substr(0, folder.size()), folder))
      return;
    file = name.substr(folder.size());
  }
  // What remains must be a single name. `C:\Temp\..\a.tif` passes the prefix test but leaves
  // `..\a.tif`, which stops here at its backslash; a file in a subfolder stops the same way.
  if (file.find_first_of(u"\\/:") != std::u16string::npos || file == u"." || file == u"..") return;
  DeleteFileW((folder + file).c_str());
}

int FaxCoverKind(const RenderPdev* record) {
  if (!record) return 0;
  // The overlay form is asked for first, so it wins when the job also has a cover file.
  if (!EngineAttributeText(record, 1830).empty()) return 2;
  return DeviceDataFileName(const_cast<RenderPdev*>(record)).empty() ? 0 : 1;
}

int WriteFaxCoverPage(RenderPdev* record, DWORD n, const FaxJobSteps& steps) {
  if (!record || !steps.logPageEvent) return -1;
  const int kind = FaxCoverKind(record);
  if (kind == 0) return 0;
  std::vector<AnnotationLine> lines;
  // The lines are built before the page is changed or anything is written, so a bad destination
  // index fails without a trace in the stream.
  if (!CoverLines(record, n, &lines)) return -1;
  SavedPage saved(record);
  DddObject* held = nullptr;
  // Holds the address of `held`, not its value, because the paper object arrives later in
  // ChooseCoverPaper. It frees the object on every return after this point.
  struct Held {
    DddObject** object;
    ~Held() {
      if (*object) DddFreeObject(object, kDddOwnType);
    }
  } release{&held};
  // The cover has its own resolution, the same one given to WriteAnnotationData below; the two
  // must agree. SavedPage must already exist here, or the job's pages would keep 600.
  record->pageGeometry.resolutionX = record->pageGeometry.resolutionY = kCoverResolution;
  CoverSheet sheet;
  if (ChooseCoverPaper(record, kind, &held, &sheet) != 0) return -1;
  BYTE source = 0;
  // A source without a code of its own is sent as its id, cut to one byte.
  if (GetPaperSourceCode(record, record->state.paperSourceId, &source) != 0)
    source = static_cast<BYTE>(record->state.paperSourceId);
  // The steps run strictly in this order and the first failure ends the chain, so the drawing
  // below is reached only with the sheet open and its start logged.
  if (ResetGraphicsState(record, FALSE) != 0 ||
      BeginSheet(record, 1, sheet.size[0], sheet.size[1], 1, source, sheet.sizeCode) != 0 ||
      SendPageFlags(record) != 0 || steps.logPageEvent(record, FaxPageEvent::kStartPage) != 0)
    return -1;
  // The drawing goes into the page before the text block, so the text follows it in the stream.
  const int drawing = kind == 2 ? WriteOverlayNameData(record) : WriteDeviceDataFile(record);
  if (drawing != 0) return -1;
  if (WriteAnnotationData(record, lines, kCoverResolution, kCoverResolution) != 0) return -1;
  if (steps.logPageEvent(record, FaxPageEvent::kEndLogicalPage) != 0 || RecordOrEndPage(record) != 0 ||
      RecordOrEndSheet(record) != 0 || steps.logPageEvent(record, FaxPageEvent::kEndPhysicalPage) != 0)
    return -1;
  return 0;
}

// With three destinations, index 0 goes into the host's open job, and 1 and 2 each open and close
// one more. The loop stops at the first failure, and jobs closed by then stay sent, so -1 does not
// mean that no destination was served.
int WriteFaxJobs(RenderPdev* record, const FaxJobSteps& steps) {
  if (!record || !record->output.sink || !steps.writePrologue || !steps.finishStream) return -1;
  OutputSink* sink = record->output.sink;
  const DWORD count = FaxDestinationCount(record);
  if (count == 0) return -1;
  for (DWORD i = 0; i < count; ++i) {
    if (i > 0) {
      if (OpenSecondPrinterJob(sink, record->printer, record->jobSettings.documentName) != 0) {
        // Whoever sent the job hears of it: the destinations from here on got nothing.
        if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NOT_FOUND);
        return -1;
      }
      // Each destination's job counts only its own pages.
      if (CreateJobInfo(record) != 0) {
        AbortSecondPrinterJob(sink);
        return -1;
      }
    }
    // Each destination gets the same recorded pages again, behind its own prologue and cover. The
    // graphics state is reset first because the previous round left it as its last page needed it.
    const bool sent = ResetGraphicsState(record, TRUE) == 0 && steps.writePrologue(record, static_cast<int>(i)) == 0 &&
                      WriteFaxCoverPage(record, i, steps) == 0 && ReplayDeferredPages(record) == 0 &&
                      steps.finishStream(record) == 0;
    if (!sent) {
      // A half job would go to the device as a fax cut short: a destination's own job is deleted;
      // the host's job is left to its abort, nothing more of it flushed here.
      const DWORD error = GetLastError();
      if (i > 0) AbortSecondPrinterJob(sink);
      SetLastError(error == ERROR_SUCCESS ? ERROR_INVALID_DATA : error);
      return -1;
    }
    // The host's job is flushed but not closed, since it belongs to the host; the others were
    // opened here and are closed here.
    const bool closed = i == 0 ? SinkFlush(sink) == 0 : CloseSecondPrinterJob(sink) == 0;
    if (!closed) return -1;
    SendJobMonitorRecord(record);
  }
  return 0;
}
