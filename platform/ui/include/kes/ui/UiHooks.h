#pragma once
// Hooks through which a test harness drives the real dialogs: what runs once a modal dialog
// is up, and what answers a message box, a popup menu or a file dialog instead of showing it;
// and one through which it hears of toolkit assertions. Without a hook the layer behaves as
// for a user.
//
// Not exported: the shared library keeps them to itself, and only a program that links the
// layer's objects (the GUI tests, the dialog benchmark) reaches them.

#include <functional>
#include <vector>

#include "kes/CString.h"
#include "kes/ui/WinTypes.h"

class CDialog;

namespace kes::ui {

// Called inside the dialog's own modal loop, once OnInitDialog has run and the dialog is
// shown. Returns the previous hook.
using ModalShownHook = std::function<void(CDialog& dialog)>;
ModalShownHook SetModalShownHook(ModalShownHook hook);

// Answers AfxMessageBox in place of the message box; gets the text and the type bits.
using MessageBoxHook = std::function<int(const CString& text, kes::win::UINT nType)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Chooses from a popup menu in place of the user; gets the items and returns the chosen
// command, 0 for none.
struct MenuHookItem {
    kes::win::UINT nID;
    CString strText;
    bool bEnabled;
};
using MenuHook = std::function<kes::win::UINT(const std::vector<MenuHookItem>& items)>;
MenuHook SetMenuHook(MenuHook hook);

// Answers a file dialog in place of the user: gets whether a file is to be opened, the
// proposed file name and the filter; returns false for cancel, else true with the path.
using FileDialogHook = std::function<bool(bool bOpen, const CString& strFileName,
                                          const CString& strFilter, CString& strPath)>;
FileDialogHook SetFileDialogHook(FileDialogHook hook);

// Hears each toolkit assertion that the layer logged (file, line, function, condition and
// message in one text); the program goes on either way.
using AssertHook = std::function<void(const CString& text)>;
AssertHook SetAssertHook(AssertHook hook);

}  // namespace kes::ui
