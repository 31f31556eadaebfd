// CDDAttribute: a view of one node of the loaded description, for reading the entries of its block
// and the resource strings they name. ParseResourceRef reads the "RESDLL.<option>.<id>" references
// that texts of the description use.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/resource_handler.h"
#include "platform/base/win_types.h"

class CDDAttribute {
 public:
  CDDAttribute() = default;
  CDDAttribute(const CDDAttribute&) = delete;
  CDDAttribute& operator=(const CDDAttribute&) = delete;
  virtual ~CDDAttribute();

  // Binds the view to `node` and gives it a resource handler over the description's folder.
  void Attach(CDeviceDescription_PlugIn* description, const DxdNodeHandle& node);
  // Binds `child` to the first child of the bound node with the keyword.
  virtual HRESULT GetChild(const char* keyword, CDDAttribute* child);
  // The value of the first child with the keyword; `value` is untouched on failure.
  virtual HRESULT GetValue(const char* keyword, std::string& value);
  // GetStrings as UTF-8.
  virtual HRESULT GetStringsA(const char* keyword, std::vector<std::string>& strings);
  // For every child with the keyword whose value is a resource reference, the string it names;
  // other values, and references whose string cannot be loaded, are skipped.
  virtual HRESULT GetStrings(const char* keyword, std::vector<std::u16string>& strings);

  CDeviceDescription_PlugIn* Description() const { return description_; }
  const DxdNodeHandle& Node() const { return node_; }

 private:
  CDeviceDescription_PlugIn* description_ = nullptr;
  DxdNodeHandle node_;
  std::unique_ptr<IResourceHandler> resources_;
};

namespace Qvpf {

// Reads "RESDLL.<option>.<id>" anywhere inside `text`: the library is the "*Name:" of that option
// of the top-level feature "RESDLL" (left as it was when the option has no "*Name:"), the id the
// unsigned decimal number after the second dot. False when the text holds no such reference, the
// feature or option is missing, or the id is not a number.
bool ParseResourceRef(CDeviceDescription_PlugIn* description, std::string_view text, std::u16string& library, UINT& id);

}  // namespace Qvpf
