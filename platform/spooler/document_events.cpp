#include "platform/spooler/document_events.h"

#include <cstdio>

std::string DocumentEventName(INT code) {
  static const char* const kNames[] = {nullptr,       "CREATEDCPRE", "CREATEDCPOST", "RESETDCPRE",  "RESETDCPOST",
                                       "STARTDOCPRE", "STARTPAGE",   "ENDPAGE",      "ENDDOCPRE",   "ABORTDOC",
                                       "DELETEDC",    "ESCAPE",      "ENDDOCPOST",   "STARTDOCPOST", "QUERYFILTER"};
  if (code > 0 && code < DOCUMENTEVENT_LAST) return kNames[code];
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
  return text;
}
