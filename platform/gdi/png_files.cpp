#include "platform/gdi/png_files.h"

#include "platform/gdi/dc_lookup.h"
#include "platform/gdi/raster/png_file.h"

namespace qv::gdi {

bool WriteBitmapPng(HBITMAP bitmap, const std::string& path, std::string* error) {
  std::lock_guard lock(DrawMutex());
  auto object = DrawObjectAs<Bitmap>(bitmap);
  if (!object) {
    if (error) *error = "not a bitmap";
    return false;
  }
  return raster::WritePng(*object->surface, path, error);
}

bool WriteDcPng(HDC hdc, const std::string& path, std::string* error) {
  std::lock_guard lock(DrawMutex());
  auto state = DrawStateOf(hdc, true);
  if (!state) {
    if (error) *error = "not a DC that draws";
    return false;
  }
  if (!state->visible) return raster::WritePng(*state->surface, path, error);
  // A window's DC shows its own part of the shared surface.
  RECT box = state->visible->Box();
  auto part = raster::Surface::Make(box.right - box.left, box.bottom - box.top, 32);
  if (!part) {
    if (error) *error = "the window has no area";
    return false;
  }
  std::vector<std::uint32_t> row(static_cast<std::size_t>(part->width));
  for (int y = 0; y < part->height; ++y) {
    state->surface->GetRow(box.left, box.top + y, part->width, row.data());
    part->SetRow(0, y, part->width, row.data());
  }
  return raster::WritePng(*part, path, error);
}

HBITMAP ReadPngBitmap(const std::string& path, std::string* error) {
  auto surface = raster::ReadPng(path, error);
  if (!surface) return nullptr;
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->surface = std::move(surface);
  bitmap->dibSection = true;
  HBITMAP handle = static_cast<HBITMAP>(AddDrawObject(bitmap));
  if (!handle && error) *error = "no handle left";
  return handle;
}

}  // namespace qv::gdi
