// Feeds arbitrary text to the DOM document's parser and walks whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/xml/msxml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IXMLDOMDocument2* document = nullptr;
  if (qv::xml::CreateXmlObject(CLSID_DOMDocument60, nullptr, IID_IXMLDOMDocument2,
                               reinterpret_cast<void**>(&document)) != S_OK)
    return 0;
  std::u16string text;
  // Pairs the bytes into UTF-16 units, low byte first: 3C 00 61 gives the single unit '<' and the
  // odd last byte is dropped. Testing i + 1 < size avoids size - 1, which would wrap round for
  // empty input.
  for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  BSTR source = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  document->loadXML(source, &loaded);
  SysFreeString(source);
  if (loaded == VARIANT_TRUE) {
    BSTR all = SysAllocString(u"*");
    IXMLDOMNodeList* list = nullptr;
    if (document->getElementsByTagName(all, &list) == S_OK) {
      LONG length = 0;
      list->get_length(&length);
      IXMLDOMNode* last = nullptr;
      // The list is in document order, so length - 1 is the last element of the tree. The test for
      // length keeps the index from becoming -1.
      if (length > 0 && list->get_item(length - 1, &last) == S_OK) {
        BSTR xml = nullptr;
        last->get_xml(&xml);
        SysFreeString(xml);
        last->Release();
      }
      list->Release();
    }
    SysFreeString(all);
  }
  document->Release();
  return 0;
}
