#pragma once
// The owning array of the classes that hold records: a fixed number of
// elements allocated at once, freed with the owner. Allocation never throws:
// a failed one leaves the array as it was.
#include "engine/core/Orvan_Types.h"

#include <memory>
#include <new>
#include <utility>

template <class T> class Orvan_RecordArray
{
public:
    Orvan_RecordArray() = default;
    Orvan_RecordArray(Orvan_RecordArray&& rxOther) noexcept { Swap(rxOther); }
    Orvan_RecordArray& operator=(Orvan_RecordArray&& rxOther) noexcept
    {
        Orvan_RecordArray xGone(std::move(rxOther));
        Swap(xGone);
        return *this;
    }
    Orvan_RecordArray(const Orvan_RecordArray&) = delete;
    Orvan_RecordArray& operator=(const Orvan_RecordArray&) = delete;

    // Replaces the elements by uCount value-initialised ones; false, with
    // nothing changed, when there is no memory for them.
    bool Allocate(u32 uCount)
    {
        if (uCount == 0)
        {
            Clear();
            return true;
        }
        T* p = new (std::nothrow) T[uCount]();
        if (!p)
            return false;
        m_pxData.reset(p);
        m_uSize = uCount;
        return true;
    }
    void Clear()
    {
        m_pxData.reset();
        m_uSize = 0;
    }
    void Swap(Orvan_RecordArray& rxOther) noexcept
    {
        m_pxData.swap(rxOther.m_pxData);
        std::swap(m_uSize, rxOther.m_uSize);
    }

    u32 Size() const { return m_uSize; }
    bool Empty() const { return m_uSize == 0; }
    T* Data() { return m_pxData.get(); }
    const T* Data() const { return m_pxData.get(); }
    T& operator[](u32 i) { return m_pxData[i]; }
    const T& operator[](u32 i) const { return m_pxData[i]; }
    T* begin() { return Data(); }
    T* end() { return Data() + m_uSize; }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + m_uSize; }

private:
    std::unique_ptr<T[]> m_pxData;
    u32 m_uSize = 0;
};
