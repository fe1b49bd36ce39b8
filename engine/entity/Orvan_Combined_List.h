#pragma once
#include "engine/entity/Orvan_Classified_List.h"
#include "engine/entity/Orvan_Hashed_List.h"

// A hashed part and a classified part over the same instances; insertion and
// removal do both, the hashed part first.
template <class T> class Orvan_Combined_List
{
public:
    explicit Orvan_Combined_List(u32 uBuckets) : m_xHashed(uBuckets) {}

    void Insert(T* pxInstance)
    {
        m_xHashed.Insert(pxInstance);
        m_xClassified.Insert(pxInstance);
    }
    void Remove(const T* pxInstance)
    {
        m_xHashed.Remove(pxInstance);
        m_xClassified.Remove(pxInstance);
    }

    T* Find(u32 uGUID) const { return m_xHashed.Find(uGUID); }
    T* FindLive(u32 uGUID) const { return m_xHashed.FindLive(uGUID); }

    Orvan_Hashed_List<T>& GetHashed() { return m_xHashed; }
    const Orvan_Hashed_List<T>& GetHashed() const { return m_xHashed; }
    Orvan_Classified_List<T>& GetClassified() { return m_xClassified; }

private:
    Orvan_Hashed_List<T> m_xHashed;
    Orvan_Classified_List<T> m_xClassified;
};
