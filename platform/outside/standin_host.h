/* The services the module loader hands to a stand-in of an outside library. A stand-in is a shared
 * object that links no platform library: when it exports QvStandInAttach, the loader calls it once
 * per load, before DllMain, with this table. Real outside libraries do not export it.
 * Plain C, so that the table is the one binary contract between the two sides. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct QvStandInHost {
  uint32_t size; /* sizeof(struct QvStandInHost) of the loader */
  /* Logs one call for `qvhost calls list`: the library's file name, the entry, its arguments as
   * UTF-8 text and its result. */
  void (*record)(const char* library, const char* entry, const char* arguments, int64_t result);
  /* Counts a call of `entry` and asks the knob "standin.<key>.fail" whether it fails: 1 with
   * *result set (the entry then answers it and does nothing), 0 when the call goes on, -1 when the
   * knob does not parse. */
  int (*failure)(const char* key, const char* entry, int64_t* result);
  /* Text services: each answers the text's length without its NUL and writes the text only when
   * that length is below `size`; -1 when there is no text. */
  int32_t (*knob)(const char* name, char* buffer, int32_t size);
  /* The host file of a Windows path, given in UTF-16 (wide != 0) or in the ANSI code page. */
  int32_t (*host_path)(const void* windows_path, int wide, char* buffer, int32_t size);
  /* "user", "computer" or "address" (the machine's network address), in UTF-8: the stand-in holds
   * the text to its own rules before it converts it with to_ansi. */
  int32_t (*system_text)(const char* what, char* buffer, int32_t size);
  /* A UTF-16 text in the ANSI code page; -1 when it cannot be converted. */
  int32_t (*to_ansi)(const uint16_t* text, char* buffer, int32_t size);
  /* Pointer tokens of the platform's handle table: 0 is null, a released token never resolves. */
  uint32_t (*token_of)(const void* pointer);
  void* (*pointer_of)(uint32_t token);
  int (*release_token)(uint32_t token);
  /* Adds 1 to the machine's counter `name` (a knob holding a decimal number, 0 when unset) and
   * answers the new value, so that numbers a library hands out stay unique across its loads and
   * processes; -1 when it cannot. */
  int64_t (*next_number)(const char* name);
};

typedef void (*QvStandInAttachProc)(const struct QvStandInHost* host);

#ifdef __cplusplus
}
#endif
