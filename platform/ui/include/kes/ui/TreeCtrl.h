#pragma once
// The tree control of a dialog template, bound to a member with DDX_Control. Several
// top-level items; every item carries a text, an image, a selected image and a
// pointer-sized value. Every change of the selection, by the user or by code (SelectItem,
// deleting the selected item), sends TVN_SELCHANGED to the parent in a WM_NOTIFY.

#include <vector>

#include "kes/CString.h"
#include "kes/ui/MessageMap.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/Wnd.h"

class CImageList;

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPARAM lParam = 0;  // the item data
};

struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = TVC_UNKNOWN;  // TVC_BYMOUSE, TVC_BYKEYBOARD or TVC_UNKNOWN (code)
    TVITEM itemOld;
    TVITEM itemNew;  // hItem is null when the selection was cleared
    POINT ptDrag;
};
using LPNMTREEVIEW = NMTREEVIEW*;

class KES_UI_API CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    CTreeCtrl() = default;
    ~CTreeCtrl() override;

    // At the end (TVI_LAST) or the start (TVI_FIRST) of hParent's children, or after a
    // given sibling. Null when the control has no window or hParent is not an item.
    HTREEITEM InsertItem(const CString& strText, int nImage, int nSelectedImage,
                         HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(const CString& strText, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    // Deletes the item with its children; a selection inside it is cleared first.
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();

    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, const CString& strText);
    CString GetItemText(HTREEITEM hItem) const;
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    // TVIS_SELECTED and TVIS_EXPANDED, masked.
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;

    // Null clears the selection. Selecting the selected item sends nothing. Collapsing an item
    // above the selection selects that item.
    BOOL SelectItem(HTREEITEM hItem);
    HTREEITEM GetSelectedItem() const;
    BOOL Expand(HTREEITEM hItem, UINT nCode);
    BOOL EnsureVisible(HTREEITEM hItem);

    // The first top-level item; the parent is null for a top-level item. Hidden items are
    // passed over, unless bWithHidden.
    static constexpr bool kWithHidden = true;
    HTREEITEM GetRootItem() const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    HTREEITEM GetChildItem(HTREEITEM hItem, bool bWithHidden = false) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem, bool bWithHidden = false) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem, bool bWithHidden = false) const;
    // Whether a child is shown.
    BOOL ItemHasChildren(HTREEITEM hItem) const;
    // The items shown (those under a closed item too).
    UINT GetCount() const;

    // Beyond the Windows control: a hidden item keeps its place, its data and its children,
    // but is not drawn, counted or reached by the navigation above or the keys; hiding the
    // selected item or one above it clears the selection. A filter hides what it leaves out
    // instead of taking a large tree apart and building it again.
    BOOL SetItemHidden(HTREEITEM hItem, BOOL bHidden);
    BOOL IsItemHidden(HTREEITEM hItem) const;
    // The same for all the children of an item at once, hidden ones included, in order: their
    // item data and whether each is shown (1) or hidden (0); and each child shown or hidden
    // by the flag in its place (children past the flags stay as they are). A filter over a
    // long list makes one call instead of several per item.
    void GetChildrenState(HTREEITEM hParent, std::vector<DWORD_PTR>& data,
                          std::vector<char>& shown) const;
    void ShowChildren(HTREEITEM hParent, const std::vector<char>& shown);
    // Both in one pass, for a caller that knows what each child is to show: when the children
    // hold exactly `data`, in order, each is shown or hidden by its flag and TRUE comes back;
    // otherwise FALSE, the children before the first that differs shown or hidden by their
    // flags and the others left as they are.
    BOOL ShowChildrenIfData(HTREEITEM hParent, const std::vector<DWORD_PTR>& data,
                            const std::vector<char>& shown);

    // The list is not owned and must outlive the control's use of it; returns the previous
    // one.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;

    // Where the item's row is, in client coordinates (text only or the whole row).
    BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;

private:
    CImageList* m_pImageList = nullptr;
};
