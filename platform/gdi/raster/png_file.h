// PNG files: a surface written as 8-bit RGB, and any PNG read into a top-down 32-bit surface
// (alpha in the top byte of each word). libpng's own error handling stays inside its simplified
// interface; failures come back as false or null with libpng's message.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/raster/surface.h"

namespace qv::raster {

bool WritePng(const Surface& surface, const std::string& path, std::string* error);
std::unique_ptr<Surface> ReadPng(const std::string& path, std::string* error);

}  // namespace qv::raster
