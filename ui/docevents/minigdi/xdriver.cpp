/*
 * Splits path point lists into elements and passes the drivers' output on to the spooler.
 * ForEachPathElement decodes the records; IsDrawablePath runs the same walk without a callback, so
 * a driver can check a whole list before it writes or draws. SetSpooler has to come before Write
 * or WriteString.
 */
#include "ui/docevents/minigdi/xdriver.h"

#include "ui/docevents/minigdi/xspooler.h"

namespace Qvpf {

bool ForEachPathElement(const std::vector<XPathPoint>& points, const PathElementFn& fn) {
  for (std::size_t i = 0; i < points.size();) {
    const BYTE type = points[i].type & ~kPathClose;
    const std::size_t count = type == kPathBezierTo ? 3 : 1;
    if ((type != kPathMoveTo && type != kPathLineTo && type != kPathBezierTo) || i + count > points.size())
      return false;
    // The close flag sits on an element's last record: types 6, 4, 4, 5 give a move-to, then one
    // Bézier that closes. Elements ahead of a bad record have already reached fn.
    if (fn) fn(type, &points[i], count, (points[i + count - 1].type & kPathClose) != 0);
    i += count;
  }
  return true;
}

bool IsDrawablePath(const std::vector<XPathPoint>* points) {
  // Without a current point a line or curve is an error in PostScript and undefined in PCL XL.
  return points && !points->empty() && (points->front().type & ~kPathClose) == kPathMoveTo &&
         ForEachPathElement(*points, nullptr);
}

bool PrintQualityResolution(const XOutputContext* context, int* x, int* y) {
  if (!context || !context->devmode || !x || !y) return false;
  const int quality = context->devmode->dmPrintQuality;
  if (quality <= 0) return false;
  *x = *y = quality;
  return true;
}

void CXDriver::SetSpooler(CXSpooler* spooler) {
  spooler_ = spooler;
  if (spooler_) spooler_->Empty();
}

bool CXDriver::Write(const void* bytes, std::size_t length) {
  if (!spooler_) return false;
  if (!bytes || length == 0) return true;
  return spooler_->Append(bytes, length);
}

bool CXDriver::WriteString(std::string_view text) {
  if (!spooler_) return false;
  return text.empty() || spooler_->Append(text);
}

}  // namespace Qvpf
