// Document events: what GDI tells a printer driver's user-interface plug-in about a printer DC
// (IPrintOemUI::DocumentEvent). The codes and the input structures are laid out as Windows has them.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"

inline constexpr INT DOCUMENTEVENT_CREATEDCPRE = 1;
inline constexpr INT DOCUMENTEVENT_CREATEDCPOST = 2;
inline constexpr INT DOCUMENTEVENT_RESETDCPRE = 3;
inline constexpr INT DOCUMENTEVENT_RESETDCPOST = 4;
inline constexpr INT DOCUMENTEVENT_STARTDOC = 5;
inline constexpr INT DOCUMENTEVENT_STARTDOCPRE = 5;
inline constexpr INT DOCUMENTEVENT_STARTPAGE = 6;
inline constexpr INT DOCUMENTEVENT_ENDPAGE = 7;
inline constexpr INT DOCUMENTEVENT_ENDDOC = 8;
inline constexpr INT DOCUMENTEVENT_ENDDOCPRE = 8;
inline constexpr INT DOCUMENTEVENT_ABORTDOC = 9;
inline constexpr INT DOCUMENTEVENT_DELETEDC = 10;
inline constexpr INT DOCUMENTEVENT_ESCAPE = 11;
inline constexpr INT DOCUMENTEVENT_ENDDOCPOST = 12;
inline constexpr INT DOCUMENTEVENT_STARTDOCPOST = 13;
inline constexpr INT DOCUMENTEVENT_QUERYFILTER = 14;
inline constexpr INT DOCUMENTEVENT_LAST = 15;

inline constexpr INT DOCUMENTEVENT_SUCCESS = 1;
inline constexpr INT DOCUMENTEVENT_UNSUPPORTED = 0;
inline constexpr INT DOCUMENTEVENT_FAILURE = -1;

struct DOCEVENT_CREATEDCPRE {
  LPWSTR pszDriver;
  LPWSTR pszDevice;
  PDEVMODEW pdm;
  BOOL bIC;
};

static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32);
static_assert(offsetof(DOCEVENT_CREATEDCPRE, pszDevice) == 8);
static_assert(offsetof(DOCEVENT_CREATEDCPRE, pdm) == 16);
static_assert(offsetof(DOCEVENT_CREATEDCPRE, bIC) == 24);

struct DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  PVOID pvInData;
};
static_assert(sizeof(DOCEVENT_ESCAPE) == 16);
static_assert(offsetof(DOCEVENT_ESCAPE, cjInput) == 4);
static_assert(offsetof(DOCEVENT_ESCAPE, pvInData) == 8);

struct DOCEVENT_FILTER {
  UINT cbSize;
  UINT cElementsAllocated;
  UINT cElementsNeeded;
  UINT cElementsReturned;
  DWORD aDocEventCall[1];
};
static_assert(offsetof(DOCEVENT_FILTER, aDocEventCall) == 16);

// The event's name without its prefix ("STARTDOCPRE"), "0x%04X" for an unknown code.
std::string DocumentEventName(INT code);
