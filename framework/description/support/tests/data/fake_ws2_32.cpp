// Stands in for the Windows Sockets library: answers the host's addresses from a script that the
// test sets with FakeWs2Configure, and counts what was started or handed out and not returned.
// The partial build leaves out WSACleanup (a name the host's C library does not have, so that the
// lookup cannot find another library's function of that name).
#include <cstdint>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "framework/description/support/local_host_address.h"

// The host's own text conversions (family 2 is IPv4, 10 IPv6 on this host).
extern "C" int inet_pton(int family, const char* text, void* address);
extern "C" const char* inet_ntop(int family, const void* address, char* text, unsigned int size);

namespace {

std::vector<std::string> g_v4;
std::vector<std::string> g_v6;
std::string g_fail;
int g_outstanding = 0;
std::vector<in_addr> g_v4Bytes;
std::vector<char*> g_v4List;
hostent g_host{};
char g_ntoa[16];

std::vector<std::string> Split(const char* text) {
  std::vector<std::string> items;
  if (!text || !*text) return items;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) items.push_back(item);
  return items;
}

struct Node {
  ADDRINFOA info;
  sockaddr_in6 address;
};

}  // namespace

extern "C" {

void FakeWs2Configure(const char* v4, const char* v6, const char* fail) {
  g_v4 = Split(v4);
  g_v6 = Split(v6);
  g_fail = fail ? fail : "";
}

int FakeWs2Outstanding() { return g_outstanding; }

int WSAStartup(WORD version, WSADATA* data) {
  if (g_fail == "startup") return 10091;
  std::memset(data, 0, sizeof *data);
  data->wVersion = g_fail == "version" ? MAKEWORD(1, 1) : version;
  data->wHighVersion = MAKEWORD(2, 2);
  ++g_outstanding;
  return 0;
}

#ifndef QV_FAKE_WS2_PARTIAL
int WSACleanup() {
  --g_outstanding;
  return 0;
}
#endif

int gethostname(char* name, int size) {
  if (g_fail == "hostname" || size < 8) return -1;
  std::strcpy(name, "qvhost");
  return 0;
}

hostent* gethostbyname(const char* name) {
  if (g_fail == "hostbyname" || std::strcmp(name, "qvhost") != 0) return nullptr;
  g_v4Bytes.assign(g_v4.size(), in_addr{});
  g_v4List.clear();
  for (std::size_t i = 0; i < g_v4.size(); ++i) {
    inet_pton(2, g_v4[i].c_str(), &g_v4Bytes[i]);
    g_v4List.push_back(reinterpret_cast<char*>(&g_v4Bytes[i]));
  }
  g_v4List.push_back(nullptr);
  g_host = hostent{const_cast<char*>("qvhost"), nullptr, 2, 4, g_v4List.data()};
  return &g_host;
}

char* inet_ntoa(in_addr address) {
  inet_ntop(2, &address, g_ntoa, sizeof g_ntoa);
  return g_ntoa;
}

unsigned long inet_addr(const char* text) {
  in_addr address{};
  return inet_pton(2, text, &address) == 1 ? address.S_addr : 0xFFFFFFFFul;
}

int getnameinfo(const sockaddr* address, int length, char* host, DWORD hostSize, char*, DWORD, int flags) {
  if (flags != NI_NUMERICHOST || length < static_cast<int>(sizeof(sockaddr_in6)) || address->sa_family != AF_INET6) {
    return 10022;
  }
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
  return inet_ntop(10, in6->sin6_addr, host, hostSize) ? 0 : 10022;
}

int getaddrinfo(const char* node, const char*, const ADDRINFOA* hints, ADDRINFOA** result) {
  std::vector<std::string> texts;
  if (hints->ai_flags & AI_NUMERICHOST) {
    if (g_fail == "numeric" || hints->ai_family != AF_INET6) return 11001;
    texts.push_back(node);
  } else {
    if (g_fail == "addrinfo" || std::strcmp(node, "qvhost") != 0 || hints->ai_flags != AI_PASSIVE) return 11001;
    texts = g_v6;
  }
  ADDRINFOA* first = nullptr;
  ADDRINFOA** tail = &first;
  for (const auto& text : texts) {
    auto* entry = new Node{};
    const bool v4 = text.rfind("4:", 0) == 0;
    entry->info.ai_family = v4 ? AF_INET : AF_INET6;
    entry->info.ai_addrlen = sizeof(sockaddr_in6);
    entry->info.ai_addr = reinterpret_cast<sockaddr*>(&entry->address);
    entry->address.sin6_family = static_cast<std::int16_t>(entry->info.ai_family);
    if (!v4 && inet_pton(10, text.c_str(), entry->address.sin6_addr) != 1) {
      delete entry;
      continue;
    }
    *tail = &entry->info;
    tail = &entry->info.ai_next;
    ++g_outstanding;
  }
  *result = first;
  return 0;
}

void freeaddrinfo(ADDRINFOA* list) {
  while (list) {
    ADDRINFOA* next = list->ai_next;
    delete reinterpret_cast<Node*>(list);
    --g_outstanding;
    list = next;
  }
}

}  // extern "C"
