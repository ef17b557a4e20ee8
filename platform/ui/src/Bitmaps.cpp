#include "Bitmaps.h"

#include "kes/ui/Resources.h"

namespace kes::ui {

wxImage LoadBitmapImage(UINT nBitmapID) {
    const BitmapResource* resource = FindBitmapResource(nBitmapID);
    if (resource == nullptr || resource->xpm.empty()) return wxImage();
    return wxImage(resource->xpm.data());
}

std::vector<wxBitmap> SplitStrip(const wxImage& strip, int cx, int cy, const wxColour& mask) {
    std::vector<wxBitmap> cells;
    if (!strip.IsOk() || cx <= 0 || cy <= 0 || strip.GetHeight() < cy) return cells;
    for (int x = 0; x + cx <= strip.GetWidth(); x += cx) {
        wxImage cell = strip.GetSubImage(wxRect(x, 0, cx, cy));
        cell.SetMaskColour(mask.Red(), mask.Green(), mask.Blue());
        cells.emplace_back(cell);
    }
    return cells;
}

}  // namespace kes::ui
