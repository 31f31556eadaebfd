// Treats arbitrary bytes as a DEVMODE of exactly that many bytes: every public-DEVMODE field is read
// and written through the public model, which must stay inside the buffer whatever dmSize claims.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/description/model/device_model_public.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  const DWORD length = static_cast<DWORD>(bytes.size());
  Qvpf::CDeviceModel_public model(nullptr);
  // The option texts written are taken from the input's first bytes.
  const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 40));
  for (const auto& field : Qvpf::PublicDevmodeFields()) {
    LPCSTR option = nullptr;
    if (model.GetOptionFromDevmode(devmode, length, field.feature, &option) == S_OK) (void)std::string(option);
    const std::string value = field.options.empty() ? text.c_str() : field.options.back().name;
    PRINT_FEATURE_OPTION pair = {field.feature, value.c_str()};
    DWORD result = 0;
    model.SetOptionInDevmode(devmode, length, &pair, &result);
  }
  return 0;
}
