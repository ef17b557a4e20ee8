/*
 * Loads a catalogue document into the process's store and walks the loaded objects, collecting a
 * line of text for each broken rule. Units, templates, the user library and the system library are
 * checked in turn; a finding does not stop the run, so one pass reports faults from all four.
 * Within a system definition the columns and the product are read first, because the records are
 * then judged by them. GUIDs are remembered across the whole system library, names only within one
 * definition.
 */
#include "CatalogueRules.h"

#include "CatalogueExpectations.h"
#include "CatalogueRuleTexts.h"
#include "kesdpm/CKesDPMDPD.h"
#include "kesdpm/CKesDPMLibraryManager.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/MaterialValueCheck.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace kescatalogue {
namespace {

using namespace detail;

// Selects the test a column's text must pass, both for the column's default (CheckProperties) and
// for each record's value (CheckSerial).
enum class ValueRule { Name, Abbreviation, Number };

// What CheckSerial needs to know of a column: the id finds the value in a record, the rule selects
// its test, and fireFlag adds the demand for "1" on top of that rule.
struct PropertyInfo {
    int id = 0;
    CString alias;
    ValueRule rule = ValueRule::Number;
    bool fireFlag = false;
};

// Keeps a reference to the store, which must stay open and loaded until Run returns. Findings and
// seen GUIDs pile up in the members, so one checker serves one run: a second Run would report
// every valid GUID as already used.
class CatalogueChecker {
public:
    explicit CatalogueChecker(CKesDPMManager& store) : m_store(store) {}

    // The order here is the order of the findings. They are returned as plain strings, so they
    // remain usable after the store is closed.
    std::vector<std::string> Run() {
        CheckUnits();
        CheckTemplates();
        CheckUserLibrary();
        CheckSystemLibrary();
        return m_problems;
    }

private:
    void Problem(const std::string& where, const std::string& what) {
        m_problems.push_back(where + ": " + what);
    }

    void CheckUnits() {
        for (const ExpectedUnit& expected : kExpectedUnits) {
            CKesDPM_DPOUNIT_Unit* unit = nullptr;
            // The unit pointer is read only in the else branch, after the lookup has succeeded.
            // The symbol must match exactly: the unit "kg/m3" has to show as "kg/m³".
            if (m_store.GetCommonManager()->GetUnitDPO()->GetUnit(
                    CString(std::u16string(expected.unit)), unit) != KES::eOk) {
                Problem("units", "no unit \"" + Utf8(expected.unit) + "\"");
            } else if (unit->GetSymbol().str() != expected.symbol) {
                Problem("units", "unit \"" + Utf8(expected.unit) + "\" should show as \"" +
                                     Utf8(expected.symbol) + "\"");
            }
        }
    }

    // Asks the store's own unit catalogue, not kExpectedUnits, so a column may use a unit beyond
    // the ones the rules insist on.
    bool HasUnit(const CString& name) {
        CKesDPM_DPOUNIT_Unit* unit = nullptr;
        return m_store.GetCommonManager()->GetUnitDPO()->GetUnit(name, unit) == KES::eOk;
    }

    void CheckTemplates() {
        for (const ExpectedType& type : kExpectedTypes) {
            if (!m_store.GetTemplateManager()->HasDPT(CString(std::u16string(type.name)))) {
                Problem("templates", "no template for \"" + Utf8(type.name) + "\"");
            }
        }
    }

    // The catalogue starts from the user library's DPC "材质": its first include names the
    // system library. User definitions appear with the first user material of a type.
    void CheckUserLibrary() {
        CKesDPMLibraryManager* library = nullptr;
        if (m_store.GetLibrary(u"User", library) != KES::eOk) {
            Problem("libraries", "no library \"User\"");
            return;
        }
        CStringArray names;
        library->GetAllDPDName(names);
        // User definitions are reported but do not end the check; the DPC below is still examined.
        if (names.GetSize() != 0) {
            Problem("User.dpds", "a new store holds no user definitions");
        }
        CKesDPMDPC* dpc = nullptr;
        if (library->GetDPC(u"材质", dpc) != KES::eOk) {
            Problem("User.dpcs", "no DPC \"材质\"");
            return;
        }
        CStoreList<CKesDPM_DPC_Include*> includes;
        dpc->GetAllInclude(includes);
        const CKesDPM_DPC_Include* first = includes[0];
        // Only the place of "System" matters here: further includes after it are accepted, while
        // an empty list or another library in front is reported.
        if (first == nullptr || first->GetLibraryName() != u"System") {
            Problem("User.材质.includes", "the first include must be \"System\"");
        }
    }

    void CheckSystemLibrary() {
        CKesDPMLibraryManager* library = nullptr;
        if (m_store.GetLibrary(u"System", library) != KES::eOk) {
            Problem("libraries", "no library \"System\"");
            return;
        }
        CStringArray names;
        library->GetAllDPDName(names);
        const std::size_t expectedCount = std::size(kExpectedTypes);
        const auto count = static_cast<std::size_t>(names.GetSize());
        if (count != expectedCount) {
            Problem("System.dpds", "expected " + std::to_string(expectedCount) +
                                       " definitions, found " + std::to_string(count));
        }
        // Bounded by both counts: with five definitions the wrong count is reported above and the
        // first four are still checked; with three, the fourth expectation is left to the count
        // finding alone.
        for (std::size_t i = 0; i < count && i < expectedCount; ++i) {
            const CString name = names.GetAt(static_cast<int>(i));
            const ExpectedType& expected = kExpectedTypes[i];
            const std::string where = "System." + Utf8(name);
            // Order is part of the rule. A definition at the wrong place is still checked against
            // the type expected there, so two swapped types can also bring findings about columns
            // and product ids.
            if (name.str() != expected.name) {
                Problem(where, "expected \"" + Utf8(expected.name) + "\" at this place");
            }
            CKesDPMDPD* dpd = nullptr;
            if (library->GetDPD(name, dpd) == KES::eOk && dpd != nullptr) {
                // Product ids count from 1 while the index counts from 0: 风管管材 at index 0 must
                // have product 1, and 防火包覆材料 at index 3 product 4.
                CheckDefinition(*dpd, where, expected, static_cast<int>(i) + 1);
            }
        }
    }

    // Checks each column by itself, then the set of columns as a whole, and returns one entry per
    // column in the definition's order. A faulty column is returned too, so the records' values in
    // it are still tested.
    std::vector<PropertyInfo> CheckProperties(CKesDPMDPD& dpd, const std::string& where,
                                              const ExpectedType& expected) {
        std::vector<PropertyInfo> properties;
        CStoreList<CKesDPM_DPD_Property*> list;
        dpd.GetAllProperty(list);
        std::set<std::u16string> aliases;
        int nameColumns = 0;
        int fireColumns = 0;
        for (int i = 0; i < list.GetCount(); ++i) {
            const std::string propWhere = Item(where, "properties", static_cast<std::size_t>(i));
            const CKesDPM_DPD_Property& property = *list[i];
            const CString alias = property.GetPropertyAlias();
            const CString param = property.GetParamAlias();
            const CString unit = property.GetUnit();
            const CString defaultValue = property.GetDefValue();
            if (alias.IsEmpty()) {
                Problem(propWhere + ".alias", "a property needs a name");
            } else if (!aliases.insert(alias.str()).second) {
                // insert gives false in second when the alias is already in the set, so the
                // finding falls on the later column. Empty aliases never enter the set.
                Problem(propWhere + ".alias", "\"" + Utf8(alias) + "\" is listed twice");
            }
            if (!unit.IsEmpty() && !HasUnit(unit)) {
                Problem(propWhere + ".unit", "\"" + Utf8(unit) + "\" is not in the unit catalogue");
            }

            PropertyInfo info;
            info.id = property.GetObjectId();
            info.alias = alias;
            const bool nameParam = EqualsIgnoringAsciiCase(param.str(), u"Name");
            info.fireFlag = EqualsIgnoringAsciiCase(param.str(), u"IsFire");
            nameColumns += nameParam ? 1 : 0;
            fireColumns += info.fireFlag ? 1 : 0;
            // Either mark alone makes this the name column, and having only one of them is a
            // finding. An alias "名称" with an empty parameter alias is thus reported, yet its
            // values are still tested as names and not as numbers.
            if (alias.str() == kNameAlias || nameParam) {
                info.rule = ValueRule::Name;
                if (alias.str() != kNameAlias || !nameParam) {
                    Problem(propWhere,
                            "the name column is \"名称\" with the parameter alias \"Name\"");
                }
                if (!defaultValue.IsEmpty()) {
                    Problem(propWhere + ".default",
                            "the name has no default; a new material is named for it");
                }
            } else if (alias.str() == kAbbreviationAlias) {
                info.rule = ValueRule::Abbreviation;
                // The default must pass the same test as a record's value, so an empty default is
                // reported here, unlike the name's, which has to be empty.
                CheckAbbreviation(defaultValue, propWhere + ".default");
            } else {
                info.rule = ValueRule::Number;
                // Every remaining column is numeric, whatever its alias, including the "IsFire"
                // column.
                if (!IsAcceptedNumber(defaultValue)) {
                    Problem(propWhere + ".default",
                            "\"" + Utf8(defaultValue) + "\" would be refused by the editor");
                }
            }
            // The editor matches the name and abbreviation rows by their whole caption; a unit
            // would make them numeric rows.
            if (info.rule != ValueRule::Number && !unit.IsEmpty()) {
                Problem(propWhere + ".unit", "\"" + Utf8(alias) + "\" carries no unit");
            }
            // Compares the unit's key, not its symbol: "kg/m³" is what the user sees, but as a
            // column's unit it would be reported. An empty unit is reported as well.
            if (alias.str() == kDensityAlias && unit != u"kg/m3") {
                Problem(propWhere + ".unit", "density is in \"kg/m3\"");
            }
            if (alias.str() == kRoughnessAlias && unit != u"mm") {
                Problem(propWhere + ".unit", "roughness is in \"mm\"");
            }
            if (alias.str() == kConductivityAlias && unit != u"W/(m.K)") {
                Problem(propWhere + ".unit", "conductivity is in \"W/(m.K)\"");
            }
            properties.push_back(info);
        }

        // Must run after the loop, when the set holds the aliases of all columns.
        auto require = [&](std::u16string_view alias) {
            if (aliases.count(std::u16string(alias)) == 0) {
                Problem(where + ".properties", "no property \"" + Utf8(alias) + "\"");
            }
        };
        require(kNameAlias);
        require(kAbbreviationAlias);
        require(kDensityAlias);
        if (expected.needsRoughness) {
            require(kRoughnessAlias);
        }
        if (expected.needsConductivity) {
            require(kConductivityAlias);
        }
        // Counted by parameter alias, so two differently named columns that both carry "Name" are
        // caught here though the duplicate-alias test above passes them.
        if (nameColumns > 1) {
            Problem(where + ".properties",
                    "more than one property with the parameter alias \"Name\"");
        }
        // The wanted count depends on the type: exactly one for 防火包覆材料, none for the other three.
        // Two "IsFire" columns are therefore a finding even on a fire-proof type.
        if (expected.fireProof ? fireColumns != 1 : fireColumns != 0) {
            Problem(where + ".properties",
                    expected.fireProof
                        ? "needs exactly one property with the parameter alias \"IsFire\""
                        : "only fire-proof wraps carry an \"IsFire\" column");
        }
        return properties;
    }

    void CheckAbbreviation(const CString& text, const std::string& where) {
        // Emptiness is tested first because HasForbiddenCharacter is meant for non-empty text.
        if (text.IsEmpty()) {
            Problem(where, "an abbreviation cannot be empty");
        } else if (HasForbiddenCharacter(text)) {
            Problem(where, "\"" + Utf8(text) + "\" holds a character the editor refuses");
        }
    }

    // A type's id is the product of its first record, and new user records take the type id
    // as product: so each definition has one product, numbered as the type is placed.
    int CheckProducts(CKesDPMDPD& dpd, const std::string& where, int expectedId) {
        CStoreList<CKesDPM_DPD_Product*> products;
        dpd.GetAllProduct(products);
        if (products.GetCount() != 1) {
            Problem(where + ".products", "expected exactly one product");
        }
        const CKesDPM_DPD_Product* first = products[0];
        if (first == nullptr) {
            // With no product the records are compared with 0, so each record with another product
            // id is reported in addition to the count.
            return 0;
        }
        const int firstId = first->GetObjectId();
        if (firstId != expectedId) {
            Problem(where + ".products[0].id", "expected " + std::to_string(expectedId));
        }
        // Returns the id found, not the one expected, so a misnumbered product gives a single
        // finding and the records are still held to the product their definition really has.
        return firstId;
    }

    void CheckDefinition(CKesDPMDPD& dpd, const std::string& where, const ExpectedType& expected,
                         int expectedProduct) {
        const std::vector<PropertyInfo> properties = CheckProperties(dpd, where, expected);
        const int product = CheckProducts(dpd, where, expectedProduct);
        CStoreList<CKesDPM_DPD_Serial*> serials;
        dpd.GetAllSerial(serials);
        if (serials.GetCount() == 0) {
            Problem(where + ".serials", "a type without records has no type id");
        }
        // Maps each name to the place where it was first used, so a duplicate can point back to
        // it. It is local to the definition: two types may hold the same name.
        std::map<std::u16string, std::string> names;
        int airNames = 0;
        int waterNames = 0;
        for (int i = 0; i < serials.GetCount(); ++i) {
            const std::string serialWhere = Item(where, "serials", static_cast<std::size_t>(i));
            const CString name = CheckSerial(*serials[i], serialWhere, properties, product);
            // CheckSerial has already reported a missing or refused name; such a record takes no
            // part in the duplicate and 风/水 checks.
            if (name.IsEmpty()) {
                continue;
            }
            auto [it, inserted] = names.emplace(name.str(), serialWhere);
            if (!inserted) {
                Problem(serialWhere,
                        "name \"" + Utf8(name) + "\" is already used at " + it->second);
            }
            const bool air = Contains(name, kAirMark);
            const bool water = Contains(name, kWaterMark);
            airNames += air ? 1 : 0;
            waterNames += water ? 1 : 0;
            // Each drop-down leaves out names with the other mark, so a name holding both 风 and 水
            // would appear in neither. A name with neither mark passes.
            if (expected.nameFiltered && air && water) {
                Problem(
                    serialWhere,
                    "\"" + Utf8(name) + "\" would be left out of both the duct and the pipe lists");
            }
        }
        // For the filtered types at least one name of each kind must exist. A type without records
        // has both counts at 0 and so gets this finding besides the one about serials.
        if (expected.nameFiltered && (airNames == 0 || waterNames == 0)) {
            Problem(where + ".serials", "needs names marked for ducts (风) and for pipes (水)");
        }
    }

    // Returns the record's name when it has one, for the checks across records.
    CString CheckSerial(const CKesDPM_DPD_Serial& serial, const std::string& where,
                        const std::vector<PropertyInfo>& properties, int product) {
        const CString guid = serial.GetGuid();
        if (!IsCanonicalGuid(guid.str())) {
            Problem(where + ".guid", "\"" + Utf8(guid) + "\" is not a lower-case canonical GUID");
        } else if (auto [it, inserted] = m_guids.emplace(guid.str(), where); !inserted) {
            // emplace leaves the first entry in place, so the finding names the earliest user,
            // possibly in another definition. A malformed GUID never gets this far and is not
            // remembered.
            Problem(where + ".guid", "already used at " + it->second);
        }
        if (serial.GetProductId() != product) {
            Problem(where + ".product", "expected the definition's product " +
                                            std::to_string(product) +
                                            "; the record would never be loaded");
        }
        if (serial.GetShapeId() != 1) {
            Problem(where + ".shape", "expected 1, as for every new record");
        }
        if (serial.GetImageId() != 1) {
            Problem(where + ".image", "expected 1, as for every new record");
        }
        const CKesDPMValueSnapshot values = serial.GetValueSnapshot();
        CString name;
        // Driven by the definition's columns, so each column is tested in each record, while a
        // value stored under an id that no column has is not looked at.
        for (const PropertyInfo& property : properties) {
            const std::string valueWhere = where + ".values." + std::to_string(property.id);
            const CString text = values.GetValue(property.id);
            switch (property.rule) {
                case ValueRule::Name:
                    if (text.IsEmpty()) {
                        Problem(valueWhere, "a material needs a name");
                    } else if (HasForbiddenCharacter(text)) {
                        Problem(valueWhere,
                                "\"" + Utf8(text) + "\" holds a character the editor refuses");
                    } else {
                        // Only a name that passed is handed back; otherwise the result stays
                        // empty, which tells the caller to skip this record.
                        name = text;
                    }
                    break;
                case ValueRule::Abbreviation:
                    CheckAbbreviation(text, valueWhere);
                    break;
                case ValueRule::Number:
                    if (!IsAcceptedNumber(text)) {
                        Problem(valueWhere,
                                "\"" + Utf8(text) + "\" would be refused by the editor");
                    }
                    break;
            }
            // Compared as text and in addition to the column's own rule: "1.0" is a finding here
            // even if the number test takes it.
            if (property.fireFlag && text != u"1") {
                Problem(valueWhere, "a fire-proof wrap is fire-proof: expected \"1\"");
            }
        }
        return name;
    }

    CKesDPMManager& m_store;
    std::vector<std::string> m_problems;
    std::map<std::u16string, std::string> m_guids;
};

}  // namespace

std::vector<std::string> CheckCatalogueDocument(std::string_view document) {
    CKesDPMManager* store = CKesDPMManager::GetKesDPMManager();
    store->OpenInMemory();
    std::vector<std::string> problems;
    if (store->LoadDocument(std::string(document)) != KES::eOk) {
        // A refused document has no objects to walk, so the store's message is the only finding.
        problems.push_back(store->GetLastError());
    } else {
        problems = CatalogueChecker(*store).Run();
    }
    // Reached on both paths, so the process's store is closed whether or not the document loaded.
    // The checker reads through the store and has to finish before this.
    store->Close();
    return problems;
}

}  // namespace kescatalogue
