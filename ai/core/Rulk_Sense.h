#pragma once
// The base of every sense, and the GUID-keyed record table that the vision
// and touch senses keep their records in.
#include "ai/core/Rulk_Knowledge.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Blueprint;
class Orvan_RecordCodec;
class Rulk_Knowledge_System;
struct Orvan_Message;

class Rulk_Sense
{
public:
    explicit Rulk_Sense(Rulk_Knowledge_System* pxOwner) : m_pxOwner(pxOwner) {}
    virtual ~Rulk_Sense() = default;

    Rulk_Sense(const Rulk_Sense&) = delete;
    Rulk_Sense& operator=(const Rulk_Sense&) = delete;

    virtual void InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint) {}
    // The sense's save record as its own class reads and writes it.
    virtual void DescribeRecord(Orvan_RecordCodec& rxRecord) { DescribeLibraryRecord(rxRecord); }
    virtual void Update(float fElapsed) = 0;
    virtual bool HandleMessage(const Orvan_Message* pxMessage) { return false; }

    // The library's record: version 0 and the scale.
    void DescribeLibraryRecord(Orvan_RecordCodec& rxRecord);

    void SetPosition(const Orvan_Vector_3& xPosition) { m_xPosition = xPosition; }
    void SetFacing(const Orvan_Vector_3& xFacing) { m_xFacing = xFacing; }
    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Vector_3& GetFacing() const { return m_xFacing; }
    Rulk_Knowledge_System* GetOwner() const { return m_pxOwner; }
    f32 GetScale() const { return m_fScale; }
    void SetScale(f32 fScale) { m_fScale = fScale; }

protected:
    Rulk_Knowledge_System* m_pxOwner;
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xFacing = {0.0f, 0.0f, 0.0f};
    // The one value of a sense that is saved; multiplies its reach.
    f32 m_fScale = 1.0f;
};

// Records by GUID in four buckets (GUID & 3), each a chain with the newest
// first. A walk raises a counter; a record destroyed during a walk leaves
// its node marked dead until the walk that brings the counter back to 0.
class Rulk_Knowledge_Table
{
public:
    static constexpr u32 BUCKETS = 4;

    struct Node
    {
        Rulk_Knowledge* pxRecord;
        Node* pxNext;
        u8 ucDead;
    };

    Rulk_Knowledge_Table() = default;
    // Destroys every record.
    ~Rulk_Knowledge_Table();

    Rulk_Knowledge_Table(const Rulk_Knowledge_Table&) = delete;
    Rulk_Knowledge_Table& operator=(const Rulk_Knowledge_Table&) = delete;

    // At the head of the record's bucket; false when no node could be had.
    bool Insert(Rulk_Knowledge* pxRecord);
    // The live record of a GUID; none for 999.
    Rulk_Knowledge* Find(u32 uGUID) const;
    // Takes the record out and gives it back to the pool.
    void Destroy(Rulk_Knowledge* pxRecord);
    void DestroyAll();

    // Calls f with every live record, buckets 0 to 3, each from its head;
    // f may destroy records. Stops when f answers false.
    template <class F> void Walk(F&& f) const
    {
        BeginWalk();
        for (u32 i = 0; i < BUCKETS; ++i)
        {
            for (Node* p = m_apxBuckets[i]; p; p = p->pxNext)
            {
                if (!p->ucDead && !f(p->pxRecord))
                {
                    EndWalk();
                    return;
                }
            }
        }
        EndWalk();
    }
    // The first live record, in the walk's order, that fnAccept takes; null
    // when none does.
    template <class F> Rulk_Knowledge* FindFirst(F&& fnAccept) const
    {
        Rulk_Knowledge* pxFound = nullptr;
        Walk([&](Rulk_Knowledge* pxRecord) {
            if (!fnAccept(*pxRecord))
                return true;
            pxFound = pxRecord;
            return false;
        });
        return pxFound;
    }

    u32 GetCount() const { return m_uLive; }

private:
    void BeginWalk() const { ++m_uWalkCounter; }
    void EndWalk() const;

    Node* m_apxBuckets[BUCKETS] = {};
    mutable u32 m_uWalkCounter = 0;
    mutable u32 m_uDead = 0;
    u32 m_uLive = 0;
};
