// What the job sequencing asks of the parts that place and group pages: the job's page set-up, the
// per-sheet checks, page groups, the page matrix, image turning, the font groups and the outside
// compression library (image_compress.cpp). Until the page pipeline and font-substitution work is in
// place (page_pipeline_placeholder.cpp), a job has no page groups: N-up cells are written straight
// through, a poster's page once with its cut marks (its tiles are the page pipeline's), and the
// page matrix and image turning come from the imposition (imposition.h, sheet_layout.h).
#pragma once

#include "render/engine/render_pdev.h"

// The geometry's duplex binding, as the imposition keeps it.
inline constexpr int kBindingSimplex = 0;
inline constexpr int kBindingShortEdge = 1;
inline constexpr int kBindingLongEdge = 2;

// At the job's output start: settings again, resolution, paper, source, orientation and the page
// counters. 0, or -1 when a step failed.
int SetUpJobPages(RenderPdev* record);
// The page geometry, paper source and duplex state from the current DEVMODE and paper records, as a
// reset device context needs them again; the job's settings and page counters stay. 0, or -1.
int SetUpPageGeometry(RenderPdev* record);
// Orientation code of 'AA' (1-4) into the page state; `setUp` at the job's set-up.
int ComputeOrientationCode(RenderPdev* record, bool setUp);
// Per sheet: whether the paper source, the cover or the per-page duplex changed.
int CheckPageSetup(RenderPdev* record, bool* changed, bool* coverChanged, bool* duplexChanged);
// Opens the page group the sheet needs; `opened` tells whether one was opened.
int OpenPageGroupIfNeeded(RenderPdev* record, bool* opened);
// A duplex job whose last sheet must get a blank back face (kind 1 at the job's end).
bool NeedsBlankBackFace(RenderPdev* record, int kind);
// The page matrix of cell `cell` on face `side`.
int ComputePageTransform(RenderPdev* record, float matrix[6], int cell, int side);
// Whether the images of the logical page being begun are turned a quarter turn.
bool NeedsImageRotation(RenderPdev* record);
// 1 selects the 15-group set, 0 the 7-group set (answers 1); any other value is refused (0).
int SelectFontGroups(int set);
int SelectedFontGroups();
// The outside compression library of the job, when its level uses one: the library the owner's
// services name for kind 5, with its compressor started. A library that cannot be loaded, lacks an
// entry point or gives no compressor leaves the job without one. 0, or -1 without a record.
int LoadCompressionLibrary(RenderPdev* record);
// Ends the compressor and releases the library.
void FreeCompressionLibrary(RenderPdev* record);
