// Hierarchy actors: a skinned model that a cutscene moves along its tracks
// and animates, its clock tied to the cutscene's clock.
#include "engine/cutscene/Orvan_Cutscene_Actor.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_PrimaryWrapper.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Attachment.h"
#include "engine/cutscene/Orvan_Cutscene_Track.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/render/Orvan_Texture_Management.h"

namespace
{
// Size in characters of the path buffers that LoadFiles and LoadAnimFile put on the stack.
// LoadNamed writes up to this bound, so a buffer passed to it must be at least this large.
constexpr u32 PATH_ROOM = 200;
// Keeps the low 30 bits of an actor's animation flags. ANIMATION_NO_MOVEMENT lies above them, so
// Initialise tests it separately and it never reaches the animation as a playback flag.
constexpr u32 ANIMATION_FLAG_MASK = 0x3FFFFFFFu;
constexpr u32 ANIMATION_NO_MOVEMENT = 0x40000000u;
constexpr u32 DRAW_KEEP_POSE = 0x01000000u;
// Equal to DRAW_KEEP_POSE | DRAW_RENDER_BIT_1, so changing either of those bits means revisiting
// this value and GetDrawFlags.
constexpr u32 DRAW_POSE_ONLY = 0x03000000u;
constexpr u32 DRAW_NO_MODULE_TEST = 0x20000000u;
constexpr u32 DRAW_RENDER_BIT_0 = 0x40000000u;
constexpr u32 DRAW_RENDER_BIT_1 = 0x02000000u;
constexpr u32 ONE_SHOT_DESTROY_WHEN_FINISHED = 0x8;

// A table entry can hold no text or a zero-length text, and both count as empty here. The in-use
// counting in LoadFiles tells them apart and tests for null alone.
bool IsEmpty(const Orvan_String& rxText) { return !rxText.GetText() || rxText.GetText()[0] == '\0'; }

// Loads the file the format makes of the two names; false when the path
// does not fit or the file does not load.
bool LoadNamed(const char* pszFormat, const char* pszFirst, const char* pszSecond, char* pcPath)
{
    const int iLength = Orvan_PrintfToBfr(pcPath, pszFormat, PATH_ROOM, true, pszFirst, pszSecond);
    // The longest path accepted is 198 characters: a result of 199 already counts as not fitting,
    // and nothing is loaded for it. The buffer has been written to even when false is returned, so
    // callers must not take its content as proof of a load.
    if (iLength < 0 || static_cast<u32>(iLength) >= PATH_ROOM - 1)
        return false;
    return Orvan_ChunkLoading_System::LoadOrvanFile(pcPath);
}

bool IsAnimationLoaded(u32 uHash)
{
    return Orvan_Animation_System::s_xHandler.GetAnimationByHash(uHash) != nullptr;
}
} // namespace

// --- The engine's class ---------------------------------------------------------------

Orvan_Cutscene_Actor_Hierarchy::~Orvan_Cutscene_Actor_Hierarchy() = default;


// The pose comes from time 0 of the current track, with the next track passed along for the
// evaluation. Without a current track the position and orientation stay as they were.
// m_bNoMovement is cleared here, so the client class has to call this before it sets the flag from
// its first animation.
void Orvan_Cutscene_Actor_Hierarchy::Initialise()
{
    Orvan_Cutscene_Actor::Initialise();
    if (const Orvan_Cutscene_Track* pxTrack = CurrentTrack())
    {
        pxTrack->GetPositionFromTime(0.0f, &m_xPosition, NextTrack());
        pxTrack->GetOrientationFromTime(0.0f, &m_xOrientation, NextTrack());
    }
    m_bNoMovement = false;
}

// An actor without tracks does nothing at all, and one without a model stops after its track
// movement, so in both cases its attachments are not updated either. With a model the order is
// timers, root movement, stale stamps, pose, attachments; each step uses what the one before it
// left behind.
void Orvan_Cutscene_Actor_Hierarchy::Update(float fDeltaTime)
{
    if (m_apxTracks.empty())
        return;
    Orvan_Cutscene_Actor::Update(fDeltaTime);
    // A carried actor gets its orientation from its carrier through SetPlace; working it out from
    // the tracks here would overwrite that.
    if (!m_bCarried)
        UpdateOrientation();
    Orvan_Animation* pxModel = GetAnimation();
    if (!pxModel)
        return;
    if (!m_bNoMovement)
    {
        UpdateAnimTimers();
        const Orvan_Hierarchy_Skin* pxSkin = pxModel->GetSkin();
        // The bounds are blended only when their stamp differs from that of the bone data, and
        // only for a model with flag bit 0 set.
        if (pxSkin && pxModel->m_uBoundingBoxStamp != pxModel->m_uBoneDataStamp && (pxModel->m_uFlags & 1))
            pxModel->GetRootGroup().BlendBoundingBox(*pxSkin, 1.0f, &pxModel->GetTweenStore());
        Orvan_Vector_3 xOffset{0.0f, 0.0f, 0.0f};
        const Orvan_Cutscene_Track* pxTrack = CurrentTrack();
        // Root movement carries the actor only where its track holds still.
        if (pxModel->GetMovementOffset(&xOffset, nullptr) && pxTrack && pxTrack->GetSpeedFromTime(m_fTime) == 0.0f)
            m_xPosition += m_xOrientation * xOffset;
    }
    // The timers and the position may have changed, so bones and bounds of the previous pose must
    // not pass as current. The attachments drop their own stamps for the same reason, before the
    // pose below is built.
    pxModel->m_uBoneDataStamp = Orvan_Animation::STALE;
    pxModel->m_uBoundingBoxStamp = Orvan_Animation::STALE;
    EachAttachment([](Orvan_Cutscene_Attachment& a) { a.InvalidateBonesUpdateFrameStamp(); });
    // The pose brought up to date, nothing drawn, so that the attachments
    // read this frame's bones.
    if (HasAttachments())
    {
        // With m_bNoMovement set, the block above was skipped and this call is the one that
        // advances the timers. Otherwise the client's version finds its clock already at the
        // cutscene's time and returns at once, so nothing advances twice.
        UpdateAnimTimers();
        pxModel->Render(m_xPosition, m_xOrientation, DRAW_POSE_ONLY);
    }
    EachAttachment([fDeltaTime](Orvan_Cutscene_Attachment& a) { a.Update(fDeltaTime); });
}

void Orvan_Cutscene_Actor_Hierarchy::InitialiseAttachments()
{
    EachAttachment([](Orvan_Cutscene_Attachment& a) { a.Initialise(); });
}

bool Orvan_Cutscene_Actor_Hierarchy::HasAttachments() const
{
    // Looks for a filled slot, not for a slot: an actor whose announced attachments have not been
    // added yet has none, and Update then skips the extra pose pass.
    bool bAny = false;
    EachAttachment([&bAny](const Orvan_Cutscene_Attachment&) { bAny = true; });
    return bAny;
}

bool Orvan_Cutscene_Actor_Hierarchy::AddAttachment(Orvan_Cutscene_Attachment* pxAttachment)
{
    // The slots are sized on the first call, from the count the record announced, so
    // m_iAttachmentCount must be set and not negative by then. With a count of 2, two attachments
    // are taken over and a third is refused. Lowering the count later would destroy the
    // attachments in the slots cut off.
    if (m_apxAttachments.size() != static_cast<size_t>(m_iAttachmentCount))
        m_apxAttachments.resize(static_cast<size_t>(m_iAttachmentCount));
    for (std::unique_ptr<Orvan_Cutscene_Attachment>& p : m_apxAttachments)
        if (!p)
        {
            p.reset(pxAttachment);
            return true;
        }
    return false;
}

void Orvan_Cutscene_Actor_Hierarchy::ActivateAttachment(unsigned int uID, bool bActive)
{
    for (std::unique_ptr<Orvan_Cutscene_Attachment>& p : m_apxAttachments)
        if (p && p->GetAttachmentID() == uID)
        {
            p->Activate(bActive);
            return;
        }
}

void Orvan_Cutscene_Actor_Hierarchy::Finish()
{
    // The physics object goes first, then the box it used.
    Orvan_Cutscene_Actor::Finish();
    m_pxOwnCollisionBox.reset();
    EachAttachment([](Orvan_Cutscene_Attachment& a) { a.Finish(); });
}

bool Orvan_Cutscene_Actor_Hierarchy::SetCollisionObject()
{
    const Orvan_Animation* pxModel = GetAnimation();
    const Orvan_Hierarchy_Skin* pxSkin = pxModel ? pxModel->GetSkin() : nullptr;
    if (!m_pxPhysicsObject || !pxSkin)
        return false;
    if (const Orvan_Collision_Object* pxObject = pxSkin->GetCollisionObject())
    {
        m_pxPhysicsObject->SetCollisionObject(pxObject);
        return true;
    }
    // The new box is handed to the physics object before it replaces the one the actor owns.
    // Assigning the member first would destroy an earlier box while the physics object still
    // pointed at it.
    auto pxBox = std::make_unique<Orvan_Collision_Box>(pxSkin->GetCollisionBB());
    m_pxPhysicsObject->SetCollisionObject(pxBox.get());
    m_pxOwnCollisionBox = std::move(pxBox);
    return true;
}

// The destructor does not release table entries, so this has to run first, while the cutscene
// still exists. One index serves both the name table and the file table, hence two releases for
// each. Setting the indices to -1 makes a second call release nothing.
void Orvan_Cutscene_Actor_Hierarchy::PreDestructionCleanup()
{
    if (m_pxCutscene)
    {
        if (m_iAnimationIndex != -1)
            for (int iTable : {Orvan_Cutscene::ANIMATION_NAMES, Orvan_Cutscene::ANIMATION_FILES})
                m_pxCutscene->m_axTables[iTable].Release(m_iAnimationIndex);
        if (m_iSkinIndex != -1)
            for (int iTable : {Orvan_Cutscene::MODEL_NAMES, Orvan_Cutscene::MODEL_FILES})
                m_pxCutscene->m_axTables[iTable].Release(m_iSkinIndex);
    }
    m_iAnimationIndex = -1;
    m_iSkinIndex = -1;
    EachAttachment([](Orvan_Cutscene_Attachment& a) { a.PreDestructionCleanup(); });
}

const Orvan_String& Orvan_Cutscene_Actor_Hierarchy::TableEntry(int iTable, i32 i) const
{
    return m_pxCutscene->GetTable(iTable).Get(i);
}

// A skin already resident is left alone. One with a stored path is loaded from that path only; one
// without is looked for in the character's folder, then in the cutscene's Props folder. The first
// animation is tried even if the skin failed, and its failure does not change the result.
bool Orvan_Cutscene_Actor_Hierarchy::LoadFiles()
{
    if (m_iSkinIndex == -1 || !m_pxCutscene)
        return false;
    const Orvan_String& rxSkin = TableEntry(Orvan_Cutscene::MODEL_NAMES, m_iSkinIndex);
    if (IsEmpty(rxSkin))
        return false;
    Orvan_Cutscene_StringTable& rxFiles = m_pxCutscene->m_axTables[Orvan_Cutscene::MODEL_FILES];
    // An index outside the file table falls back to entry 0, the same rule TableEntry follows for
    // names.
    const i32 iFile = m_iSkinIndex >= 0 && m_iSkinIndex < rxFiles.Capacity() ? m_iSkinIndex : 0;
    Orvan_String& rxFile = rxFiles.axEntries[static_cast<size_t>(iFile)];
    const char* pszSkin = rxSkin.GetText();
    if (!Orvan_Animation_System::s_xHandler.GetSkin(pszSkin) && IsEmpty(rxFile))
    {
        char acPath[PATH_ROOM];
        bool bLoaded = LoadNamed("Characters\\%s\\%s.orv", pszSkin, pszSkin, acPath);
        if (!bLoaded && !IsEmpty(m_pxCutscene->m_xFolder))
            LoadNamed("Cutscenes\\%s\\Props\\%s.orv", m_pxCutscene->m_xFolder.GetText(), pszSkin, acPath);
        // Success is judged by the skin being resident under its name, not by the file having
        // loaded. acPath holds the last path tried, which is the one that worked, because the
        // second attempt is made only after the first has failed.
        if (Orvan_Animation_System::s_xHandler.GetSkin(pszSkin))
        {
            // Only an entry that had no text at all becomes newly used; one holding a zero-length
            // text is replaced without being counted again.
            if (!rxFile.GetText())
                ++rxFiles.iInUse;
            rxFile = Orvan_String(acPath);
        }
    }
    else if (!Orvan_Animation_System::s_xHandler.GetSkin(pszSkin))
        Orvan_ChunkLoading_System::LoadOrvanFile(rxFile.GetText());
    if (m_iAnimationIndex != -1)
    {
        Orvan_Cutscene_StringTable& rxAnimFiles = m_pxCutscene->m_axTables[Orvan_Cutscene::ANIMATION_FILES];
        const i32 iAnim = m_iAnimationIndex >= 0 && m_iAnimationIndex < rxAnimFiles.Capacity() ? m_iAnimationIndex : 0;
        Orvan_String& rxAnimFile = rxAnimFiles.axEntries[static_cast<size_t>(iAnim)];
        // Noted before the call because LoadAnimFile may fill the entry. Comparing before and
        // after raises the in-use count once, when the entry goes from no text to a path.
        const bool bHadFile = rxAnimFile.GetText() != nullptr;
        LoadAnimFile(TableEntry(Orvan_Cutscene::ANIMATION_NAMES, m_iAnimationIndex), rxAnimFile);
        if (!bHadFile && rxAnimFile.GetText())
            ++rxAnimFiles.iInUse;
    }
    return Orvan_Animation_System::s_xHandler.GetSkin(pszSkin) != nullptr;
}

// An animation already resident returns true and leaves rxPath untouched. A stored path that fails
// to load is not final: the search goes on in the two folders, and the path found there replaces
// it.
bool Orvan_Cutscene_Actor_Hierarchy::LoadAnimFile(const Orvan_String& rxName, Orvan_String& rxPath)
{
    if (IsEmpty(rxName))
        return false;
    const u32 uHash = Orvan_GetHashID(rxName.GetText());
    if (IsAnimationLoaded(uHash))
        return true;
    if (!IsEmpty(rxPath) && Orvan_ChunkLoading_System::LoadOrvanFile(rxPath.GetText()))
        return true;
    if (!m_pxCutscene)
        return false;
    const Orvan_String& rxSkin = TableEntry(Orvan_Cutscene::MODEL_NAMES, m_iSkinIndex);
    if (IsEmpty(rxSkin))
        return false;
    char acPath[PATH_ROOM];
    bool bLoaded = LoadNamed("Characters\\%s\\Anims\\%s.orv", rxSkin.GetText(), rxName.GetText(), acPath);
    if (!bLoaded && !IsEmpty(m_pxCutscene->m_xFolder))
        LoadNamed("Cutscenes\\%s\\%s.orv", m_pxCutscene->m_xFolder.GetText(), rxName.GetText(), acPath);
    // As with the skin, the animation must be resident under its hash; a file that loaded but did
    // not contain it counts as a failure and its path is not stored.
    if (!IsAnimationLoaded(uHash))
        return false;
    rxPath = Orvan_String(acPath);
    return true;
}

// --- The client class -------------------------------------------------------------------

Orvan_ClientCutscene_Actor_Hierarchy::~Orvan_ClientCutscene_Actor_Hierarchy()
{
    // Finish deletes the model; one that was never finished goes here.
    delete m_pxModel;
}

void Orvan_ClientCutscene_Actor_Hierarchy::Initialise()
{
    Orvan_Cutscene_Actor_Hierarchy::Initialise();
    if (!m_pxCutscene)
        return;
    if (m_iSkinIndex != -1)
    {
        const Orvan_String& rxSkin = TableEntry(Orvan_Cutscene::MODEL_NAMES, m_iSkinIndex);
        if (!IsEmpty(rxSkin))
        {
            // A model left from an earlier Initialise without a Finish is reused, with its clock
            // set back to 0 below.
            if (!m_pxModel)
            {
                m_pxModel = new Orvan_Animation(rxSkin.GetText());
                m_xPrimary = Orvan_Animation_PrimaryWrapper(m_pxModel);
            }
            if (m_uTextureHash != 0)
                m_pxModel->m_iTextureOverride = Orvan_Texture_Management::GetIndexFromHashID(m_uTextureHash);
            m_fAnimationClock = 0.0f;
            m_pxModel->m_bUpdateTimersBeforeRender = true;
        }
    }
    if (m_pxModel && m_iAnimationIndex != -1)
    {
        const Orvan_String& rxAnim = TableEntry(Orvan_Cutscene::ANIMATION_NAMES, m_iAnimationIndex);
        if (!IsEmpty(rxAnim))
        {
            // For example, flags 0x40000001 start the animation with flags 1 and set
            // m_bNoMovement. The blend time is 0 because no earlier animation should show through.
            m_xPrimary.StartAnim2(Orvan_GetHashID(rxAnim.GetText()), static_cast<int>(m_uAnimationFlags & ANIMATION_FLAG_MASK),
                            0.0f, m_fAnimationDelay);
            m_bNoMovement = (m_uAnimationFlags & ANIMATION_NO_MOVEMENT) != 0;
        }
    }
}

// The base class goes first, so the attachments are finished while the model whose bones they read
// still exists. The wrapper is then replaced because it refers to the deleted model, and the null
// pointer lets a later Initialise make a new one.
void Orvan_ClientCutscene_Actor_Hierarchy::Finish()
{
    Orvan_Cutscene_Actor_Hierarchy::Finish();
    delete m_pxModel;
    m_pxModel = nullptr;
    m_xPrimary = Orvan_Animation_PrimaryWrapper();
}

void Orvan_ClientCutscene_Actor_Hierarchy::SetDurationFromTrackSpeed()
{
    const Orvan_Cutscene_Track* pxTrack = CurrentTrack();
    if (!pxTrack || !m_pxModel)
        return;
    const float fSpeed = pxTrack->GetSpeedFromTime(m_fTime);
    // A track that holds still leaves the duration as it was; a speed of 0 gives no duration to
    // derive.
    if (fSpeed > 0.0f)
        m_xPrimary.SetAnimDurationBySpeed(fSpeed, 0);
}

// Steps the model by the difference between the cutscene's time and the last advance: with the
// clock at 2.0 and the cutscene at 2.5, by 0.5. Update can call this twice in a frame because the
// second call finds equal times. The duration is set first so that this step already runs at the
// track's speed.
void Orvan_ClientCutscene_Actor_Hierarchy::UpdateAnimTimers()
{
    if (m_apxTracks.empty() || !m_pxModel || !m_pxCutscene)
        return;
    const float fNow = m_pxCutscene->GetCurrentTime();
    if (fNow == m_fAnimationClock)
        return;
    SetDurationFromTrackSpeed();
    m_pxModel->UpdateTimers(fNow - m_fAnimationClock, true);
    m_fAnimationClock = fNow;
}

// Render flags of 1, the default, give 0x41000000. Render flags of 2 give 0x03000000, the same
// value as DRAW_POSE_ONLY.
u32 Orvan_ClientCutscene_Actor_Hierarchy::GetDrawFlags() const
{
    u32 uFlags = DRAW_KEEP_POSE;
    if (m_pxCutscene && (m_pxCutscene->m_uFlags & Orvan_Cutscene::FLAG_NO_MODULE_CULLING))
        uFlags |= DRAW_NO_MODULE_TEST;
    if (m_uRenderFlags & 1)
        uFlags |= DRAW_RENDER_BIT_0;
    if (m_uRenderFlags & 2)
        uFlags |= DRAW_RENDER_BIT_1;
    return uFlags;
}

void Orvan_ClientCutscene_Actor_Hierarchy::Render()
{
    if (m_bCarried || m_apxTracks.empty() || !m_pxModel || !m_pxCutscene)
        return;
    const float fNow = m_pxCutscene->GetCurrentTime();
    if (fNow != m_fAnimationClock)
        SetDurationFromTrackSpeed();
    // After Update has advanced the timers this step is 0. For an actor with m_bNoMovement and no
    // attachments, Update left them alone and the whole step is made here, so its animation still
    // plays.
    m_pxModel->UpdateTimers(fNow - m_fAnimationClock, false);
    m_pxModel->Render(m_xPosition, m_xOrientation, GetDrawFlags());
    m_pxModel->PlaySoundsForLastFrame();
    m_fAnimationClock = fNow;
    EachAttachment([](Orvan_Cutscene_Attachment& a) { a.Render(); });
}

void Orvan_ClientCutscene_Actor_Hierarchy::RenderShadow()
{
    // Either of the two low render flags suppresses the shadow, the attachments' shadows included.
    // As the default is 1, an actor casts one only when its record or a tool clears them.
    if (m_bCarried || !m_pxModel || (m_uRenderFlags & 3))
        return;
    m_pxModel->RenderShadow(m_xPosition, m_xOrientation, 0);
    EachAttachment([](Orvan_Cutscene_Attachment& a) { a.RenderShadow(); });
}

// Returns 0 for a missing model, a missing cutscene or an empty name. Callers treat 0 as nothing
// to play, which also spares them a model check of their own.
u32 Orvan_ClientCutscene_Actor_Hierarchy::AnimationHash(int iIndex) const
{
    if (!m_pxModel || !m_pxCutscene)
        return 0;
    const Orvan_String& rxName = TableEntry(Orvan_Cutscene::ANIMATION_NAMES, iIndex);
    return IsEmpty(rxName) ? 0 : Orvan_GetHashID(rxName.GetText());
}

void Orvan_ClientCutscene_Actor_Hierarchy::ChangeAnimation(int iIndex, float t, int iFlags, float fBlend)
{
    // The unsigned hash selects the overload below; passed as an int it would be taken for an
    // index and call this one again.
    if (const u32 uHash = AnimationHash(iIndex))
        ChangeAnimation(uHash, t, iFlags, fBlend);
}

void Orvan_ClientCutscene_Actor_Hierarchy::ChangeAnimation(unsigned int uHash, float t, int iFlags, float fBlend)
{
    // The delay is measured from the model's last timer advance, since the next step starts there.
    // An event at 3.0 with the clock at 2.9 gets a delay of 0.1; with the clock at 3.2 it gets
    // -0.2. Unlike in Initialise, the flags are passed unmasked and m_bNoMovement is not touched.
    if (m_pxModel && uHash != 0)
        m_xPrimary.StartAnim2(uHash, iFlags, fBlend, t - m_fAnimationClock);
}

void Orvan_ClientCutscene_Actor_Hierarchy::PlayAnimationToPos(int iIndex, float t, float fFrom, float fTo, int iFlags,
                                                              float fBlend)
{
    const u32 uHash = AnimationHash(iIndex);
    if (!uHash)
        return;
    m_xPrimary.PlayAnimToPos(uHash, fFrom, fTo, iFlags, fBlend);
    // Must follow the start, because the delay belongs to the animation just started; handle 0 is
    // the primary one.
    m_xPrimary.SetTimeDelay(t - m_fAnimationClock, 0);
}

int Orvan_ClientCutscene_Actor_Hierarchy::PlaySecondaryAnimation(int iIndex, float t, int iFlags, float fWeight,
                                                                 float fTween, bool bOpenEnded)
{
    const u32 uHash = AnimationHash(iIndex);
    if (!uHash)
        return -1;
    // Adds the bit to the caller's flags; a false bOpenEnded does not clear it if the caller has
    // set it already.
    if (bOpenEnded)
        iFlags |= ONE_SHOT_DESTROY_WHEN_FINISHED;
    const int iHandle = m_xPrimary.AddOneShotAnim2(uHash, fWeight, iFlags, t - m_fAnimationClock);
    // A handle of -1 means no animation was added, so there is nothing to give a tween to, and the
    // caller receives the -1.
    if (iHandle != -1)
        m_xPrimary.SetTweenDuration(fTween, iHandle);
    return iHandle;
}

int Orvan_ClientCutscene_Actor_Hierarchy::PlaySecondaryAnimationToPos(int iIndex, float t, float fFrom, float fTo,
                                                                      int iFlags, float fWeight, float fTween,
                                                                      bool bOpenEnded)
{
    const u32 uHash = AnimationHash(iIndex);
    if (!uHash)
        return -1;
    if (bOpenEnded)
        iFlags |= ONE_SHOT_DESTROY_WHEN_FINISHED;
    const int iHandle = m_xPrimary.PlayOneShotAnimToPos(uHash, fWeight, fFrom, fTo, iFlags);
    if (iHandle != -1)
    {
        m_xPrimary.SetTimeDelay(t - m_fAnimationClock, iHandle);
        m_xPrimary.SetTweenDuration(fTween, iHandle);
    }
    return iHandle;
}

void Orvan_ClientCutscene_Actor_Hierarchy::RemoveSecondaryAnimation(int iHandle)
{
    if (m_pxModel)
        m_xPrimary.RemoveOneShotAnim(iHandle);
}

void Orvan_ClientCutscene_Actor_Hierarchy::ChangeTextureAnimation(int iSequence, float fSpeed, unsigned int uMask)
{
    if (!m_pxModel)
        return;
    // The mask picks what changes: 1 the sequence, 2 the speed, 3 both. A value whose bit is clear
    // is ignored.
    if (uMask & 1)
        m_pxModel->m_xTextureAnimationController.SetSequence(static_cast<unsigned int>(iSequence));
    if (uMask & 2)
        m_pxModel->m_xTextureAnimationController.m_fSpeed = fSpeed;
}

u32 Orvan_ClientCutscene_Actor_Hierarchy::GetAnimationFlagsForLastFrame() const
{
    return m_pxModel ? m_xPrimary.GetFlagsForAllAnimsLastFrame() : 0;
}

void Orvan_ClientCutscene_Actor_Hierarchy::GetSoundPosition(Orvan_Vector_3& rxOut) const
{
    // The actor's position is the answer when there is no model or the model offers no offset.
    // Otherwise the offset is turned by the actor's orientation before it is added, so the sound's
    // place follows the model as it turns.
    rxOut = m_xPosition;
    Orvan_Vector_3 xOffset{0.0f, 0.0f, 0.0f};
    if (m_pxModel && m_pxModel->GetOffsetFromCompassPoint(xOffset))
        rxOut += m_xOrientation * xOffset;
}
