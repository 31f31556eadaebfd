// The print-ticket provider interface the core drivers' print-ticket service calls on a
// user-interface plug-in, in its slot order (the three IUnknown slots, then GetSupportedVersions ...
// ValidatePrintTicket), with its results.
#pragma once

#include "platform/base/devmode.h"
#include "platform/com/com.h"
#include "platform/xml/msxml.h"

// {BCF5E011-F60A-49FF-AB2F-E06F4ABDF281}
inline constexpr IID IID_IPrintOemPrintTicketProvider = {
    0xBCF5E011, 0xF60A, 0x49FF, {0xAB, 0x2F, 0xE0, 0x6F, 0x4A, 0xBD, 0xF2, 0x81}};

// ValidatePrintTicket: the ticket holds no conflict.
inline constexpr HRESULT S_NO_CONFLICT = static_cast<HRESULT>(0x00040001);
// BindPrinter: the print-ticket version is not one the provider supports.
inline constexpr HRESULT E_VERSION_NOT_SUPPORTED = static_cast<HRESULT>(0x80040001u);

using OEMPTOPTS = DWORD;

struct IPrintOemPrintTicketProvider : IUnknown {
  // A CoTaskMemAlloc'ed array of the versions, and its count.
  virtual HRESULT GetSupportedVersions(HANDLE printer, INT** versions, INT* count) = 0;
  // The namespaces the provider adds: a CoTaskMemAlloc'ed array of BSTRs, and their count.
  virtual HRESULT BindPrinter(HANDLE printer, INT version, OEMPTOPTS* options, INT* namespaceCount,
                              BSTR** namespaces) = 0;
  virtual HRESULT PublishPrintTicketHelperInterface(IUnknown* helper) = 0;
  virtual HRESULT QueryDeviceDefaultNamespace(BSTR* namespaceUri) = 0;
  virtual HRESULT ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG devmodeSize, DEVMODEW* devmode,
                                              ULONG privateSize, PVOID privatePart) = 0;
  virtual HRESULT ConvertDevModeToPrintTicket(ULONG devmodeSize, DEVMODEW* devmode, ULONG privateSize,
                                              PVOID privatePart, IXMLDOMDocument2* ticket) = 0;
  virtual HRESULT CompletePrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities) = 0;
  virtual HRESULT ExpandIntentOptions(IXMLDOMDocument2* ticket) = 0;
  virtual HRESULT ValidatePrintTicket(IXMLDOMDocument2* ticket) = 0;

 protected:
  ~IPrintOemPrintTicketProvider() = default;
};
