// Local, global and private-heap memory with Windows semantics. Every block is real memory whose
// requested size is kept, and every handle is checked: freeing, sizing or locking something that
// is not a live block of the right kind fails with ERROR_INVALID_HANDLE instead of corrupting memory.
// Local and global blocks share one table, as they do on 32-bit Windows, so either family's free
// accepts the other's blocks.
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_MOVEABLE = 0x0002;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
inline constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

inline constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
inline constexpr DWORD HEAP_GROWABLE = 0x00000002;
inline constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
inline constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
inline constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x00000010;

// A fixed block's handle is its address; a moveable block's handle is distinct from its address
// and must be locked to reach the memory. Sizes above 0x7FFFFFFF (more than a 32-bit process
// could have) fail with ERROR_NOT_ENOUGH_MEMORY. Free answers null on success, the handle on failure.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL LocalFree(HLOCAL hMem);
SIZE_T LocalSize(HLOCAL hMem);
LPVOID LocalLock(HLOCAL hMem);
BOOL LocalUnlock(HLOCAL hMem);

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
HGLOBAL GlobalFree(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
// Fixed blocks answer their address. Moveable blocks count locks; unlocking answers TRUE while
// the block stays locked and FALSE (last error NO_ERROR) when the count reaches zero, or FALSE
// with ERROR_NOT_LOCKED when it was not locked.
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);

// Private heaps. A heap made with a maximum size refuses blocks that would take it past that
// size; with maximum 0 it grows as needed. HeapDestroy frees every block still in the heap.
// HEAP_GENERATE_EXCEPTIONS is accepted, but failures are always reported by a null result.
HANDLE HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
BOOL HeapDestroy(HANDLE hHeap);
LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
// Keeps the contents up to the smaller size; new bytes are zero with HEAP_ZERO_MEMORY. With
// HEAP_REALLOC_IN_PLACE_ONLY only a shrink (or same size) succeeds.
LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
// The block's requested size, or (SIZE_T)-1 when it is not a block of that heap.
SIZE_T HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);
HANDLE GetProcessHeap();

namespace qv {

// Live block counts, so tests can check that a caller freed what it was handed.
std::size_t LiveLocalGlobalBlocks();
// Blocks in the heap, or 0 for an unknown heap.
std::size_t HeapBlockCount(HANDLE heap);

}  // namespace qv
