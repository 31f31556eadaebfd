// CEscapeBase: the pre-dispatcher of the private escapes that the document events send through the
// application's device context. The escape hook builds one on the stack and offers it every
// DrvEscape first; a non-zero answer is the escape's answer, zero passes the call on to the render
// engine. Private codes are 32-bit multi-character constants (the first letter most significant):
// 'QVPV' job information, 'SRKj' render data package (or job-data file content), 'SRKm' queries,
// 'SRKl' announcement, 'SRKn' job-data file name; 'SRKo' is left to the engine.
//
// CEscapeStreamData brings the job's package in at StartDoc from the job-information file the
// document events left in the user's temporary folder, when they did not announce their data.
//
// Both are stack objects without state: everything lives in the per-PDEV object.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/gdi/ddi.h"

namespace Qvpf {

class CDeviceModelMgr;
class COemPDEVUni;
class DocumentInfoBase;

inline constexpr DWORD kEscapeQvpv = 0x51565056;  // 'QVPV'
inline constexpr DWORD kJobInfoMarker = 0x51565053;  // 'QVPS'
inline constexpr DWORD kEscapeSrkj = 0x53524B6A;  // 'SRKj'
inline constexpr DWORD kEscapeSrkl = 0x53524B6C;  // 'SRKl'
inline constexpr DWORD kEscapeSrkm = 0x53524B6D;  // 'SRKm'
inline constexpr DWORD kEscapeSrkn = 0x53524B6E;  // 'SRKn'
inline constexpr DWORD kEscapeSrko = 0x53524B6F;  // 'SRKo'

// The job-info file name of an 'SRKn' input: UTF-16LE units up to a NUL inside the input, in the
// form CJobInfoFileName gives. False, and an empty name, for anything else.
bool ReadJobInfoFileName(ULONG inSize, const BYTE* in, std::u16string& name);

class CEscapeBase {
 public:
  CEscapeBase() = default;
  virtual ~CEscapeBase() = default;
  // 0: not taken (no per-PDEV object, or not a private escape of this object).
  virtual ULONG PreDispatch(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  // 1 when the asked code (the input's first 32-bit word) is one of the taken private codes.
  virtual ULONG AnswerQuerySupport(ULONG inSize, PVOID in);
  // 'QVPV': the blob after the marker 'QVPS' goes to the document's job record; 1 in every case.
  virtual ULONG JobInformation(COemPDEVUni* pdev, ULONG inSize, PVOID in);
  // 'SRKj': into the job-data file of a job made by the document event, else the package is
  // processed by the document information and a pending replay goes to the engine.
  virtual ULONG RenderData(SURFOBJ* surface, COemPDEVUni* pdev, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  // 'SRKm': selector 2 to 6 in an 8-byte input.
  virtual ULONG Query(SURFOBJ* surface, COemPDEVUni* pdev, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  // 'SRKl': 1 in the first word of an input of at least 8 bytes sets job state 1.
  virtual ULONG Announce(COemPDEVUni* pdev, ULONG inSize, PVOID in);
  // 'SRKn': the job-info file name of the job that the job-data file takes; 1 in every case.
  virtual ULONG JobDataFileName(COemPDEVUni* pdev, ULONG inSize, PVOID in);
  // 'SRKo': not taken here.
  virtual ULONG NotTaken() { return 0; }
  // 1 when `code` is in the zero-terminated list.
  virtual ULONG IsInList(const DWORD* list, DWORD code);
};

class CEscapeStreamData {
 public:
  CEscapeStreamData() = default;
  virtual ~CEscapeStreamData() = default;
  // Reads, processes and deletes the job's job-information file; true when that gave 0 or more.
  virtual bool BringInJobData(DEVOBJ* devobj, DWORD jobId, SURFOBJ* surface);
  // The job-information file of the spooler job in the user's temporary folder; false when the job
  // cannot be read, no name results or there is no temporary folder.
  virtual bool JobInfoFilePath(HANDLE printer, DWORD jobId, std::u16string& path);
  // 0 when there is no such file; -1 when it cannot be opened (it stays), is larger than
  // kMaxJobInfoFileSize or is not read whole; else its size. A file that was opened is deleted.
  virtual LONG ReadProcessDelete(CDeviceModelMgr* model, DocumentInfoBase* info, const std::u16string& path,
                                 SURFOBJ* surface);
};

}  // namespace Qvpf
