#include "kes/ui/ImageList.h"

#include <wx/imaglist.h>

#include "Bitmaps.h"
#include "Toolkit.h"
#include "kes/ui/GlobalWinTypes.h"

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

BOOL CImageList::Create(UINT nBitmapID, int cx, int, COLORREF crMask) {
    // A filled list must be deleted before it can be created again.
    if (m_list || cx <= 0) return FALSE;
    const wxImage strip = kes::ui::LoadBitmapImage(nBitmapID);
    if (!strip.IsOk()) return FALSE;
    // The cells stand in one row, so each is as high as the strip.
    const int cy = strip.GetHeight();
    const std::vector<wxBitmap> cells =
        kes::ui::SplitStrip(strip, cx, cy, kes::ui::ToWxColour(crMask));
    if (cells.empty()) return FALSE;
    auto list = std::make_unique<wxImageList>(cx, cy, true, static_cast<int>(cells.size()));
    for (const wxBitmap& cell : cells) list->Add(cell);
    // Stored only once filled, so a failed Create leaves the object empty.
    m_list = std::move(list);
    return TRUE;
}

BOOL CImageList::DeleteImageList() {
    if (!m_list) return FALSE;
    m_list.reset();
    return TRUE;
}

int CImageList::GetImageCount() const { return m_list ? m_list->GetImageCount() : 0; }

CSize CImageList::GetImageSize() const {
    if (!m_list) return CSize();
    const wxSize size = m_list->GetSize();
    return CSize(size.x, size.y);
}
