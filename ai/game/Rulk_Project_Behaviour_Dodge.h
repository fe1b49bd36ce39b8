#pragma once
// The dodge (type 1025): walks two metres along the dodge direction of a
// request (message 0x8046) and keeps re-aiming while the brain still sees
// danger; it ends once the danger is gone and the walk is over.
#include "ai/game/Rulk_Project_Behaviour_Strafe.h"
#include "engine/core/Orvan_Vector.h"

class Rulk_Project_Behaviour_Dodge : public Rulk_Project_Behaviour_Strafe
{
public:
    static constexpr u32 TYPE = 1025;
    static constexpr float DODGE_LENGTH = 2.0f;
    static constexpr float REAIM_SQ = 0.1f;

    explicit Rulk_Project_Behaviour_Dodge(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour_Strafe(pxBrain, TYPE) {}

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool Activate() override;
    void Deactivate() override;
    void Pause() override;
    void PerFrameUpdate(float fDt) override;

    u32 GetState() const { return m_uState; }
    const Orvan_Vector_3& GetDirection() const { return m_xDirection; }

private:
    u32 m_uState = 0;
    Orvan_Vector_3 m_xDirection = {0.0f, 0.0f, 0.0f};
    u8 m_ucDodgeFlag = 0;
    bool m_bSavedAvoidance = false;
};
