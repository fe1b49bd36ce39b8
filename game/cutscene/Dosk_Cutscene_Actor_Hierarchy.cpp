#include "game/cutscene/Dosk_Cutscene_Actor_Hierarchy.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "game/core/Dosk_AnimationAttachment_PFX.h"
#include "game/core/Dosk_Material_Sound_System.h"
#include "game/core/Dosk_OnModelAnimation_System.h"
#include "game/render/Dosk_Material_System.h"
#include "game/render/Dosk_PFX_Effect.h"
#include "game/render/Dosk_SpecialFX.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
using Actor = Dosk_ClientCutscene_Actor_Hierarchy;

constexpr u32 NO_GUID = 999;
constexpr u32 FOOTSTEP_BIT_0 = 0x1;
constexpr u32 FOOTSTEP_BIT_1 = 0x2;

enum class SetUp
{
    NONE,
    DORB,
    PIMM,
    TRUNE,
    TRUNE_HAIRBAND,
};

// The set-up a skin asks for, by its name's hash.
SetUp SetUpForSkin(u32 uSkin)
{
    static const u32 s_uDorb = Orvan_GetHashID("dorb"), s_uDorbGummi = Orvan_GetHashID("dorb_gummi"),
                     s_uPimm = Orvan_GetHashID("pimm"), s_uTrune = Orvan_GetHashID("trune");
    if (uSkin == s_uDorb || uSkin == Actor::SKIN_DORB_VARIANT_1 || uSkin == Actor::SKIN_DORB_VARIANT_2 ||
        uSkin == s_uDorbGummi)
        return SetUp::DORB;
    if (uSkin == s_uPimm || uSkin == Actor::SKIN_PIMM_VARIANT)
        return SetUp::PIMM;
    if (uSkin == s_uTrune)
        return SetUp::TRUNE;
    if (uSkin == Actor::SKIN_TRUNE_HAIRBAND)
        return SetUp::TRUNE_HAIRBAND;
    return SetUp::NONE;
}

// A sparkle line of the effect on the points, carried at the marker and
// outlined with the line id; the attachment, or null when it cannot be made
// or linked.
Dosk_AnimationAttachment_PFX* AddLine(Orvan_Animation* pxModel, const Orvan_Vector_3* pxPoints, u32 uCount,
                                      u32 uEffectHash, u32 uMarker, u32 uLineID)
{
    const int iEffect = Dosk_PFX_ParticleObject::Create(pxPoints, uCount, uEffectHash, Actor::LINE_EFFECT_FLAGS);
    if (iEffect < 0)
        return nullptr;
    if (auto* pxEffect = dynamic_cast<Dosk_PFX_Effect*>(Orvan_PFX_System::s_xHandler.GetEffect(static_cast<u32>(iEffect))))
        pxEffect->m_uOutlineID = uLineID;
    auto* pxAttachment = new (std::nothrow) Dosk_AnimationAttachment_PFX(static_cast<u32>(iEffect), true);
    if (!pxAttachment)
        return nullptr;
    // An owned attachment that finds no marker deletes itself.
    return pxAttachment->LinkAttachment(pxModel, uMarker, true) ? pxAttachment : nullptr;
}
} // namespace

const Orvan_Vector_3 Actor::axTRUNE_HAIR1_PFX_POSITIONS[2] = {{0.0f, -0.237978f, 0.0f}, {0.0f, -0.135324f, 0.0f}};
const Orvan_Vector_3 Actor::axTRUNE_HAIR2_PFX_POSITIONS[3] = {
    {0.0f, -0.055447f, 0.0f}, {0.0f, -0.158579f, 0.0f}, {0.0f, -0.264975f, 0.0f}};
const Orvan_Vector_3 Actor::axTRUNE_HAIR3_PFX_POSITIONS[1] = {{0.0f, -0.0810792f, 0.0f}};
const Orvan_Vector_3 Actor::axTRUNE_NECKLACE_PFX_POSITIONS[12] = {
    {-0.0958976f, -0.260974f, -0.0521636f}, {-0.0670665f, -0.242969f, -0.0845886f},
    {-0.0252851f, -0.226716f, -0.102009f},  {-0.100458f, -0.278509f, -0.0009527f},
    {-0.0751371f, -0.284486f, 0.0505968f},  {-0.0260721f, -0.274959f, 0.0789197f},
    {0.0959f, -0.260974f, -0.0521636f},     {0.06707f, -0.242969f, -0.0845886f},
    {0.026285f, -0.226716f, -0.102009f},    {0.10046f, -0.278509f, -0.0009527f},
    {0.0727254f, -0.284486f, 0.0505968f},   {0.02607f, -0.274959f, 0.0789197f}};
const Orvan_Vector_3 Actor::axTRUNE_HAIRBAND_PFX_POSITIONS[13] = {
    {0.0f, -0.173414f, 0.152207f},         {-0.0712561f, -0.173414f, 0.134638f}, {-0.127947f, -0.173414f, 0.0833406f},
    {-0.152496f, -0.173414f, 0.0145021f},  {-0.142113f, -0.173414f, -0.058545f}, {-0.0993864f, -0.173414f, -0.11779f},
    {-0.0351415f, -0.173414f, -0.150292f}, {0.121309f, -0.173414f, 0.0904446f},  {0.0657328f, -0.173414f, 0.136217f},
    {0.150036f, -0.173414f, 0.0232855f},   {0.0386225f, -0.173414f, -0.149711f}, {0.105165f, -0.173414f, -0.112061f},
    {0.144182f, -0.173414f, -0.0502632f}};

Orvan_Cutscene_Actor* Actor::Project_AllocateActor(int iType, bool, Orvan_Cutscene* pxCutscene)
{
    if (iType != TYPE_HIERARCHY)
        return nullptr;
    return new (std::nothrow) Dosk_ClientCutscene_Actor_Hierarchy(pxCutscene);
}

void Actor::Finish()
{
    Orvan_ClientCutscene_Actor_Hierarchy::Finish();
    m_uOnModelAnimation = 0;
    m_iOnModelAttachmentID = -1;
    m_bOnModel = false;
    m_bSetUp = false;
}

void Actor::SetUpTrune(bool bHairband)
{
    static const u32 s_uFace = Orvan_GetHashID("trune_face"), s_uHair = Orvan_GetHashID("trune_hair"),
                     s_uNecklace = Orvan_GetHashID("trune_necklace");
    m_uOnModelAnimation = s_uFace;
    m_bOnModel = true;
    m_bSetUp = Dosk_OnModelAnimation_System::InitOnModelAnim(m_pxModel, m_uOnModelAnimation, 0, NO_GUID, nullptr);
    if (!m_bSetUp)
        return;
    Dosk_OnModelAnimation_System::AttachEyelashes(m_pxModel, SKIN_TRUNE_EYELASHES, EYELASHES_ID);
    const u32 uLineID = (Dosk_SpecialFX::GetLineID(m_pxModel) << 8) | LINE_ID_LOW_BYTE;
    const struct
    {
        const Orvan_Vector_3* pxPoints;
        u32 uCount;
    } axHair[] = {{axTRUNE_HAIR1_PFX_POSITIONS, 2}, {axTRUNE_HAIR2_PFX_POSITIONS, 3}, {axTRUNE_HAIR3_PFX_POSITIONS, 1}};
    for (u32 i = 0; i < 3; ++i)
        AddLine(m_pxModel, axHair[i].pxPoints, axHair[i].uCount, s_uHair, MARKER_HAIR_1 + i, uLineID);
    Dosk_AnimationAttachment_PFX* pxLine =
        bHairband ? AddLine(m_pxModel, axTRUNE_HAIRBAND_PFX_POSITIONS, 13, s_uNecklace, MARKER_HAIR_1, uLineID)
                  : AddLine(m_pxModel, axTRUNE_NECKLACE_PFX_POSITIONS, 12, s_uNecklace, MARKER_TRUNE_NECKLACE, uLineID);
    if (pxLine)
        pxLine->SetID(static_cast<int>(NECKLACE_ID));
}

void Actor::InitialiseOnModelAndAttachments()
{
    if (!m_pxModel || !m_pxModel->GetSkin())
        return;
    static const u32 s_uDorbFace = Orvan_GetHashID("dorb_face"), s_uPimmFace = Orvan_GetHashID("pimm_face");
    switch (SetUpForSkin(m_pxModel->GetSkin()->GetNameHash()))
    {
    case SetUp::DORB:
    case SetUp::PIMM:
        m_uOnModelAnimation =
            SetUpForSkin(m_pxModel->GetSkin()->GetNameHash()) == SetUp::DORB ? s_uDorbFace : s_uPimmFace;
        m_bOnModel = true;
        m_bSetUp = Dosk_OnModelAnimation_System::InitOnModelAnim(m_pxModel, m_uOnModelAnimation, 0, NO_GUID, nullptr);
        break;
    case SetUp::TRUNE: SetUpTrune(false); break;
    case SetUp::TRUNE_HAIRBAND: SetUpTrune(true); break;
    case SetUp::NONE: m_bSetUp = true; break;
    }
}

void Actor::Render()
{
    if (m_bSetUp && !m_bOnModel)
    {
        Orvan_ClientCutscene_Actor_Hierarchy::Render();
        return;
    }
    if (IsCarried() || GetTrackCount() == 0 || !m_pxModel)
        return;
    // First pass: the pose only.
    const bool bPoseOnly = (m_uRenderFlags & 2) != 0;
    m_uRenderFlags |= 2;
    Orvan_ClientCutscene_Actor_Hierarchy::Render();
    if (!m_bSetUp)
        InitialiseOnModelAndAttachments();
    if (bPoseOnly)
        return;
    m_uRenderFlags &= ~2u;
    if (m_bOnModel)
        Dosk_OnModelAnimation_System::UpdateOnModelAnim(m_pxModel, m_uOnModelAnimation, nullptr, m_iOnModelAttachmentID,
                                                        nullptr);
    Orvan_ClientCutscene_Actor_Hierarchy::Render();
    PlayFootsteps();
}

void Actor::PlayFootsteps() const
{
    const u32 uFlags = m_pxModel->GetFlagsForAllAnimsLastFrame();
    if (!(uFlags & (FOOTSTEP_BIT_0 | FOOTSTEP_BIT_1)))
        return;
    const DOSK_MATERIAL_TYPE eMaterial = static_cast<DOSK_MATERIAL_TYPE>(
        Dosk_Material_System::GetMaterialTypeFromMaterialID(static_cast<short>(m_pxModel->GetGroundMaterialID())));
    Orvan_Vector_3 xAt;
    GetSoundPosition(xAt);
    Dosk_Material_Sound_System::PlayEvent(eMaterial, (uFlags & FOOTSTEP_BIT_0) ? Dosk_Material_Sound_System::SOUNDEVENT_FOOTSTEP
                                                                    : Dosk_Material_Sound_System::SOUNDEVENT_OTHER_FOOTSTEP, &xAt, NO_GUID,
                                          1.0f);
}
