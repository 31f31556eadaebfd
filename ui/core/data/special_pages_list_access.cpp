#include "ui/core/data/special_pages_list_access.h"

#include <atomic>

namespace Qvpf {

namespace {

std::atomic<SPListSource> g_source{nullptr};

}  // namespace

void SetSPListSource(SPListSource source) { g_source.store(source); }

ISPList* GetSPList(int listId) {
  const SPListSource source = g_source.load();
  return source ? source(listId) : nullptr;
}

}  // namespace Qvpf
