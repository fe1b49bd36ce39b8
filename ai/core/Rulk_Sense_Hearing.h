#pragma once
// Hearing: at every update it forgets all it knew and makes a record for
// each registered sound it can hear, so its records describe what is
// audible now. Records made on request last until the next update.
#include "ai/core/Rulk_Sense.h"
#include "ai/core/Rulk_Sound_Registry.h"
#include "engine/core/Orvan_List.h"

class Rulk_Sense_Hearing : public Rulk_Sense
{
public:
    explicit Rulk_Sense_Hearing(Rulk_Knowledge_System* pxOwner) : Rulk_Sense(pxOwner) {}
    ~Rulk_Sense_Hearing() override;

    // Rebuilds the records from the registry, newest sound first, each new
    // record at the head: the oldest audible sound ends up first.
    void Update(float fElapsed) override;
    // Beyond radius × sensitivity × scale (a sound exactly at it is heard).
    virtual bool ShouldCullSound(const Rulk_Sound_Registry::SoundEntry* pxEntry) const;

    // The first record from the head (the newest) with the id or GUID.
    Rulk_Knowledge* GetThreatKnowledgeWithID(u32 uID) const;
    Rulk_Knowledge* GetThreatKnowledgeOnGuid(u32 uGUID) const;
    // Every record of the GUID.
    void DestroyKnowledgeByGuid(u32 uGUID);
    void DestroyAllKnowledge();

    f32 GetSensitivity() const { return m_fSensitivity; }
    void SetSensitivity(f32 fSensitivity) { m_fSensitivity = fSensitivity; }
    const Orvan_List<Rulk_Knowledge>& GetRecords() const { return m_xRecords; }

protected:
    // A new record of sense 1 at the head; null when none could be had.
    Rulk_Knowledge* AddRecord(u32 uGUID, u32 uClassification, u32 uSubtype, const Orvan_Vector_3& xPosition);
    void DestroyNode(Orvan_List<Rulk_Knowledge>::Node* pxNode);

    f32 m_fSensitivity = 0.0f;
    Orvan_List<Rulk_Knowledge> m_xRecords;
};
