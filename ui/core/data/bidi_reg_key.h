// The device's bidirectional-communication program and the per-user registry values it shares with
// the plug-in: the sub-key "Printer Bidi" of the printer's per-user key.
//
// CBidiRegKey counts the open document sheets in "ReferenceCounter" (the read-increment-write is not
// atomic across processes) and writes the values the program reads. CBidiExe starts the program
// named by the description's "*BidiEXE:" beside the description files.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class IDataMgr;
class IDataMgr_UI;

inline constexpr const char16_t* kBidiKeyName = u"Printer Bidi";

// Whether the sheets start the device's bidirectional communication: not in a browser's protected
// mode ("IsIEProtectedProcess" other than "True"), and the device-query feature the description
// names reads "On".
bool IsBidiAutoStart(IDataMgr* dataMgr);

class CBidiRegKey {
 public:
  explicit CBidiRegKey(HANDLE printer) : printer_(printer) {}
  virtual ~CBidiRegKey() = default;

  // "ReferenceCounter" (0 when missing) + 1; true when written.
  bool AddReference();
  // "ReferenceCounter" - 1; false, nothing written, when it cannot be read or is 0.
  bool ReleaseReference();
  // "BidiLink", 0 when missing or not a REG_DWORD of four bytes.
  DWORD GetBidiLink();
  // "DeviceAddress", "SNMPCNString", "DataFileName", "TalvexFileName", "HelpFileID" and
  // "PollingInterval" in that order; the first value that is missing or cannot be written ends the
  // chain with false.
  bool WriteBidiSettings(IDataMgr_UI* dataMgr, DWORD interval);

 private:
  HANDLE printer_;
  std::u16string keyName_ = kBidiKeyName;
};

class CBidiExe {
 public:
  CBidiExe() = default;
  virtual ~CBidiExe() = default;

  // The printer (from the data manager), its name and the program path: the description's folder
  // and its "*BidiEXE:"; false when any of them is missing.
  bool Init(IDataMgr_UI* dataMgr);
  // ShellExecuteW of the program with the printer name in double quotes, followed by " -u" to
  // uninstall; true when the shell's answer is above 32.
  virtual bool Run(bool uninstall);

  const std::u16string& ProgramPath() const { return program_; }

 private:
  HANDLE printer_ = nullptr;
  std::u16string printerName_;
  std::u16string program_;
};

}  // namespace Qvpf
