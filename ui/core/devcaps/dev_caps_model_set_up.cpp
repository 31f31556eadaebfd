/*
 * Copies a caller's DEVMODE and its private part into one owned buffer, and prepares a device
 * model in a fixed order: handles and DEVMODE parts, description, initialisation, then settings.
 * Public and Private return views into that buffer, valid only while it lives and is not resized.
 */
#include "ui/core/devcaps/dev_caps_model_set_up.h"

#include <algorithm>
#include <cstdint>

#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {

DevCapsDevmode DevCapsDevmode::Copy(const DEVMODEW* publicDevmode, std::span<const BYTE> privatePart) {
  DevCapsDevmode copy;
  const auto* publicBytes = reinterpret_cast<const BYTE*>(publicDevmode);
  if (publicDevmode) {
    // The public part includes the driver's extra bytes, so the caller's block must really span
    // both sizes.
    copy.publicSize = std::size_t{publicDevmode->dmSize} + publicDevmode->dmDriverExtra;
    copy.bytes.assign(publicBytes, publicBytes + copy.publicSize);
  }
  copy.privateSize = privatePart.size();
  // Compared as addresses: the part may lie in another buffer altogether.
  const auto from = reinterpret_cast<std::uintptr_t>(publicBytes);
  const auto part = reinterpret_cast<std::uintptr_t>(privatePart.data());
  // Sizes are compared before the subtraction so that it cannot wrap. With 220 public bytes plus
  // 1000 extra and a 1000-byte part at offset 220, 220 <= 220 holds and the part is shared, not
  // duplicated: a write through one view shows in the other.
  const bool inside = publicDevmode && !privatePart.empty() && privatePart.size() <= copy.publicSize && part >= from &&
                      part - from <= copy.publicSize - privatePart.size();
  if (inside) {
    copy.privateAt = part - from;
  } else {
    copy.privateAt = copy.bytes.size();
    copy.bytes.insert(copy.bytes.end(), privatePart.begin(), privatePart.end());
  }
  return copy;
}

DEVMODEW* DevCapsDevmode::Public() {
  if (!publicSize || publicSize > bytes.size()) return nullptr;
  return reinterpret_cast<DEVMODEW*>(bytes.data());
}

std::span<BYTE> DevCapsDevmode::Private() {
  if (!privateSize || privateAt > bytes.size()) return {};
  // Clipped to the bytes really held, should the buffer have been shortened.
  return std::span<BYTE>(bytes).subspan(privateAt, std::min(privateSize, bytes.size() - privateAt));
}

HRESULT SetUpPlugInModel(CDeviceModelMgr& model, std::span<BYTE> privatePart, CDeviceDescription_PlugIn* description) {
  // Checked first, so a missing description leaves the model untouched.
  if (!description) return E_FAIL;
  model.SetPrivateDevmode(privatePart);
  model.SetDescription(description);
  return model.Initialize(1);
}

HRESULT SetModelUpForQuestion(CDeviceModelMgr& model, HANDLE printer, DEVMODEW* publicDevmode,
                              std::span<BYTE> privatePart, CDeviceDescription_PlugIn* description,
                              const std::function<void()>& beforeSettingsRead) {
  if (printer) model.SetPrinterHandle(printer);
  if (publicDevmode) model.SetPublicDevmode(publicDevmode);
  const HRESULT result = SetUpPlugInModel(model, privatePart, description);
  // Success codes other than S_OK also stop here, before the hook and the settings.
  if (result != S_OK) return result;
  // Runs on an initialised model whose settings are not yet loaded by this function.
  if (beforeSettingsRead) beforeSettingsRead();
  model.LoadSettings(printer, 0, false, false);
  return S_OK;
}

}  // namespace Qvpf
