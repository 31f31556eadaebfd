#include "platform/kernel/uuid.h"

#include <algorithm>
#include <new>
#include <random>
#include <string>

#include "platform/base/wtext.h"

RPC_STATUS UuidCreate(UUID* Uuid) {
  if (!Uuid) return RPC_S_INVALID_ARG;
  std::random_device random;  // the system's entropy source
  BYTE bytes[16];
  for (int i = 0; i < 16; i += 4) {
    std::uint32_t word = random();
    for (int j = 0; j < 4; ++j) bytes[i + j] = static_cast<BYTE>(word >> (8 * j));
  }
  Uuid->Data1 = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
  Uuid->Data2 = static_cast<WORD>(bytes[4] | (bytes[5] << 8));
  Uuid->Data3 = static_cast<WORD>(((bytes[6] | (bytes[7] << 8)) & 0x0FFF) | 0x4000);  // version 4
  std::copy(bytes + 8, bytes + 16, Uuid->Data4);
  Uuid->Data4[0] = static_cast<BYTE>((Uuid->Data4[0] & 0x3F) | 0x80);  // the RFC 4122 variant
  return RPC_S_OK;
}

RPC_STATUS UuidToStringW(const UUID* Uuid, RPC_WSTR* StringUuid) {
  if (!Uuid || !StringUuid) return RPC_S_INVALID_ARG;
  std::u16string braced = qv::ToLower(qv::GuidToString(*Uuid));
  std::u16string text = braced.substr(1, braced.size() - 2);
  auto* copy = new (std::nothrow) char16_t[text.size() + 1];
  if (!copy) return RPC_S_OUT_OF_MEMORY;
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = 0;
  *StringUuid = copy;
  return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* String) {
  if (!String) return RPC_S_INVALID_ARG;
  delete[] * String;
  *String = nullptr;
  return RPC_S_OK;
}
