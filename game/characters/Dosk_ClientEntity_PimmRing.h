#pragma once
// The client half of a ring trigger: it only shows the ring, keeping a
// looping ring effect alive while the ring is active, and gives Pimm's
// client half the ring's place to steer the wings at. It never triggers
// anything itself.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_ClientEntity_Trigger.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_RecordCodec;

class Dosk_ClientEntity_PimmRing : public Orvan_ClientEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 0x8027;
    static constexpr unsigned short EFFECT_FLAGS = 15;
    // The name hash of the ring's effect.
    static const u32 uPIMM_RING_PFX_TEMPLATE;

    explicit Dosk_ClientEntity_PimmRing(unsigned int uGUID);
    ~Dosk_ClientEntity_PimmRing() override;
    // Null when the record was refused.
    static Dosk_ClientEntity_PimmRing* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version, the trigger part, the centre, the ring value and, for any
    // version but 0, the orientation.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The first update starts the effect of a ring loaded active.
    void Update() override;
    bool IsTriggered() override { return false; }
    bool IsUnTriggered() override { return false; }
    void OnActivation() override {}
    void OnDeactivation() override {}
    void OnTrigger() override {}
    void OnUnTrigger() override {}
    void OnDestruction() override {}

    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    int GetRingValue() const { return m_iRingValue; }
    u32 GetEffectID() const { return m_uEffectID; }
    bool IsStarted() const { return m_bStarted; }

    static Orvan_Hashed_List<Dosk_ClientEntity_PimmRing> s_xList;

private:
    void CreateEffect();
    void DestroyEffect();

    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    i32 m_iRingValue = 10;
    Orvan_Matrix_3x3 m_xOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_uEffectID = 0;
    bool m_bStarted = false;
};
