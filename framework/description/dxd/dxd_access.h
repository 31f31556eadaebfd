// CDXDAccess: the description queries with standard strings and containers and boolean results,
// over one loaded description (not owned; a CDXDAccess may be made for one call and dropped).
// CDXDLayoutAccess adds the queries by layout level that the user-interface layout reads.
#pragma once

#include <array>
#include <list>
#include <span>
#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"

class CDXDAccess {
 public:
  explicit CDXDAccess(CDeviceDescription_PlugIn* description) : description_(description) {}
  virtual ~CDXDAccess() = default;

  // One handle per value of the keyword's children, found again by value (a zero handle when that
  // search fails); returns the number of values.
  virtual int GetNodes(const DxdNodeHandle* parent, const std::string& keyword, std::vector<DxdNodeHandle>& nodes);
  virtual int GetNodeList(const DxdNodeHandle* parent, const std::string& keyword, std::list<DxdNodeHandle>& nodes);
  // Appends the values of the matching children; true unless the description fails the call.
  virtual bool GetValues(const DxdNodeHandle* parent, const std::string& keyword, std::vector<std::string>& values,
                         bool prefix = false);
  virtual bool GetValueList(const DxdNodeHandle* parent, const std::string& keyword, std::list<std::string>& values,
                            bool prefix = false);
  virtual bool FindNodeByValue(const DxdNodeHandle* parent, const std::string& keyword, const std::string& value,
                               DxdNodeHandle* node);
  virtual bool FindNode(const DxdNodeHandle* parent, const std::string& keyword, DWORD n, DxdNodeHandle* node);
  // On failure the string is left as it was.
  virtual bool GetNodeValue(const DxdNodeHandle* node, std::string& value);
  virtual bool FindValue(const DxdNodeHandle* parent, const std::string& keyword, DWORD n, std::string& value);

  CDeviceDescription_PlugIn* Description() const { return description_; }

 private:
  template <typename Container>
  bool AppendValues(const DxdNodeHandle* parent, const std::string& keyword, Container& values, bool prefix);
  template <typename Container>
  int AppendNodes(const DxdNodeHandle* parent, const std::string& keyword, Container& nodes);

  CDeviceDescription_PlugIn* description_;
};

// One row of the layout-keyword table: the layout type id, the indexing pass (1 layout definitions,
// 2 containers, 3 leaf controls; 0 only for the "Root" row) and the keyword.
struct DxdLayoutKeyword {
  int type;
  int pass;
  const char* keyword;
};

// The layout keywords; their order decides every enumeration order of the layout queries. "*Menu:"
// and "*Tree:" stand twice: at pass 1 they define top-level layouts, at pass 2 they are items.
inline constexpr std::array<DxdLayoutKeyword, 33> kDxdLayoutKeywords = {{
    {0, 0, "Root"},
    {1, 1, "*Tab:"},
    {2, 1, "*Dialog:"},
    {3, 1, "*PropSheet:"},
    {4, 1, "*PropPage:"},
    {24, 1, "*Menu:"},
    {27, 1, "*Tree:"},
    {24, 2, "*Menu:"},
    {25, 2, "*MenuItem:"},
    {26, 2, "*MenuSeparator:"},
    {27, 2, "*Tree:"},
    {28, 2, "*Node:"},
    {15, 2, "*RadioButtons:"},
    {16, 2, "*RadioButtonsWithGroup:"},
    {6, 2, "*StaticTextWithGroup:"},
    {5, 3, "*StaticText:"},
    {7, 3, "*StaticTextTitle:"},
    {8, 3, "*StaticTextDescription:"},
    {9, 3, "*ComboBox:"},
    {10, 3, "*IconicComboBox:"},
    {11, 3, "*ListBox:"},
    {12, 3, "*EditBox:"},
    {13, 3, "*EditComboBox:"},
    {14, 3, "*PushButton:"},
    {17, 3, "*RadioButton:"},
    {18, 3, "*CheckBox:"},
    {19, 3, "*SpinEditBox:"},
    {20, 3, "*Bitmap:"},
    {21, 3, "*ClickBitmap:"},
    {22, 3, "*DateTime:"},
    {23, 3, "*Slider:"},
    {29, 3, "*SubNode:"},
    {30, 3, "*StaticControl:"},
}};

class CDXDLayoutAccess : public CDXDAccess {
 public:
  using CDXDAccess::CDXDAccess;

  // The layout keywords in table order (kDxdLayoutKeywords).
  static std::span<const DxdLayoutKeyword> LayoutKeywords() { return kDxdLayoutKeywords; }

  // The nodes of every keyword of pass `level` (or above it, with `orAbove`), in table order; for
  // two children with the same keyword and value the first is named twice.
  virtual int GetNodesOfKind(const DxdNodeHandle* parent, int level, std::list<DxdNodeHandle>& nodes, bool orAbove);
  // The values of those keywords, in table order, or in the order of the children when
  // `descriptionOrder` is set.
  virtual bool GetValuesOfKind(const DxdNodeHandle* parent, int level, std::list<std::string>& values, bool orAbove,
                               bool descriptionOrder);
};
