/*
 * Dresses a cutscene character's model with an overlay animation, eyelashes, particle lines and
 * shared outline ids, and plays its footsteps. Project_AllocateActor makes the actor and Render
 * drives the rest: while m_bSetUp is false, a draw that has a model calls
 * InitialiseOnModelAndAttachments, which turns the skin's name hash into a SetUp value and runs
 * that branch. A failed attempt leaves m_bSetUp false, so the next draw tries again. m_bOnModel
 * tells Render that there is an overlay animation to bring up to date between its two passes; a
 * skin without one goes straight to the engine's Render once set up. Finish clears this state.
 */
#include "game/cutscene/Dosk_Cutscene_Actor_Hierarchy.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/cutscene/Orvan_Cutscene_Attachment.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "game/core/Dosk_AnimationAttachment_PFX.h"
#include "game/core/Dosk_Material_Sound_System.h"
#include "game/core/Dosk_OnModelAnimation_System.h"
#include "game/npc/Dosk_ClientActor_Buddy.h"
#include "game/render/Dosk_Material_System.h"
#include "game/render/Dosk_PFX_Effect.h"
#include "game/render/Dosk_SpecialFX.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
using Actor = Dosk_ClientCutscene_Actor_Hierarchy;

// Given to the on-model and sound calls where a guid is wanted and no entity is meant.
constexpr u32 NO_GUID = 999;
constexpr u32 FOOTSTEP_BIT_0 = 0x1;
constexpr u32 FOOTSTEP_BIT_1 = 0x2;

// Which branch of InitialiseOnModelAndAttachments a skin takes; several skins can share one value.
enum class SetUp
{
    NONE,
    DORB,
    PIMM,
    TRUNE,
    TRUNE_HAIRBAND,
    YELA,
};

// The set-up a skin asks for, by its name's hash.
SetUp SetUpForSkin(u32 uSkin)
{
    // Function-local statics, so the names are hashed on the first call and not at program
    // start-up.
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
    static const u32 s_uYela = Orvan_GetHashID("yela");
    // The alternative skin is asked for on each call and not kept in a static, so a change of its
    // value is followed.
    if (uSkin == s_uYela || uSkin == Dosk_OnModelAnimation_System::YelaAlternativeSkin())
        return SetUp::YELA;
    // An unlisted skin is no failure: the caller counts it as set up with nothing to add.
    return SetUp::NONE;
}

} // namespace

Orvan_Cutscene_Actor* Actor::Project_AllocateActor(int iType, bool, Orvan_Cutscene* pxCutscene)
{
    if (iType != TYPE_HIERARCHY)
        return nullptr;
    // The nothrow form gives null when memory runs out, the same result as for a type that is not
    // handled, so callers have one case to test.
    return new (std::nothrow) Dosk_ClientCutscene_Actor_Hierarchy(pxCutscene);
}

// The base class finishes first, then the members go back to their starting values. With m_bSetUp
// false again, a model used after this goes through the whole set-up; a stale true would leave it
// without its extras.
void Actor::Finish()
{
    Orvan_ClientCutscene_Actor_Hierarchy::Finish();
    m_uOnModelAnimation = 0;
    m_iOnModelAttachmentID = -1;
    m_bOnModel = false;
    m_bSetUp = false;
}

// Tries the face animation first and stops when that fails. The eyelashes and lines are attached
// only after success, so the retries on later draws cannot attach them twice.
void Actor::SetUpTrune(bool bHairband)
{
    // The lines are those the mob buddy wears in play.
    using Trune = Dosk_ClientActor_BuddyTrune;
    static const u32 s_uFace = Orvan_GetHashID("trune_face");
    m_uOnModelAnimation = s_uFace;
    m_bOnModel = true;
    m_bSetUp = Dosk_OnModelAnimation_System::InitOnModelAnim(m_pxModel, m_uOnModelAnimation, 0, NO_GUID, nullptr);
    if (!m_bSetUp)
        return;
    Dosk_OnModelAnimation_System::AttachEyelashes(m_pxModel, SKIN_TRUNE_EYELASHES, EYELASHES_ID);
    // Packs the model's outline line id above a fixed low byte, so the particle lines carry the id
    // of the model they hang on. A line id of 5 gives 5 * 256 + 93 = 1373.
    const u32 uLineID = (Dosk_SpecialFX::GetLineID(m_pxModel) << 8) | LINE_ID_LOW_BYTE;
    // Each row is a point table with the number of points to use from it. The row's index also
    // picks the marker: row 1 attaches 3 points at MARKER_HAIR_1 + 1, so the order of the rows
    // matters.
    const struct
    {
        const Orvan_Vector_3* pxPoints;
        u32 uCount;
    } axHair[] = {{Trune::axTRUNE_HAIR1_PFX_POSITIONS, 2},
                  {Trune::axTRUNE_HAIR2_PFX_POSITIONS, 3},
                  {Trune::axTRUNE_HAIR3_PFX_POSITIONS, 1}};
    for (u32 i = 0; i < 3; ++i)
        Dosk_AnimationAttachment_PFX::AttachParticleObject(m_pxModel, axHair[i].pxPoints, axHair[i].uCount,
                                                           Trune::EFFECT_HAIR, MARKER_HAIR_1 + i, 0, uLineID);
    // Band and necklace share an effect and NECKLACE_ID, and exactly one of them is attached. They
    // differ in the points (13 against 12) and in the marker: the band hangs at the first hair
    // marker.
    if (bHairband)
        Dosk_AnimationAttachment_PFX::AttachParticleObject(m_pxModel, Trune::axTRUNE_HAIRBAND_PFX_POSITIONS, 13,
                                                           Trune::EFFECT_NECKLACE, MARKER_HAIR_1,
                                                           static_cast<int>(NECKLACE_ID), uLineID);
    else
        Dosk_AnimationAttachment_PFX::AttachParticleObject(m_pxModel, Trune::axTRUNE_NECKLACE_PFX_POSITIONS, 12,
                                                           Trune::EFFECT_NECKLACE, MARKER_TRUNE_NECKLACE,
                                                           static_cast<int>(NECKLACE_ID), uLineID);
    EachAttachment([](Orvan_Cutscene_Attachment& a) {
        if (CarriesWibb(a))
            Dosk_OnModelAnimation_System::AttachWibbHair(a.GetModel());
    });
}

// Unlike the other characters, Yela is driven by an attachment id and not by an animation hash, so
// m_uOnModelAnimation is not set here. As with Trune, eyelashes and necklace wait for success so
// that a retry cannot double them.
void Actor::SetUpYela()
{
    using Yela = Dosk_ClientActor_BuddyYela;
    m_iOnModelAttachmentID = Dosk_OnModelAnimation_System::ID_YELA_HAIR;
    m_bOnModel = true;
    m_bSetUp = Dosk_OnModelAnimation_System::InitYelaOnModelAnim(m_pxModel, NO_GUID, nullptr);
    if (!m_bSetUp)
        return;
    Dosk_OnModelAnimation_System::AttachEyelashes(m_pxModel, SKIN_YELA_EYELASHES, EYELASHES_ID);
    Dosk_AnimationAttachment_PFX::AttachParticleObject(m_pxModel, Yela::axYELA_NECKLACE_PFX_POSITIONS,
                                                       Yela::NECKLACE_BEADS, Yela::EFFECT_NECKLACE,
                                                       Yela::MARKER_NECKLACE, 0);
}

// True only when the attachment has a model with a skin of that name. Callers rely on this and use
// GetModel() without a null test of their own.
bool Actor::CarriesWibb(const Orvan_Cutscene_Attachment& rxAttachment)
{
    static const u32 s_uWibb = Orvan_GetHashID("wibb");
    const Orvan_Animation* pxModel = rxAttachment.GetModel();
    return pxModel && pxModel->GetSkin() && pxModel->GetSkin()->GetNameHash() == s_uWibb;
}

// Hashes each attachment's marker name and copies the character's line id to the models held at
// either hand marker. Attachments without a model or without marker text are passed over before
// the hash is taken.
void Actor::ShareOutlines()
{
    static const u32 s_auMarkers[2] = {Orvan_GetHashID("r_hand_prop"), Orvan_GetHashID("l_hand_prop")};
    EachAttachment([this](Orvan_Cutscene_Attachment& a) {
        const char* pszMarker = a.GetMarkerName().GetText();
        if (!a.GetModel() || !pszMarker)
            return;
        const u32 uMarker = Orvan_GetHashID(pszMarker);
        if (uMarker == s_auMarkers[0] || uMarker == s_auMarkers[1])
            Dosk_SpecialFX::CopyLineID(a.GetModel(), m_pxModel);
    });
}

// Returns without touching m_bSetUp while the model or its skin is absent, so Render asks again on
// a later draw.
void Actor::InitialiseOnModelAndAttachments()
{
    if (!m_pxModel || !m_pxModel->GetSkin())
        return;
    static const u32 s_uDorbFace = Orvan_GetHashID("dorb_face"), s_uPimmFace = Orvan_GetHashID("pimm_face");
    switch (SetUpForSkin(m_pxModel->GetSkin()->GetNameHash()))
    {
    case SetUp::DORB:
    case SetUp::PIMM:
        // Dorb and Pimm differ only in the face animation, so they share this branch and the skin
        // is looked up a second time to choose it.
        m_uOnModelAnimation =
            SetUpForSkin(m_pxModel->GetSkin()->GetNameHash()) == SetUp::DORB ? s_uDorbFace : s_uPimmFace;
        m_bOnModel = true;
        m_bSetUp = Dosk_OnModelAnimation_System::InitOnModelAnim(m_pxModel, m_uOnModelAnimation, 0, NO_GUID, nullptr);
        break;
    case SetUp::TRUNE: SetUpTrune(false); break;
    case SetUp::TRUNE_HAIRBAND: SetUpTrune(true); break;
    case SetUp::YELA: SetUpYela(); break;
    // Done with m_bOnModel still false: this pair of values sends later draws down Render's short
    // path.
    case SetUp::NONE: m_bSetUp = true; break;
    }
    // Runs whether or not the branch above succeeded, so a retried set-up copies the ids again.
    ShareOutlines();
}

void Actor::Render()
{
    // Both flags are needed: m_bOnModel is also false before the first attempt, when the skin has
    // not been looked at yet.
    if (m_bSetUp && !m_bOnModel)
    {
        Orvan_ClientCutscene_Actor_Hierarchy::Render();
        return;
    }
    if (IsCarried() || GetTrackCount() == 0 || !m_pxModel)
        return;
    // First pass: the pose only.
    const bool bPoseOnly = (m_uRenderFlags & 2) != 0;
    // The caller's own setting of this bit was read just before. Forcing it on makes the first
    // base call bring only the pose up to date.
    m_uRenderFlags |= 2;
    Orvan_ClientCutscene_Actor_Hierarchy::Render();
    if (!m_bSetUp)
        InitialiseOnModelAndAttachments();
    // The caller asked for the pose alone. The bit stays set, as it was on entry, and no footstep
    // sounds.
    if (bPoseOnly)
        return;
    m_uRenderFlags &= ~2u;
    if (m_bOnModel)
    {
        // Comes after the pose pass and before the drawing pass, so what is drawn has this frame's
        // face. Yela passes an attachment id and the others an animation hash; the unused one
        // keeps its default of -1 or 0.
        Dosk_OnModelAnimation_System::UpdateOnModelAnim(m_pxModel, m_uOnModelAnimation, nullptr, m_iOnModelAttachmentID,
                                                        nullptr);
        // The carried baby's face; the hair-band skin's baby has eyelashes, not hair.
        const bool bHairband = m_pxModel->GetSkin() && m_pxModel->GetSkin()->GetNameHash() == SKIN_TRUNE_HAIRBAND;
        const int iHair = bHairband ? -1 : static_cast<int>(Dosk_OnModelAnimation_System::ID_WIBB_HAIR);
        EachAttachment([iHair](Orvan_Cutscene_Attachment& a) {
            if (CarriesWibb(a))
                Dosk_OnModelAnimation_System::UpdateOnModelAnim(a.GetModel(), 0, nullptr, iHair, nullptr);
        });
    }
    Orvan_ClientCutscene_Actor_Hierarchy::Render();
    PlayFootsteps();
}

void Actor::PlayFootsteps() const
{
    const u32 uFlags = m_pxModel->GetFlagsForAllAnimsLastFrame();
    if (!(uFlags & (FOOTSTEP_BIT_0 | FOOTSTEP_BIT_1)))
        return;
    // The ground's material id is narrowed to a short for the lookup, and the resulting type
    // selects the sound.
    const DOSK_MATERIAL_TYPE eMaterial = static_cast<DOSK_MATERIAL_TYPE>(
        Dosk_Material_System::GetMaterialTypeFromMaterialID(static_cast<short>(m_pxModel->GetGroundMaterialID())));
    Orvan_Vector_3 xAt;
    GetSoundPosition(xAt);
    // Bit 0 wins when both are set: flags of 3 play the first event, flags of 2 the other, and one
    // call plays one sound at most.
    Dosk_Material_Sound_System::PlayEvent(eMaterial, (uFlags & FOOTSTEP_BIT_0) ? Dosk_Material_Sound_System::SOUNDEVENT_FOOTSTEP
                                                                    : Dosk_Material_Sound_System::SOUNDEVENT_OTHER_FOOTSTEP, &xAt, NO_GUID,
                                          1.0f);
}
