// The road by which a printer DC's GDI calls reach the document events of the driver's
// user-interface plug-in (IPrintOemUI::DocumentEvent), as the core drivers run it.
//
// A printer DC whose driver names a user-interface plug-in loads it as for printing (the core's
// helper published, no core UI; UiPluginHost) and asks DOCUMENTEVENT_QUERYFILTER once. A filter
// answered 1 lists the events the DC sends (at most the 16 entries offered); any other answer
// sends every event.
//
// What the DC sends where (render_device.cpp): CREATEDCPRE before the PDEV (no DC yet; driver,
// device, the DEVMODE the DC will use, bIC 0), CREATEDCPOST once the DC exists, STARTDOCPRE (a pointer
// to the DOCINFOW) before the spooler's job, STARTDOCPOST (the job id, 4 bytes) after DrvStartDoc,
// STARTPAGE and ENDPAGE before the driver's page calls, ENDDOCPRE and ENDDOCPOST around EndDoc,
// ABORTDOC, RESETDCPRE and RESETDCPOST around ResetDCW, ESCAPE (DOCEVENT_ESCAPE) before DrvEscape,
// DELETEDC before the device goes. An answer of -1 fails the GDI call with the event's last error.
//
// A trace for tests and qvhost: while on, every event and every ExtEscape made inside an event
// becomes a line, indented two blanks per event it lies in ("event NAME -> RESULT", then
// "escape 'CODE' in N out M -> RESULT" with four-character codes in memory order, others 0x%04X).
// A watcher sees the input of every such escape with its answer.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/coredriver/ui_plugin_host.h"

namespace qv::coredriver {

class CoreDriver;

class DocEventRoad {
 public:
  // Null when the printer's driver has no user-interface plug-in or it cannot be loaded.
  static std::unique_ptr<DocEventRoad> Load(HANDLE printer, CoreDriver& core);
  ~DocEventRoad();

  bool Wants(INT code) const;
  // The plug-in's answer (0 when the event is filtered out or the call fails).
  INT Send(HDC hdc, INT code, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

 private:
  DocEventRoad() = default;
  std::unique_ptr<UiPluginHost> host_;
  HANDLE printer_ = nullptr;
  std::vector<DWORD> wanted_;
  bool all_ = true;
};

// A line for an ExtEscape on a DC; written only inside an event.
void NoteDocEventEscape(int code, int cjIn, const void* in, int cjOut, int result);

void StartDocEventTrace();
// The lines since StartDocEventTrace; the trace stops.
std::vector<std::string> TakeDocEventTrace();
using DocEventEscapeWatcher = std::function<void(int code, std::span<const BYTE> in, int result)>;
void SetDocEventEscapeWatcher(DocEventEscapeWatcher watcher);

}  // namespace qv::coredriver
