// The local host's IPv4 and IPv6 address, asked of the Windows Sockets library "Ws2_32", which is
// loaded by name for the length of one call. The structures below are the shapes of the few
// Windows Sockets calls used, for the library's entry points found with GetProcAddress.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/win_types.h"

// Results of the address queries.
inline constexpr WORD kHostAddressOk = 0;
inline constexpr WORD kHostAddressStartupFailed = 5;     // WSAStartup failed or did not grant 2.2
inline constexpr WORD kHostAddressNoHostName = 6;        // gethostname failed
inline constexpr WORD kHostAddressNoHostEntry = 7;       // gethostbyname failed
inline constexpr WORD kHostAddressNoLibrary = 8;         // "Ws2_32" or one of its entry points missing
inline constexpr WORD kHostAddressNone = 9;              // no usable address
inline constexpr WORD kHostAddressLoopbackOnly = 10;     // only the loopback address
inline constexpr WORD kHostAddressAddrInfoFailed = 113;  // getaddrinfo failed

namespace Qvpf {

// True with the dotted address text, or false with an empty text and the code.
bool GetLocalIpv4Address(std::string* address, WORD* error);
// True with the 16 address bytes as 32 lower-case hexadecimal digits, or false with an empty text
// and the code.
bool GetLocalIpv6Address(std::string* address, WORD* error);

}  // namespace Qvpf

// Windows Sockets shapes.
inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};

struct in_addr {
  std::uint32_t S_addr;  // network byte order
};

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};

struct sockaddr {
  std::uint16_t sa_family;
  char sa_data[14];
};

struct sockaddr_in6 {
  std::int16_t sin6_family;
  std::uint16_t sin6_port;
  std::uint32_t sin6_flowinfo;
  std::uint8_t sin6_addr[16];
  std::uint32_t sin6_scope_id;
};

struct ADDRINFOA {
  int ai_flags;
  int ai_family;
  int ai_socktype;
  int ai_protocol;
  std::size_t ai_addrlen;
  char* ai_canonname;
  sockaddr* ai_addr;
  ADDRINFOA* ai_next;
};

inline constexpr int AF_UNSPEC = 0;
inline constexpr int AF_INET = 2;
inline constexpr int AF_INET6 = 23;
inline constexpr int AI_PASSIVE = 0x01;
inline constexpr int AI_NUMERICHOST = 0x04;
inline constexpr int NI_NUMERICHOST = 0x02;
inline constexpr int NI_MAXHOST = 1025;
