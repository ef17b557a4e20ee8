#include "Hooks.h"
#include "kes/ui/GlobalWinTypes.h"

#include <utility>

namespace kes::ui {

namespace {
ModalShownHook& ModalHook() {
    static ModalShownHook hook;
    return hook;
}
MessageBoxHook& BoxHook() {
    static MessageBoxHook hook;
    return hook;
}
MenuHook& ChooserHook() {
    static MenuHook hook;
    return hook;
}
FileDialogHook& FileHook() {
    static FileDialogHook hook;
    return hook;
}
AssertHook& AssertionHook() {
    static AssertHook hook;
    return hook;
}
}  // namespace

AssertHook SetAssertHook(AssertHook hook) {
    return std::exchange(AssertionHook(), std::move(hook));
}

void RunAssertHook(const CString& text) {
    const AssertHook hook = AssertionHook();
    if (hook) hook(text);
}

MenuHook SetMenuHook(MenuHook hook) { return std::exchange(ChooserHook(), std::move(hook)); }

FileDialogHook SetFileDialogHook(FileDialogHook hook) {
    return std::exchange(FileHook(), std::move(hook));
}

bool RunMenuHook(const std::vector<MenuHookItem>& items, UINT& chosen) {
    const MenuHook hook = ChooserHook();
    // Without a hook `chosen` keeps the value the caller gave it.
    if (!hook) return false;
    chosen = hook(items);
    return true;
}

bool RunFileDialogHook(bool bOpen, const CString& strFileName, const CString& strFilter,
                       bool& bChosen, CString& strPath) {
    const FileDialogHook hook = FileHook();
    if (!hook) return false;
    // The hook writes the path itself; its return value only says whether a file was chosen.
    bChosen = hook(bOpen, strFileName, strFilter, strPath);
    return true;
}

ModalShownHook SetModalShownHook(ModalShownHook hook) {
    return std::exchange(ModalHook(), std::move(hook));
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(BoxHook(), std::move(hook));
}

bool HasModalShownHook() { return static_cast<bool>(ModalHook()); }

void RunModalShownHook(CDialog& dialog) {
    // A copy, so that the hook may replace itself while it runs.
    const ModalShownHook hook = ModalHook();
    if (hook) hook(dialog);
}

bool RunMessageBoxHook(const CString& text, UINT nType, int& answer) {
    const MessageBoxHook hook = BoxHook();
    if (!hook) return false;
    answer = hook(text, nType);
    return true;
}

}  // namespace kes::ui
