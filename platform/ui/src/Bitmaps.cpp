/*
 * Turns a bitmap resource into the images used for buttons: the picture itself, the strip cut into
 * masked cells, and a light grey twin of a cell. A missing or unusable picture travels on as an
 * invalid image or an empty vector, so the caller has to test the result.
 */
#include "Bitmaps.h"

#include "kes/ui/Resources.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::ui {

wxImage LoadBitmapImage(UINT nBitmapID) {
    const BitmapResource* resource = FindBitmapResource(nBitmapID);
    if (resource == nullptr || resource->xpm.empty()) return wxImage();
    return wxImage(resource->xpm.data());
}

std::vector<wxBitmap> SplitStrip(const wxImage& strip, int cx, int cy,
                                 std::optional<wxColour> mask) {
    std::vector<wxBitmap> cells;
    if (!strip.IsOk() || cx <= 0 || cy <= 0 || strip.GetHeight() < cy) return cells;
    // A remainder narrower than cx is dropped: a strip 50 wide with cx 16 gives three cells.
    for (int x = 0; x + cx <= strip.GetWidth(); x += cx) {
        wxImage cell = strip.GetSubImage(wxRect(x, 0, cx, cy));
        if (mask)
            cell.SetMaskColour(mask->Red(), mask->Green(), mask->Blue());
        else
            cell.SetMaskColour(cell.GetRed(0, 0), cell.GetGreen(0, 0), cell.GetBlue(0, 0));
        cells.emplace_back(cell);
    }
    return cells;
}

wxBitmap Greyed(const wxBitmap& cell) {
    wxImage image = cell.ConvertToImage();
    if (!image.IsOk()) return cell;
    image.InitAlpha();  // the mask becomes the alpha channel and survives the change
    wxImage grey = image.ConvertToGreyscale();
    unsigned char* rgb = grey.GetData();
    const int pixels = grey.GetWidth() * grey.GetHeight();
    // Halving and adding 128 moves each channel into 128 to 255: black becomes 128, white stays
    // 255.
    for (int i = 0; i < pixels * 3; ++i) rgb[i] = static_cast<unsigned char>(128 + rgb[i] / 2);
    return wxBitmap(grey);
}

}  // namespace kes::ui
