// The mini-GDI's output drivers: what the front end (CGraphics) hands them and their interface.
// - Path points are device units with the GDI path types: 6 move-to, 2 line-to, 4 Bézier-to (three
//   records: two control points and the end point), flag 1 on the record that closes its figure.
// - CXDriver keeps the spooler the print drivers append to (not owned). SetSpooler empties it.
//   Write and WriteString answer false without a spooler or when the spooler refused the bytes (it
//   could not grow), and so do the drawing operations that wrote them; the spooler keeps what it
//   had. Each drawing operation appends once, so a refused one leaves no piece of itself behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/kernel/resources.h"

namespace Qvpf {

class IDeviceModelMgr;
class CXSpooler;

inline constexpr BYTE kPathMoveTo = 6;
inline constexpr BYTE kPathLineTo = 2;
inline constexpr BYTE kPathBezierTo = 4;
inline constexpr BYTE kPathClose = 1;

struct XPathPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  BYTE type = 0;
};

// Kind 0 solid, 1 hatch; the hatch style is -1 for a solid brush.
struct XBrushInfo {
  std::int32_t kind = 0;
  COLORREF color = 0;
  std::int32_t hatch = -1;
};

// Style 0 (a solid line) and the width in device units.
struct XPenInfo {
  std::int32_t style = 0;
  std::int32_t width = 0;
};

struct XOutputContext {
  IDeviceModelMgr* model = nullptr;
  const DEVMODEW* devmode = nullptr;  // absent for a window
  HDC hdc = nullptr;
};

// One element of a point list: its type without the close flag (move-to, line-to or Bézier-to),
// its records (one, or three for a Bézier) and whether it closes its figure. A Bézier cut short
// by the end of the list, or a record of another type, ends the walk, which then answers false.
using PathElementFn = std::function<void(BYTE type, const XPathPoint* records, std::size_t count, bool closes)>;
bool ForEachPathElement(const std::vector<XPathPoint>& points, const PathElementFn& fn);
// A list the drivers draw: not empty, starting with a move-to, every element whole. The drivers
// answer false for any other list and write nothing, rather than a part of it.
bool IsDrawablePath(const std::vector<XPathPoint>* points);

// The print drivers' resolution: the DEVMODE's print quality on both axes; false without a DEVMODE
// or for a quality that is no count of dots (0 or the negative DMRES_ values).
bool PrintQualityResolution(const XOutputContext* context, int* x, int* y);

class IXDriver {
 public:
  virtual ~IXDriver() = default;
  virtual bool GetResolution(const XOutputContext* context, int* x, int* y) = 0;
  virtual bool End() = 0;
  virtual bool StrokePath(const XOutputContext* context, const void* reserved, const std::vector<XPathPoint>* points,
                          const XBrushInfo* penColor, const XPenInfo* pen) = 0;
  virtual bool FillStrokePath(const XOutputContext* context, const void* reserved,
                              const std::vector<XPathPoint>* points, const XBrushInfo* penColor, const XPenInfo* pen,
                              const XBrushInfo* brush) = 0;
  virtual bool FillPath(const XOutputContext* context, const void* reserved, const std::vector<XPathPoint>* points,
                        const XBrushInfo* brush) = 0;
  // `header` is followed by one spare colour entry, so that it serves as a BITMAPINFO.
  virtual bool DrawBitmap(const XOutputContext* context, const void* reserved, const RECT* target,
                          const BITMAPINFOHEADER* header, const BYTE* pixels, int unused, DWORD rop) = 0;
  virtual void SetSpooler(CXSpooler* spooler) = 0;
  virtual bool Write(const void* bytes, std::size_t length) = 0;
  virtual bool WriteString(std::string_view text) = 0;
};

class CXDriver : public IXDriver {
 public:
  void SetSpooler(CXSpooler* spooler) override;
  bool Write(const void* bytes, std::size_t length) override;
  bool WriteString(std::string_view text) override;

 protected:
  CXSpooler* spooler_ = nullptr;
};

}  // namespace Qvpf
