// The DOM document, its nodes and node lists over libxml2 (msxml.h).
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/com/single_interface_object.h"
#include "platform/xml/msxml.h"
#include "platform/xml/xml_internal.h"

namespace qv::xml {
namespace {

// The result borrows the string's own buffer, so the string must outlive the call that takes it.
const xmlChar* X(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }
// Copies the text, so the source may be freed afterwards; null comes back as an empty string.
std::string S(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// Nothing outside the document is ever read: every external entity or DTD the parser might ask for
// is refused here, whatever the options say.
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// The entity loader is one setting for the whole process. DocCore's constructor calls this, so the
// refusal is in place before a document exists that could be parsed into.
void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternal);
  });
}

// A DOCTYPE stops the parse: tickets come from applications, and a DTD could declare entities.
void RefuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  // libxml2 passes the parser context itself as the SAX user data, and loadXML has put the address
  // of its local flag into _private. The flag is needed besides the stop, because loadXML has to
  // tell this end from a finished parse.
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  *static_cast<bool*>(ctxt->_private) = true;
  xmlStopParser(ctxt);
}

// libxml2 keeps the local name and the prefix apart: name "Option" with prefix "psk" gives
// "psk:Option". Attributes may be passed by cast, since xmlAttr and xmlNode agree up to the ns
// field. A document may not, as xmlDoc holds other data there; get_nodeName answers for it
// beforehand.
std::string QualifiedName(xmlNodePtr node) {
  std::string name = S(node->name);
  if (node->ns && node->ns->prefix) return S(node->ns->prefix) + ":" + name;
  return name;
}

// Walks depth first and adds a match before its descendants, so the result is in document order.
// The starting node itself is not tested. Names are compared with their prefix as written, not by
// namespace URI.
void CollectElements(xmlNodePtr parent, const std::string& name, std::vector<xmlNodePtr>& out) {
  for (xmlNodePtr child = parent->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (name == "*" || QualifiedName(child) == name) out.push_back(child);
    CollectElements(child, name, out);
  }
}

// Points every reference to `from` inside the subtree of `node` (elements and attributes) at `to`.
void Repoint(xmlNodePtr node, xmlNsPtr from, xmlNsPtr to) {
  // Compares declarations by address, not by prefix or URI, so users of another declaration with
  // the same content are left alone.
  if (node->ns == from) node->ns = to;
  for (xmlAttrPtr a = node->properties; a; a = a->next)
    if (a->ns == from) a->ns = to;
  for (xmlNodePtr child = node->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) Repoint(child, from, to);
}

// After a subtree joined the tree: a declaration that its new place already has in scope with the
// same URI is dropped and its users take the one in scope.
void DropRedundantDeclarations(xmlDocPtr doc, xmlNodePtr node) {
  // Holding the address of the link, not the declaration, lets the first entry and a later one be
  // taken out in the same way.
  xmlNsPtr* link = &node->nsDef;
  while (*link) {
    xmlNsPtr def = *link;
    // The search starts at the parent; started at the node, it would find the very declaration
    // under test. It goes by prefix, so switching to the outer declaration leaves qualified names
    // unchanged.
    xmlNsPtr outer = node->parent && node->parent->type == XML_ELEMENT_NODE ? xmlSearchNs(doc, node->parent, def->prefix)
                                                                           : nullptr;
    if (outer && xmlStrEqual(outer->href, def->href)) {
      // Must come before the declaration is freed, or elements and attributes below would keep
      // pointing at released memory.
      Repoint(node, def, outer);
      *link = def->next;
      def->next = nullptr;
      xmlFreeNs(def);
    } else {
      link = &def->next;
    }
  }
  // Children come last, so their declarations are compared with what has remained on this node.
  for (xmlNodePtr child = node->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) DropRedundantDeclarations(doc, child);
}

// Lets appendChild refuse to put a node below itself, which would close the tree into a ring.
bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node) {
  for (xmlNodePtr n = node; n; n = n->parent)
    if (n == candidate) return true;
  return false;
}

// Null counts as empty text and succeeds. Callers that must refuse null test for it themselves, as
// loadXML and getAttributeNode do; put_text and the namespace of createNode accept it.
HRESULT ToUtf8(const char16_t* text, std::string& out) {
  if (!text) {
    out.clear();
    return S_OK;
  }
  return TryUtf16ToUtf8(text, out) ? S_OK : E_INVALIDARG;
}

}  // namespace

// Copies by length, so the view needs no terminator. The caller owns the string and frees it with
// SysFreeString.
HRESULT MakeBstr(std::u16string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT MakeBstrUtf8(const std::string& text, BSTR* out) {
  std::u16string wide;
  if (!TryUtf8ToUtf16(text, wide)) return E_FAIL;
  return MakeBstr(wide, out);
}

// Starts with an empty document, so doc is not null even before the first loadXML. A failed
// allocation is thrown and becomes E_OUTOFMEMORY in CreateXmlObject.
DocCore::DocCore() {
  InitLibxml();
  doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!doc) throw std::bad_alloc();
}

DocCore::~DocCore() {
  // Only what is still outside every tree is freed here: a node that was appended somewhere goes
  // with its tree. Decide for all before freeing any, as freeing may take nodes of the list along.
  // A node taken out, put back and taken out again is listed twice: free it once.
  std::set<xmlNodePtr> roots;
  for (xmlNodePtr node : detached)
    if (!node->parent) roots.insert(node);
  // Loose nodes go before the documents: xmlFreeNode looks into the node's document for the
  // dictionary that may own its strings.
  for (xmlNodePtr node : roots) xmlFreeNode(node);
  for (xmlDocPtr old : retired) xmlFreeDoc(old);
  xmlFreeDoc(doc);
}

// Tells a holder element from a real parent: get_parentNode hides it, and setAttributeNode takes
// it as the sign that an attribute is not yet in use.
bool DocCore::IsScratch(xmlNodePtr node) const {
  for (xmlNodePtr s : scratches)
    if (s == node) return true;
  return false;
}

// --- node lists ---

class NodeList final : public qv::CSingleInterfaceObject<IXMLDOMNodeList, IID_IXMLDOMNodeList> {
 public:
  // The list is a snapshot: later changes to the tree do not show in it. Its share of the core
  // keeps the nodes allocated for as long as the list lives.
  NodeList(std::shared_ptr<DocCore> core, std::vector<xmlNodePtr> nodes) : core_(std::move(core)), nodes_(std::move(nodes)) {}
  HRESULT get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(nodes_.size());
    return S_OK;
  }
  HRESULT get_item(LONG index, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // Out of range is an answer, not an error: with three nodes, index 3 or -1 gives S_FALSE and a
    // null item.
    if (index < 0 || static_cast<std::size_t>(index) >= nodes_.size()) return S_FALSE;
    return WrapNode(core_, nodes_[static_cast<std::size_t>(index)], item);
  }

 private:
  ~NodeList() = default;
  std::shared_ptr<DocCore> core_;
  std::vector<xmlNodePtr> nodes_;
};

HRESULT MakeNodeList(const std::shared_ptr<DocCore>& core, std::vector<xmlNodePtr> nodes, IXMLDOMNodeList** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) NodeList(core, std::move(nodes));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// --- the node operations every kind shares ---

template <class Interface>
class NodeObject : public Interface, public NodeAccess {
 public:
  explicit NodeObject(std::shared_ptr<DocCore> core) : core_(std::move(core)) {}

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // Compared by address to refuse nodes that belong to another document object's core.
  DocCore* Core() const override { return core_.get(); }

  HRESULT get_nodeType(DOMNodeType* type) override {
    if (!type) return E_POINTER;
    switch (XmlNode()->type) {
      case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
      case XML_ATTRIBUTE_NODE: *type = NODE_ATTRIBUTE; break;
      case XML_TEXT_NODE: *type = NODE_TEXT; break;
      case XML_DOCUMENT_NODE: *type = NODE_DOCUMENT; break;
      // Other libxml2 kinds, such as comments, have no counterpart here.
      default: *type = NODE_INVALID;
    }
    return S_OK;
  }
  HRESULT get_nodeName(BSTR* name) override {
    if (XmlNode()->type == XML_DOCUMENT_NODE) return MakeBstr(u"#document", name);
    return MakeBstrUtf8(QualifiedName(XmlNode()), name);
  }
  HRESULT get_baseName(BSTR* name) override {
    if (XmlNode()->type == XML_DOCUMENT_NODE) return MakeBstr(u"", name);
    return MakeBstrUtf8(S(XmlNode()->name), name);
  }
  HRESULT get_namespaceURI(BSTR* uri) override {
    xmlNodePtr node = XmlNode();
    // Tested before ns is read, since a document has no such field at that place.
    bool named = node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE;
    return MakeBstrUtf8(named && node->ns ? S(node->ns->href) : "", uri);
  }
  HRESULT get_text(BSTR* text) override {
    if (!text) return E_POINTER;
    xmlNodePtr node = XmlNode();
    // A document answers with the text of its root element; without a root the text is empty.
    if (node->type == XML_DOCUMENT_NODE) node = xmlDocGetRootElement(core_->doc);
    if (!node) return MakeBstr(u"", text);
    // Returns a newly allocated string that joins the text of all descendants: <a>x<b>y</b></a>
    // gives "xy". It has to go back through xmlFree.
    xmlChar* content = xmlNodeGetContent(node);
    HRESULT hr = MakeBstrUtf8(S(content), text);
    xmlFree(content);
    return hr;
  }
  HRESULT put_text(BSTR text) override {
    xmlNodePtr node = XmlNode();
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) return E_FAIL;
    std::string utf8;
    if (ToUtf8(text, utf8) != S_OK) return E_INVALIDARG;
    // Made before the old children are touched, so running out of memory leaves the node as it
    // was. The text is taken literally: "&" is data here and is escaped when the node is written
    // out.
    xmlNodePtr textNode = xmlNewDocText(core_->doc, X(utf8));
    if (!textNode) return E_OUTOFMEMORY;
    // Children go out of the tree, not away: someone may hold one.
    while (xmlNodePtr child = node->children) {
      xmlUnlinkNode(child);
      // Elements may be held by a wrapper, so they wait in detached for the core's destructor. The
      // other kinds can be freed at once, because WrapNode makes no object for them.
      if (child->type == XML_ELEMENT_NODE) core_->detached.push_back(child);
      else xmlFreeNode(child);
    }
    // The single new child is both first and last. This also works for an attribute, whose
    // children and last fields lie where an element has them.
    node->children = node->last = textNode;
    textNode->parent = node;
    return S_OK;
  }
  HRESULT get_xml(BSTR* xml) override {
    if (!xml) return E_POINTER;
    xmlNodePtr node = XmlNode();
    std::string text;
    if (node->type == XML_DOCUMENT_NODE) {
      xmlChar* dumped = nullptr;
      int size = 0;
      // The dump carries a declaration naming UTF-8, although the caller receives UTF-16. loadXML
      // ignores the declared encoding, so the result can be loaded again.
      xmlDocDumpMemoryEnc(core_->doc, &dumped, &size, "UTF-8");
      if (dumped && size > 0) text.assign(reinterpret_cast<const char*>(dumped), static_cast<std::size_t>(size));
      xmlFree(dumped);
    } else {
      xmlBufferPtr buffer = xmlBufferCreate();
      if (!buffer) return E_OUTOFMEMORY;
      xmlNodeDump(buffer, core_->doc, node, 0, 0);
      // The buffer owns its content, so the text is copied before the buffer is freed.
      text = S(xmlBufferContent(buffer));
      xmlBufferFree(buffer);
    }
    return MakeBstrUtf8(text, xml);
  }
  HRESULT get_parentNode(IXMLDOMNode** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    xmlNodePtr node = XmlNode();
    // libxml2 stores the owning element as an attribute's parent, but in the DOM an attribute has
    // none.
    if (node->type == XML_ATTRIBUTE_NODE || !node->parent || core_->IsScratch(node->parent)) return S_FALSE;
    return WrapNode(core_, node->parent, parent);
  }
  HRESULT get_childNodes(IXMLDOMNodeList** children) override {
    std::vector<xmlNodePtr> nodes;
    // Text and comments are left out, so the length of the list counts child elements.
    for (xmlNodePtr child = XmlNode()->children; child; child = child->next)
      if (child->type == XML_ELEMENT_NODE) nodes.push_back(child);
    return MakeNodeList(core_, std::move(nodes), children);
  }
  // Moves the child, it does not copy it: the node leaves its old place, and the object passed in
  // stands for it afterwards too.
  HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** out) override {
    if (out) *out = nullptr;
    // A cross cast from the COM interface to the library's own one; a node object from another
    // implementation yields null and is refused.
    auto* access = child ? dynamic_cast<NodeAccess*>(child) : nullptr;
    if (!access || access->Core() != core_.get()) return E_INVALIDARG;
    xmlNodePtr node = access->XmlNode();
    xmlNodePtr parent = XmlNode();
    // The document test turns away nodes from a tree that loadXML has since replaced; they share
    // the core but belong to a retired document.
    if (node->type != XML_ELEMENT_NODE || node->doc != core_->doc || IsAncestorOrSelf(node, parent))
      return E_INVALIDARG;
    if (parent->type == XML_DOCUMENT_NODE) {
      // A document takes one root element, so the present root has to be removed before another is
      // appended.
      if (xmlDocGetRootElement(core_->doc)) return E_FAIL;
      xmlUnlinkNode(node);
      xmlDocSetRootElement(core_->doc, node);
    } else if (parent->type == XML_ELEMENT_NODE) {
      xmlUnlinkNode(node);
      if (!xmlAddChild(parent, node)) return E_FAIL;
      // A node moved from elsewhere in the tree may use declarations its new place lacks.
      xmlReconciliateNs(core_->doc, node);
      // Runs after the reconciling, which may itself add declarations. An element from createNode
      // declares its own prefix; appended below a parent with the same prefix and URI, it loses
      // that copy and uses the parent's.
      DropRedundantDeclarations(core_->doc, node);
    } else {
      return E_INVALIDARG;
    }
    if (out) {
      *out = child;
      child->AddRef();
    }
    return S_OK;
  }
  HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** out) override {
    if (out) *out = nullptr;
    auto* access = child ? dynamic_cast<NodeAccess*>(child) : nullptr;
    if (!access || access->Core() != core_.get()) return E_INVALIDARG;
    xmlNodePtr node = access->XmlNode();
    // Just direct children qualify. Attributes need their own test, since their parent field also
    // points at the element.
    if (node->type == XML_ATTRIBUTE_NODE || node->parent != XmlNode()) return E_INVALIDARG;
    xmlUnlinkNode(node);
    // Out of the tree, the node has no other owner. If it is appended again later, the destructor
    // sees its parent and leaves it to the tree.
    core_->detached.push_back(node);
    if (out) {
      *out = child;
      child->AddRef();
    }
    return S_OK;
  }

 protected:
  virtual ~NodeObject() = default;
  std::shared_ptr<DocCore> core_;

 private:
  // Starts at one for whoever creates the object, so the makers hand it out without AddRef.
  std::atomic<ULONG> refs_{1};
};

class AttributeObject final : public NodeObject<IXMLDOMAttribute> {
 public:
  AttributeObject(std::shared_ptr<DocCore> core, xmlNodePtr node) : NodeObject(std::move(core)), node_(node) {}
  xmlNodePtr XmlNode() const override { return node_; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // All accepted ids lead to the same pointer, which COM requires at least for IUnknown.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IXMLDOMNode) || IsEqualIID(riid, IID_IXMLDOMAttribute)) {
      *ppv = static_cast<IXMLDOMAttribute*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

 private:
  xmlNodePtr node_;
};

class ElementObject final : public NodeObject<IXMLDOMElement> {
 public:
  ElementObject(std::shared_ptr<DocCore> core, xmlNodePtr node) : NodeObject(std::move(core)), node_(node) {}
  xmlNodePtr XmlNode() const override { return node_; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IXMLDOMNode) || IsEqualIID(riid, IID_IXMLDOMElement)) {
      *ppv = static_cast<IXMLDOMElement*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  // Matches the name with its prefix. Namespace declarations are not found here, as libxml2 keeps
  // them in nsDef and not among the properties.
  HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) override {
    if (!attribute) return E_POINTER;
    *attribute = nullptr;
    std::string wanted;
    if (!name || ToUtf8(name, wanted) != S_OK) return E_INVALIDARG;
    for (xmlAttrPtr a = node_->properties; a; a = a->next) {
      if (QualifiedName(reinterpret_cast<xmlNodePtr>(a)) != wanted) continue;
      *attribute = new (std::nothrow) AttributeObject(core_, reinterpret_cast<xmlNodePtr>(a));
      return *attribute ? S_OK : E_OUTOFMEMORY;
    }
    return S_FALSE;
  }

  HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** old) override {
    if (old) *old = nullptr;
    auto* access = attribute ? dynamic_cast<NodeAccess*>(attribute) : nullptr;
    if (!access || access->Core() != core_.get()) return E_INVALIDARG;
    xmlNodePtr attr = access->XmlNode();
    // Only a detached attribute (still on the holder createNode made for it) can be set.
    if (attr->type != XML_ATTRIBUTE_NODE || attr->doc != core_->doc || !core_->IsScratch(attr->parent))
      return E_INVALIDARG;
    // The namespace is settled before anything is unlinked, so a failure leaves the existing
    // attributes in place. A declaration in scope with the same prefix and URI is used first, then
    // a new one on this element. If the element already declares that prefix for another URI,
    // xmlNewNs gives null and a declaration of the same URI under another prefix is taken.
    xmlNsPtr ns = nullptr;
    if (attr->ns) {
      ns = xmlSearchNs(core_->doc, node_, attr->ns->prefix);
      if (!ns || !xmlStrEqual(ns->href, attr->ns->href)) {
        ns = xmlNewNs(node_, attr->ns->href, attr->ns->prefix);
        if (!ns) ns = xmlSearchNsByHref(core_->doc, node_, attr->ns->href);
        if (!ns) return E_FAIL;
      }
    }
    const std::string name = QualifiedName(attr);
    for (xmlAttrPtr a = node_->properties; a; a = a->next) {
      if (QualifiedName(reinterpret_cast<xmlNodePtr>(a)) != name) continue;
      // The replaced attribute loses its parent here, so the core frees it at the end. The caller
      // gets a new object for it in old, which stays null if nothing was replaced.
      xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(a));
      core_->detached.push_back(reinterpret_cast<xmlNodePtr>(a));
      if (old) *old = new (std::nothrow) AttributeObject(core_, reinterpret_cast<xmlNodePtr>(a));
      break;
    }
    // The empty holder stays in the core's lists and is freed there. With its parent changed, the
    // attribute no longer counts as detached, and a second call with it is refused.
    xmlUnlinkNode(attr);
    auto* property = reinterpret_cast<xmlAttrPtr>(attr);
    // Until now the attribute used the declaration on its holder; it must use one that is in scope
    // at this element.
    property->ns = ns;
    property->parent = node_;
    property->next = nullptr;
    property->prev = nullptr;
    if (!node_->properties) {
      node_->properties = property;
    } else {
      xmlAttrPtr last = node_->properties;
      while (last->next) last = last->next;
      last->next = property;
      property->prev = last;
    }
    return S_OK;
  }

  HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) override {
    if (!list) return E_POINTER;
    *list = nullptr;
    std::string wanted;
    if (!name || ToUtf8(name, wanted) != S_OK) return E_INVALIDARG;
    std::vector<xmlNodePtr> nodes;
    CollectElements(node_, wanted, nodes);
    return MakeNodeList(core_, std::move(nodes), list);
  }

 private:
  xmlNodePtr node_;
};

// Makes a new object at each call, even for a node that already has one. Null gives S_FALSE, and
// kinds without a wrapper, such as text, give E_FAIL.
HRESULT WrapNode(const std::shared_ptr<DocCore>& core, xmlNodePtr node, IXMLDOMNode** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!node) return S_FALSE;
  switch (node->type) {
    case XML_ELEMENT_NODE: *out = new (std::nothrow) ElementObject(core, node); break;
    case XML_ATTRIBUTE_NODE: *out = new (std::nothrow) AttributeObject(core, node); break;
    case XML_DOCUMENT_NODE: return MakeDocument(core, reinterpret_cast<IXMLDOMDocument2**>(out));
    default: return E_FAIL;
  }
  return *out ? S_OK : E_OUTOFMEMORY;
}

// --- the document ---

class DocumentObject final : public NodeObject<IXMLDOMDocument2> {
 public:
  using NodeObject::NodeObject;
  // Read from the core at each call, so after loadXML an existing document object shows the new
  // tree, while element objects keep pointing at their old nodes.
  xmlNodePtr XmlNode() const override { return reinterpret_cast<xmlNodePtr>(core_->doc); }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IXMLDOMNode) ||
        IsEqualIID(riid, IID_IXMLDOMDocument) || IsEqualIID(riid, IID_IXMLDOMDocument2)) {
      *ppv = static_cast<IXMLDOMDocument2*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  // Parses into a separate tree and swaps it in at the end, so text that is refused leaves the
  // current document unchanged. Null is E_INVALIDARG; text that is too long, cannot be converted
  // or does not parse is S_FALSE.
  HRESULT loadXML(BSTR text, VARIANT_BOOL* isSuccessful) override {
    if (isSuccessful) *isSuccessful = VARIANT_FALSE;
    if (!text) return E_INVALIDARG;
    if (std::char_traits<char16_t>::length(text) > kMaxXmlTextLength) return S_FALSE;
    std::string utf8;
    if (ToUtf8(text, utf8) != S_OK) return S_FALSE;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(utf8.data(), static_cast<int>(utf8.size()));
    if (!ctxt) return E_OUTOFMEMORY;
    bool sawDoctype = false;
    // Both the flag and the handler must be in place before xmlParseDocument. The flag is a local,
    // which is enough because the context is freed before this method returns.
    ctxt->_private = &sawDoctype;
    ctxt->sax->internalSubset = RefuseDoctype;
    // The text is UTF-16 turned into UTF-8 here, whatever its declaration says: the declared
    // encoding ("UTF-16" for a ticket held as wide text) is ignored, not acted on.
    xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    // NOCDATA turns CDATA sections into ordinary text nodes.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA |
                                XML_PARSE_IGNORE_ENC);
    xmlParseDocument(ctxt);
    xmlDocPtr parsed = ctxt->myDoc;
    const bool good = ctxt->wellFormed && !sawDoctype && parsed && xmlDocGetRootElement(parsed);
    // Takes the tree away from the context. From here on it is this method's to free, also after a
    // failed parse, which can leave a partial tree behind.
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
    if (!good) {
      if (parsed) xmlFreeDoc(parsed);
      return S_FALSE;
    }
    // Nodes handed out earlier stay valid: the old tree is kept until the document goes.
    core_->retired.push_back(core_->doc);
    // Nodes of the old tree now differ from core_->doc in their doc field, by which appendChild
    // and setAttributeNode turn them away.
    core_->doc = parsed;
    if (isSuccessful) *isSuccessful = VARIANT_TRUE;
    return S_OK;
  }

  HRESULT get_documentElement(IXMLDOMElement** root) override {
    if (!root) return E_POINTER;
    *root = nullptr;
    xmlNodePtr node = xmlDocGetRootElement(core_->doc);
    if (!node) return S_FALSE;
    *root = new (std::nothrow) ElementObject(core_, node);
    return *root ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    if (type.vt != VT_I4 || (type.lVal != NODE_ELEMENT && type.lVal != NODE_ATTRIBUTE)) return E_INVALIDARG;
    std::string qname;
    std::string uri;
    if (!name || ToUtf8(name, qname) != S_OK || ToUtf8(namespaceURI, uri) != S_OK) return E_INVALIDARG;
    // Zero means valid. The check leaves at most one colon, with a name on both sides, so the
    // split below can be plain: "psk:Option" gives "psk" and "Option".
    if (xmlValidateQName(X(qname), 0) != 0) return E_INVALIDARG;
    const std::size_t colon = qname.find(':');
    const std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
    const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    // A prefix needs a namespace; an attribute without a prefix has none.
    if (!prefix.empty() && uri.empty()) return E_INVALIDARG;
    if (type.lVal == NODE_ATTRIBUTE && prefix.empty()) uri.clear();
    if (type.lVal == NODE_ELEMENT) {
      xmlNodePtr element = xmlNewDocNode(core_->doc, nullptr, X(local), nullptr);
      if (!element) return E_OUTOFMEMORY;
      // Listed at once, so the core frees the element even if a later step fails or it is not
      // appended.
      core_->detached.push_back(element);
      // The new element has no parent to inherit from, so it carries its declaration itself.
      // Without a prefix this becomes its default namespace.
      if (!uri.empty()) xmlSetNs(element, xmlNewNs(element, X(uri), prefix.empty() ? nullptr : X(prefix)));
      *node = new (std::nothrow) ElementObject(core_, element);
      return *node ? S_OK : E_OUTOFMEMORY;
    }
    // A detached attribute lives on a holder element of its own until setAttributeNode moves it.
    xmlNodePtr holder = xmlNewDocNode(core_->doc, nullptr, X("holder"), nullptr);
    if (!holder) return E_OUTOFMEMORY;
    core_->detached.push_back(holder);
    core_->scratches.push_back(holder);
    xmlNsPtr ns = uri.empty() ? nullptr : xmlNewNs(holder, X(uri), X(prefix));
    // Created empty; the value is set afterwards through put_text.
    xmlAttrPtr attr = xmlNewNsProp(holder, ns, X(local), X(""));
    if (!attr) return E_OUTOFMEMORY;
    *node = new (std::nothrow) AttributeObject(core_, reinterpret_cast<xmlNodePtr>(attr));
    return *node ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) override {
    if (!list) return E_POINTER;
    *list = nullptr;
    std::string wanted;
    if (!name || ToUtf8(name, wanted) != S_OK) return E_INVALIDARG;
    std::vector<xmlNodePtr> nodes;
    // Starting at the document, not at the root element, lets the root itself match.
    CollectElements(reinterpret_cast<xmlNodePtr>(core_->doc), wanted, nodes);
    return MakeNodeList(core_, std::move(nodes), list);
  }
};

HRESULT MakeDocument(const std::shared_ptr<DocCore>& core, IXMLDOMDocument2** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) DocumentObject(core);
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateXmlObject(REFCLSID rclsid, IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* object = nullptr;
  // The core's constructor and make_shared can throw, and an exception must not cross the COM
  // boundary.
  try {
    if (IsEqualIID(rclsid, CLSID_DOMDocument60)) {
      IXMLDOMDocument2* document = nullptr;
      if (HRESULT hr = MakeDocument(std::make_shared<DocCore>(), &document); FAILED(hr)) return hr;
      object = document;
    } else if (IsEqualIID(rclsid, CLSID_MXNamespaceManager60)) {
      if (HRESULT hr = MakeNamespaceManager(reinterpret_cast<IMXNamespaceManager**>(&object)); FAILED(hr)) return hr;
    } else {
      return REGDB_E_CLASSNOTREG;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // QueryInterface adds the caller's reference and Release drops the maker's. If the interface is
  // not supported, that Release destroys the object.
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

}  // namespace qv::xml
