/*
 * Answers the private escapes of a print job and brings a job's data in from a temporary file.
 * PreDispatch finds the per-PDEV object behind the surface and hands the call to the method for
 * its code. The methods meet through that object: Announce sets the job state that Query reports,
 * and JobDataFileName opens the file that a later RenderData fills and closes. When no such file
 * is open, RenderData gives its input to the document information as a package. BringInJobData
 * reaches the same package processing from a file on disk.
 */
#include "render/plugin/entry/escape_base.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/description/support/driver_info.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/qv_file.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "platform/base/byte_order.h"
#include "platform/base/devmode.h"
#include "render/engine/render_engine.h"
#include "render/plugin/entry/oem_pdev.h"
#include "ui/docevents/jobdata/job_info_file_name.h"

namespace Qvpf {
namespace {

constexpr ULONG kRefused = static_cast<ULONG>(-1);
// The closing 0 ends the walk in IsInList. A code added to the switch in PreDispatch must be added
// here too, or a support query for it goes on to the engine.
constexpr DWORD kTakenCodes[] = {kEscapeQvpv, kEscapeSrkj, kEscapeSrkm, kEscapeSrkl, kEscapeSrkn, 0};

BYTE* Bytes(PVOID p) { return static_cast<BYTE*>(p); }

// The private part's size as the printer's handler gives it; 0 when it cannot be had.
DWORD HandlerPartSize(HANDLE printer) {
  // A handler that throws gives a limit of 0, so CopyDevmodes then leaves the private part out
  // instead of failing the query.
  try {
    CDevmodeHandler handler(printer, 2);
    return handler.GetPrivateDevmodeSize();
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// Only a job-info file name: any other name would let a job that calls itself the document events'
// own overwrite whatever the temporary folder holds with the bytes that follow.
bool ReadJobInfoFileName(ULONG inSize, const BYTE* in, std::u16string& name) {
  const std::size_t units = inSize / 2;
  name.clear();
  std::size_t i = 0;
  // Reads at most one unit more than a full name has, which leaves room for the NUL. An odd last
  // byte of the input is ignored.
  for (; i < units && i <= kJobInfoFileNameLength; ++i) {
    const char16_t c = static_cast<char16_t>(qv::LoadLE<WORD>(in + 2 * i));
    if (c == 0) break;
    name += c;
  }
  // Reaching the end of the input means that no NUL was found: three non-zero units in 6 bytes end
  // with i == units == 3 and are refused, as is an empty input.
  if (i == units || !IsJobInfoFileName(name)) {
    name.clear();
    return false;
  }
  return true;
}

namespace {

// 'SRKm' 3 and 4: the public DEVMODE with its core part, then the plug-in's private part.
ULONG CopyDevmodes(COemPDEVUni* pdev, DEVOBJ* devobj, DWORD selector, ULONG outSize, PVOID out) {
  const DEVMODEW* dm = devobj ? devobj->pPublicDM : nullptr;
  const BYTE* publicPart = reinterpret_cast<const BYTE*>(dm);
  const DWORD publicSize = dm ? dm->dmSize : 0;
  const DWORD extra = dm ? dm->dmDriverExtra : 0;
  DWORD coreSize = 0;
  // The core part's size is a word inside the driver extra data, at an offset that depends on the
  // selector. The size tests keep the read inside that extra data.
  if (selector == 3 && extra >= 11) coreSize = qv::LoadLE<WORD>(publicPart + publicSize + 8);
  else if (selector == 4 && extra >= 117) coreSize = qv::LoadLE<WORD>(publicPart + publicSize + 114);
  // The stored size is capped at dmDriverExtra, so that the copy below stays inside the public
  // DEVMODE: a stored 500 with 200 extra bytes gives 200.
  coreSize = std::min(coreSize, extra);
  const BYTE* privatePart = pdev->GetPrivateDevmodeCopy();
  DWORD privateLimit = pdev->GetPrivateDevmodeCopySize();
  // The PDEV's own copy comes first. The part the DEVOBJ points to carries no trusted length, so
  // its limit comes from the printer's handler.
  if (!privatePart && devobj && devobj->pOEMDM) {
    privatePart = static_cast<const BYTE*>(devobj->pOEMDM);
    privateLimit = HandlerPartSize(pdev->printer);
  }
  // The private part begins with its own size. It is believed only up to the limit, and a part
  // shorter than 4 bytes counts as absent.
  DWORD privateSize = privatePart && privateLimit >= 4 ? qv::LoadLE<DWORD>(privatePart) : 0;
  privateSize = std::min(privateSize, privateLimit);
  const ULONG total = publicSize + coreSize + privateSize;
  if (out && outSize >= total) {
    BYTE* o = Bytes(out);
    // The core part directly follows the public one in memory, so one copy takes both.
    if (publicSize + coreSize) std::memcpy(o, publicPart, publicSize + coreSize);
    if (privateSize) std::memcpy(o + publicSize + coreSize, privatePart, privateSize);
  }
  // The needed size is the answer even when nothing was copied. A caller can ask with a null
  // buffer first, then call again with one that is large enough.
  return total;
}

}  // namespace

ULONG CEscapeBase::PreDispatch(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  COemPDEVUni* pdev = COemPDEVUni::FromSurface(surface);
  if (!pdev) return 0;
  switch (escape) {
    case QUERYESCSUPPORT: return AnswerQuerySupport(inSize, in);
    case kEscapeQvpv: return JobInformation(pdev, inSize, in);
    case kEscapeSrkj: return RenderData(surface, pdev, inSize, in, outSize, out);
    case kEscapeSrkm: return Query(surface, pdev, inSize, in, outSize, out);
    case kEscapeSrkl: return Announce(pdev, inSize, in);
    case kEscapeSrkn: return JobDataFileName(pdev, inSize, in);
    case kEscapeSrko: return NotTaken();
    default: return 0;
  }
}

ULONG CEscapeBase::AnswerQuerySupport(ULONG inSize, PVOID in) {
  // An answer of 0, here or for a code not in the list, sends the support query on to the engine.
  if (!in || inSize < 4) return 0;
  return IsInList(kTakenCodes, qv::LoadLE<DWORD>(Bytes(in)));
}

ULONG CEscapeBase::IsInList(const DWORD* list, DWORD code) {
  for (; list && *list; ++list)
    if (*list == code) return 1;
  return 0;
}

ULONG CEscapeBase::JobInformation(COemPDEVUni* pdev, ULONG inSize, PVOID in) {
  DocumentInfoUni* info = pdev->GetDocumentInfo();
  // The size test comes first, so that the marker can be read and inSize - 4 cannot wrap. The
  // received flag is set only after the blob was read successfully.
  if (info && in && inSize >= 4 && qv::LoadLE<DWORD>(Bytes(in)) == kJobInfoMarker &&
      info->ReadJobInfoBlob(inSize - 4, Bytes(in) + 4))
    info->SetJobInfoReceived();
  return 1;
}

ULONG CEscapeBase::Announce(COemPDEVUni* pdev, ULONG inSize, PVOID in) {
  if (!in || inSize < 8 || qv::LoadLE<DWORD>(Bytes(in)) != 1) return kRefused;
  pdev->jobState = kJobStateAnnounced;
  return 1;
}

ULONG CEscapeBase::Query(SURFOBJ* surface, COemPDEVUni* pdev, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  if (!in || inSize != 8) return kRefused;
  const DWORD selector = qv::LoadLE<DWORD>(Bytes(in));
  switch (selector) {
    case 2:
    case 6: {
      if (!out || outSize != 8) return kRefused;
      const bool yes = selector == 2 ? pdev->jobState == kJobStateAnnounced
                                     : pdev->jobState == kJobStateStartedAfterAnnouncement ||
                                           pdev->jobState == kJobStateStartedPlain;
      // Selector 2 answers 2 while the job is announced, and selector 6 answers 1 once it has
      // started; both answer 0 otherwise.
      qv::StoreLE<DWORD>(Bytes(out), yes ? selector == 2 ? 2 : 1 : 0);
      return 8;
    }
    case 3:
    case 4: return CopyDevmodes(pdev, COemPDEVUni::DevobjOf(surface), selector, outSize, out);
    case 5: {
      DocumentInfoUni* info = pdev->GetDocumentInfo();
      if (!info) return kRefused;
      const JobByteBlock& block = info->SettingsBlock();
      // As with the DEVMODE selectors, the block's size is returned whether or not it was copied.
      if (out && outSize >= block.Size() && !block.Empty()) std::memcpy(out, block.data.data(), block.Size());
      return block.Size();
    }
    default: return kRefused;
  }
}

ULONG CEscapeBase::JobDataFileName(COemPDEVUni* pdev, ULONG inSize, PVOID in) {
  if (pdev->jobMadeByDocumentEvent != 1 || !inSize || !in) return 1;
  std::u16string name, folder;
  // The name is checked before the earlier file is closed, so a refused name leaves that file
  // open.
  if (!ReadJobInfoFileName(inSize, Bytes(in), name) || !GetUserTempFolder(folder)) return 1;
  // An earlier job-data file of this device context is closed first.
  pdev->jobDataFile.reset();
  auto file = std::make_unique<CQvFile>();
  // If the file cannot be opened, jobDataFile stays empty and the next 'SRKj' input is processed
  // as a package.
  if (file->Open(folder + name, CQvFile::kModeWrite)) pdev->jobDataFile = std::move(file);
  return 1;
}

ULONG CEscapeBase::RenderData(SURFOBJ* surface, COemPDEVUni* pdev, ULONG inSize, PVOID in, ULONG outSize,
                              PVOID out) {
  if (pdev->jobMadeByDocumentEvent == 1 && pdev->jobDataFile) {
    // Moving the file out of the PDEV makes it serve one escape: the next 'SRKj' takes the package
    // route unless a new name arrives first.
    std::unique_ptr<CQvFile> file = std::move(pdev->jobDataFile);
    const bool whole = inSize == 0 || (in && file->Write(in, inSize) == inSize);
    file->Close();
    return whole ? 1 : kRefused;
  }
  DocumentInfoUni* info = pdev->GetDocumentInfo();
  if (!info) return 1;
  const LONG result = info->ProcessRenderDataPackage(pdev->GetDeviceModel(), inSize, Bytes(in), surface);
  // The package must be consumed exactly: 96 bytes taken out of 100 is a refusal. The sign is
  // tested before the cast, which would turn a negative result into a large number.
  if (result < 0 || static_cast<ULONG>(result) != inSize) return kRefused;
  if (info->ReplayPending()) {
    // Cleared before the engine is called, so a refused replay is not sent again with the next
    // package.
    info->ClearReplayPending();
    std::vector<BYTE>& replay = info->ReplayData();
    if (DrvEscapeImpl(surface, info->ReplayCode(), static_cast<ULONG>(replay.size()), replay.data(), outSize, out) ==
        kRefused)
      return kRefused;
  }
  return 1;
}

bool CEscapeStreamData::BringInJobData(DEVOBJ* devobj, DWORD jobId, SURFOBJ* surface) {
  COemPDEVUni* pdev = COemPDEVUni::FromDevobj(devobj);
  if (!pdev) return false;
  std::u16string path;
  if (!JobInfoFilePath(devobj->hPrinter, jobId, path)) return false;
  // A missing file gives 0 and so counts as success.
  return ReadProcessDelete(pdev->GetDeviceModel(), pdev->GetDocumentInfo(), path, surface) >= 0;
}

bool CEscapeStreamData::JobInfoFilePath(HANDLE printer, DWORD jobId, std::u16string& path) {
  CJobInfoBuffer job(printer, jobId, 1);
  if (!job.Load() || !job.Buffer()) return false;
  CJobInfoFileName fileName;
  std::u16string name, folder;
  // The cast relies on the level 1 asked for above. The record lies in the buffer of job, which
  // must outlive this call.
  if (fileName.SetFromJob(*reinterpret_cast<const JOB_INFO_1W*>(job.Buffer())) != S_OK ||
      fileName.GetFileName(name) != S_OK || name.empty() || !GetUserTempFolder(folder))
    return false;
  path = folder + name;
  return true;
}

LONG CEscapeStreamData::ReadProcessDelete(CDeviceModelMgr* model, DocumentInfoBase* info, const std::u16string& path,
                                          SURFOBJ* surface) {
  if (!PathExists(path)) return 0;
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeRead)) return -1;
  const DWORD size = file.GetSize();
  std::vector<BYTE> buffer;
  // A file larger than any package is not read; it goes, as a read one does, so that no later job
  // meets it.
  bool sized = size <= kMaxJobInfoFileSize;
  try {
    if (sized) buffer.resize(size);
  } catch (const std::bad_alloc&) {
    // Too little memory is handled like an oversized file: closed, deleted and answered with -1.
    sized = false;
  }
  if (!sized) {
    // Closed before deletion, because Windows refuses to delete a file held open without delete
    // sharing.
    file.Close();
    DeleteFilePath(path);
    return -1;
  }
  const bool whole = file.Read(buffer.data(), size) == size;
  if (whole && info) info->ProcessRenderDataPackage(model, size, buffer.data(), surface);
  file.Close();
  DeleteFilePath(path);
  // The answer tells whether the file was read whole; the result of the package processing does
  // not enter into it.
  return whole ? static_cast<LONG>(size) : -1;
}

}  // namespace Qvpf
