// What the XML objects share inside the library: the libxml2 document behind a DOM document and
// every node taken from it, and the makers of the objects.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/msxml.h"

namespace qv::xml {

struct DocCore {
  DocCore();
  ~DocCore();
  DocCore(const DocCore&) = delete;
  DocCore& operator=(const DocCore&) = delete;
  bool IsScratch(xmlNodePtr node) const;

  xmlDocPtr doc = nullptr;
  // Nodes made or taken out of the tree; freed with the document unless they went back in.
  std::vector<xmlNodePtr> detached;
  // The holders of detached attributes.
  std::vector<xmlNodePtr> scratches;
  // Trees replaced by loadXML, kept while nodes of them may be held.
  std::vector<xmlDocPtr> retired;
};

// Every node object of this library answers these (reached with dynamic_cast).
class NodeAccess {
 public:
  virtual xmlNodePtr XmlNode() const = 0;
  virtual DocCore* Core() const = 0;

 protected:
  ~NodeAccess() = default;
};

HRESULT MakeBstr(std::u16string_view text, BSTR* out);
HRESULT MakeBstrUtf8(const std::string& text, BSTR* out);
HRESULT WrapNode(const std::shared_ptr<DocCore>& core, xmlNodePtr node, IXMLDOMNode** out);
HRESULT MakeNodeList(const std::shared_ptr<DocCore>& core, std::vector<xmlNodePtr> nodes, IXMLDOMNodeList** out);
HRESULT MakeDocument(const std::shared_ptr<DocCore>& core, IXMLDOMDocument2** out);
HRESULT MakeNamespaceManager(IMXNamespaceManager** out);

}  // namespace qv::xml
