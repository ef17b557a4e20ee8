#pragma once
// Message maps: a static table per class from message (and, for commands and
// notifications, control id and code) to a member handler. SendMessage looks the message up
// in the class's table, then in its base's, and so on; what no table holds goes to the
// window's default handling.
//
//   // in the class body
//   DECLARE_MESSAGE_MAP()
//   // in the .cpp
//   BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
//       ON_MESSAGE(WM_USER + 1000, &CMyDialog::OnNew)          // LRESULT (WPARAM, LPARAM)
//       ON_NOTIFY(TVN_SELCHANGED, 8002, &CMyDialog::OnSelchanged) // void (NMHDR*, LRESULT*)
//       ON_BN_CLICKED(IDOK, &CMyDialog::OnBnClickedOk)          // void ()
//       ON_WM_SIZE()                                           // void OnSize(UINT, int, int)
//       ON_WM_GETMINMAXINFO()                       // void OnGetMinMaxInfo(MINMAXINFO*)
//   END_MESSAGE_MAP()

#include "kes/ui/WinTypes.h"

class CWnd;

namespace kes::ui {

enum class MessageMatch {
    Message,  // the message alone
    Command,  // WM_COMMAND with this control id and notification code
    Notify,   // WM_NOTIFY whose header carries this control id and code
};

struct MessageMapEntry {
    UINT message = 0;  // 0 ends the table
    MessageMatch match = MessageMatch::Message;
    UINT id = 0;
    UINT code = 0;
    LRESULT (*handler)(CWnd* target, WPARAM wParam, LPARAM lParam) = nullptr;
};

struct MessageMap {
    const MessageMap* (*baseMap)();
    const MessageMapEntry* entries;
};

}  // namespace kes::ui

// Window notification header, the first member of every WM_NOTIFY payload.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

#define afx_msg

#define DECLARE_MESSAGE_MAP()                                \
protected:                                                   \
    static const ::kes::ui::MessageMap* GetThisMessageMap(); \
    const ::kes::ui::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                   \
    const ::kes::ui::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::kes::ui::MessageMap* theClass::GetThisMessageMap() {                                 \
        using ThisClass = theClass;                                                              \
        using TheBaseClass = baseClass;                                                          \
        static_assert(sizeof(ThisClass) > 0 && sizeof(TheBaseClass) > 0);                        \
        static const ::kes::ui::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                              \
    ::kes::ui::MessageMapEntry {}                                                      \
    }                                                                                  \
    ;                                                                                  \
    static const ::kes::ui::MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                       \
    }

#define ON_MESSAGE(message, memberFxn)                                                           \
    ::kes::ui::MessageMapEntry{static_cast<UINT>(message), ::kes::ui::MessageMatch::Message, 0u, \
                               0u, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {                \
                                   return (static_cast<ThisClass*>(w)->*(memberFxn))(wp, lp);    \
                               }},

#define ON_COMMAND(id, memberFxn)                                                \
    ::kes::ui::MessageMapEntry{WM_COMMAND, ::kes::ui::MessageMatch::Command,     \
                               static_cast<UINT>(id), BN_CLICKED,                \
                               [](CWnd* w, WPARAM, LPARAM) -> LRESULT {          \
                                   (static_cast<ThisClass*>(w)->*(memberFxn))(); \
                                   return 0;                                     \
                               }},

#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND(id, memberFxn)

// An edit control's text changed, by the user or by code.
#define ON_EN_CHANGE(id, memberFxn)                                              \
    ::kes::ui::MessageMapEntry{WM_COMMAND, ::kes::ui::MessageMatch::Command,     \
                               static_cast<UINT>(id), EN_CHANGE,                 \
                               [](CWnd* w, WPARAM, LPARAM) -> LRESULT {          \
                                   (static_cast<ThisClass*>(w)->*(memberFxn))(); \
                                   return 0;                                     \
                               }},

#define ON_NOTIFY(code, id, memberFxn)                                                         \
    ::kes::ui::MessageMapEntry{                                                                \
        WM_NOTIFY, ::kes::ui::MessageMatch::Notify, static_cast<UINT>(id),                     \
        static_cast<UINT>(code), [](CWnd* w, WPARAM, LPARAM lp) -> LRESULT {                   \
            LRESULT result = 0;                                                                \
            (static_cast<ThisClass*>(w)->*(memberFxn))(reinterpret_cast<NMHDR*>(lp), &result); \
            return result;                                                                     \
        }},

#define ON_WM_SIZE()                                                                               \
    ::kes::ui::MessageMapEntry{WM_SIZE, ::kes::ui::MessageMatch::Message, 0u, 0u,                  \
                               [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {                      \
                                   static_cast<ThisClass*>(w)->OnSize(                             \
                                       static_cast<UINT>(wp),                                      \
                                       static_cast<int>(LOWORD(static_cast<std::uintptr_t>(lp))),  \
                                       static_cast<int>(HIWORD(static_cast<std::uintptr_t>(lp)))); \
                                   return 0;                                                       \
                               }},

#define ON_WM_GETMINMAXINFO()                                                               \
    ::kes::ui::MessageMapEntry{                                                             \
        WM_GETMINMAXINFO, ::kes::ui::MessageMatch::Message, 0u, 0u,                         \
        [](CWnd* w, WPARAM, LPARAM lp) -> LRESULT {                                         \
            static_cast<ThisClass*>(w)->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp)); \
            return 0;                                                                       \
        }},
