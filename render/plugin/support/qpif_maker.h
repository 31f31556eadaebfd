// CQPIFMaker: the QPIF job ticket that goes in front of the job-control header while
// "pfsst_QPIF_SpecialPages" is "ON". It tells the device which sheets of the job are special
// (covers, inserted sheets, page ranges on other media or sides) and on which media each prints.
//
// The sheets come from the packed "SpecialPagesSummary" value (read by CSPStreamReader); the XML
// names and values come from the description: seven code tables, each built from the options of
// one feature whose keywords are all present (first values; "*Value:" read as a decimal number and
// held as 16 bits; a later option with the same code replaces the earlier one):
//   media type     "PaperType" options, code from the same-named "SPPaperType" option -> syntax, value
//   media colour   "PaperColor" options, code from "SPPaperColor"                    -> syntax, value
//   sides          "Duplex"                                                          -> syntax, value
//   cover type     "CoverPrintingOptions"                                            -> syntax, value
//   paper size     "SPPaperSize"                                                     -> option keyword
//   inserter       "SPTray8Inserter"                                                 -> option keyword
//   insert place   "InsertOptions"                                                   -> option keyword
// Syntax and value come from "*QPIFSyntax:" and "*QPIFValue:"; a paper size's "*QPIFValue:" reads
// "(x,y)".
//
// The text: the XML declaration, then every element on a line of its own (CR LF and one tab per
// level), names and values written as they are. Covers are groups of their own; consecutive inserts
// share one "insert-sheet" group and consecutive exceptions one "page-overrides" group. In a booklet
// job a back cover that follows another entry is left out. A summary the reader refuses, a cover
// type missing from its table or a count that does not match gives no ticket at all; codes missing
// from the other tables only leave their element out.
#pragma once

#include <map>
#include <string>

#include "framework/jobheader/jcl_maker.h"
#include "platform/base/win_types.h"
#include "ui/specialpages/summary/special_pages_stream_reader.h"

namespace Qvpf {

class CDeviceModelMgr;
class CJobInfo;

// Whether the job carries a ticket: "pfsst_QPIF_SpecialPages" reads exactly "ON".
bool IsQpifTicketWanted(CDeviceModelMgr* manager);
// "BookletLayout" "On", or "BookletFinishing" "FoldAndStaple" or "Fold".
bool IsQpifBookletJob(CDeviceModelMgr* manager);

// One ticket over one summary; the text is generated once and kept.
class CQPIFTicket {
 public:
  CQPIFTicket(CDeviceModelMgr* manager, bool booklet);
  // True when the reader takes the bytes and finds at least one entry.
  bool Parse(const BYTE* bytes, DWORD size);
  // The ticket, empty when there are no entries; false when the ticket is abandoned.
  bool Generate(std::string& text);

  struct Entry {
    std::string syntax;
    std::string value;
  };
  using CodeTable = std::map<WORD, Entry>;

 private:
  void BuildTables();
  bool Write(std::string& out);
  bool WriteEntry(std::string& out, const SpecialPagesRecord& record, int level);
  void WriteMedia(std::string& out, const SpecialPagesRecord& record, std::size_t at, int level);
  void WriteMediaSize(std::string& out, WORD code, WORD height, WORD width, int level);
  void WriteRange(std::string& out, WORD lower, WORD upper, int level);

  CDeviceModelMgr* manager_;
  bool booklet_;
  CSPStreamReader reader_;
  CodeTable mediaType_, mediaColour_, sides_, coverType_, paperSize_, inserter_, insertPlace_;
  bool generated_ = false;
  bool valid_ = false;
  std::string text_;
};

class CQPIFMaker : public CJclMakerBase {
 public:
  CQPIFMaker(CDeviceModelMgr* manager, CJobInfo* jobInfo);
  // Appends the ticket of the job's "SpecialPagesSummary" (nothing when the setting is missing or
  // empty, or the ticket is abandoned); always true.
  bool MakeHeader(std::string& output) override;

 private:
  CDeviceModelMgr* manager_;
};

}  // namespace Qvpf
