// The application escapes 0x1071-0x1086 of the render engine (the handlers are declared with the
// other entries in render_engine.h): the private interface's switch, the function query, inserted
// images, per-page colour, the duplex and N-up overrides, the job's second document block and the
// job-information texts. Results: 1 done, 0 not enabled, -1 bad argument or failure, -2 unknown
// sub-code, -3 unsupported value, -4 bad size or out of sequence, -5 refused value, -6 wrong moment.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/base/win_types.h"
#include "render/engine/render_pdev.h"

// Whether the application may change attribute 264, 294 or 295 (page order, N-up orientation,
// pages per sheet): always while the private interface is off, else unless the description fixes
// the feature.
bool IsFeatureChangeable(const RenderPdev* record, WORD attribute);

// Follows the pieces of inserted images: the id of the image the piece belongs to, or 0 when the
// piece does not continue the running image (a first piece needs offset 0 and id 0).
WORD TrackImagePart(PrivateEscapeState* state, DWORD totalSize, DWORD partOffset, DWORD partSize, WORD imageId);

// The 16-character digest text of a passcode, with its NUL.
void DigestJobInfoSecret(std::string_view secret, char out[kJobInfoSecretDigestSize]);

// The longest start of `text` that fits `limit` bytes without ending in the first byte of a
// double-byte character of the machine's code page.
std::size_t CutTextLength(std::string_view text, std::size_t limit);
