// The settings services the render engine reaches through its record's back pointer: every one
// takes the per-PDEV object (the RenderPdevOwner the record points at) first and answers 0 when it
// or its device model is missing. Texts go into the caller's buffer whole: a buffer too small for
// the text and its terminator fails with 0 and is left empty, never cut or overrun.
#pragma once

#include <cstring>
#include <string>

#include "platform/base/win_types.h"
#include "render/engine/render_pdev.h"

namespace Qvpf {
class CDeviceModelMgrDdm;
class COemPDEVUni;
}  // namespace Qvpf

// The per-PDEV object behind a back pointer, and its model; null when missing.
Qvpf::COemPDEVUni* BridgePdev(RenderPdevOwner* owner);
Qvpf::CDeviceModelMgrDdm* BridgeModel(RenderPdevOwner* owner);
// The same through the render engine's record.
RenderPdevOwner* RecordOwner(const RenderPdev* record);

// The feature's current option keyword.
BOOL GetFeatureValueText(RenderPdevOwner* owner, LPCSTR feature, DWORD size, LPSTR buffer);
// The description's device-attribute text of a keyword (e.g. "*CapSupport_JBA:").
BOOL GetDescriptionKeywordText(RenderPdevOwner* owner, LPCSTR keyword, DWORD size, LPSTR buffer);
// The feature's display name without accelerator marks; `chars` in characters.
BOOL GetFeatureDisplayNameW(RenderPdevOwner* owner, LPCSTR feature, DWORD chars, LPWSTR buffer);
// The display name of the feature's current option.
BOOL GetCurrentOptionDisplayNameW(RenderPdevOwner* owner, LPCSTR feature, DWORD chars, LPWSTR buffer);
// The first value of a feature keyword (e.g. "*MinValue:").
BOOL GetFeatureKeywordText(RenderPdevOwner* owner, LPCSTR feature, LPCSTR keyword, DWORD size, LPSTR buffer);
// The option's "*MaxLength:" as a decimal number.
BOOL GetFeatureMaxLength(RenderPdevOwner* owner, LPCSTR feature, LPCSTR option, DWORD* length);
// 1 when the feature keyword's value list holds `word` exactly.
BOOL HasFeatureKeywordValue(RenderPdevOwner* owner, LPCSTR feature, LPCSTR keyword, LPCSTR word);
// A numbered attribute through the model's DEVMODE adapter for its id: set, read as a number, read
// as a text the model keeps. 1 on success; a read whose adapter succeeds without giving a value
// is 0 (the model has none).
BOOL SetDeviceModelAttribute(RenderPdevOwner* owner, DWORD id, LONG value);
BOOL GetDeviceModelAttribute(RenderPdevOwner* owner, DWORD id, LONG* value);
BOOL GetDeviceModelAttributeText(RenderPdevOwner* owner, DWORD id, LPCWSTR* text);
// The printer's per-user registry base path ("Software\" + "*RegSubKey:", or the driver's default
// key without it) followed by '\'; `chars` in characters. 0 when the printer's description cannot
// be read.
BOOL GetUserRegistryPath(RenderPdevOwner* owner, HANDLE printer, DWORD chars, LPWSTR buffer);

// The first values of the feature's "*MinValue:" and "*MaxValue:" as decimal numbers; 1, or 0 (the
// outputs untouched) when either is missing.
BOOL GetFeatureMinMax(RenderPdevOwner* owner, LPCSTR feature, LONG* minimum, LONG* maximum);

// A text into a caller's buffer of `size` units, whole with its terminator; a buffer too small is
// left empty and the answer is 0.
template <typename Char>
inline BOOL CopyWhole(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
  if (!buffer || size == 0) return FALSE;
  if (text.size() >= size) {
    buffer[0] = Char{};
    return FALSE;
  }
  std::memcpy(buffer, text.data(), text.size() * sizeof(Char));
  buffer[text.size()] = Char{};
  return TRUE;
}
