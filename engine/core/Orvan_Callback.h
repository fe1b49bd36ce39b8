#pragma once
// Callback objects: a target and an operation, copied by whoever keeps them.
#include "engine/core/Orvan_Types.h"

#include <new>

class Orvan_Callback_Base
{
public:
    // The largest callback a keeper that copies into fixed blocks accepts.
    static constexpr unsigned int MaxCloneSize = 32;

    virtual ~Orvan_Callback_Base() {}
    // A heap copy; null when there is no memory.
    virtual Orvan_Callback_Base* Clone() const = 0;
    // A copy built in pBlock, which holds at least MaxCloneSize bytes.
    virtual Orvan_Callback_Base* Clone(void* pBlock) const = 0;
    virtual void Execute() const {}
    virtual void Execute(float) const {}
    virtual void Execute(int) const {}
};

// An object and its member taking a float.
template <typename T>
class Orvan_Callback_Float : public Orvan_Callback_Base
{
public:
    typedef void (T::*Member)(float);

    Orvan_Callback_Float(T* pxObject, Member pfnMember) : m_pxObject(pxObject), m_pfnMember(pfnMember) {}

    Orvan_Callback_Base* Clone() const override { return new (std::nothrow) Orvan_Callback_Float(*this); }
    Orvan_Callback_Base* Clone(void* pBlock) const override
    {
        static_assert(sizeof(Orvan_Callback_Float) <= MaxCloneSize);
        return new (pBlock) Orvan_Callback_Float(*this);
    }
    using Orvan_Callback_Base::Execute;
    void Execute(float fValue) const override { (m_pxObject->*m_pfnMember)(fValue); }

private:
    T* m_pxObject;
    Member m_pfnMember;
};
