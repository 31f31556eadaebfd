// DocumentInfoBase / DocumentInfoUni: what the rendering plug-in keeps about the document that is
// open on a device context, from StartDoc (a non-zero job id) to EndDoc: the job information record
// with its four byte blocks and the two values of block 0x2007. The job
// information blob and the account record come from applications, so every size in them is checked
// against the bytes that are really there.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "framework/jobheader/job_info.h"
#include "platform/base/win_types.h"
#include "platform/gdi/ddi.h"

namespace Qvpf {

class CDeviceModelMgr;

inline constexpr DWORD kJobInfoBlobSignature = 0x51764A49;  // 'QvJI'
inline constexpr DWORD kJobInfoBlobVersion = 2;
inline constexpr std::size_t kJobInfoBlobHeaderSize = 16;
inline constexpr std::size_t kJobInfoRecordHeaderSize = 12;

// The account record the render engine hands over: a 16-bit word, six 65-byte texts from byte 2 and
// a text at byte 588.
inline constexpr DWORD kAccountRecordBytes = 850;
inline constexpr std::size_t kAccountTextSlot = 65;
inline constexpr std::size_t kAccountTextsOffset = 2;
inline constexpr std::size_t kAccountNameOffset = 588;

// The caller's block of the five job strings: UTF-16 texts at these byte offsets and sizes.
inline constexpr std::size_t kJobStringsBlockSize = 2112;

// One owned block of bytes with its size.
struct JobByteBlock {
  std::vector<BYTE> data;
  DWORD Size() const { return static_cast<DWORD>(data.size()); }
  bool Empty() const { return data.empty(); }
};

class DocumentInfoBase {
 public:
  DocumentInfoBase() = default;
  DocumentInfoBase(const DocumentInfoBase&) = delete;
  DocumentInfoBase& operator=(const DocumentInfoBase&) = delete;
  virtual ~DocumentInfoBase() = default;

  // Walks a render data package and applies its blocks by tag (0x1002 job information blob, 0x2001
  // settings block, 0x2003/0x2005/0x2006 kept blocks, 0x2004 user-information record, 0x2007 two
  // values, 0x2008 the replay of escape 0x5029, 0x2009 the account record sent as escape 0x5033).
  // The package's size when every block was handled; -1 when it cannot be opened or a block failed
  // (the walk goes on after a failing block).
  virtual LONG ProcessRenderDataPackage(CDeviceModelMgr* model, DWORD size, const BYTE* data, SURFOBJ* surface);

  // Applies a block of NUL-terminated feature and option names in pairs to the model and keeps the
  // block as the settings block. False when the block cannot be kept.
  virtual BOOL ApplySettingsBlock(CDeviceModelMgr* model, DWORD size, const BYTE* data);
  // Block 0x2004 (the user-information record); the base takes it without doing anything.
  virtual BOOL ForwardUserInfoBlock(SURFOBJ* surface, DWORD size, BYTE* data);

  // The shared setter of the four byte blocks: size 0 keeps the held block and succeeds; null data
  // with a size fails; otherwise the bytes replace the held block.
  static BOOL SetByteBlock(JobByteBlock& block, DWORD size, const BYTE* data);
  BOOL SetBlockA(DWORD size, const BYTE* data) { return SetByteBlock(blockA_, size, data); }
  BOOL SetSettingsBlock(DWORD size, const BYTE* data) { return SetByteBlock(settingsBlock_, size, data); }
  BOOL SetBlockC(DWORD size, const BYTE* data) { return SetByteBlock(blockC_, size, data); }
  BOOL SetBlockD(DWORD size, const BYTE* data) { return SetByteBlock(blockD_, size, data); }
  const JobByteBlock& BlockA() const { return blockA_; }
  const JobByteBlock& SettingsBlock() const { return settingsBlock_; }
  const JobByteBlock& BlockC() const { return blockC_; }
  const JobByteBlock& BlockD() const { return blockD_; }

  // Reads a 'QvJI' blob (signature, version 2, record count, then records of {id, unused word,
  // size, bytes} after the 16-byte header) into the job record. A wrong signature or version, a
  // blob shorter than its header or a record that runs past the blob's end fails; nothing is
  // stored then. A record larger than its item's capacity is dropped by the job record.
  BOOL ReadJobInfoBlob(DWORD size, const BYTE* blob);
  // Exactly 850 bytes: word -> item 26, six texts of at most 64 bytes -> items 27 to 32, the text at
  // byte 588 (bounded by the record's end) -> item 33. Any other size or null fails.
  BOOL StoreAccountRecord(DWORD size, const BYTE* record);
  // The record StoreAccountRecord takes, built back from items 26 to 33 (unused bytes zero): false
  // for another size, null or when the job information carries no item 26.
  bool ReadAccountRecord(DWORD size, BYTE* record) const;
  // Items 5, 2, 6, 3 and 4 as UTF-16 into a 2112-byte block at 0, 522, 1044, 1076 and 1590; a text
  // that does not fit its slot leaves the slot as it was.
  void CopyJobStrings(BYTE* block) const;
  // The same block back into items 5, 2, 6, 3 and 4, each text up to its slot's first NUL; the last
  // unit of a slot is its terminator's place, never text.
  void StoreJobStrings(const BYTE* block);

  CJobInfo& JobInfo() { return jobInfo_; }
  const CJobInfo& JobInfo() const { return jobInfo_; }
  bool JobInfoReceived() const { return jobInfoReceived_; }
  void SetJobInfoReceived() { jobInfoReceived_ = true; }
  bool PageStarted() const { return pageStarted_; }
  void SetPageStarted() { pageStarted_ = true; }
  void SetBlock2007(DWORD first, DWORD second) {
    block2007_[0] = first;
    block2007_[1] = second;
  }
  DWORD Block2007(int index) const { return block2007_[index & 1]; }
  // The escape that block 0x2008 left to replay after the package: its code and bytes.
  bool ReplayPending() const { return replayPending_; }
  void ClearReplayPending() { replayPending_ = false; }
  DWORD ReplayCode() const { return replayCode_; }
  std::vector<BYTE>& ReplayData() { return replay_; }

 private:
  bool jobInfoReceived_ = false;
  bool pageStarted_ = false;
  bool replayPending_ = false;
  DWORD replayCode_ = 0;
  std::vector<BYTE> replay_;
  CJobInfo jobInfo_;
  JobByteBlock blockA_;         // tag 0x2003
  JobByteBlock settingsBlock_;  // tag 0x2001
  JobByteBlock blockC_;         // tag 0x2005
  JobByteBlock blockD_;         // tag 0x2006
  DWORD block2007_[2] = {};
};

// Sends block 0x2004 to the render engine's escape handler as escape 0x5007.
class DocumentInfoUni : public DocumentInfoBase {
 public:
  BOOL ForwardUserInfoBlock(SURFOBJ* surface, DWORD size, BYTE* data) override;
};

}  // namespace Qvpf
