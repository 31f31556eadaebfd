// CDxdFileInfo: the description files of a printer's driver, in load order, and the places where
// the packed cache file of that set lives.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

class CDxdFileInfo {
 public:
  // Reads the driver's dependent files: first every ".dxdb"/".dxd" file, then every ".dxdt" file,
  // then every ".dxds" file, each group in list order. Throws std::invalid_argument("CDxdFileInfo")
  // when the driver information cannot be read.
  explicit CDxdFileInfo(HANDLE printer);
  virtual ~CDxdFileInfo() = default;

  virtual int GetFileCount() const { return static_cast<int>(files_.size()); }
  // Empty when the index is out of range.
  virtual std::u16string GetFilePath(int index) const;
  // The driver folder, then the temporary folder.
  virtual int GetCacheLocationCount() const { return 2; }
  // The cache file in location `index`; empty when that location has no folder (the temporary
  // folder cannot be found), so that no file is read or written by a bare name. Throws
  // std::invalid_argument("getCacheFileName") when the file name cannot be found.
  virtual std::u16string GetCachePath(int index) const;

  const std::u16string& GetDriverFolder() const { return folder_; }
  // The driver's name (pName of its driver information); empty when it has none.
  const std::u16string& GetDriverName() const { return driverName_; }
  const std::vector<std::u16string>& GetDependentFiles() const { return dependentFiles_; }

 private:
  std::u16string CacheFileName() const;

  std::vector<std::u16string> files_;
  std::u16string folder_;
  HANDLE printer_;
  std::vector<std::u16string> dependentFiles_;
  std::u16string driverName_;
};
