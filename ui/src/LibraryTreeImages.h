#pragma once
// The images of the library dialog's tree: cells of bitmap 11056.

namespace kesmaterial::ui {

inline constexpr int kImageTypeClosed = 0;
inline constexpr int kImageTypeOpen = 1;
inline constexpr int kImageMaterial = 2;
inline constexpr int kImageMaterialSelected = 3;
inline constexpr int kImageSystemRoot = 4;
inline constexpr int kImageUserRoot = 5;

}  // namespace kesmaterial::ui
