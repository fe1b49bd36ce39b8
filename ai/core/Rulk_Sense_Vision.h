#pragma once
// Vision's geometry and records: a range and a four-sided view pyramid
// around the facing, and the records of what was seen, by GUID.
#include "ai/core/Rulk_Sense.h"

class Rulk_Sense_Vision : public Rulk_Sense
{
public:
    explicit Rulk_Sense_Vision(Rulk_Knowledge_System* pxOwner) : Rulk_Sense(pxOwner) {}
    ~Rulk_Sense_Vision() override = default;

    // The library sees nothing by itself.
    void Update(float fElapsed) override {}
    // Beyond range × range scale.
    virtual bool ShouldCullOnRange(float fDistance, const Orvan_Vector_3& xOffset) const;
    // Outside the view pyramid of the facing.
    virtual bool ShouldCullOnFOV(float fDistance, const Orvan_Vector_3& xOffset) const;
    // A point in the facing's frame (x right, y up, z forward); a point on a
    // side plane is inside, one behind never.
    virtual bool IsPointInFrustum(const Orvan_Vector_3& xLocal) const;

    Rulk_Knowledge* GetThreatKnowledgeOnGuid(u32 uGUID) const;
    Rulk_Knowledge* GetThreatKnowledgeWithID(u32 uID) const;
    void DestroyKnowledgeByGuid(u32 uGUID);
    void DestroyAllKnowledge() { m_xRecords.DestroyAll(); }

    f32 GetRange() const { return m_fRange; }
    void SetRange(f32 fRange) { m_fRange = fRange; }
    const Rulk_Knowledge_Table& GetRecords() const { return m_xRecords; }

protected:
    f32 m_fRange = 0.0f;
    f32 m_fHorizontalTangent = 1.0f;
    f32 m_fDownwardTangent = 1.0f;
    f32 m_fUpwardTangent = 1.0f;
    Rulk_Knowledge_Table m_xRecords;
};
