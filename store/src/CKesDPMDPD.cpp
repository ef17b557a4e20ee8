/*
 * Keeps a definition's lists, the records in them and the shared blocks behind the records'
 * values. A record holds its GUID and column values in one reference-counted block, reached
 * through a snapshot; changing either puts another block in its place, so a snapshot taken earlier
 * keeps the old one. The setters first compare with what is held, so setting the same thing again
 * does not mark the record modified. Definitions hold plain pointers to their records, and a
 * record must have no owner before it can be added.
 */
#include "kesdpm/CKesDPMDPD.h"

#include <algorithm>

#include "StoreAccess.h"
#include "ValueBlock.h"

using KES::ErrorStatus;

CKesDPM_DPD_Property::CKesDPM_DPD_Property(int objectId, CString propertyAlias, CString paramAlias,
                                           CString unit, CString defValue)
    : CKesDPMObject(objectId),
      m_strPropertyAlias(std::move(propertyAlias)),
      m_strParamAlias(std::move(paramAlias)),
      m_strUnit(std::move(unit)),
      m_strDefValue(std::move(defValue)) {}

CKesDPM_DPD_Property::~CKesDPM_DPD_Property() = default;

CString CKesDPM_DPD_Property::GetPropertyAlias() const { return m_strPropertyAlias; }
CString CKesDPM_DPD_Property::GetParamAlias() const { return m_strParamAlias; }
CString CKesDPM_DPD_Property::GetUnit() const { return m_strUnit; }
CString CKesDPM_DPD_Property::GetDefValue() const { return m_strDefValue; }

CKesDPM_DPD_Product::CKesDPM_DPD_Product(int objectId) : CKesDPMObject(objectId) {}
CKesDPM_DPD_Product::~CKesDPM_DPD_Product() = default;

// ---- serial records ----

CKesDPM_DPD_Serial::CKesDPM_DPD_Serial() : CKesDPMObject(0) {
    kesdpm::StoreAccess::RegisterNewSerial(*this);
}

CKesDPM_DPD_Serial::CKesDPM_DPD_Serial(int objectId) : CKesDPMObject(objectId) {}

CKesDPM_DPD_Serial::~CKesDPM_DPD_Serial() = default;

CString CKesDPM_DPD_Serial::GetGuid() const { return m_values.GetGuid(); }

void CKesDPM_DPD_Serial::SetGuid(const CString& guid) {
    // The comparison is exact: the same GUID in another letter case counts as a change and marks
    // the record.
    if (m_values.GetGuidView() == std::u16string_view(guid.str())) return;
    kesdpm::StoreAccess::SetGuid(*this, guid.str());
    kesdpm::StoreAccess::MarkModified(*this);
}

int CKesDPM_DPD_Serial::GetProductId() const { return m_nProductId; }
int CKesDPM_DPD_Serial::GetShapeId() const { return m_nShapeId; }
int CKesDPM_DPD_Serial::GetImageId() const { return m_nImageId; }

void CKesDPM_DPD_Serial::SetProductId(int productId) {
    if (productId == m_nProductId) return;
    // The record is marked while the old id still stands; the shape and image setters keep the
    // same order.
    kesdpm::StoreAccess::MarkModified(*this);
    m_nProductId = productId;
}

void CKesDPM_DPD_Serial::SetShapeId(int shapeId) {
    if (shapeId == m_nShapeId) return;
    kesdpm::StoreAccess::MarkModified(*this);
    m_nShapeId = shapeId;
}

void CKesDPM_DPD_Serial::SetImageId(int imageId) {
    if (imageId == m_nImageId) return;
    kesdpm::StoreAccess::MarkModified(*this);
    m_nImageId = imageId;
}

CString CKesDPM_DPD_Serial::GetValue(int column) const { return m_values.GetValue(column); }

void CKesDPM_DPD_Serial::SetValue(const CString& value, int column) {
    const kesdpm::ValueBlock* block = kesdpm::StoreAccess::Values(*this);
    const std::u16string_view text = value.str();
    const int slot = block != nullptr ? block->Find(column) : -1;
    // A column the record does not hold already reads as empty: nothing changes.
    if (slot < 0 && text.empty()) return;
    // With "12" held in column 7, setting "12" again ends here, while setting an empty text goes
    // on and marks the record.
    if (slot >= 0 && block->ValueAt(static_cast<std::uint32_t>(slot)) == text) return;
    kesdpm::StoreAccess::MarkModified(*this);
    kesdpm::StoreAccess::SetValues(*this, kesdpm::ValueBlock::With(block, column, text));
}

CKesDPMValueSnapshot CKesDPM_DPD_Serial::GetValueSnapshot() const { return m_values; }

// Puts back values taken earlier, with the GUID as the proof that they belong to this record. A
// snapshot with another GUID is refused and nothing changes, which includes one taken before this
// record's own GUID was changed.
bool CKesDPM_DPD_Serial::RestoreValues(const CKesDPMValueSnapshot& taken) {
    if (taken.GetGuidView() != m_values.GetGuidView()) return false;
    // Compares the blocks' addresses, not their texts: the same block leaves nothing to put back,
    // while two blocks with equal texts still count as a change.
    if (kesdpm::StoreAccess::Values(*this) == kesdpm::StoreAccess::Values(taken)) return true;
    kesdpm::StoreAccess::MarkModified(*this);
    m_values = taken;
    return true;
}

// ---- value snapshots ----

CKesDPMValueSnapshot::CKesDPMValueSnapshot(const CKesDPMValueSnapshot& other) noexcept
    : m_pBlock(other.m_pBlock) {
    if (m_pBlock != nullptr) m_pBlock->AddRef();
}

CKesDPMValueSnapshot::CKesDPMValueSnapshot(CKesDPMValueSnapshot&& other) noexcept
    : m_pBlock(other.m_pBlock) {
    // The reference moves over with the pointer and the count stays as it is; a source left
    // non-null would release it a second time.
    other.m_pBlock = nullptr;
}

CKesDPMValueSnapshot& CKesDPMValueSnapshot::operator=(const CKesDPMValueSnapshot& other) noexcept {
    // The new block gains its reference before the old one loses its own. Assigning a snapshot to
    // itself with a count of 1 goes 1, 2, 1; releasing first would give up the last reference to
    // the block being kept.
    if (other.m_pBlock != nullptr) other.m_pBlock->AddRef();
    if (m_pBlock != nullptr) m_pBlock->Release();
    m_pBlock = other.m_pBlock;
    return *this;
}

CKesDPMValueSnapshot& CKesDPMValueSnapshot::operator=(CKesDPMValueSnapshot&& other) noexcept {
    if (this != &other) {
        if (m_pBlock != nullptr) m_pBlock->Release();
        m_pBlock = other.m_pBlock;
        other.m_pBlock = nullptr;
    }
    return *this;
}

CKesDPMValueSnapshot::~CKesDPMValueSnapshot() {
    if (m_pBlock != nullptr) m_pBlock->Release();
}

CString CKesDPMValueSnapshot::GetValue(int column) const { return CString(GetValueView(column)); }

std::u16string_view CKesDPMValueSnapshot::GetValueView(int column) const {
    return kesdpm::ValueBlock::ValueOf(m_pBlock, column);
}

CString CKesDPMValueSnapshot::GetGuid() const { return CString(GetGuidView()); }

std::u16string_view CKesDPMValueSnapshot::GetGuidView() const {
    return m_pBlock != nullptr ? m_pBlock->GuidView() : std::u16string_view();
}

// Fetched for writing (the 1), as suits a copy about to change the block's reference count. Null
// needs no test, since prefetching an invalid address does not fault.
void CKesDPMValueSnapshot::Prefetch() const noexcept { __builtin_prefetch(m_pBlock, 1); }

void CKesDPMValueSnapshot::PrefetchValues() const noexcept {
    if (m_pBlock == nullptr) return;
    // The name of a material lies past its eight slots and its GUID, on the third line.
    const auto* bytes = reinterpret_cast<const char*>(m_pBlock);
    for (int line = 0; line < 4; ++line) __builtin_prefetch(bytes + line * 64, 0);
}

// ---- definitions ----

CKesDPMDPD::CKesDPMDPD(int key, CString name) : m_nKey(key), m_strDPDName(std::move(name)) {}

CKesDPMDPD::~CKesDPMDPD() = default;

CString CKesDPMDPD::GetDPDName() const { return m_strDPDName; }

namespace {

// Replaces whatever the caller's list held. The list receives copies of the pointers, so records
// added to or removed from the definition later do not show in it.
template <typename T>
void FillList(CStoreList<T*>& list, const std::vector<T*>& items) {
    list.RemoveAll();
    list.Reserve(static_cast<int>(items.size()));
    for (T* item : items) list.Add(item);
}

}  // namespace

ErrorStatus CKesDPMDPD::GetAllProperty(CStoreList<CKesDPM_DPD_Property*>& list, int /*flag*/) {
    FillList(list, m_arrProperty);
    return KES::eOk;
}

ErrorStatus CKesDPMDPD::GetAllProduct(CStoreList<CKesDPM_DPD_Product*>& list, int /*flag*/) {
    FillList(list, m_arrProduct);
    return KES::eOk;
}

ErrorStatus CKesDPMDPD::GetAllSerial(CStoreList<CKesDPM_DPD_Serial*>& list, int /*flag*/) {
    FillList(list, m_arrSerial);
    return KES::eOk;
}

// Empties the list without destroying the records or visiting them to clear their owner; the
// raised generation is the only mark made here that their membership has ended.
ErrorStatus CKesDPMDPD::RemoveAllSerial() {
    ++m_nListGeneration;
    m_arrSerial.clear();
    return KES::eOk;
}

ErrorStatus CKesDPMDPD::AddSerial(CKesDPM_DPD_Serial* serial) {
    if (serial == nullptr) return KES::eFailed;
    // A record stands in one list at most, once: that is what the file can hold.
    if (kesdpm::StoreAccess::Owner(*serial) != nullptr) return KES::eExists;
    // Owner and list entry are set together, so adding the record again, here or to another
    // definition, ends at the check above.
    kesdpm::StoreAccess::SetOwner(*serial, *this);
    m_arrSerial.push_back(serial);
    return KES::eOk;
}

void kesdpm::StoreAccess::SetGuid(CKesDPM_DPD_Serial& s, std::u16string_view guid) {
    SetValues(s, ValueBlock::WithGuid(Values(s), guid));
}
