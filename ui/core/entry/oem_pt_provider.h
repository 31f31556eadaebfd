// COemPTProvider: the print-ticket provider the class factory makes for IPrintOemPrintTicketProvider.
// It does three things: a DEVMODE converted from a print ticket is marked with the core helper's
// SetOptions ("IsSetByPrintTicket", "True"); on the Unidrv core, tickets and capabilities lose the
// features psk:JobNUpAllDocumentsContiguously and the driver's own JobIsSetByPrintTicket; and it
// declares the driver's private namespace. Everything else is answered neutrally. Each conversion
// builds and frees its own document object; no lock is taken.
#pragma once

#include "framework/description/support/com_unknown.h"
#include "platform/coredriver/core_helper.h"
#include "platform/coredriver/oem_pt_provider.h"

namespace Qvpf {

// The driver's private Print Schema namespace: BindPrinter and QueryDeviceDefaultNamespace answer it,
// and it holds "JobIsSetByPrintTicket".
inline constexpr const char16_t* kPrivateNamespace = u"urn:qvdriver:printschema:private:2026";
inline constexpr const char16_t* kJobIsSetByPrintTicket = u"JobIsSetByPrintTicket";

class COemPTProvider : public CComUnknown<IPrintOemPrintTicketProvider, IID_IPrintOemPrintTicketProvider> {
 public:
  COemPTProvider();
  COemPTProvider(const COemPTProvider&) = delete;
  COemPTProvider& operator=(const COemPTProvider&) = delete;


  HRESULT GetSupportedVersions(HANDLE printer, INT** versions, INT* count) override;
  HRESULT BindPrinter(HANDLE printer, INT version, OEMPTOPTS* options, INT* namespaceCount, BSTR** namespaces) override;
  HRESULT PublishPrintTicketHelperInterface(IUnknown* helper) override;
  HRESULT QueryDeviceDefaultNamespace(BSTR* namespaceUri) override;
  HRESULT ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG devmodeSize, DEVMODEW* devmode,
                                      ULONG privateSize, PVOID privatePart) override;
  HRESULT ConvertDevModeToPrintTicket(ULONG devmodeSize, DEVMODEW* devmode, ULONG privateSize, PVOID privatePart,
                                      IXMLDOMDocument2* ticket) override;
  HRESULT CompletePrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities) override;
  HRESULT ExpandIntentOptions(IXMLDOMDocument2* ticket) override;
  HRESULT ValidatePrintTicket(IXMLDOMDocument2* ticket) override;

  // For tests: what the provider holds.
  HANDLE Printer() const { return printer_; }
  IPrintCoreHelper* CoreHelper() const { return coreHelper_; }
  bool IsPScript() const { return pscript_ != 0; }

 private:
  virtual ~COemPTProvider();
  // The two features the Unidrv core would publish, taken out of the document's root.
  void RemoveUnidrvFeatures(IXMLDOMDocument2* document);

  HANDLE printer_ = nullptr;
  IPrintCoreHelper* coreHelper_ = nullptr;  // IPrintCoreHelperUni or IPrintCoreHelperPS
  BYTE pscript_ = 0;
};

}  // namespace Qvpf
