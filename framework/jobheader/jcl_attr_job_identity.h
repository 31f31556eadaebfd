// The attribute makers that tell the device who sends the job, under which account, how the job is
// held or stored at the device and, for a fax job, how it is sent. Each is named CJclAttr and the
// first code it sends; the builder (CJclMaker) runs them in its fixed order.
//
// Names the device shows are held to the length rules (with "*MaxLength:" of the information
// feature "PJLInfo", or "MFPJLInfo_Ponly" for ACNA and JOBNAME on a printer-only device) and to the
// character rules of that feature's option before they are sent.
#pragma once

#include <string>

#include "framework/jobheader/jcl_attr_maker.h"
#include "framework/jobheader/job_info.h"

namespace Qvpf {

// Shared reads of the identity makers.
class CJclAttrJobIdentityBase : public CJclAttrMaker {
 public:
  using CJclAttrMaker::CJclAttrMaker;

 protected:
  // "AccountingSystem" readable and not "None".
  bool IsAccountingOn();
  // "AccountingSystem" not "UseTool" and "AccountIDSelection" "BillingID" or "UseAll".
  bool IsBlockAccountSelection();
  // The information feature of ACNA and JOBNAME.
  std::string InfoFeatureForDocumentName();
  // Replaces the rule's maximum with the first "*MaxLength:" value of the option `code` of
  // `infoFeature`; false when the keyword cannot be read or the rule is missing.
  bool ReadMaxLength(const std::string& infoFeature, const char* code, std::uint16_t key);
  // A pop-up item (27 to 33) when the pop-up flags allow it.
  bool PopupText(int item, std::u16string& text);
  // The text in the device's code page without a character it cannot show.
  bool ConvertsToDeviceCodePage(const std::u16string& text);
  AccountBlock Account();
};

// PCL only: "@PJL COMMENT DATE=" and "@PJL COMMENT TIME=" with the local date and time.
class CJclAttrCOMMENT : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// PCL only: "@PJL COMMENT DNAME=" with the document name cut to rule 9 (the cut stays in the record
// for the makers that follow) and held to the character rules of "PJLInfo" option "ACNA".
class CJclAttrDNAME : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// LUNA: the user name (pop-up item 32, else item 3; "UnknownUser" for an all-blank name).
class CJclAttrLUNA : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// HOLD group by job type: PROOF, STORE with the scrambled passcode, PRTM, BOXSTORE.
class CJclAttrHOLD : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// USERNAME: the secure-print user id for secure and sample print.
class CJclAttrUSERNAME : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// JOBNAME: the document name (or "RetrieveDocName" when "RetrieveDocType" is "Manual") for jobs
// kept at the device.
class CJclAttrJOBNAME : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// JCID: the client job id, from the monitoring tool or from "JobID". Without a value no line is
// sent: an empty id names no job.
class CJclAttrJCID : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
  virtual bool FromMonitorId(std::string& output);
  virtual bool FromJobIdOption(std::string& output);
  virtual void FormatClientId(std::string& output, const std::string& value);
};

// JOEP: the owner password.
class CJclAttrJOEP : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// DAID: the department id.
class CJclAttrDAID : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// ACID and ACEP: the account id and its password.
class CJclAttrACID : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// ACNA: the account name (pop-up item 33), else the document name held to rule 7.
class CJclAttrACNA : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// BANR: the banner sheet.
class CJclAttrBANR : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// JCRQ: the mail-notification address.
class CJclAttrJCRQ : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// The host-address attribute text the job-owner library made (item 15), sent as it is.
class CJclAttrHostAddress : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// Fax group (job type Fax): RESOLUTION and FARE, TRRE, TXHE, then the ready-made fax lines of
// item 22, each one a line feed closed.
class CJclAttrFARE : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// JOAU: the job owner.
class CJclAttrJOAU : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// CNAM: the host name, or "UnknownHost" when it breaks a rule.
class CJclAttrCNAM : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

// MDOC: the number in sequence.
class CJclAttrMDOC : public CJclAttrJobIdentityBase {
 public:
  using CJclAttrJobIdentityBase::CJclAttrJobIdentityBase;
  void Make(std::string& output) override;
};

}  // namespace Qvpf
