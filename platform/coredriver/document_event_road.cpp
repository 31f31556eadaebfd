#include "platform/coredriver/document_event_road.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "platform/base/win_errors.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/ps_watermark_receiver.h"
#include "platform/spooler/document_events.h"

namespace qv::coredriver {
namespace {

constexpr UINT kFilterEntries = 16;

struct Trace {
  bool on = false;
  std::vector<std::string> lines;
};
Trace g_trace;
DocEventEscapeWatcher g_watcher;
thread_local int t_depth = 0;

std::string Indent(int depth) { return std::string(static_cast<std::size_t>(2 * depth), ' '); }

// 'lKRS' for a code whose four bytes in memory order are printable, else 0x%04X.
std::string EscapeName(int code) {
  const auto value = static_cast<DWORD>(code);
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((value >> (8 * i)) & 0xFF);
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(value));
      return hex;
    }
    text += c;
  }
  return "'" + text + "'";
}

}  // namespace

std::unique_ptr<DocEventRoad> DocEventRoad::Load(HANDLE printer, CoreDriver& core) {
  std::vector<std::string> log;
  std::unique_ptr<UiPluginHost> host = UiPluginHost::Load(printer, core.Offer(), false, log);
  if (!host || !host->Object()) return nullptr;
  std::unique_ptr<DocEventRoad> road(new DocEventRoad());
  road->host_ = std::move(host);
  road->printer_ = printer;
  std::vector<BYTE> buffer(offsetof(DOCEVENT_FILTER, aDocEventCall) + kFilterEntries * sizeof(DWORD));
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buffer.data());
  filter->cbSize = static_cast<UINT>(buffer.size());
  filter->cElementsAllocated = kFilterEntries;
  INT result = 0;
  const HRESULT hr = road->host_->Object()->DocumentEvent(printer, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                                          static_cast<ULONG>(buffer.size()), filter, &result);
  if (SUCCEEDED(hr) && result == DOCUMENTEVENT_SUCCESS) {
    road->all_ = false;
    const UINT count = std::min(filter->cElementsReturned, kFilterEntries);
    road->wanted_.assign(filter->aDocEventCall, filter->aDocEventCall + count);
  }
  return road;
}

DocEventRoad::~DocEventRoad() = default;

bool DocEventRoad::Wants(INT code) const {
  return all_ || std::find(wanted_.begin(), wanted_.end(), static_cast<DWORD>(code)) != wanted_.end();
}

INT DocEventRoad::Send(HDC hdc, INT code, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  if (!Wants(code)) return 0;
  std::optional<std::size_t> line;
  if (g_trace.on) {
    line = g_trace.lines.size();
    g_trace.lines.emplace_back();
  }
  const int depth = t_depth++;
  INT result = 0;
  SetLastError(ERROR_SUCCESS);
  if (FAILED(host_->Object()->DocumentEvent(printer_, hdc, code, inSize, in, outSize, out, &result))) result = 0;
  --t_depth;
  if (line && *line < g_trace.lines.size())
    g_trace.lines[*line] = Indent(depth) + "event " + DocumentEventName(code) + " -> " + std::to_string(result);
  return result;
}

void NoteDocEventEscape(int code, int cjIn, const void* in, int cjOut, int result) {
  if (t_depth == 0) return;
  if (g_watcher) {
    const auto* bytes = static_cast<const BYTE*>(in);
    g_watcher(code, bytes && cjIn > 0 ? std::span<const BYTE>(bytes, static_cast<std::size_t>(cjIn))
                                      : std::span<const BYTE>(), result);
  }
  if (!g_trace.on) return;
  std::string line = Indent(t_depth) + "escape " + EscapeName(code) + " in " + std::to_string(cjIn) + " out " +
                     std::to_string(cjOut) + " -> " + std::to_string(result);
  // A watermark packet says what it carries.
  PsWatermarkPacket packet;
  if (code == kEscapeWatermarkPacket && in && cjIn > 0 &&
      ReadPsWatermarkPacket(std::span<const BYTE>(static_cast<const BYTE*>(in), static_cast<std::size_t>(cjIn)),
                            packet))
    line += " kind " + std::to_string(packet.kind) + " page " + std::to_string(packet.page) + " continued " +
            std::to_string(packet.continued) + " text " + std::to_string(packet.textBytes);
  g_trace.lines.push_back(std::move(line));
}

void StartDocEventTrace() {
  g_trace.lines.clear();
  g_trace.on = true;
}

std::vector<std::string> TakeDocEventTrace() {
  g_trace.on = false;
  return std::move(g_trace.lines);
}

void SetDocEventEscapeWatcher(DocEventEscapeWatcher watcher) { g_watcher = std::move(watcher); }

}  // namespace qv::coredriver
