// The job-control header builder: the PJL text in front of a job's page data (universal exit,
// job mode, the device's job attributes, the switch into the page-description language) and the
// trailer that ends the job. The text is built afresh from the device model's current options and
// the job information record at every call; nothing is kept between calls.
//
// Header, in order: the universal exit ESC "%-12345X" without a line end; for PCL the comment lines
// (date, time, document name); "@PJL JOB MODE=DIRECTFAX" for a fax job, else
// "@PJL JOB MODE=PRINTER"; the attribute makers in the fixed list of the page-description kind;
// "@PJL ENTER LANGUAGE=" POSTSCRIPT, PCLXL or QNT. Line ends are "\r\n" for PostScript and "\n"
// otherwise; the makers of the PostScript list always end their lines with "\r\n".
// Trailer: the universal exit followed by "@PJL EOJ" and one line end.
//
// Dates and times come from the platform clock (GetLocalTime), so a machine with a fixed clock
// gives the same header every time.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "framework/jobheader/jcl_attr_maker.h"

namespace Qvpf {

class CDeviceModelMgr;
class CJobInfo;

// The base of the job-control block makers (this builder and the job-ticket maker).
class CJclMakerBase {
 public:
  CJclMakerBase() = default;
  CJclMakerBase(const CJclMakerBase&) = delete;
  CJclMakerBase& operator=(const CJclMakerBase&) = delete;
  virtual ~CJclMakerBase();
  // Append nothing and answer true.
  virtual bool MakeHeader(std::string& output);
  virtual bool MakeTrailer(std::string& output);
};

// One place of a maker list: the name of the attribute it sends and how to make it. A place whose
// maker is not built yet has no factory and adds nothing; a QNT-only place is skipped for PCL.
using JclAttrFactory = std::unique_ptr<CJclAttrMaker> (*)(CDeviceModelMgr*, CJobInfo*);
struct JclMakerSlot {
  const char* name;
  JclAttrFactory make;
  bool qntOnly = false;
};

// The makers of each list, in the order they run.
std::span<const JclMakerSlot> PostScriptMakerList();
std::span<const JclMakerSlot> PclQntMakerList();
// Whether a place of the PCL/QNT list runs for that kind: a QNT-only place (PBLK, EMOD) is skipped
// for PCL.
bool JclSlotRunsFor(const JclMakerSlot& slot, std::int32_t kind);

class CJclMaker : public CJclMakerBase {
 public:
  CJclMaker(CDeviceModelMgr* manager, CJobInfo* jobInfo);
  // The rendering plug-in's form: `bookletNumber` (owned by the caller) feeds the booklet attribute.
  CJclMaker(CDeviceModelMgr* manager, CJobInfo* jobInfo, std::int32_t* bookletNumber);

  // Appends to what the output holds already; always true.
  bool MakeHeader(std::string& output) override;
  bool MakeTrailer(std::string& output) override;
  // "PDLKind": "PS" 0, "PCL" 1, "QNT" 2; PostScript when unreadable or anything else.
  void DetectPdlKind();

  std::int32_t GetPdlKind() const { return pdlKind_; }
  // The features whose current options the last header's makers read, by name.
  const std::set<std::string>& FeaturesRead() const { return featuresRead_; }

 private:
  // A plain maker with the builder's kind, for the lines the builder writes itself.
  void RunMaker(CJclAttrMaker& maker, std::int32_t kind, std::string& output);

  CDeviceModelMgr* manager_;
  CJobInfo* jobInfo_;
  int outputForm_ = kJclOutputPjl;
  std::int32_t pdlKind_ = kPdlPostScript;
  std::int32_t* bookletNumber_ = nullptr;
  std::set<std::string> featuresRead_;
};

}  // namespace Qvpf
