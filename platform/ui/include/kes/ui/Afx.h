#pragma once
// Everything the module's dialogs use of the UI layer.

#include "kes/CString.h"
#include "kes/CStringArray.h"
#include "kes/ui/ButtonToolBar.h"
#include "kes/ui/Dialog.h"
#include "kes/ui/Edit.h"
#include "kes/ui/ImageList.h"
#include "kes/ui/MessageBox.h"
#include "kes/ui/MessageMap.h"
#include "kes/ui/ModuleState.h"
#include "kes/ui/PropertyGrid.h"
#include "kes/ui/Resources.h"
#include "kes/ui/RuntimeClass.h"
#include "kes/ui/SplitterBar.h"
#include "kes/ui/TreeCtrl.h"
#include "kes/ui/WinTypes.h"
#include "kes/ui/Wnd.h"
