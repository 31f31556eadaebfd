/*
 * Indexes the layout nodes of a printer description by name and answers questions about them by
 * looking up the record and handing it to the interpreter that claims it. Initialize has to run
 * first: it creates the shared access object and the three interpreters, then builds the records
 * and a flat list of the sheets' hierarchies. Questions about one layout go through Find and
 * GetInterpreter, while EnumChildren walks the hierarchy by name and needs no record. Item lists
 * are kept after the first request, until the index is built again.
 */
#include "ui/core/data/layout_handler.h"

#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "framework/description/dxd/dxd_children.h"

namespace Qvpf {
namespace {

// The parent name given to the top entries of both sheets, so walking down from it covers the two
// hierarchies together.
constexpr const char* kRootName = "Root";

// The nodes of `nodes` without the empty references and without a second reference to one node. The
// parser keeps one block per keyword and value, but a packed image read back from a cache file may
// hold two such children; both would name the first, and walking it twice per level would double
// the work at every level.
std::vector<DxdNodeHandle> DistinctNodes(const std::list<DxdNodeHandle>& nodes) {
  // The first reference to a node keeps its place: indexes 5, 0, 5, 7 give 5, 7.
  std::vector<DxdNodeHandle> distinct;
  std::set<DWORD> seen;
  for (const auto& node : nodes)
    if (node.index != 0 && seen.insert(node.index).second) distinct.push_back(node);
  return distinct;
}

}  // namespace

CLayoutHandler::~CLayoutHandler() = default;

bool CLayoutHandler::Initialize(CDeviceDescription_PlugIn* description, CDeviceModelMgr* manager) {
  // Created before the interpreters, which hold its plain pointer, and before BuildIndex, which
  // reads through it.
  access_ = std::make_unique<CDXDLayoutAccess>(description);
  root_ = std::make_unique<CRootInterpreter>(access_.get(), manager);
  dialog_ = std::make_unique<CDlgInterpreter>(access_.get(), manager);
  control_ = std::make_unique<CCtrlInterpreter>(access_.get(), manager);
  BuildIndex();
  if (hierarchy_.empty()) BuildHierarchy();
  return true;
}

void CLayoutHandler::BuildIndex() {
  // The cached lists and the index hold pointers to records, so they are emptied together with the
  // records.
  itemsOf_.clear();
  records_.clear();
  index_.clear();
  const auto rows = CDXDLayoutAccess::LayoutKeywords();
  auto append = [&](const CLayoutInfo* parent, const DxdLayoutKeyword& row) {
    std::list<DxdNodeHandle> nodes;
    access_->GetNodeList(parent ? &parent->GetNode() : nullptr, row.keyword, nodes);
    for (const auto& node : DistinctNodes(nodes)) {
      std::string name;
      access_->GetNodeValue(&node, name);
      records_.push_back(std::make_unique<CLayoutInfo>(node, parent, &row, std::move(name)));
    }
  };
  for (const auto& row : rows)
    if (row.pass == 1) append(nullptr, row);
  // A record's children are read once and grouped by keyword for all the keywords of a pass, not
  // read again for each keyword; as before, a value a keyword repeats names its first child.
  using Child = DxdChildEntry;
  // The map below holds pointers into this vector and views of its strings, so both are valid for
  // one parent at a time.
  std::vector<Child> children;
  std::unordered_map<std::string_view, std::vector<const Child*>> byKeyword;
  auto appendGrouped = [&](const CLayoutInfo* parent, const DxdLayoutKeyword& row) {
    const auto found = byKeyword.find(row.keyword);
    if (found == byKeyword.end()) return;
    std::unordered_set<std::string_view> named;
    for (const Child* child : found->second)
      if (child->node.index != 0 && named.insert(child->value).second)
        records_.push_back(std::make_unique<CLayoutInfo>(child->node, parent, &row, std::string(child->value)));
  };
  // Each pass walks the whole list, including what it appends on the way.
  for (int pass : {2, 3}) {
    // An index is used because appending may move the vector's storage. The records themselves are
    // held by pointer and stay in place, so `parent` and the stored parent links remain valid.
    for (std::size_t i = 0; i < records_.size(); ++i) {
      const CLayoutInfo* parent = records_[i].get();
      children.clear();
      byKeyword.clear();
      const bool grouped = EnumDxdChildren(access_->Description(), &parent->GetNode(), children);
      // Done after the children are complete, since adding more could move the entries these
      // pointers refer to.
      for (const Child& child : children) byKeyword[child.keyword].push_back(&child);
      // If the children could not be read as a group, each keyword is queried separately through
      // append.
      for (const auto& row : rows)
        if (row.pass == pass) grouped ? appendGrouped(parent, row) : append(parent, row);
    }
  }
  // The first record of a name wins. Definitions are added in pass 1, so a definition hides an
  // item of the same name.
  for (const auto& record : records_) index_.try_emplace(record->GetName(), record.get());
}

void CLayoutHandler::BuildHierarchy() {
  struct Sheet {
    const char* name;
    int kind;
  };
  for (const Sheet sheet : {Sheet{"DOCPROP", 1}, Sheet{"DEVPROP", 2}}) {
    DxdNodeHandle top{};
    // A description may lack one of the sheets; the other is still read.
    if (!access_->FindNodeByValue(nullptr, "*LayoutHierarchy:", sheet.name, &top)) continue;
    // Depth first, pre-order, without recursion: the nesting comes from outside.
    struct Pending {
      DxdNodeHandle node;
      std::string parentName;
      int depth;
    };
    std::vector<Pending> stack;
    auto pushChildren = [&](const DxdNodeHandle& node, const std::string& parentName, int depth) {
      std::list<DxdNodeHandle> children;
      access_->GetNodesOfKind(&node, 1, children, false);
      const auto distinct = DistinctNodes(children);
      // Pushed in reverse so that the first child is popped first: for children A and B the stack
      // gets B, then A, and A's own children come out before B.
      for (auto it = distinct.rbegin(); it != distinct.rend(); ++it) stack.push_back({*it, parentName, depth});
    };
    pushChildren(top, kRootName, 0);
    while (!stack.empty()) {
      // Moved out before the pop, because pushChildren adds to the stack and a reference into it
      // could dangle.
      Pending pending = std::move(stack.back());
      stack.pop_back();
      std::string name;
      access_->GetNodeValue(&pending.node, name);
      hierarchy_.push_back({name, pending.parentName, sheet.kind, pending.depth});
      pushChildren(pending.node, name, pending.depth + 1);
    }
  }
  childrenOf_.clear();
  // Filled after the last entry is added, as the map keeps pointers into hierarchy_. Entries are
  // grouped by the parent's name, so parents of the same name share one list.
  for (const auto& entry : hierarchy_) childrenOf_[entry.parentName].push_back(&entry);
}

// The reference points to a record owned by records_ and is valid until the index is rebuilt. An
// unknown name throws, so the methods that use this need no check of their own.
const CLayoutInfo& CLayoutHandler::Find(const std::string& name) const {
  const auto found = index_.find(name);
  if (found == index_.end()) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
  return *found->second;
}

// The first interpreter that claims the record answers, so the order of the tests decides if two
// would accept it.
CDXDInterpreter& CLayoutHandler::GetInterpreter(const CLayoutInfo& info) const {
  if (root_->IsMine(info)) return *root_;
  if (dialog_->IsMine(info)) return *dialog_;
  if (control_->IsMine(info)) return *control_;
  throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
}

// This and the next three concern the whole description, so they go to the root interpreter
// without a lookup.
bool CLayoutHandler::EnumResourceDlls(std::list<std::string>& libraries) { return root_->EnumResourceDlls(libraries); }

bool CLayoutHandler::GetDefaultResourceDll(const std::u16string& kind, std::u16string& libraries) {
  return root_->GetDefaultResourceDll(kind, libraries);
}

bool CLayoutHandler::EnumTopLevels(const std::string& sheet, std::list<std::string>& names) {
  return root_->EnumTopLevels(sheet, names);
}

bool CLayoutHandler::EnumTabs(const std::string& sheet, std::list<std::string>& names) {
  return root_->EnumTabs(sheet, names);
}

void CLayoutHandler::EnumDescendants(const std::string& name, std::list<std::string>& names) {
  // The start name counts as seen, so a hierarchy that leads back to it does not list it.
  std::set<std::string> visited{name};
  // Each level: the entries under one name and how far they have been walked.
  struct Level {
    const std::vector<const LayoutHierarchyEntry*>* entries;
    std::size_t next;
  };
  std::vector<Level> stack;
  auto enter = [&](const std::string& parent) {
    const auto found = childrenOf_.find(parent);
    if (found != childrenOf_.end()) stack.push_back({&found->second, 0});
  };
  enter(name);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.entries->size()) {
      stack.pop_back();
      continue;
    }
    // The position moves on before enter is called, since that may grow the stack and leave
    // `level` dangling.
    const LayoutHierarchyEntry* entry = (*level.entries)[level.next++];
    // A name is listed and entered once, which also ends cycles: if A holds B and B holds A,
    // starting at A gives just B.
    if (!visited.insert(entry->name).second) continue;
    names.push_back(entry->name);
    enter(entry->name);
  }
}

// Despite the name, this yields descendants at every depth. An unknown name adds nothing and still
// returns true.
bool CLayoutHandler::EnumChildren(const std::string& name, std::list<std::string>& names, bool sort) {
  std::list<std::string> found;
  EnumDescendants(name, found);
  if (sort) {
    found.sort();
    found.unique();
  }
  // Sorting touched the new names alone; they go behind what the caller's list already held.
  names.splice(names.end(), found);
  return true;
}

bool CLayoutHandler::EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) {
  const CLayoutInfo& info = Find(name);
  // The two orders are cached separately for each record. A false answer is kept as well, so the
  // interpreter is not asked again.
  auto known = itemsOf_.find({&info, documentOrder});
  if (known == itemsOf_.end()) {
    LayoutItems items;
    items.found = GetInterpreter(info).EnumLayout(info, items.names, documentOrder);
    known = itemsOf_.emplace(std::pair{&info, documentOrder}, std::move(items)).first;
  }
  names.insert(names.end(), known->second.names.begin(), known->second.names.end());
  return known->second.found;
}

bool CLayoutHandler::GetResource(const std::string& name, const std::string& attribute, std::u16string& library,
                                 UINT& id) {
  const CLayoutInfo& info = Find(name);
  return GetInterpreter(info).GetResource(info, attribute, library, id);
}

bool CLayoutHandler::GetFeature(const std::string& name, std::string& feature) {
  const CLayoutInfo& info = Find(name);
  return GetInterpreter(info).GetFeature(info, feature);
}

bool CLayoutHandler::EnumFeatures(const std::string& name, std::vector<std::string>& features) {
  const CLayoutInfo& info = Find(name);
  return GetInterpreter(info).EnumFeatures(info, features);
}

int CLayoutHandler::GetLayoutTypeID(const std::string& name) {
  // Looks the name up itself instead of through Find, so that the exception carries this method's
  // name.
  const auto found = index_.find(name);
  if (found == index_.end()) throw std::invalid_argument("CLayoutHandler::GetLayoutTypeID()");
  return found->second->GetRow()->type;
}

std::string CLayoutHandler::GetLayoutAttrID(const std::string& keyword, const std::string& name) {
  const CLayoutInfo& info = Find(name);
  // Starts empty, and the interpreter's result is not checked, so a layout without the attribute
  // gives "".
  std::string value;
  GetInterpreter(info).GetLayoutAttrID(value, keyword, info);
  return value;
}

int CLayoutHandler::GetLayoutLevel(const std::string& name) {
  const CLayoutInfo& info = Find(name);
  return GetInterpreter(info).GetLevel(info);
}

}  // namespace Qvpf
