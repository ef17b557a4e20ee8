#pragma once
// An import's refusal as the library dialog shows it: its place and its reason in Chinese,
// from the exchange's parts (the exchange's English line is the command line's).

#include "kes/CString.h"
#include "kesmaterial/exchange/Refusal.h"

namespace kesmaterial::ui {

// "第3行第2列（密度）", "第1类第2个材料的“颜色”", "文件"; empty for no place.
CString PlaceText(const exchange::Place& place);

// "PLACE：WHY".
CString ImportRefusalText(const exchange::Refusal& refusal);

}  // namespace kesmaterial::ui
