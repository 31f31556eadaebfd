// New unique identifiers: UuidCreate and the text form of the RPC library.
#pragma once

#include "platform/base/guid.h"
#include "platform/base/win_types.h"

using UUID = GUID;
using RPC_STATUS = LONG;
using RPC_WSTR = char16_t*;

inline constexpr RPC_STATUS RPC_S_OK = 0;
inline constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
inline constexpr RPC_STATUS RPC_S_INVALID_ARG = 87;

// A random (version 4) UUID; RPC_S_OK.
RPC_STATUS UuidCreate(UUID* Uuid);
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case, without braces, in a text the caller frees
// with RpcStringFreeW.
RPC_STATUS UuidToStringW(const UUID* Uuid, RPC_WSTR* StringUuid);
// Frees the text and sets the pointer to null.
RPC_STATUS RpcStringFreeW(RPC_WSTR* String);
