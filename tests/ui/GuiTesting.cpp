/*
 * Drives the real dialogs, menus, boxes and controls from inside a test. A test queues steps and
 * answers first; the functions that InstallHooks registers take them from the front as the toolkit
 * opens something, and record a test failure when none waits. Those queues and records are statics
 * shared by the tests of a program, so GuiTest empties them before each test. RealMessageBoxes and
 * RealParts take hooks out while they live and put them back when they end. The input helpers hand
 * made-up events straight to a window's handlers, and pictures are drawn through GTK, with a copy
 * from the screen as the fallback.
 */
#include "GuiTesting.h"

#include <dlfcn.h>

#include <cstdio>
#include <deque>
#include <filesystem>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clntdata.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <wx/propgrid/propgrid.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "GuiTestingInternal.h"
#include "kes/ui/ButtonToolBar.h"
#include "kes/ui/MessageBox.h"
#include "kes/ui/PropertyGrid.h"
#include "kes/ui/UiHooks.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::testing {

namespace {

std::deque<ModalStep>& Steps() {
    static std::deque<ModalStep> steps;
    return steps;
}

// MessageBoxes() hands this out by reference, so a reference kept by a test also sees later boxes,
// and sees them vanish after ClearMessageBoxes.
std::vector<MessageBoxRecord>& Boxes() {
    static std::vector<MessageBoxRecord> boxes;
    return boxes;
}

// Answers are matched to boxes by order alone; the text of a box plays no part.
std::deque<int>& BoxAnswers() {
    static std::deque<int> answers;
    return answers;
}

// An empty string is an answer of its own (dismiss the menu), unlike an empty queue, which is a
// failure.
std::deque<CString>& MenuAnswers() {
    static std::deque<CString> answers;
    return answers;
}

std::deque<CString>& FileAnswers() {
    static std::deque<CString> answers;
    return answers;
}

std::vector<std::vector<CString>>& Menus() {
    static std::vector<std::vector<CString>> menus;
    return menus;
}

// Stands in for a popup menu and returns the chosen item's id, or 0 for none. The texts are
// recorded before an answer is looked for, so a menu that fails the test still appears in
// MenusShown. The answer is used up even when no item matches it; of two items with the same text
// the first wins.
UINT AnswerMenu(const std::vector<kes::ui::MenuHookItem>& items) {
    std::vector<CString> texts;
    for (const auto& item : items) texts.push_back(item.strText);
    Menus().push_back(texts);
    if (MenuAnswers().empty()) {
        ADD_FAILURE() << "a menu opened with no answer waiting; dismissed";
        return 0;
    }
    const CString wanted = MenuAnswers().front();
    MenuAnswers().pop_front();
    // Must come before the search: separators have empty texts too, so an empty answer would
    // otherwise match one of them.
    if (wanted.IsEmpty()) return 0;  // dismissed
    for (const auto& item : items) {
        if (item.strText == wanted) return item.nID;
    }
    ADD_FAILURE() << "the menu has no item " << wanted.ToUtf8();
    return 0;
}

// The first three arguments are ignored, so the queued path is given whatever the dialog asked
// for. A cancel still empties strPath; the caller tells it by the false result.
bool AnswerFileDialog(bool, const CString&, const CString&, CString& strPath) {
    if (FileAnswers().empty()) {
        ADD_FAILURE() << "a file dialog opened with no answer waiting; cancelled";
        return false;
    }
    strPath = FileAnswers().front();
    FileAnswers().pop_front();
    return !strPath.IsEmpty();
}

// Runs inside the modal loop of a dialog that has just been shown. Each way out leaves the dialog
// ended, so DoModal returns even when the test is at fault.
void RunStep(CDialog& dialog) {
    if (Steps().empty()) {
        ADD_FAILURE() << "dialog " << dialog.GetTemplateId()
                      << " opened with no modal step waiting; cancelled";
        dialog.EndDialog(IDCANCEL);
        return;
    }
    // The step leaves the queue before it runs: it may open another dialog, and the nested RunStep
    // must then find the following step at the front, not this one again.
    ModalStep step = std::move(Steps().front());
    Steps().pop_front();
    step(dialog);
    // The dialog object is still used after the step, so a step may end the dialog but must not
    // destroy the object.
    if (dialog.m_hWnd != nullptr && !dialog.HasEnded()) {
        ADD_FAILURE() << "the step left dialog " << dialog.GetTemplateId() << " open; cancelled";
        dialog.EndDialog(IDCANCEL);
    }
}

// Renders the window's widget into an image through GTK, which draws it whatever lies on top
// of it on the screen (other test programs share the display); an empty image when it cannot.
wxImage RenderWithGtk(wxWindow* window) {
    using SurfaceCreate = void* (*)(int, int, int);
    using Create = void* (*)(void*);
    using Destroy = void (*)(void*);
    using WidgetDraw = void (*)(void*, void*);
    using Flush = void (*)(void*);
    using Data = unsigned char* (*)(void*);
    using Stride = int (*)(void*);
    // Looks the functions up among the libraries already loaded into the process, so neither cairo
    // nor GTK headers are needed here. A name that is not found gives null, which is why all eight
    // are checked before the first call.
    const auto fn = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
    auto* surfaceCreate = reinterpret_cast<SurfaceCreate>(fn("cairo_image_surface_create"));
    auto* create = reinterpret_cast<Create>(fn("cairo_create"));
    auto* destroy = reinterpret_cast<Destroy>(fn("cairo_destroy"));
    auto* surfaceDestroy = reinterpret_cast<Destroy>(fn("cairo_surface_destroy"));
    auto* widgetDraw = reinterpret_cast<WidgetDraw>(fn("gtk_widget_draw"));
    auto* flush = reinterpret_cast<Flush>(fn("cairo_surface_flush"));
    auto* data = reinterpret_cast<Data>(fn("cairo_image_surface_get_data"));
    auto* stride = reinterpret_cast<Stride>(fn("cairo_image_surface_get_stride"));
    if (!surfaceCreate || !create || !destroy || !surfaceDestroy || !widgetDraw || !flush ||
        !data || !stride)
        return wxImage();
    const wxSize size = window->GetSize();
    if (size.x <= 0 || size.y <= 0 || window->GetHandle() == nullptr) return wxImage();
    constexpr int kFormatRgb24 = 1;
    void* surface = surfaceCreate(kFormatRgb24, size.x, size.y);
    void* cr = create(surface);
    widgetDraw(window->GetHandle(), cr);
    // The context is finished and the surface flushed before its memory is read; cairo asks for
    // the flush so that pending drawing has reached the pixels.
    destroy(cr);
    flush(surface);
    wxImage image(size.x, size.y);
    const unsigned char* pixels = data(surface);
    const int rowBytes = stride(surface);
    // Rows are found by the stride cairo reports, not by the width. With a stride of 400 bytes,
    // pixel x = 3, y = 2 starts at 2 * 400 + 3 * 4 = 812; its red is then byte 814, green 813 and
    // blue 812.
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            // Cairo's RGB24 is a native-endian 32-bit word: blue, green, red, unused here.
            const unsigned char* p = pixels + y * rowBytes + x * 4;
            image.SetRGB(x, y, p[2], p[1], p[0]);
        }
    }
    // The surface owns the memory behind `pixels`, so it goes only after the last pixel has been
    // copied.
    surfaceDestroy(surface);
    return image;
}

// Draws as RenderWithGtk does, but lets cairo write the PNG itself. False means that a function, a
// size or a widget was lacking or the write failed, and SaveTopLevel then tries the screen.
bool DrawWithGtk(wxWindow* window, const std::string& path) {
    using SurfaceCreate = void* (*)(int, int, int);
    using Create = void* (*)(void*);
    using Destroy = void (*)(void*);
    using WidgetDraw = void (*)(void*, void*);
    using WritePng = int (*)(void*, const char*);
    auto* surfaceCreate =
        reinterpret_cast<SurfaceCreate>(dlsym(RTLD_DEFAULT, "cairo_image_surface_create"));
    auto* create = reinterpret_cast<Create>(dlsym(RTLD_DEFAULT, "cairo_create"));
    auto* destroy = reinterpret_cast<Destroy>(dlsym(RTLD_DEFAULT, "cairo_destroy"));
    auto* surfaceDestroy = reinterpret_cast<Destroy>(dlsym(RTLD_DEFAULT, "cairo_surface_destroy"));
    auto* widgetDraw = reinterpret_cast<WidgetDraw>(dlsym(RTLD_DEFAULT, "gtk_widget_draw"));
    auto* writePng = reinterpret_cast<WritePng>(dlsym(RTLD_DEFAULT, "cairo_surface_write_to_png"));
    if (!surfaceCreate || !create || !destroy || !surfaceDestroy || !widgetDraw || !writePng)
        return false;
    const wxSize size = window->GetSize();
    if (size.x <= 0 || size.y <= 0 || window->GetHandle() == nullptr) return false;
    constexpr int kFormatRgb24 = 1;
    void* surface = surfaceCreate(kFormatRgb24, size.x, size.y);
    void* cr = create(surface);
    widgetDraw(window->GetHandle(), cr);
    destroy(cr);
    // Cairo returns a status here, and 0 is its success value.
    const bool saved = writePng(surface, path.c_str()) == 0;
    surfaceDestroy(surface);
    return saved;
}

// Copies whatever the screen shows in the window's rectangle, so a window lying on top ends up in
// the picture. That is why it is only the second choice.
bool GrabFromScreen(wxWindow* window, const std::string& path) {
    const wxRect rect = window->GetScreenRect();
    if (rect.IsEmpty()) return false;
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        // The inner block ends the memory DC before the bitmap is saved; wxWidgets wants a bitmap
        // released from its DC before it is used elsewhere.
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    return bitmap.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

// The error_code form keeps a folder that cannot be made from throwing; the trouble then shows
// when the picture is written. The name "main" gives main.png in the screenshot folder.
std::filesystem::path ScreenshotFile(const std::string& name) {
    const std::filesystem::path dir(KES_SCREENSHOT_DIR);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return dir / (name + ".png");
}

// A top-level window's picture; the path, or empty when it could not be saved.
std::string SaveTopLevel(wxWindow* top, const std::string& name) {
    const std::string path = ScreenshotFile(name).string();
    top->Raise();
    top->Refresh();
    top->Update();
    // Gives the raise and the repaint time to arrive. Other events run meanwhile, timers included,
    // so callers must be ready to be re-entered.
    ProcessEvents(300);
    if (!DrawWithGtk(top, path) && !GrabFromScreen(top, path)) {
        ADD_FAILURE() << "could not save the screenshot " << path;
        return {};
    }
    std::printf("screenshot: %s\n", path.c_str());
    std::fflush(stdout);
    return path;
}

}  // namespace

// Lives on the heap behind a unique_ptr, so its address stays fixed and the timer's handler can
// keep a plain pointer to it. One click and one look are taken for each box, in order, while the
// screenshot is chosen by the box's number.
struct RealMessageBoxes::Watch {
    kes::ui::MessageBoxHook saved;
    std::vector<Shown> boxes;
    wxTimer timer;

    std::deque<CString> clicks;
    std::deque<std::function<bool(wxDialog&)>> looks;
    // The cast gives the largest size_t, a number no box reaches, so by default no screenshot is
    // taken.
    std::size_t nScreenshotBox = static_cast<std::size_t>(-1);
    std::string screenshotName;
    std::string screenshotPath;
    bool bBusy = false;  // a screenshot lets events through, this timer's among them

    // Looks for a box that is up, notes what it shows and clicks its button.
    void Poll() {
        // A nested tick would find the same box still up, record it twice and use up the click and
        // the look meant for the next one.
        if (bBusy) return;
        for (wxWindow* top : wxTopLevelWindows) {
            auto* box = dynamic_cast<wxDialog*>(top);
            if (box == nullptr || box->GetName() != kMessageBoxName || !box->IsModal()) continue;
            Shown shown;
            shown.title = CString::FromWide(box->GetTitle().ToStdWstring());
            wxButton* chosen = nullptr;
            CString wanted;
            // The label is used up by this box even when no button carries it. An empty label
            // counts as none waiting.
            if (!clicks.empty()) {
                wanted = clicks.front();
                clicks.pop_front();
            }
            for (wxWindow* child : box->GetChildren()) {
                if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                    // The text as given, not as the box broke it into lines.
                    auto* given = dynamic_cast<wxStringClientData*>(text->GetClientObject());
                    shown.text = CString::FromWide(
                        (given != nullptr ? given->GetData() : text->GetLabelText())
                            .ToStdWstring());
                }
                if (auto* button = dynamic_cast<wxButton*>(child)) {
                    const CString label = CString::FromWide(button->GetLabel().ToStdWstring());
                    shown.buttons.push_back(label);
                    // Takes the first button that fits but goes on through the children, so that
                    // all labels are recorded. With buttons Yes and No, a waiting "No" passes over
                    // Yes and picks No; with nothing waiting Yes is picked.
                    if (chosen == nullptr && (wanted.IsEmpty() || label == wanted)) chosen = button;
                }
            }
            // A missing button fails the test but does not hang it: `chosen` is null, so EndModal
            // below closes the box.
            if (!wanted.IsEmpty() &&
                (chosen == nullptr || chosen->GetLabel() != ToWxText(wanted))) {
                ADD_FAILURE() << "the box has no button " << wanted.ToUtf8();
            }
            // The box is not yet recorded, so the size of the list is its own number: with one box
            // seen before, the size is 1 and ScreenshotBox(1, ...) means this one.
            if (boxes.size() == nScreenshotBox) {
                bBusy = true;
                screenshotPath = SaveTopLevel(box, screenshotName);
                bBusy = false;
            }
            // Recorded before the look runs, so a look can already find its box at the end of
            // Boxes().
            boxes.push_back(shown);
            if (!looks.empty()) {
                // Taken off the queue before it is called, so a look may itself queue another for
                // a later box.
                const std::function<bool(wxDialog&)> look = std::move(looks.front());
                looks.pop_front();
                bBusy = true;
                const bool bClosed = look(*box);
                bBusy = false;
                // The look has closed the box, so neither the box nor its buttons are touched
                // again.
                if (bClosed) return;
            }
            if (chosen != nullptr) {
                // Goes through the button's own event handling rather than ending the box
                // directly, so the box itself turns the click into its result.
                wxCommandEvent click(wxEVT_BUTTON, chosen->GetId());
                click.SetEventObject(chosen);
                chosen->ProcessWindowEvent(click);
            } else {
                box->EndModal(wxID_OK);
            }
            return;
        }
    }

    static wxString ToWxText(const CString& text) { return wxString::FromUTF8(text.ToUtf8()); }
};

// Without a hook the boxes really open and the caller waits in their modal loop, so the test's
// code cannot act on them; a timer that ticks every 20 ms inside that loop does it instead.
RealMessageBoxes::RealMessageBoxes() : m_watch(std::make_unique<Watch>()) {
    m_watch->saved = kes::ui::SetMessageBoxHook(nullptr);
    m_watch->timer.Bind(wxEVT_TIMER, [watch = m_watch.get()](wxTimerEvent&) { watch->Poll(); });
    m_watch->timer.Start(20);
}

// The timer stops first, so no tick comes once the recording hook is back.
RealMessageBoxes::~RealMessageBoxes() {
    m_watch->timer.Stop();
    kes::ui::SetMessageBoxHook(std::move(m_watch->saved));
}

const std::vector<RealMessageBoxes::Shown>& RealMessageBoxes::Boxes() const {
    return m_watch->boxes;
}

void RealMessageBoxes::ClickInNext(const CString& strLabel) { m_watch->clicks.push_back(strLabel); }

void RealMessageBoxes::LookAtNext(std::function<bool(wxDialog&)> look) {
    m_watch->looks.push_back(std::move(look));
}

// There is a single request: a second call replaces the first. Call it before the box appears,
// since the number is compared only once, when the box is found.
void RealMessageBoxes::ScreenshotBox(std::size_t nBox, const std::string& name) {
    m_watch->nScreenshotBox = nBox;
    m_watch->screenshotName = name;
}

// Empty until the picture has been taken, and also when saving it failed.
const std::string& RealMessageBoxes::ScreenshotPath() const { return m_watch->screenshotPath; }

// `parts` tells which of the hooks were really taken out; the others stay empty here and mean
// nothing.
struct RealParts::Saved {
    unsigned parts;
    kes::ui::MenuHook menu;
    kes::ui::FileDialogHook fileDialog;
    kes::ui::MessageBoxHook messageBox;
};

// Each setter returns the hook it replaces. For kMenus | kMessageBoxes, 1 | 4 = 5, bit 2 is clear,
// so the file-dialog hook stays in place and keeps answering from its queue.
RealParts::RealParts(unsigned parts) : m_saved(std::make_unique<Saved>()) {
    m_saved->parts = parts;
    if ((parts & kMenus) != 0) m_saved->menu = kes::ui::SetMenuHook(nullptr);
    if ((parts & kFileDialogs) != 0) m_saved->fileDialog = kes::ui::SetFileDialogHook(nullptr);
    if ((parts & kMessageBoxes) != 0) m_saved->messageBox = kes::ui::SetMessageBoxHook(nullptr);
}

// Tests the same bits as the constructor: putting back a part that was not taken out would replace
// its live hook with an empty one. Objects that cover the same part must end in the reverse order
// of their making, or the wrong hook remains.
RealParts::~RealParts() {
    if ((m_saved->parts & kMenus) != 0) kes::ui::SetMenuHook(std::move(m_saved->menu));
    if ((m_saved->parts & kFileDialogs) != 0)
        kes::ui::SetFileDialogHook(std::move(m_saved->fileDialog));
    if ((m_saved->parts & kMessageBoxes) != 0)
        kes::ui::SetMessageBoxHook(std::move(m_saved->messageBox));
}

// The step runs later, when a dialog opens, so whatever it captures by reference must live until
// then.
void DriveNextModal(ModalStep step) { Steps().push_back(std::move(step)); }

// A step that is running has already left the queue and is not counted.
std::size_t PendingModalSteps() { return Steps().size(); }

const std::vector<MessageBoxRecord>& MessageBoxes() { return Boxes(); }

void ClearMessageBoxes() { Boxes().clear(); }

// Queue the answer before the call that opens the box: the hook answers at once and does not wait
// for one.
void AnswerNextMessageBox(int nAnswer) { BoxAnswers().push_back(nAnswer); }

void ChooseInNextMenu(const CString& strItem) { MenuAnswers().push_back(strItem); }

void AnswerNextFileDialog(const CString& strPath) { FileAnswers().push_back(strPath); }

const std::vector<std::vector<CString>>& MenusShown() { return Menus(); }

// The event goes straight to the button, so the shown and enabled checks stand in for what would
// stop a real click. The handlers have run by the time this returns, so the dialog may already
// have ended; true says only that the click was sent.
bool PressButton(CWnd& dialog, int nID) {
    CWnd* item = dialog.GetDlgItem(nID);
    auto* button = item != nullptr ? dynamic_cast<wxButton*>(item->m_hWnd) : nullptr;
    if (button == nullptr || !button->IsShown() || !button->IsEnabled()) return false;
    wxCommandEvent click(wxEVT_BUTTON, nID);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    return true;
}

namespace {
// `at` is in the window's client coordinates. The button flags are set for the press alone, so a
// release or a motion arrives with no button down. The handlers run before this returns.
void SendMouse(wxWindow* window, wxEventType type, const wxPoint& at) {
    wxMouseEvent event(type);
    event.m_x = at.x;
    event.m_y = at.y;
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    event.m_rightDown = type == wxEVT_RIGHT_DOWN;
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
}
}  // namespace

// The item is scrolled into view and the events let through first, because the rectangle is read
// from where the item then lies. The click goes to the middle of the text: left 40 and width 60
// give x = 70. Queue the menu's answer beforehand, as the menu may open during the call.
bool RightClickTreeItem(CTreeCtrl& tree, HTREEITEM hItem) {
    if (tree.m_hWnd == nullptr || hItem == nullptr) return false;
    tree.EnsureVisible(hItem);
    ProcessEvents(10);
    CRect rc;
    if (!tree.GetItemRect(hItem, rc, TRUE)) return false;
    const wxPoint at(rc.left + rc.Width() / 2, rc.top + rc.Height() / 2);
    SendMouse(tree.m_hWnd, wxEVT_RIGHT_DOWN, at);
    SendMouse(tree.m_hWnd, wxEVT_RIGHT_UP, at);
    return true;
}

// The control's rectangle comes in screen coordinates and is then shifted to the dialog's client
// area.
CRect ClientRectOf(CWnd& dialog, CWnd& control) {
    CRect rc;
    control.GetWindowRect(rc);
    dialog.ScreenToClient(rc);
    return rc;
}

// Aims as RightClickTreeItem does, at the middle of the text rather than of the whole row, so the
// click does not land on an expander or icon.
bool ClickTreeItem(CTreeCtrl& tree, HTREEITEM hItem) {
    if (tree.m_hWnd == nullptr) return false;
    tree.EnsureVisible(hItem);
    ProcessEvents(10);
    CRect rc;
    if (!tree.GetItemRect(hItem, rc, TRUE)) return false;
    const wxPoint at(rc.left + rc.Width() / 2, rc.top + rc.Height() / 2);
    SendMouse(tree.m_hWnd, wxEVT_LEFT_DOWN, at);
    SendMouse(tree.m_hWnd, wxEVT_LEFT_UP, at);
    return true;
}

namespace {
// Gives the grid only when the row is attached to one, has its toolkit property and is not
// read-only. The callers rely on this and use the row and its property without further checks.
wxPropertyGrid* EditableRow(CXTPPropertyGridItem* row) {
    if (row == nullptr || row->GetGrid() == nullptr) return nullptr;
    wxPropertyGrid* grid = row->GetGrid()->GetToolkitGrid();
    wxPGProperty* property = row->GetToolkitProperty();
    if (grid == nullptr || property == nullptr || property->HasFlag(wxPG_PROP_READONLY))
        return nullptr;
    return grid;
}
}  // namespace

// ChangePropertyValue runs the validation and sends the change events, which setting the value
// directly would skip. The result is false also when the grid refuses the value.
bool ChangeGridRowAsUser(CXTPPropertyGridItem* row, const CString& text) {
    wxPropertyGrid* grid = EditableRow(row);
    if (grid == nullptr) return false;
    return grid->ChangePropertyValue(row->GetToolkitProperty(), wxVariant(wxString(text.ToWide())));
}

// Selecting the row is what creates its editor, so it comes before GetEditorControl. A row whose
// editor is no text control, or a text control that takes no typing, gives false.
bool TypeIntoGridRow(CXTPPropertyGridItem* row, const CString& text) {
    wxPropertyGrid* grid = EditableRow(row);
    if (grid == nullptr) return false;
    grid->SelectProperty(row->GetToolkitProperty(), true);
    auto* editor = dynamic_cast<wxTextCtrl*>(grid->GetEditorControl());
    if (editor == nullptr || !editor->IsEditable()) return false;
    editor->SetValue(wxString(text.ToWide()));  // sends the text events a keyboard would
    return true;
}

// The motion comes before the press, as a real pointer reaches a button before it clicks. True
// says that the button exists and the events were sent, not that a command followed.
bool ClickToolBarButton(CButtonToolBar& toolbar, UINT nID) {
    CRect rc;
    if (toolbar.m_hWnd == nullptr || !toolbar.GetButtonRect(nID, rc)) return false;
    const wxPoint at(rc.left + rc.Width() / 2, rc.top + rc.Height() / 2);
    SendMouse(toolbar.m_hWnd, wxEVT_MOTION, at);
    SendMouse(toolbar.m_hWnd, wxEVT_LEFT_DOWN, at);
    SendMouse(toolbar.m_hWnd, wxEVT_LEFT_UP, at);
    return true;
}

namespace {
// Sends the key as a char hook, the event wxWidgets delivers ahead of the normal key events and in
// which a dialog handles keys such as Escape. No character is typed into a control this way;
// TypeText does that.
void SendKey(CWnd& dialog, int code, bool bControl = false) {
    if (dialog.m_hWnd == nullptr) return;
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = code;
    key.SetControlDown(bControl);
    key.SetEventObject(dialog.m_hWnd);
    dialog.m_hWnd->ProcessWindowEvent(key);
}
}  // namespace

void PressEscape(CWnd& dialog) { SendKey(dialog, WXK_ESCAPE); }

void PressEnter(CWnd& dialog) { SendKey(dialog, WXK_RETURN); }

void PressKey(CWnd& dialog, int nKeyCode, bool bControl) { SendKey(dialog, nKeyCode, bControl); }

// Adds at the end whatever the caret's place: typing "12" into a field that holds "3" gives "312".
// Call ClearText first to replace the text.
bool TypeText(CWnd& edit, const CString& text) {
    auto* entry = dynamic_cast<wxTextCtrl*>(edit.m_hWnd);
    if (entry == nullptr) return false;
    const std::wstring wide = text.ToWide();
    for (const wchar_t ch : wide) entry->AppendText(wxString(ch));
    return true;
}

bool ClearText(CWnd& edit) {
    auto* entry = dynamic_cast<wxTextCtrl*>(edit.m_hWnd);
    if (entry == nullptr) return false;
    entry->Clear();
    return true;
}

// The body runs at least once, even for 0 ms. Inside an event loop, a modal one included, it
// yields for all event categories; without one only the application's pending events are handled.
// Any handler may run in here, so windows and rows held by the caller can change or go.
void ProcessEvents(int ms) {
    const wxLongLong end = wxGetLocalTimeMillis() + ms;
    do {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        else if (wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
        wxMilliSleep(5);
    } while (wxGetLocalTimeMillis() < end);
}

// The repaint is asked for and given 50 ms, so that the picture shows the state after the last
// change. A window without a widget gives an empty image.
wxImage RenderWindow(CWnd& window) {
    if (window.m_hWnd == nullptr) return wxImage();
    window.m_hWnd->Refresh();
    window.m_hWnd->Update();
    ProcessEvents(50);
    return RenderWithGtk(window.m_hWnd);
}

// Pictures the whole top-level window that holds `window`, even when a single control is passed.
std::string SaveScreenshot(CWnd& window, const std::string& name) {
    if (window.m_hWnd == nullptr) {
        ADD_FAILURE() << "no window to take a screenshot of (" << name << ")";
        return {};
    }
    return SaveTopLevel(wxGetTopLevelParent(window.m_hWnd), name);
}

std::string SaveScreenshot(wxWindow* top, const std::string& name) {
    if (top == nullptr) {
        ADD_FAILURE() << "no window to take a screenshot of (" << name << ")";
        return {};
    }
    return SaveTopLevel(wxGetTopLevelParent(top), name);
}

std::string ScreenshotPath(const std::string& name) { return ScreenshotFile(name).string(); }

// Clears what an earlier test left behind, so one failure does not spill over into the next test.
// A fixture that overrides SetUp or TearDown must call these as well.
void GuiTest::SetUp() {
    Steps().clear();
    ClearMessageBoxes();
    MenuAnswers().clear();
    FileAnswers().clear();
    BoxAnswers().clear();
    Menus().clear();
}

// Uses EXPECT, not ASSERT, so that each kind of leftover is reported and the clearing below still
// happens.
void GuiTest::TearDown() {
    EXPECT_EQ(PendingModalSteps(), 0U) << "a modal step was never used";
    EXPECT_TRUE(MenuAnswers().empty()) << "a menu answer was never used";
    EXPECT_TRUE(FileAnswers().empty()) << "a file dialog answer was never used";
    EXPECT_TRUE(BoxAnswers().empty()) << "a message box answer was never used";
    // Leftover steps may refer to locals of the test body, which has ended, so they must not wait
    // for a later dialog.
    Steps().clear();
    BoxAnswers().clear();
}

// The hooks are plain functions and lambdas without captures, so nothing has to be kept alive for
// them; their state is in the queues above.
void InstallHooks() {
    kes::ui::SetModalShownHook(&RunStep);
    kes::ui::SetMessageBoxHook([](const CString& text, UINT type) {
        // Recorded before the answer is looked for, so an unexpected box can be found in
        // MessageBoxes() too.
        Boxes().push_back(MessageBoxRecord{text, type});
        if (BoxAnswers().empty()) {
            ADD_FAILURE() << "a message box nobody expected: " << text.ToUtf8();
            return IDOK;
        }
        const int nAnswer = BoxAnswers().front();
        BoxAnswers().pop_front();
        return nAnswer;
    });
    kes::ui::SetMenuHook(&AnswerMenu);
    kes::ui::SetFileDialogHook(&AnswerFileDialog);
    // The layer logs a toolkit assertion and goes on, as it must for a user; to a test it is
    // a fault.
    kes::ui::SetAssertHook(
        [](const CString& text) { ADD_FAILURE() << "toolkit assertion: " << text.ToUtf8(); });
}

// Clears the hooks rather than restoring earlier ones. RealMessageBoxes and RealParts objects must
// be gone by now, since their destructors would set the saved hooks again.
void RemoveHooks() {
    kes::ui::SetModalShownHook(nullptr);
    kes::ui::SetMessageBoxHook(nullptr);
    kes::ui::SetMenuHook(nullptr);
    kes::ui::SetFileDialogHook(nullptr);
    kes::ui::SetAssertHook(nullptr);
}

}  // namespace kes::testing
