#pragma once
// The client half of a placed particle effect: it owns the running entity
// effect, starts it, starts it again after a random delay when it ends,
// stops it (letting its particles die out) and moves it. Cutscenes find the
// halves by GUID through s_xList.
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/particles/Orvan_PFX_Volume.h"

class Orvan_RecordCodec;

class Orvan_ClientEntity_PFX_Effect : public Orvan_Entity_Renderable
{
public:
    static constexpr u16 CLASS_ID = 33;
    static constexpr u16 EFFECT_FLAGS = 15;

    enum : u32
    {
        STATE_ACTIVE = 1u << 31,
        STATE_STOPPING = 1u << 30,
        STATE_IGNORE_MODULE_LINKING = 1u << 28,
        STATE_SKYBOX = 1u << 27,
        STATE_ONE_SHOT = 1u << 26,
        STATE_WATER_DISTORTER = 1u << 25,
    };

    // Takes the pending client GUID (Orvan_Entity_System::NextClientGuid).
    Orvan_ClientEntity_PFX_Effect();
    ~Orvan_ClientEntity_PFX_Effect() override;

    // The same record as the server half's, its server part skipped.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // Draws nothing itself (the particle system draws the effect): runs the
    // frame's start, restart and stop logic.
    void Render() override { PerFrameUpdate(); }

    void PerFrameUpdate();
    // Makes the effect; its id, or 0 when none was made.
    virtual unsigned int CreateEffect(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                      unsigned int uTemplateHash, const Orvan_PFX_Volume* pxVolume);
    void StartEffect();
    // Turns the entity on or off at once (cutscenes).
    void Activate(bool bOn);
    void SetPositionAndOrientation(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                   bool bTeleport);
    void SetIgnoreModuleLinking(bool bIgnore);

    u32 GetEffectID() const { return m_uEffectID; }
    u32 GetStateFlags() const { return m_uStateFlags; }
    f32 GetCountdown() const { return m_fCountdown; }
    f32 GetStartAge() const { return m_fStartAge; }

    static Orvan_Hashed_List<Orvan_ClientEntity_PFX_Effect> s_xList;

private:
    bool Has(u32 uFlag) const { return (m_uStateFlags & uFlag) != 0; }
    void Set(u32 uFlag, bool bOn) { m_uStateFlags = bOn ? (m_uStateFlags | uFlag) : (m_uStateFlags & ~uFlag); }
    // Stops the held effect at once, particles and all, and forgets it.
    void EndEffectAtOnce();

    u32 m_uEffectID = 0;
    u32 m_uStateFlags = 0;
    u32 m_uTemplateHash = 0;
    Orvan_Vector_3 m_xPlanePoint{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xPlaneNormal{0.0f, 0.0f, 0.0f};
    Orvan_PFX_Volume m_xVolume;
    f32 m_fRepeatDelayMin = 0.0f;
    f32 m_fRepeatDelayMax = 0.0f;
    f32 m_fStartAge = 0.0f;
    f32 m_fCountdown = 0.0f;
};
