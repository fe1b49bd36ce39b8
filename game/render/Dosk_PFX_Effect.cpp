/*
 * Creates the game's particle effects, tags their batches for the outline pass and keeps particle
 * objects pinned to their owner's points. Creation returns an id, not a pointer, and gives up when
 * the engine has no room or does not file the effect. The constructor takes an outline id and mode
 * as the template's flags ask, and Project_BeginTagBatch later turns them into a batch's colours.
 * A particle object fills its arrays once; SetPosition then moves the particles and Render draws
 * them.
 */
#include "game/render/Dosk_PFX_Effect.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "game/render/Dosk_SpecialFX.h"

#include <cstdint>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_PFX_Effect_Template ET;
constexpr u32 OUTLINE_FLAGS = ET::FLAG_OUTLINE_PER_TEMPLATE | ET::FLAG_OUTLINE_PER_PARTICLE | ET::FLAG_OUTLINE_EFFECT;
} // namespace

unsigned int Dosk_PFX_Effect::Create(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                     unsigned int uEffectHash, const Orvan_PFX_Volume* pxVolume, unsigned short usFlags)
{
    if (!Orvan_PFX_System::CanCreateEffect())
        return 0;
    Dosk_PFX_Effect* pxEffect =
        new (std::nothrow) Dosk_PFX_Effect(xPosition, xOrientation, uEffectHash, pxVolume, usFlags);
    if (DiscardIfUnfiled(pxEffect))
        return 0;
    pxEffect->Construct(pxVolume);
    // Construct can leave the effect finished already, so the state is tested after it and the
    // caller gets 0 instead of the id of an effect that will not run.
    return pxEffect->m_iState == STATE_FINISHED ? 0 : pxEffect->GetID();
}

Dosk_PFX_Effect::Dosk_PFX_Effect(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                 unsigned int uEffectHash, const Orvan_PFX_Volume* pxVolume, unsigned short usFlags)
    : Orvan_PFX_Entity_Effect(xPosition, xOrientation, uEffectHash, pxVolume, usFlags)
{
    // Without an outline flag no line id is taken from the shared sequence, and m_uOutlineID stays
    // 0.
    if (!m_pxTemplate || !(m_pxTemplate->m_uFlags & OUTLINE_FLAGS))
        return;
    // Drawn in the game's pass, tagged for the outline pass.
    SetFlag(FLAG_PROJECT, true);
    m_uOutlineID = Dosk_SpecialFX::GetUniqueLineIDForPFX();
    // Per particle wins when both flags are set. Per template needs more than one source; with a
    // single source the mode stays OUTLINE_PER_EFFECT.
    if (m_pxTemplate->m_uFlags & ET::FLAG_OUTLINE_PER_PARTICLE)
        m_uOutlineMode = OUTLINE_PER_PARTICLE;
    else if ((m_pxTemplate->m_uFlags & ET::FLAG_OUTLINE_PER_TEMPLATE) && m_pxTemplate->m_uSourceCount > 1)
        m_uOutlineMode = OUTLINE_PER_TEMPLATE;
}

u32 Dosk_PFX_Effect::GetOutlineID(u32 uKey) const
{
    if (m_uOutlineMode != OUTLINE_PER_TEMPLATE)
        return m_uOutlineID;
    // Folds the key's four bytes into one: 0x80123456 gives 0x80 ^ 0x12 ^ 0x34 ^ 0x56 = 0xF0. With
    // an outline id of 0x0501 the result is 0x05F1. The last bit is forced on so that the low byte
    // is never 0, which means keys folding to 0xF0 and 0xF1 share an id.
    const u32 uLow = ((uKey >> 24) ^ (uKey >> 16) ^ (uKey >> 8) ^ uKey) & 0xFFu;
    return (m_uOutlineID & 0xFF00u) | uLow | 1u;
}

bool Dosk_PFX_Effect::Project_BeginTagBatch(const Orvan_PFX_Particle_Template* pxTemplate, TagBatch& rxBatch) const
{
    if (!Dosk_SpecialFX::IsOutlinePassActive())
        return false;
    // The address serves only as a key and is never turned back into a pointer, so cutting it to
    // 32 bits does no harm.
    const u32 uID = GetOutlineID(static_cast<u32>(reinterpret_cast<uintptr_t>(pxTemplate)));
    Dosk_Vela_SpecialFX::s_uCurrentDynamicID = uID >> 8;
    // One sample at age 0 stands for the whole batch. The fraction is dropped below: a red of 0.5
    // gives 127.5 and then 127, which goes into the colour's top byte.
    const float fRed = pxTemplate->m_xColour.SampleAt(0.0f).r * 255.0f;
    // A curve outside 0 to 1 (or not a number) keeps to the byte.
    const u32 uRed = fRed > 0.0f ? (fRed < 255.0f ? static_cast<u32>(fRed) : 255u) : 0u;
    rxBatch.uColour = Dosk_Vela_SpecialFX::GetEncodedTagColour(static_cast<int>(uID), false) | uRed << 24;
    // Only the low three bits of the line id fit here, moved up to bits 4 to 6: line id 13 gives 5
    // and then 0x50, the same as line id 5.
    rxBatch.ucKonstBlue = static_cast<u8>(((uID >> 8) & 7u) << 4);
    rxBatch.bPerParticle = m_uOutlineMode == OUTLINE_PER_PARTICLE;
    return true;
}

Dosk_PFX_Effect* Dosk_PFX_Effect::Find(u32 uID)
{
    // The range is tested first, so that a mark is never looked up as an id.
    return uID > ORVAN_PFX_LAST_ID ? nullptr : dynamic_cast<Dosk_PFX_Effect*>(Orvan_PFX_System::s_xHandler.GetEffect(uID));
}

u32 Dosk_PFX_ParticleObject::Create(const Orvan_Vector_3* pxPoints, unsigned int uCount, unsigned int uEffectHash,
                                    unsigned short usFlags)
{
    if (!Orvan_PFX_System::CanCreateEffect())
        return ORVAN_PFX_ID_NONE;
    // The object starts at the origin without a turn, so the points count as world positions until
    // the first SetPosition.
    static const Orvan_Matrix_3x3 s_xIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    Dosk_PFX_ParticleObject* pxObject = new (std::nothrow)
        Dosk_PFX_ParticleObject(pxPoints, uCount, uEffectHash, Orvan_Vector_3(0, 0, 0), s_xIdentity, usFlags);
    if (DiscardIfUnfiled(pxObject))
        return ORVAN_PFX_ID_NONE;
    return pxObject->GetID();
}

Dosk_PFX_ParticleObject::Dosk_PFX_ParticleObject(const Orvan_Vector_3* pxPoints, unsigned int uCount,
                                                 unsigned int uEffectHash, const Orvan_Vector_3& xPosition,
                                                 const Orvan_Matrix_3x3& xOrientation, unsigned short usFlags)
    : Dosk_PFX_Effect(xPosition, xOrientation, uEffectHash, nullptr, usFlags)
{
    Construct(nullptr);
    // A box of no size stands at the origin until SetPosition fits one round the particles.
    SetBoundingBox({0, 0, 0, 0, 0, 0});
    // Only the template's first source is used. If a link from effect to source to particle
    // template is missing, m_pxParticleTemplate stays null and Render draws nothing.
    if (m_pxTemplate && m_pxTemplate->m_uSourceCount && m_pxTemplate->m_pxSources)
        if (const Orvan_PFX_Source_Template* pxSource =
                Orvan_PFX_System::GetSourceTempByHash(m_pxTemplate->m_pxSources[0].uSourceTemplate))
            m_pxParticleTemplate = Orvan_PFX_System::GetParticleTempByHash(pxSource->m_uParticleTemplate);
    // An object without points still exists and has an id; Render and SetPosition both pass over
    // its empty particle array.
    if (!pxPoints || uCount == 0)
        return;
    // These points are never moved themselves. SetPosition works from them each time, so rounding
    // does not build up from frame to frame, and it relies on both arrays having the same length.
    m_axPoints.assign(pxPoints, pxPoints + uCount);
    m_axParticles.resize(uCount);
    for (u32 i = 0; i < uCount; ++i)
        m_axParticles[i] = {pxPoints[i], {0, 0, 0}, 0.5f, Orvan_Random::s_xSharedGenerator.GetFloat01()};
}

void Dosk_PFX_ParticleObject::Render()
{
    if (m_axParticles.empty() || !m_pxParticleTemplate || !m_uEnabled || m_iState != STATE_RUNNING)
        return;
    RenderParticles(m_axParticles.data(), GetParticleCount(), m_pxParticleTemplate, Orvan_RGBA(1, 1, 1, 1), nullptr);
}

void Dosk_PFX_ParticleObject::SetPosition(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                          bool)
{
    // While the object is disabled its particles and box stay where they were and only
    // m_xObjectPosition follows. After enabling it again, SetPosition must run before Render for
    // the particles to be in the new place.
    if (!m_axParticles.empty() && m_uEnabled)
    {
        // The box starts inside out, so that the first particle sets every side: an x of 4 becomes
        // both the minimum and the maximum.
        Orvan_Bounding_Box xBox{1.0e30f, -1.0e30f, 1.0e30f, -1.0e30f, 1.0e30f, -1.0e30f};
        for (u32 i = 0; i < GetParticleCount(); ++i)
        {
            // The turn comes before the move, so the points turn about the object's own origin and
            // not the world's.
            const Orvan_Vector_3 p = xOrientation * m_axPoints[i] + xPosition;
            m_axParticles[i].xPosition = p;
            xBox.fMinX = p.x < xBox.fMinX ? p.x : xBox.fMinX;
            xBox.fMaxX = p.x > xBox.fMaxX ? p.x : xBox.fMaxX;
            xBox.fMinY = p.y < xBox.fMinY ? p.y : xBox.fMinY;
            xBox.fMaxY = p.y > xBox.fMaxY ? p.y : xBox.fMaxY;
            xBox.fMinZ = p.z < xBox.fMinZ ? p.z : xBox.fMinZ;
            xBox.fMaxZ = p.z > xBox.fMaxZ ? p.z : xBox.fMaxZ;
        }
        SetBoundingBox(xBox);
    }
    m_xObjectPosition = xPosition;
}
