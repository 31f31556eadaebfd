// CDFaxHandlerProxy: the proxy of the outside fax library that the device description names with
// "*DFaxDLL:". It hands the library the driver's help file, the per-user registry key that holds
// the phonebook folder and the option flags, and copies the send information of a started fax job
// into memory the driver owns (CFaxSendInfo). The fax tab's tool button keeps one; the document
// events make one for the start of a document.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/outside/qvfax/qvfax.h"
#include "ui/controls/outside/fax_send_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {

// Resource strings: the phonebook's registry key and the phonebook's folder below the shared one.
inline constexpr UINT kFaxPhonebookKeyString = 20835;
inline constexpr UINT kFaxPhonebookFolderString = 26107;

// The loaded fax library and its entries, each null when missing.
struct CDFaxLibrary {
  CDFaxLibrary() = default;
  CDFaxLibrary(const CDFaxLibrary&) = delete;
  CDFaxLibrary& operator=(const CDFaxLibrary&) = delete;
  // Frees the library when loaded.
  ~CDFaxLibrary();
  // Loads `path` with LOAD_WITH_ALTERED_SEARCH_PATH and looks up the five entries.
  bool Load(const std::u16string& path);

  HMODULE module = nullptr;
  DWORD loaded = 0;
  qv::outside::SetHelpFaxProc setHelpFax = nullptr;
  qv::outside::UiPhonebookProc uiPhonebook = nullptr;
  qv::outside::StartDocFaxProc startDocFax = nullptr;
  qv::outside::StartDocFaxExProc startDocFaxEx = nullptr;
  qv::outside::FreeAllocatedMemoryFaxProc freeAllocatedMemory = nullptr;
};

class CDFaxHandlerProxy {
 public:
  // Neither is owned. Loads the library beside the plug-in's own module file (OutsideLibraryPath)
  // once; it stays loaded for the proxy's life. Without "*DFaxDLL:", with a path that does not fit
  // or a library that does not load, every operation answers 0.
  CDFaxHandlerProxy(CSystemUIInfo* context, IDataMgr_UI* dataMgr);
  CDFaxHandlerProxy(const CDFaxHandlerProxy&) = delete;
  CDFaxHandlerProxy& operator=(const CDFaxHandlerProxy&) = delete;
  virtual ~CDFaxHandlerProxy();

  // "SetHelpFax" with the context's help file (empty when there is none); its answer, 0 without
  // the library or the entry. Every other operation runs it first and does nothing on 0.
  INT SetHelp();
  // "uiPhonebook" with the phonebook key; 0 when the key is empty.
  INT ShowPhonebook(HWND owner);
  // The start calls: the library's answer, 0 when not run. 0 from the library (the user
  // cancelled) sets `cancelled`; 1 puts the job's lines (narrow text in the system code page, taken
  // up to the first NUL within the buffer, else the whole buffer) into `text`, and the Ex form
  // copies the send information into `info` and then hands the record back to
  // "FreeAllocatedMemory_Fax".
  // When the Ex form's copy fails (a token that does not resolve, a string without its NUL in
  // reach) the job would go out without its cover-sheet data: it answers kFaxFailed (-1), as a
  // failed start, takes no text over and leaves `info` empty; the record is still handed back.
  INT StartDocFax(HWND owner, std::string& text, bool& cancelled);
  INT StartDocFaxEx(HWND owner, std::string& text, CFaxSendInfo& info, bool& cancelled);

  // The phonebook folder (common documents \ string 20836 \ string 26107, empty parts left out),
  // made with its missing parents, and the per-user key (string 20835) whose default value is set
  // to it. Both empty when the folder cannot be made (any error but ERROR_ALREADY_EXISTS); the key
  // empty when the string is missing or the value cannot be written.
  std::u16string BuildPhonebookKey(std::u16string& folder);
  // The flags of "StartDocFax" (`ex` false) or "StartDocFaxEx": 0x20, or 0x30 when "PDLKind" is
  // "PS"; +0x2 when "PhonebookExpansion" is "True"; Ex +0x4, and +0x8 when the first
  // "DefaultOption" of "PaperSize" is "Letter".
  DWORD StartFlags(bool ex);

  const CDFaxLibrary& Library() const { return library_; }
  // What the last phonebook or start operation built and wrote: the key and folder (empty when it
  // built none, as when "SetHelpFax" answered 0), and the flags handed to the last start call (0
  // when none was made).
  const std::u16string& LastPhonebookKey() const { return lastKey_; }
  const std::u16string& LastPhonebookFolder() const { return lastFolder_; }
  DWORD LastStartFlags() const { return lastFlags_; }

 private:
  // BuildPhonebookKey, kept for LastPhonebookKey and LastPhonebookFolder.
  std::u16string PhonebookKey();
  void ForgetLast();
  // Both start calls after SetHelp; `record` and `info` null for the plain form.
  INT Start(HWND owner, std::string& text, bool& cancelled, BYTE* record, CFaxSendInfo* info);

  CSystemUIInfo* context_;
  IDataMgr_UI* dataMgr_;
  CDFaxLibrary library_;
  std::u16string lastKey_;
  std::u16string lastFolder_;
  DWORD lastFlags_ = 0;
};

}  // namespace Qvpf
