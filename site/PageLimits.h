#pragma once

#include <QtGlobal>

namespace Shutterhoard {

// A real model is about a megabyte; a much longer one is passed over.
inline constexpr qsizetype MaxModelCharacters = 16 * 1024 * 1024;
// No line of a page is longer. The longest is the model's, which holds a few words around the
// model itself: the page reader takes every line the model's scan can read.
inline constexpr qsizetype MaxPageLineCharacters = MaxModelCharacters + 4096;

} // namespace Shutterhoard
