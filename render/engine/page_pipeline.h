// What the job sequencing asks of the parts that place and group pages: the job's page set-up, the
// per-sheet checks, page groups, the page matrix, image turning and the font groups.
//
// Pages that cannot be written straight through are recorded as page groups in the output sink's
// page work file and replayed later (group_replay.h): the colour of an automatic page once it is
// drawn, booklet faces in signature order, poster tiles, and whole jobs for reverse order and
// copies made by the driver. The page matrix and image turning come from the imposition
// (imposition.h, sheet_layout.h).
#pragma once

#include <utility>
#include <vector>

#include "render/engine/render_pdev.h"

// A sheet drawn by the document events needs the whole job recorded first.
void ForceDeferredForSheetDraw(qv::render::JobSettings& job);

// SetUpJobPages' answer when the user chose Cancel on the warning about an unusable colour profile.
inline constexpr int kJobSetUpCancelled = -3;
// At the job's output start: settings again, resolution, paper, source, orientation and the page
// counters. 0, kJobSetUpCancelled, or -1 when a step failed.
int SetUpJobPages(RenderPdev* record);
// The document's data blocks and their two values, and the job user strings, copied into the record
// (the application's marking block by escape stays); nothing changes without document information. 0, or -1 without
// memory.
int TakeDocumentDataBlocks(RenderPdev* record);
// The page geometry, paper source and duplex state from the current DEVMODE and paper records, as a
// reset device context needs them again; the job's settings and page counters stay. 0, or -1.
int SetUpPageGeometry(RenderPdev* record);
// Orientation code of 'AA' (1-4) into the page state; `setUp` at the job's set-up.
int ComputeOrientationCode(RenderPdev* record, bool setUp);
// The code for a geometry: booklets by their binding side and (effective N-up) orientation, one page
// per sheet by its orientation (a 2 x 1 poster the other way round), N-up by the effective N-up
// orientation. Booklets and N-up keep `current` without `setUp`.
int OrientationCode(const RenderPageGeometry& geometry, int current, bool setUp);
// Per sheet: whether the paper source, the cover or the per-page duplex changed.
int CheckPageSetup(RenderPdev* record, bool* changed, bool* coverChanged, bool* duplexChanged);
// Opens the page group the sheet needs; `opened` tells whether one was opened. Without
// `jobGroupAllowed` only a poster's or a booklet's group opens.
int OpenPageGroupIfNeeded(RenderPdev* record, bool* opened, bool jobGroupAllowed = true);
// The group of the job's colour detection or deferred pages, when the job has one.
int OpenJobGroupIfNeeded(RenderPdev* record, bool* opened);
// A duplex job whose last sheet must get a blank back face (kind 1 at the job's end).
bool NeedsBlankBackFace(RenderPdev* record, int kind);
// The same for a sheet whose front face was printed from `faceSource` (kinds 0 and 1).
bool NeedsBlankBackFace(RenderPdev* record, int kind, WORD faceSource);
// An empty sheet from paper source `source`: its header, the identity matrix, end page ('FE' 17
// from level 0x01020000, else 'FB') and end sheet.
int InsertBlankSheet(RenderPdev* record, WORD source);
// The blank back face of the sheet last begun, from `source` (that sheet's tray): the size and
// orientation that sheet had.
int InsertBlankBackOfLastSheet(RenderPdev* record, WORD source);
// Keeps the sheet just begun (its tray, size, orientation and duplex ability) for its blank back.
void KeepSheetForBlankBack(RenderPdev* record);
// The configured blank sheets (from the insert tray) due before the next sheet, each once. The
// first opens the job's page group when `mayOpenGroup` allows, and clears it.
int InsertConfiguredSheets(RenderPdev* record, bool* mayOpenGroup);
// In jobs whose sheets exist only on replay (booklets, recorded posters): the configured blank
// sheets that belong before the document's sheet `documentSheet` (counted from 1 in the order the
// job has without reverse order), with every copy. The replay calls it before that sheet, or in
// reverse order right after it, so the finished stack has each insert where a plain job has it.
int InsertSheetsAtReplayedSheet(RenderPdev* record, int documentSheet);
// A blank back cover from its tray at the end of a job whose copies do not bring their own.
int InsertBackCover(RenderPdev* record);
// From level 0x01010903 'FC' (the next page starts a new sheet); before, a blank sheet when
// NeedsBlankBackFace says so.
int BlankBackFaceIfNeeded(RenderPdev* record, WORD source, int kind);

// Page ranges and groups of the recording, over the sink's: a range holds consecutive groups from
// `firstSlot`. Each refuses a call out of order (a range or group already open, a group outside a
// range, a range closed while a group is open). 0 or -1.
int BeginRange(RenderPdev* record, WORD firstSlot, WORD capacity);
// The group records the framing calls of `kinds` (within 0x3E, with kRecordPlacedOnReplay for pages
// placed on replay); its slot gets the page's paper block and orientation at once.
int BeginGroup(RenderPdev* record, DWORD kinds);
// Closes the group; its slot gets the page's two-colour state and colour mode.
int EndGroup(RenderPdev* record);
int EndRange(RenderPdev* record);
// At the end of a sheet: what its group needs (closed and kept, replayed for its colour, its tiles or
// a complete booklet set). 0 or -1.
int FinishSheetGroup(RenderPdev* record);
// At the job's end: a prologue held back for it (`writePrologue`, 0 or -1), the recorded pages
// replayed (deferred pages, or a booklet's last sets) and the range closed. 0 or -1; a failed
// replay leaves nothing that looks like a good job.
int FinishRecordedPages(RenderPdev* record, int (*writePrologue)(RenderPdev* record));

// While a page is drawn: once an automatic page's colour is known, its sheet's colour group goes out
// with that colour and the rest of the sheet is written straight through. 0 or -1.
int FlushColourGroupIfFound(RenderPdev* record);

// Replay drivers.
int ReplayForColour(RenderPdev* record);
int ReplayDeferredPages(RenderPdev* record);
int ReplayBookletRange(RenderPdev* record);
// `sheetsBefore`: the document's sheets in the sets before this one.
int ReplayBookletSet(RenderPdev* record, int first, int last, int sheetsBefore);
// Page `page` in cell `position` (0 first) of booklet face `face`, on `sheet` of a set whose last
// sheet is `lastSheet`; `otherPage` (-1 for none) shares the face's colour.
int PlaceBookletPage(RenderPdev* record, int page, int otherPage, int position, int face, int sheet, int lastSheet,
                     DWORD flags, int forcedSource);
int ReplayPosterTiles(RenderPdev* record, int slot);

// Booklet signatures.
inline constexpr int kBlankBookletPage = -100;
// The faces of a booklet over pages first..last.
int BookletFaceCount(int first, int last, bool separateCover);
// The page in cell `position` (0 or 1) of face `face`, or kBlankBookletPage; `side` is the binding
// side (1 or 2).
int BookletPage(int first, int last, int faces, int face, int position, int side, bool reversed, bool separateCover);
// The sets (first and last page) a booklet range of `pages` pages from `first` is printed in, in
// printing order: `binding` 1 divides automatically, 2 by hand (only for deferred jobs here).
std::vector<std::pair<int, int>> DivideBookletRange(int first, int pages, int binding, int sheetsPerSet,
                                                    bool separateCover, bool deferred, bool reverseOrder);
// Whether a range holding `pages` pages is a whole set of `sheetsPerSet` sheets.
bool IsBookletRangeComplete(int pages, int sheetsPerSet, bool separateCover, bool fromPageZero);
// The page matrix of cell `cell` on face `side`.
int ComputePageTransform(RenderPdev* record, float matrix[6], int cell, int side);
// Whether the images of the logical page being begun are turned a quarter turn.
bool NeedsImageRotation(RenderPdev* record);
