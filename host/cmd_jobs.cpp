// jobs list | show ID [--data] | remove ID... (also: cancel) | ops ID [--sheets] | ops --file PATH | ticket ID
// `jobs list` prints a header line, then one job a line, tab-separated:
//   ID PRINTER DOCUMENT USER DATATYPE PAGES SIZE STATUS SUBMITTED
// STATUS is spooling, deleting, error or queued; SUBMITTED is UTC, YYYY-MM-DDTHH:MM:SS.mmmZ.
// `jobs show ID` prints the record as "key: value" lines; with --data it writes the job's spool
// bytes, and nothing else, with every byte that is not printable ASCII escaped as `header` shows
// them, one line per line of the job.
// `jobs remove` deletes each job with its spool file as the spooler's job control does
// (JOB_CONTROL_DELETE); a job still being spooled goes once its writer ends it.
// `jobs ops` reads a job's spool bytes (or a file holding a job or a bare QNT stream) as the printer
// does and prints one record a line, tab-separated: byte offset, kind, then key=value fields
// separated by blanks. Kinds: uel, pjl (text), qpif (size), version (text), an operator by its two
// letters with its operands and, for the raw bytes after it, data=N ('Cq' names its mask and sample
// bytes in its header), error (why). Texts are in double quotes with \" and \xNN escapes. The
// reader stops at the first byte it cannot read, after its error record (exit status 1); a job cut
// short (no 'EB', no version line, no "@PJL EOJ" after a job-control header) is such an error. The
// last line is "end ops=N bytes=M".
// `jobs page ID [--sheet N] [--dpi D] --png FILE` draws one sheet of a job as the printer would
// print it (paper size codes through the printer's device-data paper records) and prints
//   sheet N size WxH dpi D ops K png FILE
// K counts the sheet's operators, 'Ec' to 'ED'; " forms F" follows when the sheet places forms,
// which the printer stand-in stores none of. A job it cannot draw is an error naming the byte.
// `jobs ticket ID` reads the QPIF ticket at the start of a job's spool bytes (up to the job-control
// header's escape) and prints one record a line per special page, in the ticket's order:
//   cover-front|cover-back type=T [media]
//   insert after=N count=C [media]
//   override pages=L-U[,L-U...] [sides=S] [media]
// where media is [media-type=T] [media-color=C] [x=X y=Y] as the entry's media collection gives
// them. A job without a ticket prints "no ticket"; a ticket that is no well-formed XML, or whose
// elements are not those of a special-pages ticket, is an error naming the element (exit status 1).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_output.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/com/com_ref.h"
#include "framework/description/support/printer_identity.h"
#include "platform/device/page_picture.h"
#include "platform/device/qnt_reader.h"
#include "platform/kernel/codepage.h"
#include "render/engine/device_font_info.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/ddd_font_record.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/spool_files.h"
#include "platform/xml/msxml.h"

namespace {

const char* Status(DWORD status) {
  if (status & JOB_STATUS_DELETING) return "deleting";
  if (status & JOB_STATUS_SPOOLING) return "spooling";
  if (status & JOB_STATUS_ERROR) return "error";
  return "queued";
}

std::string Time(const SYSTEMTIME& t) {
  char text[64];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file, const std::string& what) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw qvhost::CommandError{"cannot read " + what};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw qvhost::CommandError{"cannot read " + what};
  return bytes;
}

// The value of `key=` in a record's fields; empty when it has none.
std::string FieldValue(const std::string& fields, const std::string& key) {
  const std::string k = key + "=";
  std::size_t at = 0;
  while ((at = fields.find(k, at)) != std::string::npos && at != 0 && fields[at - 1] != ' ') at += k.size();
  if (at == std::string::npos) return {};
  const std::size_t start = at + k.size();
  return fields.substr(start, fields.find(' ', start) - start);
}

// One line a sheet face ('Ec'), then one a logical page: the first fill colour ('AM' target 2) and
// the first page matrix ('Aa') of the page. A page starts with the face and after each "EndPage of
// Logical" comment of the job log. Records come one at a time, as the job is read.
class SheetLines {
 public:
  void Add(const qv::device::QntRecord& r) {
    if (r.kind == "Ec") {
      EndPage();
      const std::string size = FieldValue(r.fields, "size");
      std::cout << "face " << ++face_ << " ec mode " << FieldValue(r.fields, "mode") << " source "
                << FieldValue(r.fields, "source") << " size " << size << '\n';
      pageOpen_ = true;
    } else if (r.kind == "EP" && r.fields.find("EndPage of Logical") != std::string::npos) {
      EndPage();
      pageOpen_ = face_ > 0;
    } else if (pageOpen_ && r.kind == "AM" && colour_.empty() && FieldValue(r.fields, "target") == "2") {
      colour_ = FieldValue(r.fields, "colour");
    } else if (pageOpen_ && r.kind == "Aa" && matrix_.empty()) {
      matrix_ = FieldValue(r.fields, "matrix");
    }
  }

  void EndPage() {
    if (pageOpen_ && (!colour_.empty() || !matrix_.empty()))
      std::cout << "  page colour " << (colour_.empty() ? "-" : colour_) << " matrix "
                << (matrix_.empty() ? "-" : matrix_) << '\n';
    pageOpen_ = false;
    colour_.clear();
    matrix_.clear();
  }

 private:
  int face_ = 0;
  bool pageOpen_ = false;
  std::string colour_, matrix_;
};

void Ops(std::optional<DWORD> id, const std::optional<std::string>& path, bool sheets) {
  if (id.has_value() == path.has_value()) throw qvhost::CommandError{"give either a job id or --file PATH", 2};
  std::vector<uint8_t> bytes;
  if (id) {
    auto job = qv::spooler::FindJob(*id);
    if (!job) throw qvhost::CommandError{"no job " + std::to_string(*id)};
    const auto file = qv::spooler::SpoolFilePath(job->id);
    bytes = ReadBytes(file, "the spool file " + file.string());
  } else {
    bytes = ReadBytes(*path, "\"" + *path + "\"");
  }
  // Each record is shown as it is read: a long job kept whole as records takes many times its bytes.
  SheetLines lines;
  const qv::device::QntReading reading = qv::device::ReadQntJob(bytes, [&](qv::device::QntRecord& record) {
    if (sheets) lines.Add(record);
    else std::cout << qv::device::FormatQntRecord(record) << '\n';
  });
  if (sheets) lines.EndPage();
  std::cout << "end ops=" << reading.operators << " bytes=" << reading.bytes << '\n';
  std::cout.flush();
  if (!reading.ok) throw qvhost::CommandError{"the stream cannot be read past byte " + std::to_string(reading.bytes)};
}

// ---- the page picture

// Each object of `type` in the device data, from index 1 up to the first that cannot be loaded;
// `full` loads a font's data too.
template <class Visit>
void ForEachObject(DddFile& main, DddFile& companion, WORD type, BOOL full, Visit visit) {
  for (DWORD position = 1; position <= 0xFFFF; ++position) {
    DddObject* object = nullptr;
    if (DddLoadObject(full, &main, &companion, type, static_cast<WORD>(position), &object) != 0) break;
    visit(object);
    DddFreeObject(&object, kDddOwnType);
  }
}

// The paper size code (flag word) of each paper record of the device data, with its largest size;
// and the largest sheet any record allows, a custom-size record (no code) too, shorter side first.
void ReadPaperSizes(DddFile& main, DddFile& companion, qv::device::SheetRequest& request) {
  qv::device::PaperSizes sizes;
  qv::device::PaperSize largest;
  constexpr WORD kPaperType = 10;
  ForEachObject(main, companion, kPaperType, FALSE, [&](DddObject* paper) {
    const SHORT* maximum = DddPaperMaxSize(paper);
    if (!maximum) return;
    const WORD code = DddPaperFlags(paper);
    if (code != 0xFFFF && !sizes.count(code)) sizes[code] = {maximum[0] / 10.0, maximum[1] / 10.0};
    const double width = maximum[0] / 10.0, length = maximum[1] / 10.0;
    largest = {std::max(largest.widthMm, std::min(width, length)), std::max(largest.heightMm, std::max(width, length))};
  });
  request.paper = std::move(sizes);
  if (largest.widthMm > 0) request.largestSheet = largest;
}

// The device data's font records, as the printer holds them resident, each at its own number.
std::vector<qv::device::DeviceFont> DeviceFontsOf(DddFile& main, DddFile& companion) {
  std::vector<qv::device::DeviceFont> fonts;
  constexpr WORD kFontType = 11;
  ForEachObject(main, companion, kFontType, TRUE, [&](DddObject* object) {
    const BYTE* data = DddFontListData(object);
    const DWORD size = DddFontListSize(object);
    DeviceFontInfo info;
    qv::device::DeviceFont font;
    if (data && InitDeviceFontInfo(data, &info, size) && info.faceName) {
      font.name = qv::MultiByteToWide(CP_ACP, info.faceName).value_or(u"");
      font.charSet = data[ddd::font::kCharSet];
      font.family = static_cast<uint8_t>(data[ddd::font::kPitchAndFamily] & 0xF0);
      font.fixedPitch = info.fixedPitch;
    }
    // The driver selects a font by its number (its record number): the font numbered n goes at
    // n - 1, and numbers no font has stay empty.
    const WORD number = object->record;
    if (number == 0) return;
    if (fonts.size() < number) fonts.resize(number);
    fonts[number - 1] = font;
  });
  return fonts;
}

void Page(DWORD id, int sheet, int dpi, const std::string& png) {
  auto job = qv::spooler::FindJob(id);
  if (!job) throw qvhost::CommandError{"no job " + std::to_string(id)};
  const auto file = qv::spooler::SpoolFilePath(job->id);
  const std::vector<uint8_t> bytes = ReadBytes(file, "the spool file " + file.string());
  qv::device::SheetRequest request;
  request.sheet = sheet;
  request.dpi = dpi;
  {
    qvhost::Printer printer(qv::Utf16ToUtf8(job->printer), 0);
    const std::u16string path = Qvpf::FindDriverFileByExtension(printer.get(), u".ddd");
    if (path.empty())
      throw qvhost::CommandError{"printer \"" + qv::Utf16ToUtf8(job->printer) + "\" has no device data (.ddd)"};
    DddFile main{}, companion{};
    if (DddOpenFilePair(path.c_str(), &main, &companion) != 0)
      throw qvhost::CommandError{"cannot open the device data " + qv::Utf16ToUtf8(path)};
    ReadPaperSizes(main, companion, request);
    request.deviceFonts = DeviceFontsOf(main, companion);
    DddClosePair(&main, &companion);
  }
  const qv::device::SheetPicture picture = qv::device::DrawQntSheet(bytes, request);
  if (!picture.ok)
    throw qvhost::CommandError{"job " + std::to_string(id) + ", byte " + std::to_string(picture.errorOffset) + ": " +
                               picture.error};
  std::string error;
  if (!picture.WritePng(png, &error)) throw qvhost::CommandError{"cannot write " + png + ": " + error};
  std::cout << "sheet " << sheet << " size " << picture.width << 'x' << picture.height << " dpi " << picture.dpi
            << " ops " << picture.operators << " png " << png;
  if (picture.formPlacements) std::cout << " forms " << picture.formPlacements;
  std::cout << '\n';
}

// ---- the QPIF ticket

using qv::ComRef;

std::string TakeText(BSTR text) {
  std::u16string wide(text ? text : u"", text ? SysStringLen(text) : 0);
  SysFreeString(text);
  return qv::Utf16ToUtf8(wide);
}

std::string NameOf(IXMLDOMNode* node) {
  BSTR name = nullptr;
  node->get_nodeName(&name);
  return TakeText(name);
}

std::string TextOf(IXMLDOMNode* node) {
  BSTR text = nullptr;
  node->get_text(&text);
  return TakeText(text);
}

std::vector<ComRef<IXMLDOMNode>> Children(IXMLDOMNode* node) {
  std::vector<ComRef<IXMLDOMNode>> children;
  ComRef<IXMLDOMNodeList> list;
  LONG length = 0;
  if (node->get_childNodes(list.put()) != S_OK || !list || list->get_length(&length) != S_OK) return children;
  for (LONG i = 0; i < length; ++i) {
    ComRef<IXMLDOMNode> child;
    if (list->get_item(i, child.put()) == S_OK && child) children.push_back(std::move(child));
  }
  return children;
}

// Walks one ticket; every complaint names the element path it stands at.
class TicketEntries {
 public:
  explicit TicketEntries(std::string where) : where_(std::move(where)) {}

  std::vector<std::string> Read(IXMLDOMElement* root) {
    if (NameOf(root) != "qpif") Fail(NameOf(root), "is no QPIF ticket (the root is not <qpif>)");
    ComRef<IXMLDOMNode> attributes = Need(root, "qpif", "job-template-attributes");
    std::vector<std::string> entries;
    for (const auto& group : Children(attributes.get())) {
      const std::string name = NameOf(group.get());
      const std::string path = "qpif/job-template-attributes/" + name;
      if (name == "cover-front" || name == "cover-back") {
        const std::string type = Leaf(group.get(), path, "cover-type");
        entries.push_back(name + " type=" + type + Media(group.get(), path));
      } else if (name == "insert-sheet" || name == "page-overrides") {
        int index = 0;
        for (const auto& value : Children(group.get())) {
          const std::string at = path + "/value " + std::to_string(++index);
          if (NameOf(value.get()) != "value") Fail(path + "/" + NameOf(value.get()), "is no value of the group");
          entries.push_back(name == "insert-sheet" ? Insert(value.get(), at) : Override(value.get(), at));
        }
      } else {
        Fail(path, "is no cover, insert or page-override group");
      }
    }
    return entries;
  }

 private:
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
    throw qvhost::CommandError{where_ + ": " + qvhost::Field(path) + " " + what};
  }
  static ComRef<IXMLDOMNode> Child(IXMLDOMNode* node, const std::string& name) {
    for (auto& child : Children(node))
      if (NameOf(child.get()) == name) return std::move(child);
    return {};
  }
  ComRef<IXMLDOMNode> Need(IXMLDOMNode* node, const std::string& path, const std::string& name) const {
    ComRef<IXMLDOMNode> child = Child(node, name);
    if (!child) Fail(path, "has no " + name);
    return child;
  }
  std::string Field(IXMLDOMNode* node, const std::string& name, const char* key) const {
    ComRef<IXMLDOMNode> child = Child(node, name);
    return child ? std::string(" ") + key + "=" + qvhost::Field(TextOf(child.get())) : std::string();
  }
  std::string Media(IXMLDOMNode* entry, const std::string& path) const {
    ComRef<IXMLDOMNode> media = Child(entry, "media-col");
    if (!media) return {};
    std::string text =
        Field(media.get(), "media-type", "media-type") + Field(media.get(), "media-color", "media-color");
    if (ComRef<IXMLDOMNode> size = Child(media.get(), "media-size")) {
      const std::string at = path + "/media-col/media-size";
      text += " x=" + Leaf(size.get(), at, "x-dimension");
      text += " y=" + Leaf(size.get(), at, "y-dimension");
    }
    return text;
  }
  // The text of a child that must be there.
  std::string Leaf(IXMLDOMNode* node, const std::string& path, const std::string& name) const {
    return qvhost::Field(TextOf(Need(node, path, name).get()));
  }
  std::string Insert(IXMLDOMNode* value, const std::string& path) const {
    std::string text = "insert after=" + Leaf(value, path, "insert-after-page-number");
    text += " count=" + Leaf(value, path, "insert-count");
    return text + Media(value, path);
  }
  std::string Override(IXMLDOMNode* value, const std::string& path) const {
    ComRef<IXMLDOMNode> pages = Need(value, path, "pages");
    std::string ranges;
    for (const auto& range : Children(pages.get())) {
      const std::string at = path + "/pages/" + NameOf(range.get());
      ranges += (ranges.empty() ? "" : ",") + Leaf(range.get(), at, "lower-bound");
      ranges += "-" + Leaf(range.get(), at, "upper-bound");
    }
    if (ranges.empty()) Fail(path + "/pages", "names no page range");
    const std::string sides = Field(value, "sides", "sides");
    return "override pages=" + ranges + sides + Media(value, path);
  }

  std::string where_;
};

void Ticket(DWORD id) {
  auto job = qv::spooler::FindJob(id);
  if (!job) throw qvhost::CommandError{"no job " + std::to_string(id)};
  const auto file = qv::spooler::SpoolFilePath(job->id);
  const std::vector<uint8_t> bytes = ReadBytes(file, "the spool file " + file.string());
  // The ticket leads the job and runs up to the escape that opens the job-control header.
  if (bytes.empty() || bytes[0] != '<') {
    std::cout << "no ticket\n";
    return;
  }
  std::size_t end = 0;
  while (end < bytes.size() && bytes[end] != 0x1B) ++end;
  const std::string where = "job " + std::to_string(id) + ": the QPIF ticket (bytes 0 to " + std::to_string(end) + ")";
  std::u16string text;
  if (!qv::TryUtf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), end), text))
    throw qvhost::CommandError{where + " is not UTF-8 text"};
  ComRef<IXMLDOMDocument2> document;
  if (qv::xml::CreateXmlObject(CLSID_DOMDocument60, nullptr, IID_IXMLDOMDocument2, document.putVoid()) != S_OK)
    throw qvhost::CommandError{"the XML reader cannot be created"};
  BSTR source = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  document->loadXML(source, &loaded);
  SysFreeString(source);
  ComRef<IXMLDOMElement> root;
  if (loaded != VARIANT_TRUE || document->get_documentElement(root.put()) != S_OK || !root)
    throw qvhost::CommandError{where + " is no well-formed XML"};
  for (const std::string& entry : TicketEntries(where).Read(root.get())) std::cout << entry << '\n';
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* jobs = qvhost::Subcommand(app, "jobs", "print jobs and their spool files");
  jobs->add_subcommand("list", "all jobs by id, one a line after a header line")->callback([] {
    std::cout << "ID\tPRINTER\tDOCUMENT\tUSER\tDATATYPE\tPAGES\tSIZE\tSTATUS\tSUBMITTED\n";
    for (const auto& job : qv::spooler::ListJobs()) {
      std::cout << job.id << '\t' << qvhost::Field(job.printer) << '\t' << qvhost::Field(job.document) << '\t'
                << qvhost::Field(job.user) << '\t' << qvhost::Field(job.datatype) << '\t' << job.pages << '\t'
                << job.size << '\t' << Status(job.status) << '\t' << Time(job.submitted) << '\n';
    }
  });

  static DWORD opsId = 0;
  static std::string opsFile;
  auto* ops = jobs->add_subcommand("ops", "read a job's bytes as the printer does: one record a line");
  auto* opsIdOption = ops->add_option("id", opsId, "job id");
  auto* opsFileOption = ops->add_option("--file", opsFile, "a file holding a job or a bare QNT stream");
  static bool opsSheets = false;
  ops->add_flag("--sheets", opsSheets, "by sheet face ('Ec'), each page's first fill colour and matrix");
  ops->callback([opsIdOption, opsFileOption] {
    Ops(opsIdOption->count() ? std::optional<DWORD>(opsId) : std::nullopt,
        opsFileOption->count() ? std::optional<std::string>(opsFile) : std::nullopt, opsSheets);
  });

  static DWORD pageId = 0;
  static int pageSheet = 1, pageDpi = 0;
  static std::string pagePng;
  auto* page = jobs->add_subcommand("page", "draw one sheet of a job as the printer prints it, as PNG");
  page->add_option("id", pageId, "job id")->required();
  page->add_option("--sheet", pageSheet, "the sheet, from 1 (default 1)")->check(CLI::Range(1, 100000));
  page->add_option("--dpi", pageDpi, "pixels an inch (default: the job's resolution)")->check(CLI::Range(24, 2400));
  page->add_option("--png", pagePng, "the PNG file to write")->required();
  page->footer(
      "Prints \"sheet N size WxH dpi D ops K png FILE\", K the sheet's operators from 'Ec' to 'ED', and\n"
      "\" forms F\" behind it when the sheet places forms ('Eg'), which the printer stores none of and\n"
      "does not draw. Device-font strings are drawn in the FreeType face of the font's metrics.");
  page->callback([] { Page(pageId, pageSheet, pageDpi, pagePng); });

  static DWORD ticketId = 0;
  auto* ticket = jobs->add_subcommand("ticket", "the special pages of a job's QPIF ticket, one entry a line");
  ticket->add_option("id", ticketId, "job id")->required();
  ticket->callback([] { Ticket(ticketId); });

  static DWORD showId = 0;
  static bool showData = false;
  auto* show = jobs->add_subcommand("show", "one job's record, or with --data its spool bytes");
  show->add_option("id", showId, "job id")->required();
  show->add_flag("--data", showData, "the spool file's bytes, escaped as `header` shows them");
  show->callback([] {
    auto job = qv::spooler::FindJob(showId);
    if (!job) throw qvhost::CommandError{"no job " + std::to_string(showId)};
    auto file = qv::spooler::SpoolFilePath(job->id);
    if (showData) {
      std::ifstream in(file, std::ios::binary);
      if (!in) throw qvhost::CommandError{"cannot read the spool file " + file.string()};
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      qvhost::PrintEscapedLines(bytes);
      return;
    }
    std::cout << "id: " << job->id << "\n"
              << "printer: " << qvhost::Field(job->printer) << "\n"
              << "document: " << qvhost::Field(job->document) << "\n"
              << "user: " << qvhost::Field(job->user) << "\n"
              << "machine: " << qvhost::Field(job->machine) << "\n"
              << "datatype: " << qvhost::Field(job->datatype) << "\n"
              << "output: " << qvhost::Field(job->outputFile) << "\n"
              << "pages: " << job->pages << "\n"
              << "size: " << job->size << "\n"
              << "status: " << Status(job->status) << "\n"
              << "priority: " << job->priority << "\n"
              << "position: " << job->position << "\n"
              << "submitted: " << Time(job->submitted) << "\n"
              << "spool file: " << file.string() << "\n";
  });

  static std::vector<DWORD> removeIds;
  auto* remove = jobs->add_subcommand("remove", "delete jobs with their spool files (also: jobs cancel)");
  remove->alias("cancel");
  remove->add_option("id", removeIds, "job ids")->required();
  remove->callback([] {
    // Every id is checked before any job goes.
    std::vector<qv::spooler::JobRecord> found;
    for (DWORD id : removeIds) {
      auto job = qv::spooler::FindJob(id);
      if (!job) throw qvhost::CommandError{"no job " + std::to_string(id) + "; no job was removed"};
      found.push_back(*job);
    }
    for (const auto& job : found) {
      // An administrator removes any job; another user only their own, which the spooler checks.
      const std::string name = qv::Utf16ToUtf8(job.printer);
      std::optional<qvhost::Printer> printer;
      try {
        printer.emplace(name, PRINTER_ALL_ACCESS);
      } catch (const qvhost::CommandError&) {
        printer.emplace(name, PRINTER_ACCESS_USE);
      }
      if (!SetJobW(printer->get(), job.id, 0, nullptr, JOB_CONTROL_DELETE))
        qvhost::FailWithError("job " + std::to_string(job.id), GetLastError());
      const bool spooling = job.status & JOB_STATUS_SPOOLING;
      std::cout << "job " << job.id << (spooling ? " marked for deletion: it goes when its writer ends it\n"
                                                  : " removed with its spool file\n");
    }
  });
});

}  // namespace
