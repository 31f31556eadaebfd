// The page renderer's paper records: finding a device-data paper object (type 10) by its id,
// filling a RenderPaperRecord from it, and the tests of its size range and flag word. Paper
// objects hold sizes in tenths of a millimetre; the records hold 1/18432 inch.
#pragma once

#include "platform/base/win_types.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/devicedata/ddd_file.h"

struct DddObject;

// The first paper object whose id equals `paperId`, loaded by position from 1 (those that do not
// match are freed): 0; otherwise the status of the load that ended the walk (2 past the last); 1
// for id 0 or a missing argument.
WORD DddFindPaperById(DddFile* main, DddFile* companion, WORD paperId, DddObject** paper);
// The record's form name (the object's name, 32 characters at most with the terminator), size and
// imageable rectangle from the object's maximum size and margins; with `noMargins` 1 the margins
// are 0. The object is not attached. 1, or 0 when the sizes cannot be read.
int FillPaperInfoFromRecord(const DddObject* paper, RenderPaperRecord* record, int noMargins);
// The minimum and maximum sizes differ.
bool IsPaperSizeRange(const DddObject* paper);
// 1 when width x height (0.1 mm) lies between the minimum and maximum sizes.
int IsSizeWithinPaperRange(const DddObject* paper, LONG width, LONG height);
// 1 when the size exceeds the minimum size in either direction.
int IsSizeBeyondPaperMin(const DddObject* paper, LONG width, LONG height);
// The object's flag word is not 0xFFFF (the mark of a paper without one).
bool IsPaperFlagSet(const DddObject* paper);
// Bit of a paper object's extended byte: a size printed on one side only (envelopes, postcards
// fed face up). Like the duplex byte of a source or paper-type option, the byte lives in the
// extended fields; unlike it, its absence must allow duplex, so the mark is the forbidding bit.
inline constexpr BYTE kPaperOneSidedOnly = 0x01;
// The paper's size may be printed on both sides: no object, no extended fields (an older device
// data format) or no one-sided mark.
bool IsPaperSizeDuplexable(const DddObject* paper);
// Tenths of a millimetre in the internal unit.
LONG TenthMmToInternalUnits(LONG tenthMm);
