#pragma once
// Bitmap resources as toolkit images.

#include <optional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "kes/ui/WinTypes.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::ui {

// The bitmap found through the current resource handle and the library chain; an invalid
// image when there is none.
wxImage LoadBitmapImage(UINT nBitmapID);

// The strip cut into cells of cx × cy from the left. The colour `mask` is transparent, or,
// without one, the colour of each cell's top-left pixel.
std::vector<wxBitmap> SplitStrip(const wxImage& strip, int cx, int cy,
                                 std::optional<wxColour> mask);

// The cell as a disabled control shows it: light grey shades, same transparency.
wxBitmap Greyed(const wxBitmap& cell);

}  // namespace kes::ui
