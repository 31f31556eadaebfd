#include "platform/kernel/open_files.h"

#include <sys/stat.h>

#include <map>

namespace qv::open_files {
namespace {

struct Open {
  Identity file;
  DWORD access;
  DWORD share;
};

std::mutex g_mutex;
std::map<std::uint64_t, Open> g_opens;
std::uint64_t g_nextTicket = 1;

bool UsesData(DWORD access) { return ReadsData(access) || WritesData(access) || Deletes(access); }

}  // namespace

bool ReadsData(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA); }
bool WritesData(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA); }
bool Deletes(DWORD access) { return access & (DELETE | GENERIC_ALL); }

std::optional<Identity> IdentityOf(const std::filesystem::path& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  return Identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::unique_lock<std::mutex> Lock() { return std::unique_lock(g_mutex); }

bool Conflicts(const Identity& file, DWORD access, DWORD share) {
  // Opens for attributes only take no part in sharing, on either side.
  if (!UsesData(access)) return false;
  for (const auto& [ticket, open] : g_opens) {
    if (!(open.file == file) || !UsesData(open.access)) continue;
    if (ReadsData(access) && !(open.share & FILE_SHARE_READ)) return true;
    if (WritesData(access) && !(open.share & FILE_SHARE_WRITE)) return true;
    if (Deletes(access) && !(open.share & FILE_SHARE_DELETE)) return true;
    if (ReadsData(open.access) && !(share & FILE_SHARE_READ)) return true;
    if (WritesData(open.access) && !(share & FILE_SHARE_WRITE)) return true;
    if (Deletes(open.access) && !(share & FILE_SHARE_DELETE)) return true;
  }
  return false;
}

std::uint64_t Add(const Identity& file, DWORD access, DWORD share) {
  std::uint64_t ticket = g_nextTicket++;
  g_opens.emplace(ticket, Open{file, access, share});
  return ticket;
}

void Remove(std::uint64_t ticket) { g_opens.erase(ticket); }

}  // namespace qv::open_files
