#pragma once

#include "kesdpm/KesDPMExport.h"
#include "kesdpm/KesTypes.h"

// Base of properties, products and serial records: an object id unique in the store.
class KESDPM_API CKesDPMObject {
public:
    CKesDPMObject(const CKesDPMObject&) = delete;
    CKesDPMObject& operator=(const CKesDPMObject&) = delete;

    int GetObjectId() const { return m_nObjectId; }
    void SetOperatorType(KES::OperatorType type) { m_nOperatorType = type; }
    KES::OperatorType GetOperatorType() const { return m_nOperatorType; }

protected:
    explicit CKesDPMObject(int objectId) : m_nObjectId(objectId) {}
    virtual ~CKesDPMObject() = default;

    int m_nObjectId = 0;
    KES::OperatorType m_nOperatorType = 0;
};
