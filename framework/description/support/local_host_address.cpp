#include "framework/description/support/local_host_address.h"

#include "platform/kernel/modules.h"

namespace {

using WSAStartupProc = int (*)(WORD, WSADATA*);
using WSACleanupProc = int (*)();
using GetHostNameProc = int (*)(char*, int);
using GetHostByNameProc = hostent* (*)(const char*);
using InetNtoaProc = char* (*)(in_addr);
using InetAddrProc = unsigned long (*)(const char*);
using GetAddrInfoProc = int (*)(const char*, const char*, const ADDRINFOA*, ADDRINFOA**);
using GetNameInfoProc = int (*)(const sockaddr*, int, char*, DWORD, char*, DWORD, int);
using FreeAddrInfoProc = void (*)(ADDRINFOA*);

constexpr int kHostNameSize = 260;

// "Ws2_32" for the length of one query; every entry point must be there.
class SocketsLibrary {
 public:
  SocketsLibrary() : module_(LoadLibraryW(u"Ws2_32")) {}
  ~SocketsLibrary() {
    if (started_) cleanup_();
    if (module_) FreeLibrary(module_);
  }
  SocketsLibrary(const SocketsLibrary&) = delete;
  SocketsLibrary& operator=(const SocketsLibrary&) = delete;

  template <typename Proc>
  bool Find(const char* name, Proc* proc) {
    if (!module_) return false;
    *proc = reinterpret_cast<Proc>(GetProcAddress(module_, name));
    return *proc != nullptr;
  }
  // WSAStartup for version 2.2, which must be granted; the matching WSACleanup runs at the end.
  bool Start() {
    WSAStartupProc startup = nullptr;
    if (!Find("WSAStartup", &startup) || !Find("WSACleanup", &cleanup_)) return false;
    WSADATA data{};
    if (startup(MAKEWORD(2, 2), &data) != 0) return false;
    started_ = true;
    return data.wVersion == MAKEWORD(2, 2);
  }

 private:
  HMODULE module_;
  WSACleanupProc cleanup_ = nullptr;
  bool started_ = false;
};

bool Fail(std::string* address, WORD* error, WORD code) {
  if (address) address->clear();
  if (error) *error = code;
  return false;
}

bool Succeed(std::string* address, WORD* error, std::string text) {
  if (address) *address = std::move(text);
  if (error) *error = kHostAddressOk;
  return true;
}

}  // namespace

bool Qvpf::GetLocalIpv4Address(std::string* address, WORD* error) {
  SocketsLibrary sockets;
  WSAStartupProc startup = nullptr;
  WSACleanupProc cleanup = nullptr;
  GetHostNameProc getHostName = nullptr;
  GetHostByNameProc getHostByName = nullptr;
  InetNtoaProc inetNtoa = nullptr;
  InetAddrProc inetAddr = nullptr;
  if (!sockets.Find("WSAStartup", &startup) || !sockets.Find("WSACleanup", &cleanup) ||
      !sockets.Find("gethostname", &getHostName) || !sockets.Find("gethostbyname", &getHostByName) ||
      !sockets.Find("inet_ntoa", &inetNtoa) || !sockets.Find("inet_addr", &inetAddr)) {
    return Fail(address, error, kHostAddressNoLibrary);
  }
  if (!sockets.Start()) return Fail(address, error, kHostAddressStartupFailed);
  char hostName[kHostNameSize] = {};
  if (getHostName(hostName, kHostNameSize) != 0) return Fail(address, error, kHostAddressNoHostName);
  hostName[kHostNameSize - 1] = '\0';
  const hostent* host = getHostByName(hostName);
  if (!host) return Fail(address, error, kHostAddressNoHostEntry);

  // The first link-local (169.254.x.x) address waits in case nothing better comes; the first
  // other address that is not the loopback address is the answer.
  std::string setAside;
  std::string lastCandidate;
  bool anyCandidate = false;
  if (host->h_addr_list && host->h_length == 4) {
    for (char** entry = host->h_addr_list; *entry; ++entry) {
      in_addr addr{};
      const auto* bytes = reinterpret_cast<const unsigned char*>(*entry);
      addr.S_addr = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
      const char* dotted = inetNtoa(addr);
      if (!dotted) continue;
      const std::string text(dotted);
      const unsigned long parsed = inetAddr(dotted);
      const bool linkLocal = (parsed & 0xFF) == 169 && ((parsed >> 8) & 0xFF) == 254;
      if (linkLocal && setAside.empty()) {
        setAside = text;
        continue;
      }
      anyCandidate = true;
      lastCandidate = text;
      if (text != "127.0.0.1") return Succeed(address, error, text);
    }
  }
  if (!setAside.empty()) return Succeed(address, error, setAside);
  return Fail(address, error, anyCandidate ? kHostAddressLoopbackOnly : kHostAddressNone);
}

bool Qvpf::GetLocalIpv6Address(std::string* address, WORD* error) {
  SocketsLibrary sockets;
  WSAStartupProc startup = nullptr;
  WSACleanupProc cleanup = nullptr;
  GetHostNameProc getHostName = nullptr;
  GetAddrInfoProc getAddrInfo = nullptr;
  GetNameInfoProc getNameInfo = nullptr;
  FreeAddrInfoProc freeAddrInfo = nullptr;
  if (!sockets.Find("WSAStartup", &startup) || !sockets.Find("WSACleanup", &cleanup) ||
      !sockets.Find("gethostname", &getHostName) || !sockets.Find("getaddrinfo", &getAddrInfo) ||
      !sockets.Find("getnameinfo", &getNameInfo) || !sockets.Find("freeaddrinfo", &freeAddrInfo)) {
    return Fail(address, error, kHostAddressNoLibrary);
  }
  if (!sockets.Start()) return Fail(address, error, kHostAddressStartupFailed);
  char hostName[kHostNameSize] = {};
  if (getHostName(hostName, kHostNameSize) != 0) return Fail(address, error, kHostAddressNoHostName);
  hostName[kHostNameSize - 1] = '\0';

  ADDRINFOA hints{};
  hints.ai_flags = AI_PASSIVE;
  hints.ai_family = AF_UNSPEC;
  ADDRINFOA* results = nullptr;
  if (getAddrInfo(hostName, nullptr, &hints, &results) != 0) return Fail(address, error, kHostAddressAddrInfoFailed);

  // Link-local addresses (fe80::/16 by their first two bytes) wait in case nothing better comes;
  // fe80::1 and fe80::ffff:ffff:fffd are never taken. The first other address that is not the
  // loopback address is the answer.
  std::string chosen;
  std::string setAside;
  bool specialSeen = false;
  bool anyCandidate = false;
  for (const ADDRINFOA* result = results; result; result = result->ai_next) {
    if (result->ai_family != AF_INET6 || !result->ai_addr || result->ai_addrlen < sizeof(sockaddr_in6)) continue;
    char text[NI_MAXHOST] = {};
    if (getNameInfo(result->ai_addr, static_cast<int>(result->ai_addrlen), text, NI_MAXHOST, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
      continue;
    }
    text[NI_MAXHOST - 1] = '\0';
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(result->ai_addr);
    const std::string numeric(text);
    if (in6->sin6_addr[0] == 0xFE && in6->sin6_addr[1] == 0x80) {
      if (!setAside.empty()) continue;
      if (numeric == "fe80::1" || numeric == "fe80::ffff:ffff:fffd") {
        specialSeen = true;
        continue;
      }
      setAside = numeric;
      continue;
    }
    anyCandidate = true;
    if (numeric != "::1") {
      chosen = numeric;
      break;
    }
  }
  freeAddrInfo(results);
  if (chosen.empty()) {
    if (!setAside.empty()) {
      chosen = setAside;
    } else {
      return Fail(address, error, anyCandidate || specialSeen ? kHostAddressLoopbackOnly : kHostAddressNone);
    }
  }

  // The chosen text, read back as a numeric address, gives the 16 bytes.
  ADDRINFOA numericHints{};
  numericHints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  numericHints.ai_family = AF_INET6;
  ADDRINFOA* resolved = nullptr;
  if (getAddrInfo(chosen.c_str(), nullptr, &numericHints, &resolved) != 0 || !resolved) {
    return Fail(address, error, kHostAddressAddrInfoFailed);
  }
  std::string hex;
  if (resolved->ai_addr && resolved->ai_addrlen >= sizeof(sockaddr_in6)) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(resolved->ai_addr);
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::uint8_t byte : in6->sin6_addr) {
      hex.push_back(kHex[byte >> 4]);
      hex.push_back(kHex[byte & 0xF]);
    }
  }
  freeAddrInfo(resolved);
  if (hex.empty()) return Fail(address, error, kHostAddressAddrInfoFailed);
  return Succeed(address, error, hex);
}
