// The attribute makers of paper, trays, copies, page layout and delivery: which paper and tray the
// device uses, how many copies it makes, how pages are laid out and where and how the sheets are
// delivered. Each is named CJclAttr and the first code it sends; the builder runs them in its fixed
// order. Unless its comment says otherwise a maker sends nothing on a PostScript device and nothing
// for a fax or form job.
#pragma once

#include <span>
#include <string>

#include "framework/jobheader/jcl_attr_option.h"

namespace Qvpf {

// The paper-type table of MSIP and APSP (91 rows, compared in order).
std::span<const JclKeyword> JclPaperTypes();

extern const JclKeywordRule kJclRuleTRCH;
extern const JclKeywordRule kJclRuleMSIP;
extern const JclKeywordRule kJclRuleMEDIACOLOR;
extern const JclKeywordRule kJclRuleTABD;

// TRCH: ON for "InputBin" "Auto", OFF for any other readable tray.
using CJclAttrTRCH = CJclAttrKeywordOf<kJclRuleTRCH>;
// MSIP: the paper-type value of "BypassPaperType".
using CJclAttrMSIP = CJclAttrKeywordOf<kJclRuleMSIP>;
// Plain MEDIACOLOR by "PaperColor" (the colour in capitals, CUSTOM1-5, OTHER, "Auto" UNKNOWN).
using CJclAttrMEDIACOLOR = CJclAttrKeywordOf<kJclRuleMEDIACOLOR>;
// TABD by "InterposerPaperType": "Others" OFF, "TabStock" LEFT.
using CJclAttrTABD = CJclAttrKeywordOf<kJclRuleTABD>;

// Plain DUPLEX and BINDING: mailbox jobs OFF/LONGEDGE, booklets ON/SHORTEDGE, else by "Duplex"
// (with "ADJ" on the binding of a mixed-size duplex job).
class CJclAttrDUPLEX : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// SPSE: SMH while tabs shift the margin, else the substitute-tray policy.
class CJclAttrSPSE : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// APSP: OFF for a mailbox job, else the paper-type value of "PaperType" (no row for
// "EnvelopeBackside").
class CJclAttrAPSP : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// NLPP, for every job type and device kind: the poster tiling (P2 ... P16) or booklet N2 on PCL and
// QNT, else the pages per sheet of the job record ("N" and the number above 1, else 1).
class CJclAttrNLPP : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// SPRT: the separator sheets' tray ("NoSeparators" NONE, INTRAY1 ... INTRAY8).
class CJclAttrSPRT : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// Plain OUTBIN and attribute PODR: the output bin, with the page order of the side tray.
class CJclAttrOUTBIN : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// Plain COPIES and QTY (also for fax jobs): copies made by the host or collated by the device.
class CJclAttrCOPIES : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// Plain JOBOFFSET and attribute OCSN, on every device kind: offset stacking, off whenever the
// finisher cannot offset the paper or size, or the job is folded or made into a booklet.
class CJclAttrJOBOFFSET : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;

 private:
  bool IsOffsetAllowed();
};

// INPT on a printer-only device: the chosen tray (INTRAY1 ... INTRAY7) unless it is "Auto" or the
// paper type is "None".
class CJclAttrINPT : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// Plain SLIPSHEET (and SLIPSHEETFEEDER after BLANK or COPY): separator or transparency
// interleaving sheets.
class CJclAttrSLIPSHEET : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// Plain PAPERDIRECTION: the bypass tray's feed edge (SEF or LEF) against the device's feed
// direction.
class CJclAttrPAPERDIRECTION : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// TABS, on every device kind: OFF, or the tab margin shift as a number.
class CJclAttrTABS : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// IEXT (also for fax jobs): STANDARD or EXTEND image area, by "Margins" or the tab margin shift.
class CJclAttrIEXT : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// MSDA, on every device kind and also for fax jobs: the rotation of mixed sizes by binding pattern.
class CJclAttrMSDA : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// FACE, on every device kind: the delivery face; "Auto" is UP only for coil punching of tab or
// coated paper, else OFF.
class CJclAttrFACE : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;

 private:
  bool PaperNeedsFaceUp();
};

}  // namespace Qvpf
