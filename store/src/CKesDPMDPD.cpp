#include "kesdpm/CKesDPMDPD.h"

#include <algorithm>

#include "StoreAccess.h"
#include "TestHookState.h"

using KES::ErrorStatus;

CKesDPM_DPD_Property::CKesDPM_DPD_Property(int objectId, CString propertyAlias,
                                           CString paramAlias, CString unit, CString defValue)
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

CString CKesDPM_DPD_Serial::GetGuid() const { return CString(m_strGuid); }
int CKesDPM_DPD_Serial::GetProductId() const { return m_nProductId; }
int CKesDPM_DPD_Serial::GetShapeId() const { return m_nShapeId; }
int CKesDPM_DPD_Serial::GetImageId() const { return m_nImageId; }

void CKesDPM_DPD_Serial::SetProductId(int productId) {
    if (productId == m_nProductId) return;
    m_nProductId = productId;
    m_bModified = true;
}

void CKesDPM_DPD_Serial::SetShapeId(int shapeId) {
    if (shapeId == m_nShapeId) return;
    m_nShapeId = shapeId;
    m_bModified = true;
}

void CKesDPM_DPD_Serial::SetImageId(int imageId) {
    if (imageId == m_nImageId) return;
    m_nImageId = imageId;
    m_bModified = true;
}

int CKesDPM_DPD_Serial::FindSlot(int column) const {
    for (std::size_t i = 0; i < m_arrValueSlot.size(); ++i) {
        if (m_arrValueSlot[i].column == column) return static_cast<int>(i);
    }
    return -1;
}

CString CKesDPM_DPD_Serial::GetValue(int column) const {
    const int slot = FindSlot(column);
    if (slot < 0) return CString();
    const auto index = static_cast<std::size_t>(slot);
    const std::size_t begin = index == 0 ? 0 : m_arrValueSlot[index - 1].end;
    const std::size_t end = m_arrValueSlot[index].end;
    return CString(std::u16string_view(m_strValueText).substr(begin, end - begin));
}

void CKesDPM_DPD_Serial::SetValue(const CString& value, int column) {
    const std::u16string& text = value.str();
    const int slot = FindSlot(column);
    if (slot < 0) {
        // A column the record does not hold already reads as empty: nothing changes.
        if (text.empty()) return;
        m_strValueText += text;
        m_arrValueSlot.push_back({column, static_cast<std::uint32_t>(m_strValueText.size())});
        m_bModified = true;
        return;
    }
    const auto index = static_cast<std::size_t>(slot);
    const std::size_t begin = index == 0 ? 0 : m_arrValueSlot[index - 1].end;
    const std::size_t length = m_arrValueSlot[index].end - begin;
    if (std::u16string_view(m_strValueText).substr(begin, length) == text) return;
    m_strValueText.replace(begin, length, text);
    const auto grow = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(length);
    for (std::size_t i = index; i < m_arrValueSlot.size(); ++i) {
        m_arrValueSlot[i].end = static_cast<std::uint32_t>(m_arrValueSlot[i].end + grow);
    }
    m_bModified = true;
}

// ---- definitions ----

CKesDPMDPD::CKesDPMDPD(int key, CString name) : m_nKey(key), m_strDPDName(std::move(name)) {}

CKesDPMDPD::~CKesDPMDPD() = default;

CString CKesDPMDPD::GetDPDName() const { return m_strDPDName; }

namespace {

template <typename T>
void FillList(CStoreList<T*>& list, const std::vector<T*>& items) {
    list.RemoveAll();
    list.Reserve(static_cast<int>(items.size()));
    for (T* item : items) list.Add(item);
}

}  // namespace

ErrorStatus CKesDPMDPD::GetAllProperty(CStoreList<CKesDPM_DPD_Property*>& list, int /*flag*/) {
    if (const ErrorStatus s = kesdpm::EnterCall(kesdpm::StoreCall::GetAllProperty); s != KES::eOk)
        return s;
    FillList(list, m_arrProperty);
    return KES::eOk;
}

ErrorStatus CKesDPMDPD::GetAllProduct(CStoreList<CKesDPM_DPD_Product*>& list, int /*flag*/) {
    if (const ErrorStatus s = kesdpm::EnterCall(kesdpm::StoreCall::GetAllProduct); s != KES::eOk)
        return s;
    FillList(list, m_arrProduct);
    return KES::eOk;
}

ErrorStatus CKesDPMDPD::GetAllSerial(CStoreList<CKesDPM_DPD_Serial*>& list, int /*flag*/) {
    if (const ErrorStatus s = kesdpm::EnterCall(kesdpm::StoreCall::GetAllSerial); s != KES::eOk)
        return s;
    FillList(list, m_arrSerial);
    return KES::eOk;
}

ErrorStatus CKesDPMDPD::RemoveAllSerial() {
    if (const ErrorStatus s = kesdpm::EnterCall(kesdpm::StoreCall::RemoveAllSerial);
        s != KES::eOk)
        return s;
    for (CKesDPM_DPD_Serial* serial : m_arrSerial) kesdpm::StoreAccess::Owner(*serial) = nullptr;
    m_arrSerial.clear();
    return KES::eOk;
}

ErrorStatus CKesDPMDPD::AddSerial(CKesDPM_DPD_Serial* serial) {
    if (const ErrorStatus s = kesdpm::EnterCall(kesdpm::StoreCall::AddSerial); s != KES::eOk)
        return s;
    if (serial == nullptr) return KES::eFailed;
    // A record stands in one list at most, once: that is what the file can hold.
    CKesDPMDPD*& owner = kesdpm::StoreAccess::Owner(*serial);
    if (owner != nullptr) return KES::eExists;
    owner = this;
    m_arrSerial.push_back(serial);
    return KES::eOk;
}
