// The outside accounting tool as its callers see it: an in-process COM class with one interface
// of four own methods after IUnknown's.
#pragma once

#include <cstddef>

#include "platform/com/unknown.h"

namespace qv::outside {

// {F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}
inline constexpr CLSID kAccountToolClass = {
    0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
// {F8CEAD2F-BF3E-4DA0-A961-297414CFCA4C}
inline constexpr IID kAccountToolInterface = {
    0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};

inline constexpr std::size_t kAccountAnswerBytes = 1024;
// The longest rule list the tool reads: a list not closed within it is refused.
inline constexpr std::size_t kAccountRulesMaxBytes = 1024;

struct IAccountTool : IUnknown {
  // The number written in string 8308 of the printer library.
  virtual HRESULT SetPrinterNumber(LONG number) = 0;
  virtual HRESULT Reserved() = 0;  // E_NOTIMPL
  // A field's rules: NUL-terminated 8-bit texts closed by an empty one. The call carries no length,
  // so the caller must close the list: one without its closing empty text is read past its end
  // (up to kAccountRulesMaxBytes), which no tool can detect.
  virtual HRESULT SetFieldRules(LPCSTR field, LPCSTR rules) = 0;
  // S_OK with "KEY=VALUE" texts, each NUL-terminated, closed by an empty one, in the 1024-byte
  // `answer`; S_FALSE (1) when the user cancelled.
  virtual HRESULT Ask(HWND owner, LPCSTR key, LPSTR answer) = 0;

 protected:
  ~IAccountTool() = default;
};

}  // namespace qv::outside
