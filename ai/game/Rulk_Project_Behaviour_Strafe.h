#pragma once
// The base of the behaviours that move an NPC round its target while it
// fights (melee, ranged, dodge): facing the target while strafing, the one
// movement child made from a go-to request, the melee and ranged strafe
// points and the pacing of ranged strafes.
#include "ai/core/Rulk_Project_Behaviour.h"

class Rulk_Project_Behaviour_Strafe : public Rulk_Project_Behaviour
{
public:
    static constexpr float RANGED_STRAFE_PERIOD = 4.0f;

    Rulk_Project_Behaviour_Strafe(Rulk_Project_Brain* pxBrain, u32 uType) : Rulk_Project_Behaviour(pxBrain, uType) {}

    // Both let go of the actor's strafe control.
    void Deactivate() override;
    void Pause() override;

    void StrafePerFrameUpdate(float fDt, u32 uTargetGUID, bool bForce);
    void StrafeControlMelee();
    bool StrafeStartMoveMelee(int iAttackType, const Orvan_Vector_3& xOwn, const Orvan_Vector_3& xTarget, float fNear,
                              float fFar);
    void StrafeControlRanged(const Orvan_Vector_3& xOwn, const Orvan_Vector_3& xTarget, float fDt);
    bool StrafeStartMoveRanged(int iAttackType, const Orvan_Vector_3& xOwn, const Orvan_Vector_3& xTarget,
                               float fShortest, float fLongest);
    bool StrafeAbort();
    bool CreateMovementBehaviour(u32 uType, const Orvan_Vector_3& xPosition, u32 uTargetGUID, float fReachRange);
    bool DestroyChildBehaviours(bool bDeactivateFirst);

    float GetStrafeTimer() const { return m_fStrafeTimer; }

protected:
    // The working band: the attack range shrunk by a fifth at each end.
    void WorkingBand(int iAttackType, float& rfMin, float& rfMax) const;
    // A finished or failed first child: deactivated, every child destroyed,
    // the NPC stood still.
    void TidyFinishedChild();

    f32 m_fStrafeTimer = 0.0f;
};
