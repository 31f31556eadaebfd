/*
 * Reads and edits Print Schema documents through the MSXML DOM. CPrintSchemaDocument holds the
 * document, its root element and a namespace manager, and Init must succeed before the members
 * that use them can work. Creating and searching both turn a namespace and local name into a
 * prefixed name with MakeQName, so they agree on the prefix that the root declares. Searches tell
 * "not found" (S_FALSE) from an error, which is why results are often compared with S_OK.
 * CPrintTicketEditor owns one such document object and removes features directly below the root.
 */
#include "ui/core/data/print_schema_document.h"

#include <memory>
#include <new>
#include <vector>

#include "platform/com/com_ref.h"

namespace Qvpf {
namespace {

using qv::ComRef;

// A BSTR the holder frees.
class Bstr {
 public:
  // The length is passed along, so an empty text becomes an empty BSTR and not a null one.
  explicit Bstr(const std::u16string& text) : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  Bstr() = default;
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(b_); }
  BSTR get() const { return b_; }
  // The old string is freed first, because the callee overwrites the pointer without looking at
  // it.
  BSTR* put() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  // A BSTR that was never filled reads as empty text, since null is a valid empty BSTR.
  std::u16string text() const { return b_ ? std::u16string(b_, SysStringLen(b_)) : std::u16string(); }

 private:
  BSTR b_ = nullptr;
};

// The DOM's createNode takes the node type as a VARIANT, here a 32-bit integer that needs no
// clearing.
VARIANT NodeKind(DOMNodeType type) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = type;
  return v;
}

// Fails for nodes of other kinds, such as text or comments, which the loops below use to skip
// them. On success the caller owns the new reference.
HRESULT AsElement(IXMLDOMNode* node, IXMLDOMElement** element) {
  return node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element));
}

// Asks a text of the namespace manager through its size-then-text protocol.
template <class Ask>
HRESULT AskText(Ask ask, std::u16string& text) {
  // The first call has no buffer and only asks for the size; the second fills a buffer of that
  // size. A result other than S_OK goes back unchanged and leaves the text as it was.
  int size = 0;
  HRESULT hr = ask(nullptr, &size);
  if (hr != S_OK) return hr;
  if (size <= 0) return E_FAIL;
  std::vector<WCHAR> buffer(static_cast<std::size_t>(size));
  hr = ask(buffer.data(), &size);
  if (hr != S_OK) return hr;
  text.assign(buffer.data(), static_cast<std::size_t>(size));
  return S_OK;
}

}  // namespace

// Compares the base name and the namespace URI and not the prefix, so a root is recognised
// whichever prefix its document uses.
bool HasPrintSchemaRoot(IXMLDOMDocument2* document, std::u16string_view localName) {
  if (!document) return false;
  ComRef<IXMLDOMElement> root;
  if (FAILED(document->get_documentElement(root.put())) || !root) return false;
  Bstr base, space;
  if (FAILED(root->get_baseName(base.put())) || FAILED(root->get_namespaceURI(space.put()))) return false;
  return base.text() == localName && space.text() == kPsfNamespace;
}

CPrintSchemaDocument::~CPrintSchemaDocument() { ReleaseAll(); }

// Setting the pointers to null makes repeated calls harmless: a failed Init calls this, and so
// does the destructor later.
void CPrintSchemaDocument::ReleaseAll() {
  if (document_) document_->Release();
  if (root_) root_->Release();
  if (namespaces_) namespaces_->Release();
  document_ = nullptr;
  root_ = nullptr;
  namespaces_ = nullptr;
}

HRESULT CPrintSchemaDocument::Init(IXMLDOMDocument2* document, IPrintCoreHelper* helper) {
  if (!document || !helper) return E_INVALIDARG;
  ReleaseAll();
  document_ = document;
  document_->AddRef();
  HRESULT hr = helper->CreateInstanceOfMSXMLObject(CLSID_MXNamespaceManager60, nullptr, CLSCTX_INPROC_SERVER,
                                                   IID_IMXNamespaceManager, reinterpret_cast<void**>(&namespaces_));
  // A success code without an object would otherwise pass as a usable manager.
  if (SUCCEEDED(hr) && !namespaces_) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    hr = document_->get_documentElement(&root_);
    // A document without a root element answers S_FALSE, which FAILED does not catch, so it is
    // turned into an error here.
    if (hr == S_FALSE || !root_) hr = E_FAIL;
  }
  // Either all three pointers are set or none is, so the other methods can detect an unusable
  // object by a null check.
  if (FAILED(hr)) ReleaseAll();
  return FAILED(hr) ? hr : S_OK;
}

// Looks the prefix up among the declarations in scope at the root; a prefix declared only on a
// deeper element is not seen. If the root binds "psf" to the namespace, the local name "Feature"
// becomes "psf:Feature".
HRESULT CPrintSchemaDocument::MakeQName(const std::u16string& namespaceUri, const std::u16string& localName,
                                        std::u16string& qname) {
  if (!namespaces_ || !root_) return E_FAIL;
  std::u16string prefix;
  if (HRESULT hr = namespaces_->pushNodeContext(root_, VARIANT_TRUE); FAILED(hr)) return hr;
  // Index 0 takes the first prefix when several are bound to the same namespace.
  const HRESULT found = AskText(
      [&](WCHAR* buffer, int* size) { return namespaces_->getPrefix(namespaceUri.c_str(), 0, buffer, size); }, prefix);
  // The context is popped before the result is looked at, so a failed lookup leaves no extra
  // context on the manager's stack.
  namespaces_->popContext();
  // Without a prefix the plain local name is used and the call still returns S_OK.
  qname = found == S_OK && !prefix.empty() ? prefix + u":" + localName : localName;
  return S_OK;
}

// Counts matches at any depth below the parent, or below the root for a null parent. The count is
// not written when the search does not return S_OK.
HRESULT CPrintSchemaDocument::CountElements(IXMLDOMElement* parent, const std::u16string& namespaceUri,
                                            const std::u16string& localName, LONG* count) {
  if (!count) return E_INVALIDARG;
  ComRef<IXMLDOMNodeList> list;
  if (HRESULT hr = GetElementsByTagName(parent, namespaceUri, localName, list.put()); hr != S_OK) return hr;
  return list->get_length(count);
}

HRESULT CPrintSchemaDocument::CreateChildElement(IXMLDOMNode* parent, const std::u16string& namespaceUri,
                                                 const std::u16string& localName, IXMLDOMElement** element) {
  if (!parent || !element || !document_) return E_INVALIDARG;
  *element = nullptr;
  std::u16string qname;
  if (HRESULT hr = MakeQName(namespaceUri, localName, qname); FAILED(hr)) return hr;
  ComRef<IXMLDOMNode> node;
  Bstr name(qname);
  Bstr uri(namespaceUri);
  // The URI is passed beside the prefixed name because the namespace of a DOM node is fixed when
  // it is created.
  if (HRESULT hr = document_->createNode(NodeKind(NODE_ELEMENT), name.get(), uri.get(), node.put()); FAILED(hr))
    return hr;
  // From here on the tree holds its own reference, so the local one can go when the method
  // returns.
  if (HRESULT hr = parent->appendChild(node.get(), nullptr); FAILED(hr)) return hr;
  return AsElement(node.get(), element);
}

// Both the attribute's name and its value can be qualified names, each with its own namespace. The
// value's prefix is looked up at the root, just as for element names.
HRESULT CPrintSchemaDocument::SetQNameAttribute(IXMLDOMElement* element, const std::u16string& namespaceUri,
                                                const std::u16string& attributeName,
                                                const std::u16string& valueNamespace, const std::u16string& valueName) {
  if (!element || !document_) return E_INVALIDARG;
  std::u16string attributeQName = attributeName;
  // An empty namespace leaves the attribute name without a prefix, as the "name" attribute needs.
  if (!namespaceUri.empty())
    if (HRESULT hr = MakeQName(namespaceUri, attributeName, attributeQName); FAILED(hr)) return hr;
  std::u16string value;
  if (HRESULT hr = MakeQName(valueNamespace, valueName, value); FAILED(hr)) return hr;
  ComRef<IXMLDOMNode> node;
  Bstr name(attributeQName);
  Bstr uri(namespaceUri);
  if (HRESULT hr = document_->createNode(NodeKind(NODE_ATTRIBUTE), name.get(), uri.get(), node.put()); FAILED(hr))
    return hr;
  Bstr text(value);
  if (HRESULT hr = node->put_text(text.get()); FAILED(hr)) return hr;
  ComRef<IXMLDOMAttribute> attribute;
  if (HRESULT hr = node->QueryInterface(IID_IXMLDOMAttribute, attribute.putVoid()); FAILED(hr)) return hr;
  // An attribute of the same name that the element already has is replaced.
  return element->setAttributeNode(attribute.get(), nullptr);
}

HRESULT CPrintSchemaDocument::GetRoot(IXMLDOMElement** root) {
  if (!root) return E_INVALIDARG;
  *root = root_;
  if (!root_) return E_FAIL;
  // The caller gets a reference of its own and must release it; the member keeps its own.
  root_->AddRef();
  return S_OK;
}

// The index counts from 0 in document order over matches at any depth. An index past the end
// yields S_FALSE and a null element, so callers must test for S_OK and not just for success.
HRESULT CPrintSchemaDocument::GetElementAt(IXMLDOMElement* parent, const std::u16string& namespaceUri,
                                           const std::u16string& localName, LONG index, IXMLDOMElement** element) {
  if (!element) return E_INVALIDARG;
  *element = nullptr;
  ComRef<IXMLDOMNodeList> list;
  if (HRESULT hr = GetElementsByTagName(parent, namespaceUri, localName, list.put()); hr != S_OK) return hr;
  ComRef<IXMLDOMNode> node;
  if (HRESULT hr = list->get_item(index, node.put()); hr != S_OK) return hr;
  return AsElement(node.get(), element);
}

// The name is matched as written, prefix included. A missing attribute gives S_FALSE, which FAILED
// would let through.
HRESULT CPrintSchemaDocument::GetAttributeNode(IXMLDOMElement* element, const std::u16string& name,
                                               IXMLDOMAttribute** attribute) {
  if (!element || !attribute) return E_INVALIDARG;
  Bstr text(name);
  return element->getAttributeNode(text.get(), attribute);
}

// The match is on the prefixed name as text and covers all descendants, not only direct children.
// The parent itself is never in the list. A null parent means the root.
HRESULT CPrintSchemaDocument::GetElementsByTagName(IXMLDOMElement* parent, const std::u16string& namespaceUri,
                                                   const std::u16string& localName, IXMLDOMNodeList** list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  IXMLDOMElement* from = parent ? parent : root_;
  if (!from) return E_FAIL;
  std::u16string qname;
  if (HRESULT hr = MakeQName(namespaceUri, localName, qname); FAILED(hr)) return hr;
  Bstr name(qname);
  return from->getElementsByTagName(name.get(), list);
}

// Returns the first element whose attribute text equals the whole value, prefix included. Nodes
// that are no elements, or lack the attribute, are passed over and do not end the search.
HRESULT CPrintSchemaDocument::FindByNameAttribute(IXMLDOMNodeList* list, const std::u16string& attributeName,
                                                  const std::u16string& value, IXMLDOMElement** element) {
  if (!list || !element) return E_INVALIDARG;
  *element = nullptr;
  LONG length = 0;
  if (HRESULT hr = list->get_length(&length); FAILED(hr)) return hr;
  for (LONG i = 0; i < length; ++i) {
    ComRef<IXMLDOMNode> node;
    ComRef<IXMLDOMElement> candidate;
    if (list->get_item(i, node.put()) != S_OK || FAILED(AsElement(node.get(), candidate.put()))) continue;
    ComRef<IXMLDOMAttribute> attribute;
    if (GetAttributeNode(candidate.get(), attributeName, attribute.put()) != S_OK) continue;
    Bstr text;
    if (attribute->get_text(text.put()) != S_OK || text.text() != value) continue;
    *element = candidate.detach();
    return S_OK;
  }
  return S_FALSE;
}

// The child must sit directly under the given parent, or under the root when that is null, because
// the DOM refuses to remove a deeper node.
HRESULT CPrintSchemaDocument::RemoveNode(IXMLDOMNode* parent, IXMLDOMNode* child) {
  IXMLDOMNode* from = parent ? parent : root_;
  if (!from || !child) return E_INVALIDARG;
  // The DOM hands back the removed node with a reference, which this holder drops.
  ComRef<IXMLDOMNode> removed;
  return from->removeChild(child, removed.put());
}

// Resolves the prefix at the given node and not at the root, so declarations on the node and its
// ancestors count. A name without a colon asks with an empty prefix.
HRESULT CPrintSchemaDocument::GetNamespaceURI(IXMLDOMNode* node, const std::u16string& qname,
                                              std::u16string& namespaceUri) {
  if (!node || !namespaces_) return E_INVALIDARG;
  if (HRESULT hr = namespaces_->pushNodeContext(node, VARIANT_TRUE); FAILED(hr)) return hr;
  const std::u16string prefix = PrefixPart(qname);
  // With a null context node the manager answers from the context pushed above.
  const HRESULT hr = AskText(
      [&](WCHAR* buffer, int* size) { return namespaces_->getURI(prefix.c_str(), nullptr, buffer, size); },
      namespaceUri);
  namespaces_->popContext();
  return hr;
}

// "psk:A4" gives "A4", and a name without a colon comes back whole.
std::u16string CPrintSchemaDocument::LocalPart(const std::u16string& qname) {
  const std::size_t colon = qname.find(u':');
  return colon == std::u16string::npos ? qname : qname.substr(colon + 1);
}

// "psk:A4" gives "psk", and a name without a colon gives an empty text.
std::u16string CPrintSchemaDocument::PrefixPart(const std::u16string& qname) {
  const std::size_t colon = qname.find(u':');
  return colon == std::u16string::npos ? std::u16string() : qname.substr(0, colon);
}

// Shared by the feature, option and property creators. The caller's pointer is set only after the
// last step, so it stays null on failure. With an empty name no "name" attribute is written and
// its namespace is not used.
HRESULT CPrintSchemaDocument::CreateNamed(IXMLDOMNode* parent, const char16_t* kind, const std::u16string& namespaceUri,
                                          const std::u16string& name, IXMLDOMElement** element) {
  if (!element) return E_INVALIDARG;
  *element = nullptr;
  ComRef<IXMLDOMElement> created;
  if (HRESULT hr = CreateChildElement(parent, kPsfNamespace, kind, created.put()); FAILED(hr)) return hr;
  if (!name.empty())
    if (HRESULT hr = SetQNameAttribute(created.get(), u"", u"name", namespaceUri, name); FAILED(hr)) return hr;
  *element = created.detach();
  return S_OK;
}

HRESULT CPrintSchemaDocument::CreateFeature(IXMLDOMNode* parent, const std::u16string& namespaceUri,
                                            const std::u16string& name, IXMLDOMElement** feature) {
  return CreateNamed(parent, u"Feature", namespaceUri, name, feature);
}

HRESULT CPrintSchemaDocument::CreateOption(IXMLDOMNode* parent, const std::u16string& namespaceUri,
                                           const std::u16string& name, const std::u16string& constrainedNamespace,
                                           const std::u16string& constrainedName, IXMLDOMElement** option) {
  if (HRESULT hr = CreateNamed(parent, u"Option", namespaceUri, name, option); FAILED(hr)) return hr;
  // An option without a constrained name is finished here; its constrained namespace is then
  // ignored.
  if (constrainedName.empty()) return S_OK;
  const HRESULT hr = SetQNameAttribute(*option, kPsfNamespace, u"constrained", constrainedNamespace, constrainedName);
  // The option was already handed out by CreateNamed, so its reference is taken back and the
  // caller sees null together with the error.
  if (FAILED(hr)) {
    (*option)->Release();
    *option = nullptr;
  }
  return hr;
}

HRESULT CPrintSchemaDocument::CreateProperty(IXMLDOMNode* parent, const std::u16string& namespaceUri,
                                             const std::u16string& name, IXMLDOMElement** property) {
  return CreateNamed(parent, u"Property", namespaceUri, name, property);
}

HRESULT CPrintSchemaDocument::CreateScoredProperty(IXMLDOMNode* parent, const std::u16string& namespaceUri,
                                                   const std::u16string& name, IXMLDOMElement** property) {
  return CreateNamed(parent, u"ScoredProperty", namespaceUri, name, property);
}

HRESULT CPrintSchemaDocument::SetIntegerText(IXMLDOMNode* parent, const std::u16string& typeNamespace,
                                             const std::u16string& typeName, LONG number, IXMLDOMElement** value) {
  const std::string digits = std::to_string(number);
  // The digits and a minus sign are plain ASCII, so widening them one by one is enough: -12
  // becomes "-12".
  return CreateValue(parent, typeNamespace, typeName, std::u16string(digits.begin(), digits.end()), value);
}

HRESULT CPrintSchemaDocument::CreateValue(IXMLDOMNode* parent, const std::u16string& typeNamespace,
                                          const std::u16string& typeName, const std::u16string& text,
                                          IXMLDOMElement** value) {
  if (!value) return E_INVALIDARG;
  *value = nullptr;
  ComRef<IXMLDOMElement> created;
  if (HRESULT hr = CreateChildElement(parent, kPsfNamespace, u"Value", created.put()); FAILED(hr)) return hr;
  // The type is a qualified name such as a prefix with "integer", so its namespace has to be
  // declared at the root to get its prefix.
  if (HRESULT hr = SetQNameAttribute(created.get(), kXsiNamespace, u"type", typeNamespace, typeName); FAILED(hr))
    return hr;
  Bstr content(text);
  if (HRESULT hr = created->put_text(content.get()); FAILED(hr)) return hr;
  *value = created.detach();
  return S_OK;
}

// Finds the first element of the kind, at any depth, whose "name" attribute equals the prefixed
// form of the wanted name. A document that writes the same namespace with another prefix does not
// match, since the comparison is on text.
HRESULT CPrintSchemaDocument::FindNamed(IXMLDOMElement* parent, const char16_t* kind, const std::u16string& namespaceUri,
                                        const std::u16string& name, IXMLDOMElement** element) {
  if (!element) return E_INVALIDARG;
  *element = nullptr;
  ComRef<IXMLDOMNodeList> list;
  if (HRESULT hr = GetElementsByTagName(parent, kPsfNamespace, kind, list.put()); hr != S_OK) return hr;
  std::u16string qname;
  if (HRESULT hr = MakeQName(namespaceUri, name, qname); FAILED(hr)) return hr;
  return FindByNameAttribute(list.get(), u"name", qname, element);
}

HRESULT CPrintSchemaDocument::FindFeature(IXMLDOMElement* parent, const std::u16string& namespaceUri,
                                          const std::u16string& name, IXMLDOMElement** feature) {
  return FindNamed(parent, u"Feature", namespaceUri, name, feature);
}

HRESULT CPrintSchemaDocument::FindOption(IXMLDOMElement* feature, const std::u16string& namespaceUri,
                                         const std::u16string& name, IXMLDOMElement** option) {
  // A null feature is refused here, because FindNamed would take it to mean the root and search
  // the options of every feature.
  if (!feature) return E_INVALIDARG;
  // Only S_FALSE leads on to the second search; a found option and an error both return at once.
  if (HRESULT hr = FindNamed(feature, u"Option", namespaceUri, name, option); hr != S_FALSE) return hr;
  // An option without a name carries it as the value of its psk:OptionName scored property.
  ComRef<IXMLDOMNodeList> options;
  if (HRESULT hr = GetElementsByTagName(feature, kPsfNamespace, u"Option", options.put()); hr != S_OK) return hr;
  LONG length = 0;
  options->get_length(&length);
  for (LONG i = 0; i < length; ++i) {
    ComRef<IXMLDOMNode> node;
    ComRef<IXMLDOMElement> candidate;
    if (options->get_item(i, node.put()) != S_OK || FAILED(AsElement(node.get(), candidate.put()))) continue;
    ComRef<IXMLDOMElement> scored;
    if (FindScoredProperty(candidate.get(), kPskNamespace, u"OptionName", scored.put()) != S_OK) continue;
    ComRef<IXMLDOMElement> value;
    if (GetElementAt(scored.get(), kPsfNamespace, u"Value", 0, value.put()) != S_OK) continue;
    Bstr text;
    // This value is compared with the bare name, so the namespace plays no part in the second
    // search.
    if (value->get_text(text.put()) != S_OK || text.text() != name) continue;
    *option = candidate.detach();
    return S_OK;
  }
  return S_FALSE;
}

// Looks only at direct children, unlike the searches by tag name, so an option inside a nested
// feature is not returned.
HRESULT CPrintSchemaDocument::FirstOption(IXMLDOMElement* parent, IXMLDOMElement** option) {
  if (!parent || !option) return E_INVALIDARG;
  *option = nullptr;
  std::u16string qname;
  if (HRESULT hr = MakeQName(kPsfNamespace, u"Option", qname); FAILED(hr)) return hr;
  ComRef<IXMLDOMNodeList> children;
  if (HRESULT hr = parent->get_childNodes(children.put()); FAILED(hr)) return hr;
  LONG length = 0;
  children->get_length(&length);
  for (LONG i = 0; i < length; ++i) {
    ComRef<IXMLDOMNode> node;
    if (children->get_item(i, node.put()) != S_OK) continue;
    Bstr name;
    // Comparing the node name first also passes over text and comment nodes, whose names differ
    // from the option's.
    if (node->get_nodeName(name.put()) == S_OK && name.text() == qname) return AsElement(node.get(), option);
  }
  return S_FALSE;
}

HRESULT CPrintSchemaDocument::FindProperty(IXMLDOMElement* parent, const std::u16string& namespaceUri,
                                           const std::u16string& name, IXMLDOMElement** property) {
  return FindNamed(parent, u"Property", namespaceUri, name, property);
}

HRESULT CPrintSchemaDocument::FindScoredProperty(IXMLDOMElement* parent, const std::u16string& namespaceUri,
                                                 const std::u16string& name, IXMLDOMElement** property) {
  return FindNamed(parent, u"ScoredProperty", namespaceUri, name, property);
}

// The caller owns the editor and must delete it. Null stands for a failed allocation and a failed
// Init alike; in the latter case the unique_ptr destroys the editor.
CPrintTicketEditor* CPrintTicketEditor::Create(IXMLDOMDocument2* document, IPrintCoreHelper* helper) {
  auto editor = std::unique_ptr<CPrintTicketEditor>(new (std::nothrow) CPrintTicketEditor());
  if (!editor || FAILED(editor->document_.Init(document, helper))) return nullptr;
  return editor.release();
}

bool CPrintTicketEditor::RemoveFeature(const std::u16string& namespaceUri, const std::u16string& name) {
  // Only the root's own features: a feature of that name nested deeper (met first in document
  // order) neither is removed nor hides the root's.
  ComRef<IXMLDOMElement> root;
  ComRef<IXMLDOMNodeList> children;
  std::u16string featureTag;
  std::u16string qname;
  // The order matters: the root must be there before its children are asked for, and the names are
  // needed before the loop compares them.
  if (document_.GetRoot(root.put()) != S_OK || FAILED(root->get_childNodes(children.put())) ||
      FAILED(document_.MakeQName(kPsfNamespace, u"Feature", featureTag)) ||
      FAILED(document_.MakeQName(namespaceUri, name, qname)))
    return false;
  LONG length = 0;
  children->get_length(&length);
  for (LONG i = 0; i < length; ++i) {
    ComRef<IXMLDOMNode> node;
    ComRef<IXMLDOMElement> feature;
    Bstr tag;
    if (children->get_item(i, node.put()) != S_OK || node->get_nodeName(tag.put()) != S_OK ||
        tag.text() != featureTag || FAILED(AsElement(node.get(), feature.put())))
      continue;
    ComRef<IXMLDOMAttribute> attribute;
    Bstr text;
    if (document_.GetAttributeNode(feature.get(), u"name", attribute.put()) != S_OK ||
        attribute->get_text(text.put()) != S_OK || text.text() != qname)
      continue;
    // A null parent stands for the root, whose direct child this feature is. The method returns
    // after one removal, so the shifted child list is not read again and a second feature of that
    // name stays.
    return document_.RemoveNode(nullptr, feature.get()) == S_OK;
  }
  return false;
}

}  // namespace Qvpf
