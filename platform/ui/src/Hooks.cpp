#include "Hooks.h"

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
}  // namespace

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
