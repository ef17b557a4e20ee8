#pragma once
// Line breaking for the layer's own texts (message boxes): Chinese has no blanks between its
// words, so a line may break between any two CJK characters, and at blanks otherwise.

#include <functional>

#include <wx/string.h>

namespace kes::ui {

// The text with line feeds put in, so that no line is wider than maxWidth as `width`
// measures it (a single character wider than that stands alone on its line). Line feeds
// already in the text stay; a blank at a break is dropped; a line does not begin with a
// closing CJK punctuation mark (，。、…) while the line before can take it.
wxString WrapText(const wxString& text, int maxWidth,
                  const std::function<int(const wxString&)>& width);

}  // namespace kes::ui
