#pragma once
// Touch: one record per touched actor, refreshed by every further touch and
// forgotten when it is s_fTouchDuration old.
#include "ai/core/Rulk_Sense.h"

class Rulk_Sense_Touch : public Rulk_Sense
{
public:
    explicit Rulk_Sense_Touch(Rulk_Knowledge_System* pxOwner) : Rulk_Sense(pxOwner) {}
    ~Rulk_Sense_Touch() override = default;

    // Ages every record; those that reach the duration are destroyed.
    void Update(float fElapsed) override;
    // A record for the touch, or a refresh of the GUID's record (which keeps
    // its id, classification and distance); GUID 999 never merges. The
    // amount is not kept.
    virtual void NewTouchData(u32 uGUID, u32 uClassification, float fAmount, const Orvan_Vector_3& xPosition,
                              const Orvan_Vector_3& xDirection, u32 uType);
    virtual bool ShouldCullTouch(Rulk_Knowledge& rxRecord) const;

    Rulk_Knowledge* GetThreatKnowledgeOnGuid(u32 uGUID) const;
    // The first record of the GUID.
    void DestroyKnowledgeByGuid(u32 uGUID);
    void DestroyAllKnowledge() { m_xRecords.DestroyAll(); }

    f32 GetSensitivity() const { return m_fSensitivity; }
    void SetSensitivity(f32 fSensitivity) { m_fSensitivity = fSensitivity; }
    const Rulk_Knowledge_Table& GetRecords() const { return m_xRecords; }

    // 2.0 at start; the game's touch senses raise it.
    static f32 s_fTouchDuration;

protected:
    // The distance a touch record keeps; none in the library.
    virtual f32 MeasureTouchDistance(const Orvan_Vector_3& xPosition) const { return 0.0f; }

    f32 m_fSensitivity = 0.0f;
    Rulk_Knowledge_Table m_xRecords;
};
