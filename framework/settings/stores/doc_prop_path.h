// Where the doc-property files ("DocPropFileName") and the listed temporary files may lie. Their
// paths travel in DEVMODEs, the registry and an application's exchange: a path from there is used
// only when it names a file directly inside the user's temporary folder by a plain name, so that a
// hostile or damaged value can neither have settings written into another file nor another file
// deleted.
#pragma once

#include <string>
#include <string_view>

namespace Qvpf {

// The longest file name taken (the name alone, without the folder).
inline constexpr std::size_t kMaxDocPropNameLength = 64;

// Whether `path` is "<temporary folder><name>": the folder GetTempPathW answers (compared without
// regard to case) and a name of 1 to kMaxDocPropNameLength characters with no separator, drive
// colon, control or wildcard character, that is not "." or "..", ends in neither a dot nor a
// space, and is no device name (CON, NUL, COM1, COM¹, ... with or without spaces and an extension).
bool IsDocPropFilePath(std::u16string_view path);

// Whether `name` (no folder) has the form GetTempFileNameW gives the files the plug-ins make:
// `prefix` (compared without regard to case), 1 to 4 hexadecimal digits and ".tmp".
bool IsOwnTempFileName(std::u16string_view name, std::u16string_view prefix);
// Whether `path` is such a path whose name has that form.
bool IsOwnTempFilePath(std::u16string_view path, std::u16string_view prefix);

// `path` when IsDocPropFilePath holds or it is empty; otherwise empty, and a debug line says that
// the doc-property file name that came from `from` was ignored. The setting stores' answer for
// "DocPropFileName" goes through it, so every reader of the setting gets a checked path.
std::u16string CheckedDocPropFilePath(std::u16string_view path, const char* from);

}  // namespace Qvpf
