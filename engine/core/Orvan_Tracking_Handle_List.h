#pragma once
// Integer handles 0 to capacity - 1 over one array: the first `count` entries
// are the handles in use, the rest the free ones, next to be taken first.
#include "engine/core/Orvan_Types.h"

class Orvan_Handle_List
{
public:
    explicit Orvan_Handle_List(u32 uCapacity);
    virtual ~Orvan_Handle_List();

    Orvan_Handle_List(const Orvan_Handle_List&) = delete;
    Orvan_Handle_List& operator=(const Orvan_Handle_List&) = delete;

    // -1 when every handle is in use.
    int TakeHandle();
    // Ignores -1 and an empty list.
    virtual void ReleaseHandle(int iHandle);

    u32 GetCapacity() const { return m_uCapacity; }
    u32 GetCount() const { return m_uCount; }
    // Entry i of the array; the first GetCount() are in use.
    int GetHandle(u32 i) const { return i < m_uCapacity ? m_piHandles[i] : -1; }

protected:
    int* m_piHandles;
    u32 m_uCapacity;
    u32 m_uCount;
};

// The handles in use are exactly the first `count` entries: a release moves
// the last handle in use into the freed place, so that walking the used part
// from the last to the first stays correct while the current one is released.
class Orvan_Tracking_Handle_List : public Orvan_Handle_List
{
public:
    explicit Orvan_Tracking_Handle_List(u32 uCapacity) : Orvan_Handle_List(uCapacity) {}

    // A handle not in use is ignored.
    void ReleaseHandle(int iHandle) override;
    bool IsInUse(int iHandle) const;
};
