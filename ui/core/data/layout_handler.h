// CLayoutHandler: answers every layout question of the sheets, dialogs and controls by layout name.
//
// The device description declares each tab, dialog, property sheet, property page, menu, tree and
// control as a layout: a top-level node whose keyword (a row of kDxdLayoutKeywords) gives its kind
// and whose value is its name, holding its items and attributes. Two "*LayoutHierarchy:" nodes,
// "DOCPROP" and "DEVPROP", name which layouts each sheet opens and which opens which.
//
// Initialize indexes every layout once, in three passes over one growing work list: pass 1 the
// top-level definitions (pass-1 rows in table order, then document order), pass 2 the container
// items inside anything listed so far (to any depth), pass 3 the leaf items inside anything listed.
// The first record of a name wins. Items inside "*Switch:" blocks are not indexed, nor a container
// item placed inside a leaf item. The hierarchy list holds every layout named under a hierarchy
// node, with the name of the layout it is nested in ("Root" for the first level).
//
// Layout names are opaque byte strings compared whole and case-sensitively. A query on a name that
// is not indexed throws std::invalid_argument("CLayoutHandler::GetInterpreter()"), or
// "CLayoutHandler::GetLayoutTypeID()" for the type query; the callers catch these.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/dxd_access.h"
#include "ui/core/data/dxd_interpreter.h"

namespace Qvpf {

class CDeviceModelMgr;

// One layout named under a hierarchy node; sheet kind 1 for "DOCPROP", 2 for "DEVPROP"; depth 0
// for the first level below the hierarchy node, plus 1 per enclosing entry (names may repeat in a
// hierarchy, so the parent name alone does not give it).
struct LayoutHierarchyEntry {
  std::string name;
  std::string parentName;
  int sheetKind = 0;
  int depth = 0;
};

class ILayoutHandler {
 public:
  virtual ~ILayoutHandler() = default;
  virtual bool Initialize(CDeviceDescription_PlugIn* description, CDeviceModelMgr* manager) = 0;
  virtual bool EnumResourceDlls(std::list<std::string>& libraries) = 0;
  virtual bool GetDefaultResourceDll(const std::u16string& kind, std::u16string& libraries) = 0;
  virtual bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names) = 0;
  virtual bool EnumTabs(const std::string& sheet, std::list<std::string>& names) = 0;
  virtual bool EnumChildren(const std::string& name, std::list<std::string>& names, bool sort) = 0;
  virtual bool EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) = 0;
  virtual bool GetResource(const std::string& name, const std::string& attribute, std::u16string& library,
                           UINT& id) = 0;
  virtual bool GetFeature(const std::string& name, std::string& feature) = 0;
  virtual bool EnumFeatures(const std::string& name, std::vector<std::string>& features) = 0;
  virtual int GetLayoutTypeID(const std::string& name) = 0;
  virtual std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) = 0;
  virtual int GetLayoutLevel(const std::string& name) = 0;
  virtual void EnumDescendants(const std::string& name, std::list<std::string>& names) = 0;
};

class CLayoutHandler : public ILayoutHandler {
 public:
  CLayoutHandler() = default;
  CLayoutHandler(const CLayoutHandler&) = delete;
  CLayoutHandler& operator=(const CLayoutHandler&) = delete;
  ~CLayoutHandler() override;

  // Builds the access object and the interpreters over `description` (not owned), then the name
  // index and the hierarchy list. `manager` (not owned, may be null) answers the current options
  // that "*Switch:" blocks test. True.
  bool Initialize(CDeviceDescription_PlugIn* description, CDeviceModelMgr* manager) override;

  bool EnumResourceDlls(std::list<std::string>& libraries) override;
  bool GetDefaultResourceDll(const std::u16string& kind, std::u16string& libraries) override;
  bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names) override;
  bool EnumTabs(const std::string& sheet, std::list<std::string>& names) override;
  // Every layout nested under `name` in the hierarchies (pre-order, "DOCPROP" entries first), each
  // name once; with `sort`, sorted. Nothing for a name without entries. True.
  bool EnumChildren(const std::string& name, std::list<std::string>& names, bool sort) override;
  // The items directly inside a layout. The description does not change while the handler lives,
  // so each layout's list is read from it once: a sheet's tabs walk the same layouts many times.
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) override;
  bool GetResource(const std::string& name, const std::string& attribute, std::u16string& library, UINT& id) override;
  bool GetFeature(const std::string& name, std::string& feature) override;
  bool EnumFeatures(const std::string& name, std::vector<std::string>& features) override;
  int GetLayoutTypeID(const std::string& name) override;
  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override;
  int GetLayoutLevel(const std::string& name) override;
  // Pre-order over the hierarchy list; a name is visited once per walk, so a hierarchy that names
  // a layout inside itself ends.
  void EnumDescendants(const std::string& name, std::list<std::string>& names) override;

  const std::list<LayoutHierarchyEntry>& HierarchyList() const { return hierarchy_; }

 private:
  // The record of an indexed name; throws "CLayoutHandler::GetInterpreter()" otherwise.
  const CLayoutInfo& Find(const std::string& name) const;
  // The interpreter that takes the record: root, dialog, then control.
  CDXDInterpreter& GetInterpreter(const CLayoutInfo& info) const;
  void BuildIndex();
  void BuildHierarchy();

  std::unique_ptr<CDXDLayoutAccess> access_;
  std::unique_ptr<CRootInterpreter> root_;
  std::unique_ptr<CDlgInterpreter> dialog_;
  std::unique_ptr<CCtrlInterpreter> control_;
  // Every record made, also those whose name was taken first: a record's parent stays valid.
  std::vector<std::unique_ptr<CLayoutInfo>> records_;
  std::map<std::string, const CLayoutInfo*> index_;
  std::list<LayoutHierarchyEntry> hierarchy_;
  // Positions in the hierarchy list of the entries under each parent name, in list order.
  std::map<std::string, std::vector<const LayoutHierarchyEntry*>> childrenOf_;
  // What EnumLayout found for a record, by record and order asked.
  struct LayoutItems {
    bool found = false;
    std::list<std::string> names;
  };
  std::map<std::pair<const CLayoutInfo*, bool>, LayoutItems> itemsOf_;
};

}  // namespace Qvpf
