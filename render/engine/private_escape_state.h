// What the application escapes 0x1071-0x1086 leave in the render record: the private interface's
// switch, the layout and colour overrides, the running inserted image and the job-information
// texts the job header carries. Plain data, zero-filled with the record.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/base/win_types.h"

inline constexpr std::size_t kAccountRecordSize = 850;

// The attributes the overrides replace, in the order their earlier values are saved.
inline constexpr WORD kEscapeSavedAttributes[] = {295, 264, 294, 321, 296, 16, 270};
inline constexpr std::size_t kEscapeSavedCount = std::size(kEscapeSavedAttributes);

struct PrivateEscapeState {
  DWORD enabled;  // the private interface is on
  DWORD qntVersion;
  DWORD attribute4103;
  DWORD colourDevice;
  WORD imageIdCounter;  // last id given, 1 to 0x3FFF
  WORD runningImageId;  // 0 when no image is arriving
  DWORD runningImageTotal;
  DWORD runningImageReceived;
  // Bytes of the running image already in the stream after its header: what a cut-short image
  // still owes its header is the total less these.
  DWORD runningImageWritten;
  // -1 means no override.
  SHORT pagesPerSheet, pageOrder, nupOrientation, layoutKind, posterGrid;
  SHORT duplex;      // 1 simplex, 2 long edge, 3 short edge
  SHORT pageColour;  // 0 automatic, 1 black and white, 2 colour
  DWORD pageColourOn;
  DWORD applied;
  SHORT saved[kEscapeSavedCount];
  // Escapes 0x5028 and 0x5029: a 32-bit value, a 16-bit value and a second 32-bit value.
  DWORD replayFirst;
  WORD replayShort;
  DWORD replaySecond;
  BYTE jobUser[kAccountRecordSize];
  // The job's second (marking) document block (escape 0x1078): the data after its size word, from
  // GlobalAlloc; null when none. The job set-up takes it over.
  BYTE* dataBlock;
  DWORD dataBlockSize;
  // 1 while `dataBlock` is the application's (escape 0x1078): the job set-up keeps it rather than
  // taking the document's marking block over it.
  DWORD dataBlockFromApplication;
  // The document's first data block, taken over at the job set-up (GlobalAlloc); null when none.
  BYTE* firstDataBlock;
  DWORD firstDataBlockSize;
  // 1 once escape 0x5033 stored `jobUser`: the job set-up then keeps it rather than reading the
  // job information's record over it.
  DWORD jobUserStored;
};

// Frees the two document data blocks the state owns.
void FreeDocumentDataBlocks(PrivateEscapeState& s);

// No override of any kind: a new record has none.
inline void ClearEscapeOverrides(PrivateEscapeState& s) {
  s.pagesPerSheet = s.pageOrder = s.nupOrientation = s.layoutKind = s.posterGrid = -1;
  s.duplex = s.pageColour = -1;
}

// Presence bits of JobInfoStrings, one per text in field order.
inline constexpr WORD kJobInfoOwner = 0x01, kJobInfoOwnerSecret = 0x02, kJobInfoAccountId = 0x04,
                      kJobInfoAccountSecret = 0x08, kJobInfoDaid = 0x10, kJobInfoLoginUser = 0x20,
                      kJobInfoAccountName = 0x40;
inline constexpr std::size_t kJobInfoSecretDigestSize = 17;  // 16 characters and a NUL

// Texts in the application's code page, each NUL-terminated.
struct JobInfoStrings {
  WORD present;
  char owner[65];
  char ownerSecret[kJobInfoSecretDigestSize];
  char accountId[65];
  char accountSecret[kJobInfoSecretDigestSize];
  char daid[65];
  char loginUser[261];
  char accountName[261];
};
static_assert(offsetof(JobInfoStrings, accountName) == 2 + 65 + 17 + 65 + 17 + 65 + 261);
