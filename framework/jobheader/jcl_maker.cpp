#include "framework/jobheader/jcl_maker.h"

#include <string_view>

#include "framework/description/model/device_model_mgr.h"
#include "framework/jobheader/jcl_attr_finishing.h"
#include "framework/jobheader/jcl_attr_job_identity.h"
#include "framework/jobheader/jcl_attr_paper.h"
#include "framework/jobheader/jcl_attr_quality.h"

namespace Qvpf {
namespace {

constexpr char kUel[] = "\x1b%-12345X";

template <class Maker>
std::unique_ptr<CJclAttrMaker> Make(CDeviceModelMgr* manager, CJobInfo* jobInfo) {
  return std::make_unique<Maker>(manager, jobInfo);
}

constexpr JclMakerSlot kPostScriptMakers[] = {
    {"JCID", &Make<CJclAttrJCID>},
    {"host-address", &Make<CJclAttrHostAddress>},
    {"CNAM", &Make<CJclAttrCNAM>},
    {"NLPP", &Make<CJclAttrNLPP>},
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
    {"TABS", &Make<CJclAttrTABS>},
    {"FARE", &Make<CJclAttrFARE>},
    {"LUNA", &Make<CJclAttrLUNA>},
    {"JOBOFFSET", &Make<CJclAttrJOBOFFSET>},
    {"MDOC", &Make<CJclAttrMDOC>},
    {"TRMR", &Make<CJclAttrTRMR>},
    {"SQFD", &Make<CJclAttrSQFD>},
    {"MSDA", &Make<CJclAttrMSDA>},
    {"FACE", &Make<CJclAttrFACE>},
};
static_assert(std::size(kPostScriptMakers) == 23);

constexpr JclMakerSlot kPclQntMakers[] = {
    {"LUNA", &Make<CJclAttrLUNA>},
    {"TRCH", &Make<CJclAttrTRCH>},
    {"DUPLEX", &Make<CJclAttrDUPLEX>},
    {"SPSE", &Make<CJclAttrSPSE>},
    {"MSIP", &Make<CJclAttrMSIP>},
    {"APSP", &Make<CJclAttrAPSP>},
    {"HOLD", &Make<CJclAttrHOLD>},
    {"USERNAME", &Make<CJclAttrUSERNAME>},
    {"JOBNAME", &Make<CJclAttrJOBNAME>},
    {"RENDERMODE", &Make<CJclAttrRENDERMODE>},
    {"ECONOMODE", &Make<CJclAttrECONOMODE>},
    {"RET", &Make<CJclAttrRET>},
    {"AJCH", &Make<CJclAttrAJCH>},
    {"IREC", &Make<CJclAttrIREC>},
    {"TRAP", &Make<CJclAttrTRAP>},
    {"IEXT", &Make<CJclAttrIEXT>},
    {"JCID", &Make<CJclAttrJCID>},
    {"JOEP", &Make<CJclAttrJOEP>},
    {"DAID", &Make<CJclAttrDAID>},
    {"ACID", &Make<CJclAttrACID>},
    {"ACNA", &Make<CJclAttrACNA>},
    {"DSHP", &Make<CJclAttrDSHP>},
    {"TGRT", &Make<CJclAttrTGRT>},
    {"GGRT", &Make<CJclAttrGGRT>},
    {"SBKP", &Make<CJclAttrSBKP>},
    {"BANR", &Make<CJclAttrBANR>},
    {"JCRQ", &Make<CJclAttrJCRQ>},
    {"BKTP", &Make<CJclAttrBKTP>},
    {"NLPP", &Make<CJclAttrNLPP>},
    {"host-address", &Make<CJclAttrHostAddress>},
    {"FARE", &Make<CJclAttrFARE>},
    {"JOAU", &Make<CJclAttrJOAU>},
    {"CNAM", &Make<CJclAttrCNAM>},
    {"SPRT", &Make<CJclAttrSPRT>},
    {"AOTB", &Make<CJclAttrAOTB>},
    {"OUTBIN", &Make<CJclAttrOUTBIN>},
    {"FINISH", &Make<CJclAttrFINISH>},
    {"STAPLE", &Make<CJclAttrSTAPLE>},
    {"PUNCH", &Make<CJclAttrPUNCH>},
    {"PNHN", &Make<CJclAttrPNHN>},
    {"FOLD", &Make<CJclAttrFOLD>},
    {"COPIES", &Make<CJclAttrCOPIES>},
    {"BKSG", &Make<CJclAttrBKSG>},
    {"BKLT", &Make<CJclAttrBKLT>},
    {"BKDN", &Make<CJclAttrBKDN>},
    {"TRMR", &Make<CJclAttrTRMR>},
    {"SQFD", &Make<CJclAttrSQFD>},
    {"JOBOFFSET", &Make<CJclAttrJOBOFFSET>},
    {"INPT", &Make<CJclAttrINPT>},
    {"SLIPSHEET", &Make<CJclAttrSLIPSHEET>},
    {"PAPERDIRECTION", &Make<CJclAttrPAPERDIRECTION>},
    {"RESOLUTION", &Make<CJclAttrRESOLUTION>},
    {"PBLK", &Make<CJclAttrPBLK>, true},
    {"EMOD", &Make<CJclAttrEMOD>, true},
    {"TSCR", &Make<CJclAttrTSCR>},
    {"TCPR", &Make<CJclAttrTCPR>},
    {"GRGU", &Make<CJclAttrGRGU>},
    {"TABS", &Make<CJclAttrTABS>},
    {"MDOC", &Make<CJclAttrMDOC>},
    {"FSCM", &Make<CJclAttrFSCM>},
    {"GREN", &Make<CJclAttrGREN>},
    {"MEDIACOLOR", &Make<CJclAttrMEDIACOLOR>},
    {"MSDA", &Make<CJclAttrMSDA>},
    {"FACE", &Make<CJclAttrFACE>},
    {"TABD", &Make<CJclAttrTABD>},
};
static_assert(std::size(kPclQntMakers) == 65);

}  // namespace

CJclMakerBase::~CJclMakerBase() = default;
bool CJclMakerBase::MakeHeader(std::string&) { return true; }
bool CJclMakerBase::MakeTrailer(std::string&) { return true; }

std::span<const JclMakerSlot> PostScriptMakerList() { return kPostScriptMakers; }
std::span<const JclMakerSlot> PclQntMakerList() { return kPclQntMakers; }

bool JclSlotRunsFor(const JclMakerSlot& slot, std::int32_t kind) { return kind == kPdlQnt || !slot.qntOnly; }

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
  // The makers ask whether a feature can be chosen: the display states are evaluated once, here.
  // Without a handler every feature counts as selectable, so the answer is not needed.
  if (manager_) manager_->EnsureConstraintHandler();
  featuresRead_.clear();
  if (manager_) featuresRead_.insert("PDLKind");
  CJclAttrMaker lines(manager_, jobInfo_);
  lines.SetPdlKind(pdlKind_);
  lines.RecordReadsIn(&featuresRead_);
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
    maker->RecordReadsIn(&featuresRead_);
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
