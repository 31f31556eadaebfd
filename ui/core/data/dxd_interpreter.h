// The interpreters of layout records: the questions the layout handler answers about one indexed
// layout (its items, resource references, feature and attributes), over the description's layout
// queries and, for conditional attributes, the device model's current options.
//
// A layout record (CLayoutInfo) names one node of the description: a layout definition (a top-level
// "*Tab:", "*Dialog:", ... node) or an item inside one. Conditional attributes sit in "*Switch:"
// children: the switch value is a feature, its "*Case:" children name options of it and an optional
// "*Default:" applies when no case matches. Switches may nest inside cases and defaults up to
// kMaxSwitchDepth levels; deeper ones give no answer, as the description is outside input.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_access.h"
#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;

// One indexed layout: its node, the record of the layout that holds it (none for a definition),
// its keyword-table row and its name.
class CLayoutInfo {
 public:
  CLayoutInfo(const DxdNodeHandle& node, const CLayoutInfo* parent, const DxdLayoutKeyword* row, std::string name)
      : node_(node), parent_(parent), row_(row), name_(std::move(name)) {}
  virtual ~CLayoutInfo() = default;
  virtual const DxdLayoutKeyword* GetRow() const { return row_; }
  virtual const std::string& GetName() const { return name_; }
  const DxdNodeHandle& GetNode() const { return node_; }
  const CLayoutInfo* GetParent() const { return parent_; }

 private:
  DxdNodeHandle node_;
  const CLayoutInfo* parent_;
  const DxdLayoutKeyword* row_;
  std::string name_;
};

class CDXDInterpreter {
 public:
  // How deep "*Switch:" blocks are followed inside one another.
  static constexpr int kMaxSwitchDepth = 16;

  // `access` and `manager` (may be null: every switch is then skipped) are not owned.
  CDXDInterpreter(CDXDLayoutAccess* access, CDeviceModelMgr* manager) : access_(access), manager_(manager) {}
  CDXDInterpreter(const CDXDInterpreter&) = delete;
  CDXDInterpreter& operator=(const CDXDInterpreter&) = delete;
  virtual ~CDXDInterpreter() = default;

  // Appends the names of the items directly inside the layout (passes 2 and 3; never pass-1
  // children nor items inside switches): grouped by keyword in table order, or in document order.
  virtual bool EnumLayout(const CLayoutInfo& info, std::list<std::string>& names, bool documentOrder);
  // The library (UTF-16) and id of a resource reference "...RESDLL.<option>.<id>" held by the
  // attribute "Resource", "Title", "Name", "SubResource" or "FavoriteName"; false when it does not
  // resolve, also when the option's "*Name:" is not UTF-8 (the library may already be set when only
  // the id is bad). Any other attribute name throws
  // std::invalid_argument("CDXDInterpreter::GetResource").
  virtual bool GetResource(const CLayoutInfo& info, const std::string& attribute, std::u16string& library, UINT& id);
  // "*Feature:", conditions applied.
  virtual bool GetFeature(const CLayoutInfo& info, std::string& feature);
  // Every feature the layout may show: its own "*Feature:" values, else those of every branch of
  // its switches; sorted, without duplicates. Always true.
  virtual bool EnumFeatures(const CLayoutInfo& info, std::vector<std::string>& features);
  // The value of the attribute keyword, conditions applied; "" when there is none.
  virtual bool GetLayoutAttrID(std::string& value, const std::string& keyword, const CLayoutInfo& info);
  virtual bool IsMine(const CLayoutInfo& info) const;
  // 1 for a definition, plus 1 per enclosing layout.
  virtual int GetLevel(const CLayoutInfo& info) const;

 protected:
  CDXDLayoutAccess* Access() const { return access_; }

 private:
  bool ResolveAttribute(const DxdNodeHandle& node, const std::string& keyword, std::string& value, int depth);
  void CollectFeatures(const DxdNodeHandle& node, std::vector<std::string>& features, int depth);

  CDXDLayoutAccess* access_;
  CDeviceModelMgr* manager_;
};

// Answers for the hierarchy level ("Root", type 0) and the description-wide questions.
class CRootInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;
  bool IsMine(const CLayoutInfo& info) const override;
  // The "*Name:" value of every option of the "RESDLL" feature, sorted, without duplicates; false
  // without that feature.
  virtual bool EnumResourceDlls(std::list<std::string>& libraries);
  // The description's default library list of a kind ("String" or "Layout").
  virtual bool GetDefaultResourceDll(const std::u16string& kind, std::u16string& libraries);
  // Every layout the sheet's hierarchy names, at any depth; sorted, without duplicates. False when
  // the description has no hierarchy for the sheet; a sheet other than "DOCPROP" or "DEVPROP"
  // throws std::invalid_argument("CRootInterpreter::EnumTopLevels").
  virtual bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names);
  // The "*Tab:" values directly in the sheet's hierarchy, in document order; false without the
  // hierarchy; another sheet throws std::invalid_argument("CRootInterpreter::EnumTabs").
  virtual bool EnumTabs(const std::string& sheet, std::list<std::string>& names);
};

// Tabs, dialogs, property sheets and property pages (types 1 to 4).
class CDlgInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;
  bool IsMine(const CLayoutInfo& info) const override;
};

// Menus, trees and every item (type 24 or 27, or pass 2 and 3).
class CCtrlInterpreter : public CDXDInterpreter {
 public:
  using CDXDInterpreter::CDXDInterpreter;
  bool IsMine(const CLayoutInfo& info) const override;
};

}  // namespace Qvpf
