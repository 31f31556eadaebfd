// Print Schema documents (print tickets and capabilities) as the print-ticket provider edits them:
// CPrintSchemaDocument over a DOM document and a namespace manager that the core driver's helper
// makes, and CPrintTicketEditor, the editor over the whole document that the provider uses.
//
// Qualified names are built from the prefixes the document's root declares: MakeQName gives
// "prefix:name" when the root (or an ancestor context) declares a prefix for the namespace, and the
// bare local name otherwise; element searches then match that text as written.
// Every operation answers an HRESULT: E_INVALIDARG for a missing argument, S_FALSE when a search
// finds nothing, the DOM's failure as it comes. Interfaces handed out carry a reference of the
// caller's; interfaces passed in stay the caller's.
#pragma once

#include <string>
#include <string_view>

#include "platform/coredriver/core_helper.h"
#include "platform/xml/msxml.h"

namespace Qvpf {

// The Print Schema namespaces the provider uses.
inline constexpr const char16_t* kPsfNamespace = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr const char16_t* kPskNamespace = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr const char16_t* kXsdNamespace = u"http://www.w3.org/2001/XMLSchema";
inline constexpr const char16_t* kXsiNamespace = u"http://www.w3.org/2001/XMLSchema-instance";

// Whether the document's root element is `localName` in the print schema framework's namespace
// (PrintTicket, PrintCapabilities); false for a null document or one without a root.
bool HasPrintSchemaRoot(IXMLDOMDocument2* document, std::u16string_view localName);

class CPrintSchemaDocument {
 public:
  CPrintSchemaDocument() = default;
  CPrintSchemaDocument(const CPrintSchemaDocument&) = delete;
  CPrintSchemaDocument& operator=(const CPrintSchemaDocument&) = delete;
  virtual ~CPrintSchemaDocument();

  // Keeps the document, makes the namespace manager through the helper and reads the root; on any
  // failure holds nothing and answers the error (E_FAIL for a document without a root).
  virtual HRESULT Init(IXMLDOMDocument2* document, IPrintCoreHelper* helper);
  virtual HRESULT MakeQName(const std::u16string& namespaceUri, const std::u16string& localName, std::u16string& qname);
  virtual HRESULT CountElements(IXMLDOMElement* parent, const std::u16string& namespaceUri,
                                const std::u16string& localName, LONG* count);
  virtual HRESULT CreateChildElement(IXMLDOMNode* parent, const std::u16string& namespaceUri,
                                     const std::u16string& localName, IXMLDOMElement** element);
  // An attribute (no namespace: unqualified) whose value is the QName of (value namespace, name).
  virtual HRESULT SetQNameAttribute(IXMLDOMElement* element, const std::u16string& namespaceUri,
                                    const std::u16string& attributeName, const std::u16string& valueNamespace,
                                    const std::u16string& valueName);
  virtual HRESULT GetRoot(IXMLDOMElement** root);
  virtual HRESULT GetElementAt(IXMLDOMElement* parent, const std::u16string& namespaceUri,
                               const std::u16string& localName, LONG index, IXMLDOMElement** element);
  virtual HRESULT GetAttributeNode(IXMLDOMElement* element, const std::u16string& name, IXMLDOMAttribute** attribute);
  // With a null parent, below the root.
  virtual HRESULT GetElementsByTagName(IXMLDOMElement* parent, const std::u16string& namespaceUri,
                                       const std::u16string& localName, IXMLDOMNodeList** list);
  // The first element of the list whose attribute text equals `value` exactly.
  virtual HRESULT FindByNameAttribute(IXMLDOMNodeList* list, const std::u16string& attributeName,
                                      const std::u16string& value, IXMLDOMElement** element);
  // Takes `child` out of `parent` (null: the root).
  virtual HRESULT RemoveNode(IXMLDOMNode* parent, IXMLDOMNode* child);
  virtual HRESULT GetNamespaceURI(IXMLDOMNode* node, const std::u16string& qname, std::u16string& namespaceUri);
  static std::u16string LocalPart(const std::u16string& qname);
  static std::u16string PrefixPart(const std::u16string& qname);
  virtual HRESULT CreateFeature(IXMLDOMNode* parent, const std::u16string& namespaceUri, const std::u16string& name,
                                IXMLDOMElement** feature);
  // Without a name no "name" attribute; with a constrained value also psf:constrained.
  virtual HRESULT CreateOption(IXMLDOMNode* parent, const std::u16string& namespaceUri, const std::u16string& name,
                               const std::u16string& constrainedNamespace, const std::u16string& constrainedName,
                               IXMLDOMElement** option);
  virtual HRESULT CreateProperty(IXMLDOMNode* parent, const std::u16string& namespaceUri, const std::u16string& name,
                                 IXMLDOMElement** property);
  virtual HRESULT CreateScoredProperty(IXMLDOMNode* parent, const std::u16string& namespaceUri,
                                       const std::u16string& name, IXMLDOMElement** property);
  virtual HRESULT SetIntegerText(IXMLDOMNode* parent, const std::u16string& typeNamespace,
                                 const std::u16string& typeName, LONG number, IXMLDOMElement** value);
  virtual HRESULT CreateValue(IXMLDOMNode* parent, const std::u16string& typeNamespace, const std::u16string& typeName,
                              const std::u16string& text, IXMLDOMElement** value);
  virtual HRESULT FindFeature(IXMLDOMElement* parent, const std::u16string& namespaceUri, const std::u16string& name,
                              IXMLDOMElement** feature);
  virtual HRESULT FindOption(IXMLDOMElement* feature, const std::u16string& namespaceUri, const std::u16string& name,
                             IXMLDOMElement** option);
  virtual HRESULT FirstOption(IXMLDOMElement* parent, IXMLDOMElement** option);
  virtual HRESULT FindProperty(IXMLDOMElement* parent, const std::u16string& namespaceUri, const std::u16string& name,
                               IXMLDOMElement** property);
  virtual HRESULT FindScoredProperty(IXMLDOMElement* parent, const std::u16string& namespaceUri,
                                     const std::u16string& name, IXMLDOMElement** property);

 private:
  HRESULT CreateNamed(IXMLDOMNode* parent, const char16_t* kind, const std::u16string& namespaceUri,
                      const std::u16string& name, IXMLDOMElement** element);
  HRESULT FindNamed(IXMLDOMElement* parent, const char16_t* kind, const std::u16string& namespaceUri,
                    const std::u16string& name, IXMLDOMElement** element);
  void ReleaseAll();

  IXMLDOMDocument2* document_ = nullptr;
  IXMLDOMElement* root_ = nullptr;
  IMXNamespaceManager* namespaces_ = nullptr;
};

// The editor over a whole ticket or capabilities document.
class CPrintTicketEditor {
 public:
  // Null when the document object cannot be set up over `document`.
  static CPrintTicketEditor* Create(IXMLDOMDocument2* document, IPrintCoreHelper* helper);
  // True when the root had a feature of that name (its "name" attribute the QName) as a direct
  // child and it was taken out.
  bool RemoveFeature(const std::u16string& namespaceUri, const std::u16string& name);

 private:
  CPrintSchemaDocument document_;
};

}  // namespace Qvpf
