#pragma once
// Messages of the library dialog that more than one of its files shows.

namespace kesmaterial::ui {

inline constexpr char16_t kSaveFailedText[] = u"材料保存失败，请检查材料库文件是否可写。";
inline constexpr char16_t kChangedByOthersText[] = u"材料库已被其他程序修改，本次修改未保存。";

}  // namespace kesmaterial::ui
