// The user's locale: its identifier and the locale values the driver asks for. Values come from the
// machine's knobs "locale.<LCTYPE name>" (for example "locale.LOCALE_IPAPERSIZE"), with United States
// defaults when a knob is unset or malformed.
#pragma once

#include "platform/base/win_types.h"

using LCTYPE = DWORD;

inline constexpr LCID LOCALE_NEUTRAL = 0x0000;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

inline constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
inline constexpr LCTYPE LOCALE_IMEASURE = 0x000D;
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
inline constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
inline constexpr LCTYPE LOCALE_IDATE = 0x0021;
inline constexpr LCTYPE LOCALE_IPAPERSIZE = 0x100A;
// Flags combined with an LCTYPE.
inline constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
inline constexpr LCTYPE LOCALE_USE_CP_ACP = 0x40000000;
inline constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

constexpr LANGID LANGIDFROMLCID(LCID lcid) { return static_cast<LANGID>(lcid & 0xFFFF); }

// With LOCALE_RETURN_NUMBER a numeric value is stored as a DWORD in the buffer (cchData counts WCHARs, so
// at least 2) and the result is 2. cchData 0 asks for the size. Only the user's locale (and the default
// identifiers that stand for it) is known; another LCID fails with ERROR_INVALID_PARAMETER.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData);

// The user's locale (knob "locale", default 1033); the system's is the same machine setting.
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetUserDefaultUILanguage();

inline constexpr DWORD MUI_LANGUAGE_ID = 0x4;
inline constexpr DWORD MUI_LANGUAGE_NAME = 0x8;
// The user's interface languages as a double-NUL list: one entry, the language of the user's
// locale ("en-US", or "0409" with MUI_LANGUAGE_ID). A null buffer asks for the length in WCHARs;
// a short one fails with ERROR_INSUFFICIENT_BUFFER. Found by name in KERNEL32 as on Windows 7 and later.
BOOL GetUserPreferredUILanguages(DWORD flags, ULONG* numLanguages, WCHAR* languages, ULONG* cchLanguages);
