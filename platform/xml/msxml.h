// The XML document objects that the core driver's helper creates for its plug-ins
// (CreateInstanceOfMSXMLObject): a reference-counted DOM document with its element, attribute and
// node-list objects, and the namespace manager. Built over libxml2, only as far as the driver uses
// them.
//
// - loadXML parses with network access, DTD loading and entity substitution off. A document that
//   carries a DOCTYPE is refused, as is text longer than kMaxXmlTextLength characters or text that
//   is not well formed: S_FALSE, *isSuccessful VARIANT_FALSE, and the document keeps what it held.
// - Every node object holds a reference on its document; a node taken out with removeChild stays
//   valid (and can be appended again) as long as anyone holds it.
// - getElementsByTagName matches the qualified name as written ("psf:Feature"), or "*" for every
//   element, among the elements below the node in document order; the list is a snapshot.
// - createNode makes an element (NODE_ELEMENT) or attribute (NODE_ATTRIBUTE) with a qualified name
//   and an optional namespace URI; appendChild and setAttributeNode reuse a declaration in scope
//   that gives the same prefix the same URI, and declare it on the node otherwise.
// - get_text of an element is the text of all its descendants; of an attribute, its value.
//   put_text replaces an element's children (or an attribute's value) with the text.
// - The namespace manager keeps a stack of contexts. pushNodeContext takes the declarations of the
//   node (deep: also those of its ancestors, nearer ones winning). getPrefix and getURI answer what
//   is in scope: every context keeps the declarations of those below it unless it declares the
//   prefix again. A prefix or URI not in scope answers S_FALSE with an empty text.
//   Text outputs take a buffer and its size in characters: with a null buffer, *cch becomes the
//   needed size including the terminator (S_OK); a buffer too small answers E_INVALIDARG and the
//   needed size; otherwise the text, its terminator and *cch = its length.
#pragma once

#include "platform/com/com.h"

using VARIANT_BOOL = short;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum DOMNodeType : LONG {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_DOCUMENT = 9,
};

// The longest document text loadXML takes, in characters: tickets come from applications.
inline constexpr UINT kMaxXmlTextLength = 4u * 1024u * 1024u;

// Classes: DOMDocument60 {88D96A05-F192-11D4-A65F-0040963251E5} and MXNamespaceManager60
// {88D96A11-F192-11D4-A65F-0040963251E5}.
inline constexpr CLSID CLSID_DOMDocument60 = {
    0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
inline constexpr CLSID CLSID_MXNamespaceManager60 = {
    0x88D96A11, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
// Interfaces: IXMLDOMNode {2933BF80-7B36-11D2-B20E-00C04F983E60}, IXMLDOMDocument ...81,
// IXMLDOMNodeList ...82, IXMLDOMAttribute ...85, IXMLDOMElement ...86, IXMLDOMDocument2 ...95;
// IMXNamespaceManager {C90352F6-643C-4FBC-BB23-E996EB2D51FD}.
inline constexpr IID IID_IXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMNodeList = {
    0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMAttribute = {
    0x2933BF85, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMElement = {
    0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IXMLDOMDocument2 = {
    0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr IID IID_IMXNamespaceManager = {
    0xC90352F6, 0x643C, 0x4FBC, {0xBB, 0x23, 0xE9, 0x96, 0xEB, 0x2D, 0x51, 0xFD}};

struct IXMLDOMNodeList;
struct IXMLDOMAttribute;

struct IXMLDOMNode : IUnknown {
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  // The qualified name as written ("psf:Feature"); the local part; the namespace URI (empty for none).
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  virtual HRESULT get_baseName(BSTR* name) = 0;
  virtual HRESULT get_namespaceURI(BSTR* uri) = 0;
  virtual HRESULT get_text(BSTR* text) = 0;
  virtual HRESULT put_text(BSTR text) = 0;
  // The node (the whole document for a document) as XML text.
  virtual HRESULT get_xml(BSTR* xml) = 0;
  // S_FALSE and null for a node without a parent.
  virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
  // The element children in document order.
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  // Appends an element of the same document (taking it from where it was); the child is given back
  // when `out` is not null. E_INVALIDARG for an attribute, a node of another document or one of the
  // node's own ancestors.
  virtual HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;
  // E_INVALIDARG when `child` is not a child of this node.
  virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;

 protected:
  ~IXMLDOMNode() = default;
};

struct IXMLDOMNodeList : IUnknown {
  virtual HRESULT get_length(LONG* length) = 0;
  // S_FALSE and null outside 0 .. length - 1.
  virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;

 protected:
  ~IXMLDOMNodeList() = default;
};

struct IXMLDOMAttribute : IXMLDOMNode {
 protected:
  ~IXMLDOMAttribute() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
  // The attribute of that qualified name as written; S_FALSE and null when there is none.
  virtual HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) = 0;
  // Sets a detached attribute of the same document, replacing one of the same qualified name; the
  // replaced one (or null) in `old` when it is not null.
  virtual HRESULT setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** old) = 0;
  virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) = 0;

 protected:
  ~IXMLDOMElement() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
  virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* isSuccessful) = 0;
  // S_FALSE and null for an empty document.
  virtual HRESULT get_documentElement(IXMLDOMElement** root) = 0;
  // `type` VT_I4 NODE_ELEMENT or NODE_ATTRIBUTE; `namespaceURI` may be null or empty.
  virtual HRESULT createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) = 0;
  virtual HRESULT getElementsByTagName(BSTR name, IXMLDOMNodeList** list) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

struct IXMLDOMDocument2 : IXMLDOMDocument {
 protected:
  ~IXMLDOMDocument2() = default;
};

struct IMXNamespaceManager : IUnknown {
  // A new empty context on top.
  virtual HRESULT pushContext() = 0;
  virtual HRESULT pushNodeContext(IXMLDOMNode* node, VARIANT_BOOL deep) = 0;
  // E_FAIL when only the base context is left.
  virtual HRESULT popContext() = 0;
  // Declares a prefix (empty: the default namespace) in the top context.
  virtual HRESULT declarePrefix(const WCHAR* prefix, const WCHAR* namespaceURI) = 0;
  // The index-th prefix (in declaration order) that the declarations in scope give to the URI.
  virtual HRESULT getPrefix(const WCHAR* namespaceURI, LONG index, WCHAR* prefix, int* cchPrefix) = 0;
  // The URI of a prefix (empty: the default namespace): in scope at `contextNode` when it is not
  // null, else in the manager's scope.
  virtual HRESULT getURI(const WCHAR* prefix, IXMLDOMNode* contextNode, WCHAR* uri, int* cchUri) = 0;

 protected:
  ~IMXNamespaceManager() = default;
};

namespace qv::xml {

// Makes one of the two classes and asks it for `riid`: CLASS_E_NOAGGREGATION with an outer object,
// REGDB_E_CLASSNOTREG (0x80040154) for another class, E_NOINTERFACE for an interface it lacks.
HRESULT CreateXmlObject(REFCLSID rclsid, IUnknown* outer, REFIID riid, void** ppv);

}  // namespace qv::xml
