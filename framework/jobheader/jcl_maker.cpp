#include "framework/jobheader/jcl_maker.h"

#include <string_view>

#include "framework/description/model/device_model_mgr.h"
#include "framework/jobheader/jcl_attr_job_identity.h"

namespace Qvpf {
namespace {

constexpr char kUel[] = "\x1b%-12345X";

template <class Maker>
std::unique_ptr<CJclAttrMaker> Make(CDeviceModelMgr* manager, CJobInfo* jobInfo) {
  return std::make_unique<Maker>(manager, jobInfo);
}

// The makers of the paper, tray, output, finishing and image-quality attributes take the places
// that have no factory yet.
constexpr JclMakerSlot kPostScriptMakers[] = {
    {"JCID", &Make<CJclAttrJCID>},
    {"host-address", &Make<CJclAttrHostAddress>},
    {"CNAM", &Make<CJclAttrCNAM>},
    {"NLPP", nullptr},
    {"JOAU", &Make<CJclAttrJOAU>},
    {"JOEP", &Make<CJclAttrJOEP>},
    {"DAID", &Make<CJclAttrDAID>},
    {"ACID", &Make<CJclAttrACID>},
    {"ACNA", &Make<CJclAttrACNA>},
    {"HOLD", &Make<CJclAttrHOLD>},
    {"USERNAME", &Make<CJclAttrUSERNAME>},
    {"JOBNAME", &Make<CJclAttrJOBNAME>},
    {"BANR", &Make<CJclAttrBANR>},
    {"JCRQ", &Make<CJclAttrJCRQ>},
    {"TABS", nullptr},
    {"FARE", &Make<CJclAttrFARE>},
    {"LUNA", &Make<CJclAttrLUNA>},
    {"JOBOFFSET", nullptr},
    {"MDOC", &Make<CJclAttrMDOC>},
    {"TRMR", nullptr},
    {"SQFD", nullptr},
    {"MSDA", nullptr},
    {"FACE", nullptr},
};
static_assert(std::size(kPostScriptMakers) == 23);

constexpr JclMakerSlot kPclQntMakers[] = {
    {"LUNA", &Make<CJclAttrLUNA>},
    {"TRCH", nullptr},
    {"DUPLEX", nullptr},
    {"SPSE", nullptr},
    {"MSIP", nullptr},
    {"APSP", nullptr},
    {"HOLD", &Make<CJclAttrHOLD>},
    {"USERNAME", &Make<CJclAttrUSERNAME>},
    {"JOBNAME", &Make<CJclAttrJOBNAME>},
    {"RENDERMODE", nullptr},
    {"ECONOMODE", nullptr},
    {"RET", nullptr},
    {"AJCH", nullptr},
    {"IREC", nullptr},
    {"TRAP", nullptr},
    {"IEXT", nullptr},
    {"JCID", &Make<CJclAttrJCID>},
    {"JOEP", &Make<CJclAttrJOEP>},
    {"DAID", &Make<CJclAttrDAID>},
    {"ACID", &Make<CJclAttrACID>},
    {"ACNA", &Make<CJclAttrACNA>},
    {"DSHP", nullptr},
    {"TGRT", nullptr},
    {"GGRT", nullptr},
    {"SBKP", nullptr},
    {"BANR", &Make<CJclAttrBANR>},
    {"JCRQ", &Make<CJclAttrJCRQ>},
    {"BKTP", nullptr},
    {"NLPP", nullptr},
    {"host-address", &Make<CJclAttrHostAddress>},
    {"FARE", &Make<CJclAttrFARE>},
    {"JOAU", &Make<CJclAttrJOAU>},
    {"CNAM", &Make<CJclAttrCNAM>},
    {"SPRT", nullptr},
    {"AOTB", nullptr},
    {"OUTBIN", nullptr},
    {"FINISH", nullptr},
    {"STAPLE", nullptr},
    {"PUNCH", nullptr},
    {"PNHN", nullptr},
    {"FOLD", nullptr},
    {"COPIES", nullptr},
    {"BKSG", nullptr},
    {"BKLT", nullptr},
    {"BKDN", nullptr},
    {"TRMR", nullptr},
    {"SQFD", nullptr},
    {"JOBOFFSET", nullptr},
    {"INPT", nullptr},
    {"SLIPSHEET", nullptr},
    {"PAPERDIRECTION", nullptr},
    {"RESOLUTION", nullptr},
    {"PBLK", nullptr},  // QNT only
    {"EMOD", nullptr},  // QNT only
    {"TSCR", nullptr},
    {"GSCR", nullptr},
    {"ISCR", nullptr},
    {"TCPR", nullptr},
    {"GRGU", nullptr},
    {"TABS", nullptr},
    {"MDOC", &Make<CJclAttrMDOC>},
    {"FSCM", nullptr},
    {"GREN", nullptr},
    {"MEDIACOLOR", nullptr},
    {"MSDA", nullptr},
    {"FACE", nullptr},
    {"TABD", nullptr},
};

}  // namespace

CJclMakerBase::~CJclMakerBase() = default;
bool CJclMakerBase::MakeHeader(std::string&) { return true; }
bool CJclMakerBase::MakeTrailer(std::string&) { return true; }

std::span<const JclMakerSlot> PostScriptMakerList() { return kPostScriptMakers; }
std::span<const JclMakerSlot> PclQntMakerList() { return kPclQntMakers; }

bool JclSlotRunsFor(const JclMakerSlot& slot, std::int32_t kind) {
  const std::string_view name(slot.name);
  return kind == kPdlQnt || (name != "PBLK" && name != "EMOD");
}

CJclMaker::CJclMaker(CDeviceModelMgr* manager, CJobInfo* jobInfo) : manager_(manager), jobInfo_(jobInfo) {
  DetectPdlKind();
}

CJclMaker::CJclMaker(CDeviceModelMgr* manager, CJobInfo* jobInfo, std::int32_t* bookletNumber)
    : CJclMaker(manager, jobInfo) {
  bookletNumber_ = bookletNumber;
}

void CJclMaker::DetectPdlKind() {
  std::string kind;
  if (!manager_ || manager_->GetCurrentOption("PDLKind", kind) != S_OK) return;
  if (kind == "PS") pdlKind_ = kPdlPostScript;
  else if (kind == "PCL") pdlKind_ = kPdlPcl;
  else if (kind == "QNT") pdlKind_ = kPdlQnt;
}

void CJclMaker::RunMaker(CJclAttrMaker& maker, std::int32_t kind, std::string& output) {
  output += maker.Run(outputForm_, kind);
}

bool CJclMaker::MakeHeader(std::string& output) {
  CJclAttrMaker lines(manager_, jobInfo_);
  lines.SetPdlKind(pdlKind_);
  output += kUel;
  if (pdlKind_ == kPdlPcl) {
    CJclAttrCOMMENT comment(manager_, jobInfo_);
    RunMaker(comment, pdlKind_, output);
    CJclAttrDNAME name(manager_, jobInfo_);
    RunMaker(name, pdlKind_, output);
  }
  lines.AppendLine(output, lines.GetJobType() == kJobFax ? "@PJL JOB MODE=DIRECTFAX" : "@PJL JOB MODE=PRINTER");
  const bool postScript = pdlKind_ == kPdlPostScript;
  for (const JclMakerSlot& slot : postScript ? PostScriptMakerList() : PclQntMakerList()) {
    if (!slot.make || (!postScript && !JclSlotRunsFor(slot, pdlKind_))) continue;
    std::unique_ptr<CJclAttrMaker> maker = slot.make(manager_, jobInfo_);
    const std::int32_t kind = postScript ? kPdlPostScript : pdlKind_;
    // Only the booklet attribute reads the caller's booklet number.
    if (std::string_view(slot.name) == "BKTP") output += maker->Run(outputForm_, kind, bookletNumber_);
    else RunMaker(*maker, kind, output);
  }
  static constexpr const char* kLanguages[] = {"POSTSCRIPT", "PCLXL", "QNT"};
  lines.AppendLine(output, std::string("@PJL ENTER LANGUAGE=") + kLanguages[pdlKind_]);
  return true;
}

bool CJclMaker::MakeTrailer(std::string& output) {
  CJclAttrMaker lines(manager_, jobInfo_);
  lines.SetPdlKind(pdlKind_);
  output += kUel;
  lines.AppendLine(output, "@PJL EOJ");
  return true;
}

}  // namespace Qvpf
