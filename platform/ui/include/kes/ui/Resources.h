#pragma once
// A module's resources as data: dialog templates (positions and sizes in dialog units) and
// bitmaps (XPM text). A module's instance handle is the address of its table.

#include "kes/ui/ResourceView.h"
#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

namespace kes::ui {

enum class ControlKind {
    PushButton,   // "Button"; BS_DEFPUSHBUTTON makes it the default button
    GroupBox,     // "Button" with BS_GROUPBOX
    StaticFrame,  // "Static" frame (SS_BLACKFRAME)
    TreeView,     // "SysTreeView32"
};

struct DialogItemTemplate {
    kes::win::UINT id;
    ControlKind kind;
    int x, y, cx, cy;  // dialog units
    const char16_t* text;
    kes::win::DWORD style;
    kes::win::DWORD exStyle;
};

struct DialogTemplate {
    kes::win::UINT id;
    kes::win::DWORD style;
    kes::win::DWORD exStyle;
    int x, y, cx, cy;  // dialog units
    const char16_t* caption;
    const char16_t* fontFace;
    int fontPointSize;
    ResourceView<const DialogItemTemplate> items;
};

struct BitmapResource {
    kes::win::UINT id;
    ResourceView<const char* const> xpm;  // the lines of an XPM image
};

struct ResourceTable {
    const char* moduleName;
    ResourceView<const DialogTemplate> dialogs;
    ResourceView<const BitmapResource> bitmaps;

    const DialogTemplate* FindDialog(kes::win::UINT id) const {
        for (const DialogTemplate& d : dialogs)
            if (d.id == id) return &d;
        return nullptr;
    }
    const BitmapResource* FindBitmap(kes::win::UINT id) const {
        for (const BitmapResource& b : bitmaps)
            if (b.id == id) return &b;
        return nullptr;
    }
};

// Resource lookups as the dialogs and image lists make them: the current resource handle
// first, then each library of the extension-library chain in the order they joined it.
KES_UI_API const DialogTemplate* FindDialogTemplate(kes::win::UINT id);
KES_UI_API const BitmapResource* FindBitmapResource(kes::win::UINT id);

}  // namespace kes::ui
