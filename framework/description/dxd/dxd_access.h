// CDXDAccess: the description queries with standard strings and containers and boolean results,
// over one loaded description (not owned; a CDXDAccess may be made for one call and dropped).
// CDXDLayoutAccess adds the queries by layout level that the user-interface layout reads.
#pragma once

#include <list>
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

  CDeviceDescription_PlugIn* description_;
};

// One row of the layout-keyword table: the control type number, its layout level and keyword.
struct DxdLayoutKeyword {
  int type;
  int level;
  const char* keyword;
};

class CDXDLayoutAccess : public CDXDAccess {
 public:
  using CDXDAccess::CDXDAccess;

  // The layout keywords in table order. Level 1 holds pages and top menus, level 2 groups and
  // containers, level 3 controls.
  static const std::vector<DxdLayoutKeyword>& LayoutKeywords();

  // The nodes of every keyword of `level` (or above it, with `orAbove`), in table order.
  virtual int GetNodesOfKind(const DxdNodeHandle* parent, int level, std::list<DxdNodeHandle>& nodes, bool orAbove);
  // The values of those keywords, in table order, or in the order of the children when
  // `descriptionOrder` is set.
  virtual bool GetValuesOfKind(const DxdNodeHandle* parent, int level, std::list<std::string>& values, bool orAbove,
                               bool descriptionOrder);
};
