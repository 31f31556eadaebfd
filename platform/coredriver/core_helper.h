// The helper interfaces that the two core drivers hand to their plug-ins: IPrintCoreHelperUni on
// the Unidrv host, IPrintCoreHelperPS on the PScript5 host, with the feature/option calls and (on
// PScript5) the attribute calls.
#pragma once

#include <stdexcept>

#include "platform/base/devmode.h"
#include "platform/com/unknown.h"
#include "platform/coredriver/oem_ids.h"

struct PRINT_FEATURE_OPTION {
  LPCSTR pszFeature;
  LPCSTR pszOption;
};

enum EATTRIBUTE_DATATYPE : DWORD {
  kADT_UNKNOWN = 0,
  kADT_BOOL = 1,
  kADT_INT = 2,
  kADT_LONG = 3,
  kADT_DWORD = 4,
  kADT_ASCII = 5,
  kADT_UNICODE = 6,
  kADT_BINARY = 7,
  kADT_SIZE = 8,
  kADT_RECT = 9,
  kADT_CUSTOMSIZEPARAMS = 10,
};

inline constexpr DWORD SETOPTIONS_RESULT_NO_CONFLICT = 0;
inline constexpr DWORD SETOPTIONS_RESULT_CONFLICT_RESOLVED = 1;
inline constexpr DWORD SETOPTIONS_RESULT_CONFLICT_REMAINED = 2;

// Every pointer a helper answers (names, option texts, attribute data) stays valid and owned by the
// helper until it is released.
struct IPrintCoreHelper : IUnknown {
  // The option of a feature in `devmode` (cbSize bytes), or in the core's current settings when
  // `devmode` is null.
  virtual HRESULT GetOption(const DEVMODEW* devmode, DWORD cbSize, LPCSTR feature, LPCSTR* option) = 0;
  // Sets the pairs in `devmode` (or the current settings when null), all or nothing. With
  // `resolveConflicts` the core changes other features that the new options rule out.
  virtual HRESULT SetOptions(DEVMODEW* devmode, DWORD cbSize, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                             DWORD cPairs, DWORD* pairsWritten, DWORD* result) = 0;
  virtual HRESULT EnumFeatures(LPCSTR** features, DWORD* count) = 0;
  virtual HRESULT EnumOptions(LPCSTR feature, LPCSTR** options, DWORD* count) = 0;
  virtual HRESULT GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) = 0;
  virtual HRESULT SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) = 0;
  // Makes one of the XML classes (platform/xml/msxml.h: the DOM document and the namespace
  // manager) for the plug-in and asks it for `riid`.
  virtual HRESULT CreateInstanceOfMSXMLObject(REFCLSID rclsid, IUnknown* outer, DWORD clsContext, REFIID riid,
                                              LPVOID* ppv) = 0;

 protected:
  ~IPrintCoreHelper() = default;
};

struct IPrintCoreHelperUni : IPrintCoreHelper {
 protected:
  ~IPrintCoreHelperUni() = default;
};

struct IPrintCoreHelperPS : IPrintCoreHelper {
  virtual HRESULT GetBaseAttribute(LPCSTR attribute, DWORD* dataType, BYTE** data, DWORD* size) = 0;
  virtual HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* dataType, BYTE** data, DWORD* size) = 0;
  virtual HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* dataType, BYTE** data,
                                     DWORD* size) = 0;

 protected:
  ~IPrintCoreHelperPS() = default;
};

namespace qv {

// What an access violation inside the core driver becomes here: the callers that guard core calls
// catch exactly this type, as the driver guards them with a structured exception handler.
class AccessViolation : public std::runtime_error {
 public:
  explicit AccessViolation(const std::string& where) : std::runtime_error("access violation in " + where) {}
};

// Runs a core-driver call under the driver's guard: an access violation inside the core answers
// E_FAIL; any other exception passes on.
template <class Call>
HRESULT GuardCoreCall(Call&& call) {
  try {
    return call();
  } catch (const AccessViolation&) {
    return E_FAIL;
  }
}

}  // namespace qv
