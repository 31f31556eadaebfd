// The namespace manager (msxml.h): a stack of contexts of (prefix, URI) declarations.
#include <atomic>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/utf.h"
#include "platform/com/single_interface_object.h"
#include "platform/xml/xml_internal.h"

namespace qv::xml {
namespace {

using Declarations = std::vector<std::pair<std::u16string, std::u16string>>;

constexpr char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";

// A null text, which is how libxml2 stores the prefix of a default namespace, becomes the empty
// string, as does text that does not convert.
std::u16string Wide(const xmlChar* text) {
  std::u16string out;
  if (text && !TryUtf8ToUtf16(reinterpret_cast<const char*>(text), out)) out.clear();
  return out;
}

// Puts `text` into the caller's buffer by the rule of msxml.h.
HRESULT Answer(const std::u16string& text, WCHAR* buffer, int* cch) {
  if (!cch) return E_POINTER;
  const int needed = static_cast<int>(text.size()) + 1;
  if (!buffer) {
    *cch = needed;
    return S_OK;
  }
  // On entry *cch is the capacity, on success the length without the terminator. "urn:c" needs 6:
  // a capacity of 5 is refused and becomes 6, a capacity of 6 succeeds and becomes 5. Callers must
  // set it again before reusing the buffer.
  if (*cch < needed) {
    *cch = needed;
    return E_INVALIDARG;
  }
  std::char_traits<char16_t>::copy(buffer, text.data(), text.size());
  buffer[text.size()] = u'\0';
  *cch = static_cast<int>(text.size());
  return S_OK;
}

HRESULT NotFound(WCHAR* buffer, int* cch) {
  if (!cch) return E_POINTER;
  if (buffer && *cch > 0) buffer[0] = u'\0';
  *cch = 0;
  return S_FALSE;
}

// Keeps a prefix unique within the list. A repeated prefix gets its new URI in place and keeps its
// old position, which is the order that getPrefix counts its index in.
void Declare(Declarations& context, std::u16string prefix, std::u16string uri) {
  for (auto& [p, u] : context) {
    if (p == prefix) {
      u = std::move(uri);
      return;
    }
  }
  context.emplace_back(std::move(prefix), std::move(uri));
}

class NamespaceManager final : public qv::CSingleInterfaceObject<IMXNamespaceManager, IID_IMXNamespaceManager> {
 public:
  // The base context. popContext refuses to remove it, so contexts_ is never empty and back() in
  // declarePrefix has something to return.
  NamespaceManager() { contexts_.push_back({{u"xml", kXmlNamespace}}); }

  HRESULT pushContext() override {
    contexts_.emplace_back();
    return S_OK;
  }

  HRESULT pushNodeContext(IXMLDOMNode* node, VARIANT_BOOL deep) override {
    auto* access = node ? dynamic_cast<NodeAccess*>(node) : nullptr;
    if (!access) return E_INVALIDARG;
    std::vector<xmlNodePtr> chain;
    // The climb ends at the document node, which is not an element. For an attribute or a document
    // it takes no step, and an empty context is pushed.
    for (xmlNodePtr n = access->XmlNode(); n && n->type == XML_ELEMENT_NODE; n = n->parent) {
      chain.push_back(n);
      if (!deep) break;
    }
    Declarations context;
    // From the outermost down, so that nearer declarations win.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      for (xmlNsPtr ns = (*it)->nsDef; ns; ns = ns->next) Declare(context, Wide(ns->prefix), Wide(ns->href));
    // The whole chain goes into one context, so a single popContext undoes a deep push too.
    contexts_.push_back(std::move(context));
    return S_OK;
  }

  HRESULT popContext() override {
    if (contexts_.size() <= 1) return E_FAIL;
    contexts_.pop_back();
    return S_OK;
  }

  HRESULT declarePrefix(const WCHAR* prefix, const WCHAR* namespaceURI) override {
    if (!namespaceURI) return E_INVALIDARG;
    Declare(contexts_.back(), prefix ? prefix : u"", namespaceURI);
    return S_OK;
  }

  HRESULT getPrefix(const WCHAR* namespaceURI, LONG index, WCHAR* prefix, int* cchPrefix) override {
    if (!namespaceURI || index < 0) return E_INVALIDARG;
    LONG seen = 0;
    // The contexts are merged before the search so that a hidden declaration does not count. With
    // a and b both urn:a below and a redeclared as urn:c above, index 0 for urn:a answers b.
    const Declarations scope = Scope();
    for (const auto& [p, u] : scope) {
      if (u != namespaceURI) continue;
      if (seen++ == index) return Answer(p, prefix, cchPrefix);
    }
    return NotFound(prefix, cchPrefix);
  }

  HRESULT getURI(const WCHAR* prefix, IXMLDOMNode* contextNode, WCHAR* uri, int* cchUri) override {
    const std::u16string wanted = prefix ? prefix : u"";
    if (contextNode) {
      auto* access = dynamic_cast<NodeAccess*>(contextNode);
      if (!access) return E_INVALIDARG;
      std::string utf8;
      if (!TryUtf16ToUtf8(wanted, utf8)) return E_INVALIDARG;
      xmlNodePtr node = access->XmlNode();
      // Searches the tree from the node upwards and ignores the contexts of the manager. libxml2
      // takes a null prefix, not an empty one, to mean the default namespace.
      xmlNsPtr ns = xmlSearchNs(node->doc, node,
                                wanted.empty() ? nullptr : reinterpret_cast<const xmlChar*>(utf8.c_str()));
      if (!ns) return NotFound(uri, cchUri);
      return Answer(Wide(ns->href), uri, cchUri);
    }
    for (const auto& [p, u] : Scope())
      if (p == wanted) return Answer(u, uri, cchUri);
    return NotFound(uri, cchUri);
  }

 private:
  ~NamespaceManager() = default;

  // Every context from the base up, later declarations of a prefix replacing earlier ones.
  Declarations Scope() const {
    Declarations scope;
    for (const auto& context : contexts_)
      for (const auto& [p, u] : context) Declare(scope, p, u);
    return scope;
  }

  std::vector<Declarations> contexts_;
};

}  // namespace

HRESULT MakeNamespaceManager(IMXNamespaceManager** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) NamespaceManager();
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace qv::xml
