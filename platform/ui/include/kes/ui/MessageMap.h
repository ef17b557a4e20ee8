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
    kes::win::UINT message = 0;  // 0 ends the table
    MessageMatch match = MessageMatch::Message;
    kes::win::UINT id = 0;
    kes::win::UINT code = 0;
    kes::win::LRESULT (*handler)(CWnd* target, kes::win::WPARAM wParam,
                                 kes::win::LPARAM lParam) = nullptr;
};

struct MessageMap {
    const MessageMap* (*baseMap)();
    const MessageMapEntry* entries;
};

}  // namespace kes::ui

// Window notification header, the first member of every WM_NOTIFY payload.
struct NMHDR {
    kes::win::HWND hwndFrom = nullptr;
    kes::win::UINT_PTR idFrom = 0;
    kes::win::UINT code = 0;
};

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

#define ON_MESSAGE(message, memberFxn)                                                     \
    ::kes::ui::MessageMapEntry{                                                            \
        static_cast<::kes::win::UINT>(message), ::kes::ui::MessageMatch::Message, 0u, 0u,  \
        [](CWnd* w, ::kes::win::WPARAM wp, ::kes::win::LPARAM lp) -> ::kes::win::LRESULT { \
            return (static_cast<ThisClass*>(w)->*(memberFxn))(wp, lp);                     \
        }},

#define ON_COMMAND(id, memberFxn)                                                    \
    ::kes::ui::MessageMapEntry{                                                      \
        ::kes::win::WM_COMMAND, ::kes::ui::MessageMatch::Command,                    \
        static_cast<::kes::win::UINT>(id), ::kes::win::BN_CLICKED,                   \
        [](CWnd* w, ::kes::win::WPARAM, ::kes::win::LPARAM) -> ::kes::win::LRESULT { \
            (static_cast<ThisClass*>(w)->*(memberFxn))();                            \
            return 0;                                                                \
        }},

#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND(id, memberFxn)

// An edit control's text changed, by the user or by code.
#define ON_EN_CHANGE(id, memberFxn)                                                  \
    ::kes::ui::MessageMapEntry{                                                      \
        ::kes::win::WM_COMMAND, ::kes::ui::MessageMatch::Command,                    \
        static_cast<::kes::win::UINT>(id), ::kes::win::EN_CHANGE,                    \
        [](CWnd* w, ::kes::win::WPARAM, ::kes::win::LPARAM) -> ::kes::win::LRESULT { \
            (static_cast<ThisClass*>(w)->*(memberFxn))();                            \
            return 0;                                                                \
        }},

#define ON_NOTIFY(code, id, memberFxn)                                                             \
    ::kes::ui::MessageMapEntry{                                                                    \
        ::kes::win::WM_NOTIFY, ::kes::ui::MessageMatch::Notify, static_cast<::kes::win::UINT>(id), \
        static_cast<::kes::win::UINT>(code),                                                       \
        [](CWnd* w, ::kes::win::WPARAM, ::kes::win::LPARAM lp) -> ::kes::win::LRESULT {            \
            ::kes::win::LRESULT result = 0;                                                        \
            (static_cast<ThisClass*>(w)->*(memberFxn))(reinterpret_cast<NMHDR*>(lp), &result);     \
            return result;                                                                         \
        }},

#define ON_WM_SIZE()                                                                       \
    ::kes::ui::MessageMapEntry{                                                            \
        ::kes::win::WM_SIZE, ::kes::ui::MessageMatch::Message, 0u, 0u,                     \
        [](CWnd* w, ::kes::win::WPARAM wp, ::kes::win::LPARAM lp) -> ::kes::win::LRESULT { \
            static_cast<ThisClass*>(w)->OnSize(                                            \
                static_cast<::kes::win::UINT>(wp),                                         \
                static_cast<int>(::kes::win::LOWORD(static_cast<std::uintptr_t>(lp))),     \
                static_cast<int>(::kes::win::HIWORD(static_cast<std::uintptr_t>(lp))));    \
            return 0;                                                                      \
        }},

#define ON_WM_GETMINMAXINFO()                                                           \
    ::kes::ui::MessageMapEntry{                                                         \
        ::kes::win::WM_GETMINMAXINFO, ::kes::ui::MessageMatch::Message, 0u, 0u,         \
        [](CWnd* w, ::kes::win::WPARAM, ::kes::win::LPARAM lp) -> ::kes::win::LRESULT { \
            static_cast<ThisClass*>(w)->OnGetMinMaxInfo(                                \
                reinterpret_cast<::kes::win::MINMAXINFO*>(lp));                         \
            return 0;                                                                   \
        }},
