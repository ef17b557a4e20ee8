#pragma once
// An image list made from a bitmap resource: a strip of equal cells, one image per cell,
// with one colour of the strip drawn transparent.

#include <memory>

#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

class wxImageList;

class KES_UI_API CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // The bitmap is looked up like a dialog template. Cells are cx wide and as high as the
    // strip; crMask is the transparent colour. nGrow is kept for the call's shape: the list
    // holds exactly the strip's cells. FALSE when the bitmap cannot be found or the list
    // exists already.
    kes::win::BOOL Create(kes::win::UINT nBitmapID, int cx, int nGrow, kes::win::COLORREF crMask);
    kes::win::BOOL DeleteImageList();
    int GetImageCount() const;
    // The cell size; zero without a list.
    kes::win::CSize GetImageSize() const;

    wxImageList* GetToolkitList() const { return m_list.get(); }

private:
    std::unique_ptr<wxImageList> m_list;
};
