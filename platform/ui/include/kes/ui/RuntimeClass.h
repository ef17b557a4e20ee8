/*
 * Gives each class declared with the macros one static record linked to its base's record, so an
 * object's virtual GetRuntimeClass starts a walk up that chain to answer IsKindOf. Records are
 * compared by address, not by name.
 */
#pragma once
// Run-time class information: a class's name and base, and the is-kind-of test.

#include "kes/ui/UiExport.h"
#include "kes/ui/WinTypes.h"

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;

    // The walk starts at this record, so a class counts as derived from itself; a null argument
    // gives false, as the loop ends before comparing null.
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
        for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass) {
            if (p == pBaseClass) return true;
        }
        return false;
    }
};

class KES_UI_API CObject {
public:
    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject() = default;

    static const CRuntimeClass* GetThisClass();
    virtual const CRuntimeClass* GetRuntimeClass() const;
    kes::win::BOOL IsKindOf(const CRuntimeClass* pClass) const {
        return GetRuntimeClass()->IsDerivedFrom(pClass) ? 1 : 0;
    }
};

// For a class without DECLARE_DYNAMIC this yields the inherited record of its nearest declaring
// base.
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// In the class body; leaves the access at public.
#define DECLARE_DYNAMIC(class_name)             \
public:                                         \
    static const CRuntimeClass* GetThisClass(); \
    const CRuntimeClass* GetRuntimeClass() const override;

// The function-local static is built on first call, after the base's, so the chain is complete
// whatever the initialization order across source files.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                 \
    const CRuntimeClass* class_name::GetThisClass() {                                  \
        static const CRuntimeClass info{#class_name, base_class_name::GetThisClass()}; \
        return &info;                                                                  \
    }                                                                                  \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return GetThisClass(); }
