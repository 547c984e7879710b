#pragma once

#include <cairo.h>

#include <memory>
#include <string>

struct TDestroiSuperficie {
  void operator()(cairo_surface_t* superficie) const { cairo_surface_destroy(superficie); }
};
using TSuperficie = std::unique_ptr<cairo_surface_t, TDestroiSuperficie>;

// The logo file as an image: a PNG, or a BMP of 24 or 32 bits a pixel without
// compression (as the product saves the issuer's logo), told apart by their first bytes.
// Null with erro saying why for a missing, unreadable or unsupported file, or an image
// larger than 8000 pixels a side.
TSuperficie CarregaLogo(const std::string& path, std::string& erro);
