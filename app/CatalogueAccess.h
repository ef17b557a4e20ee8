#pragma once
// What the catalogue commands share: their arguments as text, the catalogue of the store,
// materials by GUID, row captions, and the save.

#include <iosfwd>
#include <string>
#include <vector>

#include "Command.h"
#include "JsonOutput.h"
#include "kes/CString.h"
#include "kesmaterial/CMaterialManage.h"

namespace kesmaterial {

// The command's arguments as text. An argument that is not UTF-8 is refused (exit status
// 2), so that no mojibake ever reaches the store.
int ReadTexts(CommandContext& context, std::vector<CString>& texts);

// Opens the store and starts the catalogue over it: 0, or the exit status after the error.
int StartCatalogue(CommandContext& context, CMaterialManage& manage);
// The error of a store whose catalogue cannot be started (exit status 3).
int NoCatalogue(CommandContext& context);

// The material with that GUID, the types searched in catalogue order (each its system
// materials first); both null when there is none.
struct FoundMaterial {
    CMaterialTypeItem* pType = nullptr;
    CMaterialLibItem* pItem = nullptr;
};
FoundMaterial FindMaterial(CMaterialManage& manage, const CString& strGuid);
// The same, refusing (exit status 2) an unknown GUID and, unless `bSystemToo`, a system
// material.
int FindMaterial(CommandContext& context, CMaterialManage& manage, const CString& strGuid,
                 bool bSystemToo, FoundMaterial& found);

// A material's name and values as one text, to tell whether another program changed it
// between two tries of a command.
std::string SeenValues(CMaterialLibItem& item);
// Notes what a material held when a try of the command first read it; exit status 3 when a
// later try finds it changed by another program meanwhile.
int CheckSeen(CommandContext& context, const CString& strGuid, const std::string& values);

// A property's row caption as the property page shows it: the name, then "(unit)" when the
// unit is not empty.
CString RowCaption(CMaterialTypeProp& prop);

// One material as `list` prints it (and `find` after the type name): "sys" or "user", id,
// GUID, name and fire flag, tab-separated, one line.
void PrintListLine(std::ostream& out, CMaterialLibItem& item, bool bSys);
// The same as `list --json` gives it: {"kind", "id", "guid", "name", "fire"}.
JsonDocument ListJson(CMaterialLibItem& item, bool bSys);

// Saves the catalogue: 0, or exit status 3 with the store's reason.
int SaveCatalogue(CommandContext& context, CMaterialManage& manage);

// Saves a catalogue that `made` was added to (by new or copy). The GUID is the script's only
// handle on the material: it is printed before the save, and when it cannot be printed
// nothing is saved, so that a retry makes no duplicate. A try redone after another program's
// save gives the material the GUID the first try printed.
int SaveNewMaterial(CommandContext& context, CMaterialManage& manage, CMaterialLibItem& made);

// A text for messages: `text` in single quotes, escaped as an output field so that the
// message stays one line.
std::string Quoted(const CString& text);

}  // namespace kesmaterial
