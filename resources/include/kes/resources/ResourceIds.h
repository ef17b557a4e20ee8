#pragma once
// Ids of the material library module's dialog templates, their controls and its bitmaps.

// "材料库", the material library dialog.
constexpr unsigned IDD_PIPELIB_MANAGE = 8001;
constexpr unsigned IDC_TREE_PIPELIB = 8002;
constexpr unsigned IDC_STATIC_TOOLBAR = 11054;
constexpr unsigned IDC_STATIC_PAGE = 11060;
constexpr unsigned IDC_SPLITTER_PIPELIB = 11070;  // the divider between tree and page
// The search field above the tree, made at run time.
constexpr unsigned IDC_EDIT_FIND = 11061;

// "材料编辑", the material edit dialog.
constexpr unsigned IDD_PIPELIB_PROPEDIT = 11001;
constexpr unsigned IDC_STATIC_PROPPAGE = 8007;

// The material property page.
constexpr unsigned IDD_PAGE_PIPELIB_PROP = 11002;
constexpr unsigned IDC_STATIC_GRID = 11051;

// "历史", the history of one user material.
constexpr unsigned IDD_PIPELIB_HISTORY = 11003;
constexpr unsigned IDC_TREE_HISTORY = 11004;
constexpr unsigned IDC_BUTTON_RESTORE = 11005;

// Toolbar strip (new, edit, delete, copy, up, down) and tree images.
constexpr unsigned IDB_PIPELIB_TOOLBAR = 11055;
constexpr unsigned IDB_PIPELIB_TREE = 11056;
