#pragma once
// The effect the rest of the system makes: an effect template placed in the
// world, one source per template source, with the template's sound and
// sound event following it. Callers keep the id that Create returns and
// reach the effect through the registry.
#include "engine/particles/Orvan_PFX_Effect.h"

class Orvan_PFX_Effect_Template;
class Orvan_PFX_Source;
class Orvan_PFX_Volume;
class Orvan_Photon;

class Orvan_PFX_Entity_Effect : public Orvan_PFX_Effect
{
public:
    enum : u32
    {
        ENTITY_FLAG_VOLUME = 1u << 31,
        ENTITY_FLAG_PLANE = 1u << 30,
        ENTITY_FLAG_KEEP = 1u << 29,
        ENTITY_FLAG_MOVING = 1u << 28,
        ENTITY_FLAG_FIRST_START = 1u << 27,
    };

    // The effect's id, or 0 when the registry is full or refuses it, memory
    // ran out or the effect could not run (no template, or no source with both
    // templates; such an effect stays registered, finished, until its pass).
    static unsigned int Create(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                               unsigned int uEffectHash, const Orvan_PFX_Volume* pxVolume, unsigned short usFlags);
    // With the orientation made from the direction.
    static unsigned int Create(const Orvan_Vector_3& xPosition, const Orvan_Vector_3& xDirection,
                               unsigned int uEffectHash, const Orvan_PFX_Volume* pxVolume, unsigned short usFlags);

    ~Orvan_PFX_Entity_Effect() override;

    void Render() override;
    void Update() override;
    bool GetCollisionPlane(Orvan_Vector_3* pxPoint, Orvan_Vector_3* pxNormal) const override;
    bool GetGravityPosition(Orvan_Vector_3* pxPosition) const override;
    const Orvan_Matrix_3x3* GetOrientation() const override { return &m_xOrientation; }
    Orvan_PFX_Source* GetSource(unsigned int uIndex) const override;
    void SetPosition(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bTeleport) override;
    void SetPosition(const Orvan_Vector_3& xPosition, bool bTeleport) { SetPosAndOri(xPosition, nullptr, bTeleport); }
    void SetPosAndOri(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3* pxOrientation, bool bTeleport);
    // Turns the sources of the group; group 0 turns the effect too.
    void SetOrientation(const Orvan_Matrix_3x3& xOrientation, int iGroup);
    void SetAge(float fAge);
    void Start() override;
    // Killed: ended at once; otherwise its particles and sounds run out.
    void Stop(bool bKill);
    // The particles collide with the plane (filled by placed effects).
    void SetCollisionPlane(const Orvan_Vector_3& xPoint, const Orvan_Vector_3& xNormal);

    const Orvan_PFX_Effect_Template* GetTemplate() const { return m_pxTemplate; }
    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    float GetAge() const { return m_fAge; }
    u32 GetSourceCount() const;
    u32 GetEntityFlags() const { return m_uEntityFlags; }
    int GetSoundHandle() const { return m_iSound; }
    int GetSoundEventHandle() const { return m_iSoundEvent; }
    // The effect's dynamic lights (null entries: lights that could not be made).
    u32 GetLightCount() const { return m_uLightCount; }
    const Orvan_Photon* GetLight(u32 i) const { return i < m_uLightCount ? m_ppxLights[i] : nullptr; }

protected:
    Orvan_PFX_Entity_Effect(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                            unsigned int uEffectHash, const Orvan_PFX_Volume* pxVolume, unsigned short usFlags);
    // Builds the sources and starts (or waits); the game's effects call it
    // once they are made.
    void Construct(const Orvan_PFX_Volume* pxVolume);
    void OnStart();
    void UpdateSound(float dt);
    void CreateSound();
    // Sounds, events and lights go.
    void ReleaseSounds();
    // Room for the lights (n when each particle has one, else 1), and the
    // effect's one light made.
    void InitialisePhotons(u32 uBudget);
    // Lights follow the particles (or the effect) and the template's curves.
    void UpdatePhotons();
    void ReleasePhotons();
    void PlaceSource(u32 uIndex, bool bSetVelocity);

    const Orvan_PFX_Effect_Template* m_pxTemplate = nullptr;
    Orvan_Vector_3 m_xPosition;
    Orvan_Matrix_3x3 m_xOrientation;
    Orvan_Vector_3 m_xPlanePoint{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xPlaneNormal{0.0f, 0.0f, 0.0f};
    int m_iSound = -1;
    float m_fSoundDelay = -1.0f;
    int m_iSoundEvent = -1;
    float m_fAge = 0.0f;
    Orvan_Bounding_Box m_xBoxOffsets{0, 0, 0, 0, 0, 0};
    Orvan_Bounding_Box m_xRecentPositions;
    Orvan_Bounding_Box m_xPreviousPositions;
    float m_fBoxRefreshPeriod = 0.0f;
    float m_fBoxRefreshTimer = 0.0f;
    u32 m_uEntityFlags = 0;
    Orvan_PFX_Source** m_ppxSources = nullptr;
    u32 m_uSourceCount = 0;
    Orvan_Photon** m_ppxLights = nullptr;
    u32 m_uLightCapacity = 0;
    u32 m_uLightCount = 0;
};
