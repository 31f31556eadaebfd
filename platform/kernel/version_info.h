// Version resources: GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW over the
// RT_VERSION resource (id 1) of a module file, read as a data file (nothing is loaded or run).
// - A file name without a folder is searched as LoadLibraryW searches it (modules.h).
// - Files that have no file here but a block of their own (the core drivers' configuration files)
//   answer that block by their name, any case, whatever their folder (SetBuiltInVersionBlock).
// - A resource shorter than a block header (6 bytes) is no block (ERROR_BAD_FORMAT).
// - GetFileVersionInfoW copies at most dwLen bytes; a copy cut short has its root length cut to what
//   was copied, so that VerQueryValueW never reads past it. A dwLen below 2, which cannot hold that
//   length, gets nothing (ERROR_INSUFFICIENT_BUFFER).
// - VerQueryValueW reads "\\" (the VS_FIXEDFILEINFO, its size in bytes), "\\VarFileInfo\\Translation"
//   (the language and code-page words, size in bytes) and "\\StringFileInfo\\LLLLCCCC\\KEY" (the text,
//   its length in characters with the NUL when the block holds one). Keys compare in any case.
//   Every length in the block is checked against its parent's: a path through a block that is cut
//   short or broken is not found (FALSE), never read past.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

inline constexpr DWORD kFixedFileInfoSignature = 0xFEEF04BD;

// The block's size; 0 with ERROR_FILE_NOT_FOUND (no such file), ERROR_RESOURCE_DATA_NOT_FOUND or
// ERROR_RESOURCE_TYPE_NOT_FOUND (no version resource) or ERROR_BAD_FORMAT. *lpdwHandle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, DWORD* lpdwHandle);
// FALSE with the errors above, ERROR_INVALID_PARAMETER for a null buffer, or ERROR_INSUFFICIENT_BUFFER
// for a dwLen below 2.
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

namespace qv {

// What a version block holds: the product and file version numbers (most significant DWORD first),
// one translation and its string table.
struct VersionBlockContent {
  DWORD productVersionMS = 0;
  DWORD productVersionLS = 0;
  DWORD fileVersionMS = 0;
  DWORD fileVersionLS = 0;
  WORD language = 0x0409;
  WORD codePage = 1200;
  std::vector<std::pair<std::u16string, std::u16string>> strings;
};

// The block as a resource compiler writes it.
std::vector<std::uint8_t> BuildVersionBlock(const VersionBlockContent& content);

// The block a file of that name answers (see above); an empty block removes it.
void SetBuiltInVersionBlock(std::u16string_view fileName, std::vector<std::uint8_t> block);

}  // namespace qv
