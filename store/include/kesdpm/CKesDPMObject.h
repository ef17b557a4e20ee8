#pragma once
/// @file
/// The base of the store's objects that carry an object id.

#include "kesdpm/KesDPMExport.h"
#include "kesdpm/KesTypes.h"

/// Base of properties, products and serial records: an object id unique in the store.
/// The store makes and destroys them; they are never copied.
class KESDPM_API CKesDPMObject {
public:
    CKesDPMObject(const CKesDPMObject&) = delete;             ///< Objects are not copied.
    CKesDPMObject& operator=(const CKesDPMObject&) = delete;  ///< Objects are not copied.

    /// Unique in the store among properties, products and records; a property's id is also
    /// the column of its value in every record.
    int GetObjectId() const { return m_nObjectId; }
    /// Notes the kind of change the object carries; the catalogue sets 1 on every record it
    /// adds. Kept in memory only, never written.
    void SetOperatorType(KES::OperatorType type) { m_nOperatorType = type; }
    KES::OperatorType GetOperatorType() const { return m_nOperatorType; }  ///< 0 until set.

protected:
    /// For the store's own classes, which give the id.
    explicit CKesDPMObject(int objectId) : m_nObjectId(objectId) {}
    /// The store destroys its objects, never a host.
    virtual ~CKesDPMObject() = default;

    int m_nObjectId = 0;                    ///< See GetObjectId.
    KES::OperatorType m_nOperatorType = 0;  ///< See SetOperatorType.
};
