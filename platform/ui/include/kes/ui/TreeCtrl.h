#pragma once
// The tree control of a dialog template, bound to a member with DDX_Control. Several
// top-level items; every item carries a text, an image, a selected image and a
// pointer-sized value. Every change of the selection, by the user or by code (SelectItem,
// deleting the selected item), sends TVN_SELCHANGED to the parent in a WM_NOTIFY.

#include <functional>
#include <vector>

#include "kes/CString.h"
#include "kes/ui/MessageMap.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/Wnd.h"

class CImageList;

struct TVITEM {
    kes::win::UINT mask = 0;
    kes::win::HTREEITEM hItem = nullptr;
    kes::win::UINT state = 0;
    kes::win::UINT stateMask = 0;
    kes::win::LPARAM lParam = 0;  // the item data
};

struct NMTREEVIEW {
    NMHDR hdr;
    kes::win::UINT action =
        kes::win::TVC_UNKNOWN;  // TVC_BYMOUSE, TVC_BYKEYBOARD or TVC_UNKNOWN (code)
    TVITEM itemOld;
    TVITEM itemNew;  // hItem is null when the selection was cleared
    kes::win::POINT ptDrag;
};
using LPNMTREEVIEW = NMTREEVIEW*;

class KES_UI_API CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    CTreeCtrl() = default;
    ~CTreeCtrl() override;

    // At the end (TVI_LAST) or the start (TVI_FIRST) of hParent's children, or after a
    // given sibling. Null when the control has no window or hParent is not an item.
    kes::win::HTREEITEM InsertItem(const CString& strText, int nImage, int nSelectedImage,
                                   kes::win::HTREEITEM hParent = kes::win::TVI_ROOT,
                                   kes::win::HTREEITEM hInsertAfter = kes::win::TVI_LAST);
    kes::win::HTREEITEM InsertItem(const CString& strText,
                                   kes::win::HTREEITEM hParent = kes::win::TVI_ROOT,
                                   kes::win::HTREEITEM hInsertAfter = kes::win::TVI_LAST);
    // Deletes the item with its children; a selection inside it is cleared first.
    kes::win::BOOL DeleteItem(kes::win::HTREEITEM hItem);
    kes::win::BOOL DeleteAllItems();

    kes::win::BOOL SetItemData(kes::win::HTREEITEM hItem, kes::win::DWORD_PTR dwData);
    kes::win::DWORD_PTR GetItemData(kes::win::HTREEITEM hItem) const;
    kes::win::BOOL SetItemText(kes::win::HTREEITEM hItem, const CString& strText);
    CString GetItemText(kes::win::HTREEITEM hItem) const;
    kes::win::BOOL GetItemImage(kes::win::HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    // TVIS_SELECTED and TVIS_EXPANDED, masked.
    kes::win::UINT GetItemState(kes::win::HTREEITEM hItem, kes::win::UINT nStateMask) const;

    // Null clears the selection. Selecting the selected item sends nothing. Collapsing an item
    // above the selection selects that item.
    kes::win::BOOL SelectItem(kes::win::HTREEITEM hItem);
    kes::win::HTREEITEM GetSelectedItem() const;
    kes::win::BOOL Expand(kes::win::HTREEITEM hItem, kes::win::UINT nCode);
    kes::win::BOOL EnsureVisible(kes::win::HTREEITEM hItem);

    // The first top-level item; the parent is null for a top-level item. Hidden items are
    // passed over, unless bWithHidden.
    static constexpr bool kWithHidden = true;
    kes::win::HTREEITEM GetRootItem() const;
    kes::win::HTREEITEM GetParentItem(kes::win::HTREEITEM hItem) const;
    kes::win::HTREEITEM GetChildItem(kes::win::HTREEITEM hItem, bool bWithHidden = false) const;
    kes::win::HTREEITEM GetNextSiblingItem(kes::win::HTREEITEM hItem,
                                           bool bWithHidden = false) const;
    kes::win::HTREEITEM GetPrevSiblingItem(kes::win::HTREEITEM hItem,
                                           bool bWithHidden = false) const;
    // Whether a child is shown.
    kes::win::BOOL ItemHasChildren(kes::win::HTREEITEM hItem) const;
    // The items shown (those under a closed item too).
    kes::win::UINT GetCount() const;

    // Beyond the Windows control: a hidden item keeps its place, its data and its children,
    // but is not drawn, counted or reached by the navigation above or the keys; hiding the
    // selected item or one above it clears the selection. A filter hides what it leaves out
    // instead of taking a large tree apart and building it again.
    kes::win::BOOL SetItemHidden(kes::win::HTREEITEM hItem, kes::win::BOOL bHidden);
    kes::win::BOOL IsItemHidden(kes::win::HTREEITEM hItem) const;
    // The same for all the children of an item at once, hidden ones included, in order: their
    // item data and whether each is shown (1) or hidden (0); and each child shown or hidden
    // by the flag in its place (children past the flags stay as they are). A filter over a
    // long list makes one call instead of several per item.
    void GetChildrenState(kes::win::HTREEITEM hParent, std::vector<kes::win::DWORD_PTR>& data,
                          std::vector<char>& shown) const;
    void ShowChildren(kes::win::HTREEITEM hParent, const std::vector<char>& shown);
    // Both in one pass, for a caller that knows what each child is to show: when the children
    // hold exactly `data`, in order, each is shown or hidden by its flag and TRUE comes back;
    // otherwise FALSE, the children before the first that differs shown or hidden by their
    // flags and the others left as they are.
    kes::win::BOOL ShowChildrenIfData(kes::win::HTREEITEM hParent,
                                      const std::vector<kes::win::DWORD_PTR>& data,
                                      const std::vector<char>& shown);
    // The same, with each child's data as `key` gives it compared with `data`: for item data
    // that names something (a handle) which `data` holds itself.
    kes::win::BOOL ShowChildrenIfData(
        kes::win::HTREEITEM hParent, const std::vector<kes::win::DWORD_PTR>& data,
        const std::vector<char>& shown,
        const std::function<kes::win::DWORD_PTR(kes::win::DWORD_PTR)>& key);

    // The list is not owned and must outlive the control's use of it; returns the previous
    // one.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;

    // Where the item's row is, in client coordinates (text only or the whole row).
    kes::win::BOOL GetItemRect(kes::win::HTREEITEM hItem, kes::win::LPRECT lpRect,
                               kes::win::BOOL bTextOnly) const;

private:
    CImageList* m_pImageList = nullptr;
};
