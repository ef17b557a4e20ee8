/*
 * Looks at and drives a top-level window from outside the toolkit, by reading its X properties
 * over a separate connection and sending client messages to the root window. GTK functions are
 * looked up by name at run time, so one that is not found is a null pointer. The window manager
 * answers a request some time after it is sent, so the waits keep the toolkit's events running
 * until the result shows. Check Ok() once after constructing a WmWindow: the other methods use the
 * display, window id and toolkit pointer unchecked.
 */
#include "WindowManagerClient.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>

#include <wx/image.h>
#include <wx/time.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

// Before Xlib, whose macros (None, Status, ...) would clash with its names.
#include "GuiTesting.h"
#include "kes/ui/GlobalWinTypes.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kes::testing {

namespace {
Display* DisplayOf(void* display) { return static_cast<Display*>(display); }
}  // namespace

// The condition is tested before the clock, so it runs at least once, and one that comes true
// during the last slice of events still counts.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const wxLongLong end = wxGetLocalTimeMillis() + timeoutMs;
    while (!condition()) {
        if (wxGetLocalTimeMillis() > end) return false;
        ProcessEvents(10);
    }
    return true;
}

// A failure is recorded with ADD_FAILURE and gives an empty path, so the calling test goes on.
std::string SaveScreenArea(const CRect& rcScreen, const std::string& name) {
    ProcessEvents(300);  // what was just shown is drawn
    const std::string path = ScreenshotPath(name);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        ADD_FAILURE() << "no display for the screenshot " << path;
        return {};
    }
    const int screen = DefaultScreen(display);
    // XGetImage on the root window raises an X error for a rectangle that reaches past the screen,
    // hence the clipping. A rectangle from -20 to 300 is read from 0, 300 pixels wide. One wholly
    // outside ends with right <= left or bottom <= top and skips the read.
    const int left = std::max(0, static_cast<int>(rcScreen.left));
    const int top = std::max(0, static_cast<int>(rcScreen.top));
    const int right = std::min(DisplayWidth(display, screen), static_cast<int>(rcScreen.right));
    const int bottom = std::min(DisplayHeight(display, screen), static_cast<int>(rcScreen.bottom));
    XImage* shot = right > left && bottom > top
                       ? XGetImage(display, DefaultRootWindow(display), left, top,
                                   static_cast<unsigned>(right - left),
                                   static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap)
                       : nullptr;
    bool saved = false;
    if (shot != nullptr) {
        wxImage image(right - left, bottom - top);
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                const unsigned long pixel = XGetPixel(shot, x, y);
                // The shifts fit a visual with red in bits 16 to 23, green in 8 to 15 and blue in
                // 0 to 7: the pixel 0x336699 gives 0x33, 0x66 and 0x99.
                image.SetRGB(x, y, static_cast<unsigned char>((pixel & shot->red_mask) >> 16),
                             static_cast<unsigned char>((pixel & shot->green_mask) >> 8),
                             static_cast<unsigned char>(pixel & shot->blue_mask));
            }
        }
        XDestroyImage(shot);
        saved = image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    }
    XCloseDisplay(display);
    if (!saved) {
        ADD_FAILURE() << "could not save the screenshot " << path;
        return {};
    }
    std::printf("screenshot: %s\n", path.c_str());
    // Redirected output is buffered; the flush gets the path out even if the test crashes later.
    std::fflush(stdout);
    return path;
}

namespace {
// GTK's calls, looked up at run time: only its runtime library is installed.
template <typename Fn>
Fn Gtk(const char* name) {
    // Searches the libraries already loaded into the process. Nothing checks Fn against the real C
    // signature, so the two must be kept in step by hand.
    return reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, name));
}
// The fields must keep the order of GLib's own struct, because lists made by GTK are walked
// through them directly.
struct GList {
    void* data;
    GList* next;
    GList* prev;
};
using ListFn = GList* (*)();
using ChildrenFn = GList* (*)(void*);
using FreeFn = void (*)(GList*);
using BoolFn = int (*)(void*);
using IntFn = int (*)(void*);
using TypeFn = unsigned long (*)();
using IsAFn = int (*)(void*, unsigned long);
using TextFn = const char* (*)(void*);

// The type function is called for its type id, which also registers the type on first use. Its
// lookup is not static because the name differs from call to call.
bool IsA(void* instance, const char* typeFunction) {
    static const auto isA = Gtk<IsAFn>("g_type_check_instance_is_a");
    const auto type = Gtk<TypeFn>(typeFunction);
    return isA != nullptr && type != nullptr && isA(instance, type()) != 0;
}

// The text of the first label inside the widget, depth first.
std::string LabelText(void* widget) {
    if (IsA(widget, "gtk_label_get_type")) {
        const char* text = Gtk<TextFn>("gtk_label_get_text")(widget);
        return text != nullptr ? text : "";
    }
    if (!IsA(widget, "gtk_container_get_type")) return "";
    static const auto children = Gtk<ChildrenFn>("gtk_container_get_children");
    static const auto freeList = Gtk<FreeFn>("g_list_free");
    std::string text;
    GList* list = children(widget);
    // A label with an empty text does not end the search; the next child is tried.
    for (GList* l = list; l != nullptr && text.empty(); l = l->next) text = LabelText(l->data);
    // The list is a copy made for the caller, but the widgets in it still belong to the container.
    freeList(list);
    return text;
}
}  // namespace

std::vector<std::string> ShownTooltips() {
    constexpr int kTooltipHint = 10;  // GDK_WINDOW_TYPE_HINT_TOOLTIP
    static const auto toplevels = Gtk<ListFn>("gtk_window_list_toplevels");
    static const auto freeList = Gtk<FreeFn>("g_list_free");
    static const auto mapped = Gtk<BoolFn>("gtk_widget_get_mapped");
    static const auto typeHint = Gtk<IntFn>("gtk_window_get_type_hint");
    std::vector<std::string> texts;
    if (toplevels == nullptr || freeList == nullptr || mapped == nullptr || typeHint == nullptr)
        return texts;
    GList* list = toplevels();
    for (GList* l = list; l != nullptr; l = l->next) {
        // The list also holds windows that are not on screen, hence the mapped test. A tooltip
        // without a label text adds an empty string.
        if (mapped(l->data) != 0 && typeHint(l->data) == kTooltipHint)
            texts.push_back(LabelText(l->data));
    }
    freeList(list);
    return texts;
}

// If the dialog's window is no top-level window, the cast gives null and Ok() is false.
WmWindow::WmWindow(CWnd& dialog) : WmWindow(dynamic_cast<wxTopLevelWindow*>(dialog.m_hWnd)) {}

// The window id is read only here, so the window must already have its GDK window. Otherwise the
// id stays 0, and showing the window later does not make Ok() true.
WmWindow::WmWindow(wxTopLevelWindow* top) : m_top(top) {
    m_display = XOpenDisplay(nullptr);
    // The toolkit's X window, through GTK's own calls (only its runtime is installed).
    using GetWindow = void* (*)(void*);
    using GetXid = unsigned long (*)(void*);
    auto* getWindow = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    auto* getXid = reinterpret_cast<GetXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (m_top != nullptr && getWindow != nullptr && getXid != nullptr) {
        if (void* gdkWindow = getWindow(m_top->GetHandle())) m_xid = getXid(gdkWindow);
    }
}

WmWindow::~WmWindow() {
    if (m_display != nullptr) XCloseDisplay(DisplayOf(m_display));
}

bool WmWindow::Ok() const { return m_display != nullptr && m_xid != 0 && m_top != nullptr; }

// False makes the server create an atom it does not know yet, so an unused name simply leads to a
// property that is not there.
unsigned long WmWindow::Intern(const char* name) const {
    return XInternAtom(DisplayOf(m_display), name, False);
}

// Reads at most 64 items and ignores what is left. A missing property, or one with 8-bit or 16-bit
// items, gives an empty list.
std::vector<unsigned long> WmWindow::Values(const char* property) const {
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(DisplayOf(m_display), m_xid, Intern(property), 0, 64, False,
                           AnyPropertyType, &type, &format, &count, &rest, &data) != Success ||
        data == nullptr)
        return values;
    // Xlib hands 32-bit items as longs.
    if (format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    XFree(data);
    return values;
}

// Only for properties that hold atoms: a value that is no atom makes XGetAtomName raise an X
// error.
std::vector<std::string> WmWindow::AtomNames(const char* property) const {
    std::vector<std::string> names;
    for (const unsigned long atom : Values(property)) {
        char* name = XGetAtomName(DisplayOf(m_display), atom);
        if (name == nullptr) continue;
        names.emplace_back(name);
        XFree(name);
    }
    return names;
}

// Unlike AtomNames, this asks for the type ATOM, so a property stored with another type yields no
// names.
std::vector<std::string> WmWindow::WindowTypes() const {
    std::vector<std::string> names;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(DisplayOf(m_display), m_xid, Intern("_NET_WM_WINDOW_TYPE"), 0, 16, False,
                           XA_ATOM, &type, &format, &count, &rest, &data) != Success ||
        data == nullptr)
        return names;
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(DisplayOf(m_display), atoms[i]);
        names.emplace_back(name);
        XFree(name);
    }
    XFree(data);
    return names;
}

std::vector<long> WmWindow::MotifHints() const {
    std::vector<long> hints;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    const Atom motif = Intern("_MOTIF_WM_HINTS");
    if (XGetWindowProperty(DisplayOf(m_display), m_xid, motif, 0, 5, False, motif, &type, &format,
                           &count, &rest, &data) != Success ||
        data == nullptr)
        return hints;
    const auto* values = reinterpret_cast<const long*>(data);
    // Keeps the first three of up to five items; a property with only two gives two, so callers
    // check the size.
    hints.assign(values, values + std::min(count, 3UL));
    XFree(data);
    return hints;
}

std::vector<std::string> WmWindow::AllowedActions() const {
    return AtomNames("_NET_WM_ALLOWED_ACTIONS");
}

unsigned long WmWindow::TransientFor() const {
    Window parent = 0;
    return XGetTransientForHint(DisplayOf(m_display), m_xid, &parent) != 0 ? parent : 0;
}

bool WmWindow::Offers(const std::string& action) const {
    const std::vector<std::string> actions = AllowedActions();
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

// A size in the hints counts only when its flag is set. With PMinSize alone set, MinSize() returns
// the size and MaxSize() returns CSize(). The flag and min must name the same limit.
CSize WmWindow::Hint(long flag, bool min) const {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(DisplayOf(m_display), m_xid, &hints, &supplied) == 0 ||
        (hints.flags & flag) == 0)
        return CSize();
    return min ? CSize(hints.min_width, hints.min_height)
               : CSize(hints.max_width, hints.max_height);
}

CSize WmWindow::MinSize() const { return Hint(PMinSize, true); }
CSize WmWindow::MaxSize() const { return Hint(PMaxSize, false); }

// The event goes to the root window with the substructure masks, which is where a window manager
// listens, while its window field names the window meant. Without the flush the request could stay
// in this connection's buffer, as no event loop serves it. Nothing reports whether the request is
// granted.
void WmWindow::SendToRoot(const char* message, const long (&data)[5]) {
    Display* display = DisplayOf(m_display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_xid;
    event.xclient.message_type = Intern(message);
    event.xclient.format = 32;
    std::copy(std::begin(data), std::end(data), event.xclient.data.l);
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void WmWindow::RequestSize(int width, int height) {
    // Bits 10 and 11 mark width and height as given, and 2 in bits 12 to 15 names a pager as the
    // source: 0x400 + 0x800 + 0x2000 = 0x2C00. Bits 8 and 9 stay clear, so the zeros for x and y
    // do not move the window.
    constexpr long kWidthHeight = (1L << 10) | (1L << 11);
    constexpr long kFromPager = 2L << 12;
    SendToRoot("_NET_MOVERESIZE_WINDOW", {kWidthHeight | kFromPager, 0, 0, width, height});
}

bool WmWindow::Activate() {
    constexpr long kFromPager = 2;
    SendToRoot("_NET_ACTIVE_WINDOW", {kFromPager, CurrentTime, 0, 0, 0});
    // The focus goes to the toolkit's own input window inside it; the toolkit knows.
    const bool active = WaitFor([this] { return m_top->IsActive(); });
    return active;
}

// This is the toolkit's view, which follows a resize only once its events have been processed.
CSize WmWindow::ClientSize() const {
    const wxSize size = m_top->GetClientSize();
    return CSize(size.x, size.y);
}

bool WmWindow::WaitForClientSize(CSize size) {
    return WaitFor([&] { return ClientSize() == size; });
}

// Settled means ten equal readings in a row, 20 ms of events apart, so about 200 ms without a
// change. A resize that starts later is missed, and after 5 seconds the last size is returned even
// if it is still changing.
CSize WmWindow::SettledClientSize() {
    CSize last = ClientSize();
    const wxLongLong end = wxGetLocalTimeMillis() + 5000;
    for (int quiet = 0; quiet < 10 && wxGetLocalTimeMillis() < end;) {
        ProcessEvents(20);
        const CSize now = ClientSize();
        // From a width of 800, readings of 812, 812, 900, 900 take quiet through 0, 1, 0, 1.
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    return last;
}

}  // namespace kes::testing
