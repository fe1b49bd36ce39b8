/*
 * Keeps one particle effect running for an entity, holding it by id and not by pointer. Loading
 * and messages mostly just change the active flag, start age and countdown; PerFrameUpdate then
 * compares these with the effect and starts, repeats or stops it. Activate does the same work at
 * once when an effect is already there. StartEffect creates the effect and passes on the stored
 * plane, flags and age.
 */
#include "engine/particles/Orvan_ClientEntity_PFX_Effect.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/particles/Orvan_ServerEntity_PFX_Effect.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ClientEntity_PFX_Effect> Orvan_ClientEntity_PFX_Effect::s_xList(32);

namespace
{
typedef Orvan_PFX_EffectEntityRecord Record;

// Looks the effect up afresh on each use. Null for id 0, and a null for any other id is taken to
// mean that the effect has ended.
Orvan_PFX_Entity_Effect* EffectOf(u32 uID)
{
    // Every effect made here is an entity effect.
    return static_cast<Orvan_PFX_Entity_Effect*>(uID ? Orvan_PFX_System::s_xHandler.GetEffect(uID) : nullptr);
}
} // namespace

Orvan_ClientEntity_PFX_Effect::Orvan_ClientEntity_PFX_Effect()
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Orvan_ClientEntity_PFX_Effect::~Orvan_ClientEntity_PFX_Effect()
{
    Set(STATE_ACTIVE, false);
    m_fCountdown = 0.0f;
    if (m_uEffectID)
    {
        // The entity holds the effect only by id, so it has to be stopped here or it would be left
        // without its entity.
        if (Orvan_PFX_Entity_Effect* pxEffect = EffectOf(m_uEffectID))
            pxEffect->Stop(true);
        m_uEffectID = 0;
    }
    s_xList.Remove(this);
}

void Orvan_ClientEntity_PFX_Effect::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    // Serves both directions: the record is filled from the members first, so writing has its
    // values, and reading copies them back afterwards.
    Record r;
    r.xPosition = m_xPosition;
    r.xOrientation = m_xOrientation;
    r.uTemplateHash = m_uTemplateHash;
    r.xPlanePoint = m_xPlanePoint;
    r.xPlaneNormal = m_xPlaneNormal;
    r.fElapsed = m_fStartAge;
    r.fRepeatDelayMin = m_fRepeatDelayMin;
    r.fRepeatDelayMax = m_fRepeatDelayMax;
    r.uFlags = (Has(STATE_ACTIVE) ? Record::FLAG_ACTIVE : 0) |
               (Has(STATE_IGNORE_MODULE_LINKING) ? Record::FLAG_IGNORE_MODULE_LINKING : 0) |
               (Has(STATE_SKYBOX) ? Record::FLAG_SKYBOX : 0) |
               (Has(STATE_WATER_DISTORTER) ? Record::FLAG_WATER_DISTORTER : 0);
    r.xVolume = m_xVolume;
    r.Describe(rxRecord, nullptr);
    // A read that fails or brings no fields leaves the entity as it was.
    if (!rxRecord.IsReading() || !rxRecord.Ok() || !r.HasFields())
        return;
    m_xPosition = r.xPosition;
    m_xOrientation = r.xOrientation;
    m_uTemplateHash = r.uTemplateHash;
    m_xPlanePoint = r.xPlanePoint;
    m_xPlaneNormal = r.xPlaneNormal;
    m_fRepeatDelayMin = r.fRepeatDelayMin;
    m_fRepeatDelayMax = r.fRepeatDelayMax;
    m_xVolume = r.xVolume;
    Set(STATE_ACTIVE, (r.uFlags & Record::FLAG_ACTIVE) != 0);
    Set(STATE_IGNORE_MODULE_LINKING, (r.uFlags & Record::FLAG_IGNORE_MODULE_LINKING) != 0);
    Set(STATE_SKYBOX, (r.uFlags & Record::FLAG_SKYBOX) != 0);
    // This flag counts only from record version 8 on; in older records the bit is ignored.
    Set(STATE_WATER_DISTORTER, r.iVersion >= 8 && (r.uFlags & Record::FLAG_WATER_DISTORTER) != 0);
    // An effect running when the level was saved goes on from where it was.
    m_fStartAge = Has(STATE_ACTIVE) ? r.fElapsed : 0.0f;
    m_fCountdown = 0.0f;
}

bool Orvan_ClientEntity_PFX_Effect::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_DESTROY:
        // Ends the effect before the entity is marked as destroyed.
        EndEffectAtOnce();
        SetAsDestroyed();
        return true;
    case Orvan_ServerEntity_PFX_Effect::MSG_ACTIVATE:
        // Sets state only. An effect already running plays on, unlike with Activate(true), which
        // starts it again.
        Set(STATE_ACTIVE, true);
        m_fStartAge = 0.0f;
        m_fCountdown = 0.0f;
        return true;
    case Orvan_ServerEntity_PFX_Effect::MSG_DEACTIVATE:
        // The effect itself is stopped by the next PerFrameUpdate.
        Set(STATE_ACTIVE, false);
        return true;
    case Orvan_ServerEntity_PFX_Effect::MSG_STARTED:
        // The payload is the effect's age as a big-endian float. A short or absent payload counts
        // as age 0.
        m_fStartAge = pxMessage->uDataSize >= 4 && pxMessage->pData ? Orvan_BE_ReadF32(pxMessage->pData) : 0.0f;
        Set(STATE_ACTIVE, true);
        m_fCountdown = 0.0f;
        return true;
    default:
        return false;
    }
}

void Orvan_ClientEntity_PFX_Effect::EndEffectAtOnce()
{
    // Clears the active flag too, so StartEffect has to set it again after calling this.
    Set(STATE_ACTIVE, false);
    m_fCountdown = 0.0f;
    if (Orvan_PFX_Entity_Effect* pxEffect = EffectOf(m_uEffectID))
        pxEffect->Stop(true);
    m_uEffectID = 0;
    Set(STATE_STOPPING, false);
}

void Orvan_ClientEntity_PFX_Effect::PerFrameUpdate()
{
    const bool bActive = Has(STATE_ACTIVE);
    const bool bStopping = Has(STATE_STOPPING);
    // Wanted but not running, or still running out from an earlier stop: wait for the countdown,
    // then start anew. A countdown of 2 with frames of 0.5 starts on the fourth frame.
    if (bActive && (!m_uEffectID || bStopping))
    {
        m_fCountdown -= Orvan_Timers::s_fGameTime;
        if (m_fCountdown <= 0.0f)
            StartEffect();
        return;
    }
    if (bActive)
    {
        // Still alive, so nothing to do. Otherwise the repeat delay decides: with 1 to 3 and a
        // random value of 0.25 the wait is 1.5. Without a delay a one-shot effect goes inactive
        // and another restarts on the next frame.
        if (EffectOf(m_uEffectID))
            return;
        // It ended by itself.
        if (m_fRepeatDelayMax != 0.0f)
            m_fCountdown = m_fRepeatDelayMin +
                           (m_fRepeatDelayMax - m_fRepeatDelayMin) * Orvan_Random::s_xSharedGenerator.GetFloat01();
        else if (Has(STATE_ONE_SHOT))
            Set(STATE_ACTIVE, false);
        else
            m_fCountdown = 0.0f;
        // Clearing the id is what sends the next frame into the waiting branch above.
        m_uEffectID = 0;
        return;
    }
    // No longer wanted: ask the effect to stop once. The id is kept while it runs out, so that
    // StartEffect can still end it at once.
    if (m_uEffectID && !bStopping)
    {
        m_fCountdown = 0.0f;
        if (Orvan_PFX_Entity_Effect* pxEffect = EffectOf(m_uEffectID))
        {
            pxEffect->Stop(false);
            Set(STATE_STOPPING, true);
        }
        else
            m_uEffectID = 0;
    }
}

unsigned int Orvan_ClientEntity_PFX_Effect::CreateEffect(const Orvan_Vector_3& xPosition,
                                                         const Orvan_Matrix_3x3& xOrientation,
                                                         unsigned int uTemplateHash, const Orvan_PFX_Volume* pxVolume)
{
    return Orvan_PFX_Entity_Effect::Create(xPosition, xOrientation, uTemplateHash, pxVolume, EFFECT_FLAGS);
}

void Orvan_ClientEntity_PFX_Effect::StartEffect()
{
    if (m_uEffectID)
        EndEffectAtOnce();
    Set(STATE_STOPPING, false);
    m_fCountdown = 0.0f;
    const Orvan_PFX_Effect_Template* pxTemplate = Orvan_PFX_System::GetEffectTempByHash(m_uTemplateHash);
    // Works out where a late start belongs. A looping effect of duration 4 with age 10 starts at
    // 2; one that does not loop and is past its duration is over, so none is created. Effects with
    // a repeat delay skip this.
    if (m_fStartAge > 0.0f && m_fRepeatDelayMax == 0.0f && pxTemplate)
    {
        const float fDuration = pxTemplate->m_fDuration;
        if (pxTemplate->m_uFlags & Orvan_PFX_Effect_Template::FLAG_LOOPING)
            m_fStartAge = fDuration > 0.0f ? std::fmod(m_fStartAge, fDuration) : 0.0f;
        else if (m_fStartAge >= fDuration)
        {
            Set(STATE_ACTIVE, false);
            return;
        }
    }
    // A point volume has no extent to pass on, so it is given as null.
    m_uEffectID = CreateEffect(m_xPosition, m_xOrientation, m_uTemplateHash,
                               m_xVolume.m_iKind != Orvan_PFX_Volume::KIND_POINT ? &m_xVolume : nullptr);
    Set(STATE_ACTIVE, true);
    Orvan_PFX_Entity_Effect* pxEffect = EffectOf(m_uEffectID);
    // The entity stays active here, so if the id is 0 the next PerFrameUpdate tries again.
    if (!pxEffect)
        return;
    pxEffect->SetCollisionPlane(m_xPlanePoint, m_xPlaneNormal);
    pxEffect->SetIgnoreModuleLinking(Has(STATE_IGNORE_MODULE_LINKING));
    pxEffect->SetSkyboxEffect(Has(STATE_SKYBOX));
    pxEffect->SetWaterDistorterEffect(Has(STATE_WATER_DISTORTER));
    if (pxTemplate)
    {
        // SetAge gets a fraction of the duration: age 2 of 4 is passed as 0.5. The duration test
        // keeps the division from zero.
        if (m_fStartAge > 0.0f && pxTemplate->m_fDuration > 0.0f)
            pxEffect->SetAge(m_fStartAge / pxTemplate->m_fDuration);
        // Only known once the template is found; PerFrameUpdate uses it to decide whether an ended
        // effect starts again.
        Set(STATE_ONE_SHOT, !(pxTemplate->m_uFlags & Orvan_PFX_Effect_Template::FLAG_LOOPING));
    }
}

void Orvan_ClientEntity_PFX_Effect::Activate(bool bOn)
{
    Set(STATE_ACTIVE, bOn);
    m_fStartAge = 0.0f;
    m_fCountdown = 0.0f;
    if (bOn)
    {
        // Restarts an effect that is running or running out. With none there, the cleared
        // countdown lets the next PerFrameUpdate start it.
        if (m_uEffectID || Has(STATE_STOPPING))
            StartEffect();
        return;
    }
    if (!m_uEffectID)
        return;
    if (Orvan_PFX_Entity_Effect* pxEffect = EffectOf(m_uEffectID))
    {
        // Stopping is recorded here, so PerFrameUpdate does not ask a second time.
        pxEffect->Stop(false);
        Set(STATE_STOPPING, true);
    }
    else
    {
        m_uEffectID = 0;
        Set(STATE_STOPPING, false);
    }
}

void Orvan_ClientEntity_PFX_Effect::SetPositionAndOrientation(const Orvan_Vector_3& xPosition,
                                                              const Orvan_Matrix_3x3& xOrientation, bool bTeleport)
{
    // Stored as well as passed on, so that the next StartEffect uses the new place even when no
    // effect is running now.
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    if (Orvan_PFX_Entity_Effect* pxEffect = EffectOf(m_uEffectID))
        pxEffect->SetPosition(xPosition, xOrientation, bTeleport);
}

void Orvan_ClientEntity_PFX_Effect::SetIgnoreModuleLinking(bool bIgnore)
{
    Set(STATE_IGNORE_MODULE_LINKING, bIgnore);
    if (Orvan_PFX_Entity_Effect* pxEffect = EffectOf(m_uEffectID))
        pxEffect->SetIgnoreModuleLinking(bIgnore);
}
