#pragma once
/// @file
/// Texts of the catalogue that the command line and the dialogs both show. Plain arrays, so
/// that nothing runs at load.

/// Refusal of a change to a system material: only user materials can be changed.
inline constexpr char16_t kSelectUserMaterialText[] = u"请选择用户材料";
