// The common file dialogs of the pages that import or export settings, register forms or pick
// files. Each makes sure its start folder exists, and gives back the chosen folder (with its
// trailing backslash) and the file name separately; a cancelled dialog answers false and leaves
// both untouched.
//
// The start folder (EnsureFolder): an existing folder is used as it is. Otherwise the open dialog
// without its create flag starts in the current folder (and answers false); every other dialog
// creates the missing folders one level at a time, in order, and when a level cannot be made (or
// the path is too long for the dialog, climbs with "..", or is not absolute) starts in the user's
// documents folder.
// The open dialog answers false after the walk, the save dialog true.
//
// The filter list holds the (description, pattern) pairs in order within the dialog's 260
// characters: a pair that does not fit is left out whole, with every pair after it, so that the
// list always ends with its two NULs. A pair with an empty part would end the list early and is
// left out too. A chosen path is split at its last backslash; a path the dialog's buffer cannot
// hold, or one without a file name, counts as a cancel.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/window_types.h"

namespace Qvpf {

class IDataMgr_UI;

inline constexpr std::size_t kFileDialogChars = 260;

// The open dialog's working record, zero-filled as a whole before each use.
struct CommOpenFileBlock {
  WCHAR file[kFileDialogChars];
  WCHAR fileTitle[kFileDialogChars];
  WCHAR title[kFileDialogChars];
  WCHAR filter[kFileDialogChars];
  WCHAR initialFolder[kFileDialogChars];
  OPENFILENAMEW record;
};

using FileFilterList = std::vector<std::pair<std::u16string, std::u16string>>;

class CCommOpenFileDlg {
 public:
  static constexpr DWORD kDefaultFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;  // 0x1804

  // `createMissingFolders` non-zero: a missing start folder is made.
  CCommOpenFileDlg(HWND owner, IDataMgr_UI* dataMgr, DWORD createMissingFolders);
  CCommOpenFileDlg(const CCommOpenFileDlg&) = delete;
  CCommOpenFileDlg& operator=(const CCommOpenFileDlg&) = delete;
  virtual ~CCommOpenFileDlg() = default;

  virtual void SetTitle(const std::u16string& title) { title_ = title; }
  virtual void SetInitialFolder(const std::u16string& folder) { initialFolder_ = folder; }
  virtual void SetFlags(DWORD flags) { flags_ = flags; }
  virtual void AddFilter(const std::u16string& description, const std::u16string& pattern);
  // RunDialog.
  virtual bool Show(std::u16string& folder, std::u16string& fileName) { return RunDialog(folder, fileName); }
  virtual bool EnsureFolder(std::u16string& path);
  virtual bool RunDialog(std::u16string& folder, std::u16string& fileName);
  virtual void FillDialogRecord(CommOpenFileBlock& block);

  HWND GetOwner() const { return owner_; }
  IDataMgr_UI* GetDataMgr() const { return dataMgr_; }
  DWORD GetFlags() const { return flags_; }

 private:
  HWND owner_;
  IDataMgr_UI* dataMgr_;
  std::u16string title_;
  std::u16string initialFolder_;
  FileFilterList filters_;
  DWORD flags_ = kDefaultFlags;
  DWORD createMissingFolders_;
};

// The form file's open dialog: explorer style, its OK button captioned with text 23083 when the
// resource library has it.
class CCommOpenFileDlg_SubmitForm : public CCommOpenFileDlg {
 public:
  using CCommOpenFileDlg::CCommOpenFileDlg;
  ~CCommOpenFileDlg_SubmitForm() override = default;

  void FillDialogRecord(CommOpenFileBlock& block) override;
};

class CCommSaveFileDlg {
 public:
  static constexpr DWORD kDefaultFlags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;  // 0x802

  CCommSaveFileDlg(HWND owner, IDataMgr_UI* dataMgr) : owner_(owner), dataMgr_(dataMgr) {}
  CCommSaveFileDlg(const CCommSaveFileDlg&) = delete;
  CCommSaveFileDlg& operator=(const CCommSaveFileDlg&) = delete;
  virtual ~CCommSaveFileDlg() = default;

  virtual void SetTitle(const std::u16string& title) { title_ = title; }
  // The name the dialog offers, cut to what its buffer holds.
  virtual void SetDefaultFileName(const std::u16string& name) { defaultName_ = name; }
  virtual void SetInitialFolder(const std::u16string& folder) { initialFolder_ = folder; }
  virtual void SetFlags(DWORD flags) { flags_ = flags; }
  virtual void AddFilter(const std::u16string& description, const std::u16string& pattern);
  virtual bool Show(std::u16string& folder, std::u16string& fileName) { return RunDialog(folder, fileName); }
  virtual bool EnsureFolder(std::u16string& path);
  // On a failed dialog the extended error is read (so that it does not linger) and false answered.
  virtual bool RunDialog(std::u16string& folder, std::u16string& fileName);

  HWND GetOwner() const { return owner_; }
  DWORD GetFlags() const { return flags_; }

 private:
  HWND owner_;
  IDataMgr_UI* dataMgr_;
  std::u16string title_;
  std::u16string defaultName_;
  std::u16string initialFolder_;
  FileFilterList filters_;
  DWORD flags_ = kDefaultFlags;
};

// The double-NUL filter list of the pairs into `buffer` (see the file comment); its length with
// the final NUL.
std::size_t BuildFileFilter(const FileFilterList& filters, WCHAR* buffer, std::size_t capacity);

}  // namespace Qvpf
