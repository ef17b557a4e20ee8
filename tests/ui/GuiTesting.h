#pragma once
// What GUI tests use to drive the real dialogs under Xvfb.
//
//   kes::testing::DriveNextModal([&](CDialog& dlg) {
//       ... look at dlg, select nodes, change grid rows as a user would ...
//       kes::testing::PressButton(dlg, IDOK);   // the step must end the dialog
//   });
//   EXPECT_EQ(dlg.DoModal(), IDOK);
//
// Steps wait in the order they were given; each DoModal takes the first one and runs it
// inside its own modal loop once OnInitDialog has run and the dialog is shown. A step may
// open another modal dialog (which takes the next step) before it ends its own. A dialog
// that opens with no step waiting, or that a step leaves open, fails the test and is
// cancelled, so no test hangs on a dialog.
//
// Message boxes are never shown: each is recorded (text and type bits) and answered with the
// answer AnswerNextMessageBox queued; a box with no answer waiting is one nobody expected,
// which fails the test (it is answered IDOK).

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>

#include "kes/CString.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/TreeCtrl.h"
#include "kes/ui/GlobalWinTypes.h"

// Readable values in test failures.
inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const CSize& s, std::ostream* os) { *os << s.cx << " x " << s.cy; }
inline void PrintTo(const CPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

class CButtonToolBar;
class CTreeCtrl;
class wxDialog;
class CXTPPropertyGridItem;
class wxWindow;

namespace kes::testing {

using ModalStep = std::function<void(CDialog& dialog)>;
void DriveNextModal(ModalStep step);
std::size_t PendingModalSteps();

struct MessageBoxRecord {
    CString text;
    UINT type = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
void ClearMessageBoxes();
// The answers (IDOK, IDYES, IDNO, IDCANCEL, ...) of the next recorded message boxes, in
// order: every box a test expects has one. GuiTest fails a test that leaves one unused.
void AnswerNextMessageBox(int nAnswer);

// Lets message boxes show for real while it lives, instead of recording them: each box that
// appears is looked at and closed with its button, as a user would click it.
class RealMessageBoxes {
public:
    struct Shown {
        CString title;
        CString text;
        std::vector<CString> buttons;  // the labels, in order
    };
    RealMessageBoxes();
    ~RealMessageBoxes();
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;
    const std::vector<Shown>& Boxes() const;
    // The buttons that close the next boxes, by their labels, in order; a box with none
    // waiting is closed with its first button.
    void ClickInNext(const CString& strLabel);
    // Runs `look` on the next box that appears, after its screenshot (when one was asked);
    // a look that closed the box itself returns true, and the box is then not clicked.
    void LookAtNext(std::function<bool(wxDialog& box)> look);
    // Saves a picture of the box number nBox (from 0) as SaveScreenshot would, under that
    // name; ScreenshotPath() then gives its path.
    void ScreenshotBox(std::size_t nBox, const std::string& name);
    const std::string& ScreenshotPath() const;

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
};

// Lets the parts named show for real while it lives, instead of answering them from the
// queues below or recording them: a test under the window manager drives them with real
// input, so that what the hooks stand in for is met as a user meets it.
class RealParts {
public:
    enum : unsigned { kMenus = 1, kFileDialogs = 2, kMessageBoxes = 4 };
    explicit RealParts(unsigned parts);
    ~RealParts();
    RealParts(const RealParts&) = delete;
    RealParts& operator=(const RealParts&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// Clicks a button of the dialog as a user would; false when the dialog has no such button
// or it is hidden or disabled.
bool PressButton(CWnd& dialog, int nID);
// Sends Escape or Enter to the dialog, as the key would.
void PressEscape(CWnd& dialog);
void PressEnter(CWnd& dialog);
// Presses a key (a wx key code: 'F', WXK_DELETE, WXK_F2, ...) in the dialog as the keyboard
// would, with Ctrl held when asked: the window with the focus sees it first.
void PressKey(CWnd& dialog, int nKeyCode, bool bControl = false);

// Types the text into an edit control one character at a time, as the keyboard would (one
// change notification a character); false for a window that is no edit control.
bool TypeText(CWnd& edit, const CString& text);
// Empties an edit control as selecting its text and pressing Backspace would.
bool ClearText(CWnd& edit);

// Where the control lies, in the client coordinates of `dialog`.
CRect ClientRectOf(CWnd& dialog, CWnd& control);

// Clicks the item's text with the left mouse button, as a user would.
bool ClickTreeItem(CTreeCtrl& tree, HTREEITEM hItem);

// Changes a grid row's value as a user would (the grid then notifies its parent); false
// for a row the user cannot edit.
bool ChangeGridRowAsUser(CXTPPropertyGridItem* row, const CString& text);
// Opens the row's editor and types the text into it, leaving the editor open; false for a
// row the user cannot edit.
bool TypeIntoGridRow(CXTPPropertyGridItem* row, const CString& text);

// Clicks the toolbar button with the left mouse button, as a user would; false when the
// toolbar has no such button. A click on a disabled button delivers nothing.
bool ClickToolBarButton(CButtonToolBar& toolbar, UINT nID);

// Opens the item's context menu: the right button pressed and let go over its text.
bool RightClickTreeItem(CTreeCtrl& tree, HTREEITEM hItem);

// The answers to the next popup menus and file dialogs, in order: a menu chooses the item of
// that text (an empty one dismisses it), a file dialog gives that path (an empty one cancels). A
// menu or file dialog with no answer waiting fails the test and is dismissed; GuiTest fails a test
// that leaves an answer unused.
void ChooseInNextMenu(const CString& strItem);
void AnswerNextFileDialog(const CString& strPath);
// The items' texts of every menu shown since the test began (separators as empty texts).
const std::vector<std::vector<CString>>& MenusShown();

// Lets the toolkit deliver what is pending (paint, size, idle) for about `ms` milliseconds.
void ProcessEvents(int ms = 50);

// Saves a picture of the window as <build>/tests/ui/screenshots/NAME.png, prints the path
// and returns it; empty when it could not be saved.
std::string SaveScreenshot(CWnd& window, const std::string& name);
// The same of a top-level window of the toolkit's (a file dialog, a message box).
std::string SaveScreenshot(wxWindow* top, const std::string& name);
// Where the screenshot of that name goes (the folder is made).
std::string ScreenshotPath(const std::string& name);
// The window as it draws itself now (its client area and border), whatever lies over it.
wxImage RenderWindow(CWnd& window);

// Clears the driver queue and the message-box record around each test, and fails a test
// that leaves a step unused.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace kes::testing
