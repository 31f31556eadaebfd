// CPath: shapes and text recorded as GDI paths on the current drawing's context and read back as
// point records in logical units, so that one path can be placed many times under different
// transforms. Text is the outline of the selected face (as the platform maps it: "Arial" is
// Liberation Sans), the same face and size DrawTextW measures on that context.
// - Collecting a path that has no points answers false and adds nothing; so does every Add and
//   Collect of a path that joined no drawing, or whose drawing has ended.
// - Reverse turns the records round, the first becoming a move-to and the last taking the type of
//   the one before it: an outer shape reversed and an inner one make a ring when filled.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/docevents/minigdi/gdi_object.h"

namespace Qvpf {

class CPath : public CGDIObject {
 public:
  explicit CPath(std::int32_t kind = 1);

  bool AddText(std::u16string_view text, const CFont& font, POINT origin);
  // DrawTextW of the text into the rectangle with `format`; *height gets what DrawTextW answers.
  bool AddTextInRect(std::u16string_view text, const CFont& font, const RECT& rect, UINT format, int* height);
  bool AddEllipse(const RECT& rect);
  bool AddRectangle(const RECT& rect);
  // Appends the path last ended on the context.
  bool CollectPath();
  void AddPoint(POINT point, BYTE type);
  void GetPoints(std::vector<XPathPoint>& points) const { points = points_; }
  const std::vector<XPathPoint>& Points() const { return points_; }
  void Reverse();

 private:
  bool CollectPath(HDC hdc);
  template <class Draw>
  bool Record(const LOGFONTW* font, Draw draw);

  std::int32_t kind_;
  std::vector<XPathPoint> points_;
};

}  // namespace Qvpf
