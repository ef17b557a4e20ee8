#pragma once
// How the dialogs draw a text that may hold control characters: each one as a visible
// symbol, so that a name always takes one line and shows what it holds. A line feed in a
// name would otherwise start a second line over the next row of the tree or the grid, and a
// tab or an escape would show as nothing. The texts themselves are not changed: only what
// is drawn.

#include "kes/CString.h"

namespace kes::ui {

// U+0000-U+001F as their control pictures (␀ … ␟: ␊ for a line feed, ␉ for a tab, ␍, ␛),
// U+007F as ␡, the line separator U+2028 as ␤ and the paragraph separator U+2029 as ¶, and
// the other controls (U+0080-U+009F) as ⍰. Any other text comes back as it is.
CString VisibleText(const CString& text);

}  // namespace kes::ui
