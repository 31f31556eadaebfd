// Description files named on qvhost's command line: the person's own files on this computer (host
// paths), read by the command itself rather than through the machine root. The "dxd" commands load
// them as one description set here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"

namespace qvhost {

// The bytes of a host file ('\' read as a folder separator); nothing when it cannot be read. A
// folder (ERROR_ACCESS_DENIED, as CreateFile answers for one) and a file longer than `limit` bytes
// are a CommandError (status 2) naming the file.
std::optional<std::string> ReadHostFile(const std::u16string& path, std::size_t limit = CDxdTree::kMaxBytesPerLoad);

// A packed image begins with a zero 16-bit word (description text never does) and is longer than
// its header.
bool IsPackedImage(const std::string& bytes);

// The packed image held in `bytes` (read from `file`), checked whole before use; a damaged image is a
// CommandError (status 2) that names the file and the fault.
CDxdImage CheckedImage(const std::string& file, const std::string& bytes);

// The parse tree over host files: included files are found next to the including file.
class CHostDxdTree : public CDxdTree {
 public:
  bool OpenFile(const std::u16string& path) override;
  std::u16string GetDirectory(const std::u16string& path) const override;
  // Packed images are recognised by LoadHostSet before the load.
  bool IsPackedFile(const std::u16string&) override { return false; }
};

// Loads the files into `tree` as one set, in order: text is parsed, a packed image is merged the way
// the description cache merges one. A load error is a CommandError (status 2) with the parser's text.
void LoadHostSet(CHostDxdTree& tree, const std::vector<std::string>& files);

// The description of an installed printer, through the process-wide description cache; a printer
// that is missing or whose description does not load is a CommandError.
class PrinterDescription {
 public:
  explicit PrinterDescription(const std::string& name);
  ~PrinterDescription();
  PrinterDescription(const PrinterDescription&) = delete;
  PrinterDescription& operator=(const PrinterDescription&) = delete;
  CDeviceDescription_PlugIn* Get() const { return description_; }

 private:
  HANDLE printer_ = nullptr;
  CDeviceDescription_PlugIn* description_ = nullptr;
};

}  // namespace qvhost
