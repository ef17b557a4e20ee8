/*
 * Moves the focus with Tab. Each call collects the tab stops afresh in child order, finds the one
 * that holds the focus and goes to its neighbour, wrapping at the ends. A toolbar is one stop with
 * buttons inside, so Tab first steps through these and leaves the toolbar when FocusNextButton
 * returns false.
 */
#include "DialogNavigation.h"

#include <vector>

#include "ToolBarWindow.h"
#include "WindowLink.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/GlobalWinTypes.h"

namespace kes::ui {

namespace {

bool IsChildDialog(wxWindow* window) {
    const WindowLink* link = WindowLink::Find(window);
    return link != nullptr && (link->style & WS_CHILD) != 0 &&
           dynamic_cast<CDialog*>(link->Permanent()) != nullptr;
}

void CollectTabStops(wxWindow* parent, std::vector<wxWindow*>& stops) {
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled()) continue;
        // A child dialog is no stop itself: its controls join the list at the panel's place.
        if (IsChildDialog(child)) {
            CollectTabStops(child, stops);
            continue;
        }
        const WindowLink* link = WindowLink::Find(child);
        if (link == nullptr || (link->style & WS_TABSTOP) == 0 || !child->AcceptsFocus()) continue;
        stops.push_back(child);
    }
}

void FocusStop(wxWindow* stop, bool forward) {
    if (auto* toolbar = dynamic_cast<ToolBarWindow*>(stop))
        toolbar->FocusEdgeButton(forward);
    else
        stop->SetFocus();
}

}  // namespace

bool NavigateTab(wxWindow* dialog, bool forward) {
    std::vector<wxWindow*> stops;
    CollectTabStops(dialog, stops);
    if (stops.empty()) return false;
    const int count = static_cast<int>(stops.size());
    // The stop that holds the focus, itself or through a window of its own (the grid's
    // editor).
    wxWindow* focus = wxWindow::FindFocus();
    int current = -1;
    for (int i = 0; i < count && focus != nullptr; ++i) {
        wxWindow* stop = stops[static_cast<std::size_t>(i)];
        if (stop == focus || stop->IsDescendant(focus)) current = i;
    }
    if (current >= 0) {
        if (auto* toolbar = dynamic_cast<ToolBarWindow*>(stops[static_cast<std::size_t>(current)]);
            toolbar != nullptr && toolbar->FocusNextButton(forward))
            return true;
    }
    int next = 0;
    // Adding count - 1 steps back without a negative remainder: with four stops, back from 0 is (0
    // + 3) % 4 = 3. When no stop holds the focus, Tab starts at the first and Shift+Tab at the
    // last.
    if (current < 0)
        next = forward ? 0 : count - 1;
    else
        next = (current + (forward ? 1 : count - 1)) % count;
    FocusStop(stops[static_cast<std::size_t>(next)], forward);
    return true;
}

void FocusFirstTabStop(wxWindow* dialog) {
    std::vector<wxWindow*> stops;
    CollectTabStops(dialog, stops);
    if (!stops.empty()) FocusStop(stops.front(), true);
}

}  // namespace kes::ui
