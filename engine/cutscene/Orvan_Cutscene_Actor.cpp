/*
 * Moves a cutscene's actors along their timed tracks, and reads and writes their records. An actor
 * owns a list of track slots, which SetTrackCount must size before AddTrack can fill them.
 * Initialise resets clock and pose, Update advances the clock, picks the current track and takes a
 * position from it, and Finish shows the hidden object again and frees the physics body. Cameras
 * and shapes run the base step first and then add their orientation; the cutscene's active camera
 * finally hands its pose to the game camera.
 */
#include "engine/cutscene/Orvan_Cutscene_Actor.h"

#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/cutscene/Orvan_ChunkString.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Attachment.h"
#include "engine/cutscene/Orvan_Cutscene_Track.h"
#include "engine/effects/Orvan_PerlinNoise_System.h"
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/render/Orvan_Camera.h"

#include <algorithm>
#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Cutscene_Actor* (*Orvan_Cutscene_Actor::Project_AllocateActor)(int, bool, Orvan_Cutscene*) = nullptr;

// The cutscene pointer is kept for lookups and never deleted here, so the cutscene has to outlive
// its actors' use of it.
Orvan_Cutscene_Actor::Orvan_Cutscene_Actor(Orvan_Cutscene* pxCutscene, int iType) : m_iType(iType), m_pxCutscene(pxCutscene)
{
}

Orvan_Cutscene_Actor::~Orvan_Cutscene_Actor()
{
    // The scope lasts to the end of the destructor, so it covers the track deletions as well as
    // the physics object's release.
    Orvan_ResourceScope xScope(4);
    for (Orvan_Cutscene_Track* pxTrack : m_apxTracks)
        delete pxTrack;
    Orvan_Physics_Object::Destroy(m_pxPhysicsObject);
}

// The project hook gets the first try, and a null from it falls through to the engine's own types,
// so a game can replace one type and leave the rest. Callers must test the result: null means
// either an unknown type or, because of nothrow, failed memory. The bool only reaches the hook.
Orvan_Cutscene_Actor* Orvan_Cutscene_Actor::AllocateActor(int iType, bool bUnused, Orvan_Cutscene* pxCutscene)
{
    if (Project_AllocateActor)
        if (Orvan_Cutscene_Actor* pxActor = Project_AllocateActor(iType, bUnused, pxCutscene))
            return pxActor;
    switch (iType)
    {
    case TYPE_CAMERA: return new (std::nothrow) Orvan_ClientCutscene_Actor_Camera(pxCutscene);
    case TYPE_CAMERA_TARGET: return new (std::nothrow) Orvan_Cutscene_Actor_CameraTarget(pxCutscene);
    case TYPE_HIERARCHY: return new (std::nothrow) Orvan_ClientCutscene_Actor_Hierarchy(pxCutscene);
    case TYPE_SHAPE: return new (std::nothrow) Orvan_ClientCutscene_Actor_Shape(pxCutscene);
    default: return nullptr;
    }
}

// Drops the tracks held so far and leaves uCount empty slots. With a count of 3, HasAllTracks
// stays false until AddTrack has filled three slots.
bool Orvan_Cutscene_Actor::SetTrackCount(u32 uCount)
{
    for (Orvan_Cutscene_Track* pxTrack : m_apxTracks)
        delete pxTrack;
    m_apxTracks.assign(uCount, nullptr);
    return true;
}

// Takes the first empty slot, so tracks end up in the order they are added. That order matters:
// Update walks forward by first time and expects later tracks in later slots. On true the actor
// owns the track and deletes it; on false, when no slot is free, the track is still the caller's.
bool Orvan_Cutscene_Actor::AddTrack(Orvan_Cutscene_Track* pxTrack)
{
    for (Orvan_Cutscene_Track*& rpxSlot : m_apxTracks)
        if (!rpxSlot)
        {
            rpxSlot = pxTrack;
            return true;
        }
    return false;
}

// Also true for an actor with no slots at all, which is why the update methods test for an empty
// list separately.
bool Orvan_Cutscene_Actor::HasAllTracks() const
{
    for (const Orvan_Cutscene_Track* pxTrack : m_apxTracks)
        if (!pxTrack)
            return false;
    return true;
}

// Trusts the last slot to hold the latest track; gives 0 when there are no slots or the last one
// is unfilled.
float Orvan_Cutscene_Actor::GetLastPointTime() const
{
    return m_apxTracks.empty() || !m_apxTracks.back() ? 0.0f : m_apxTracks.back()->GetEndTime();
}

// Null when the actor has no tracks or the current slot is unfilled, so a caller may dereference
// it only after checking both.
const Orvan_Cutscene_Track* Orvan_Cutscene_Actor::CurrentTrack() const
{
    return m_iCurrentTrack < GetTrackCount() ? m_apxTracks[m_iCurrentTrack] : nullptr;
}

// Null on the last track; the track queries are then handed a null successor.
const Orvan_Cutscene_Track* Orvan_Cutscene_Actor::NextTrack() const
{
    return m_iCurrentTrack + 1 < GetTrackCount() ? m_apxTracks[m_iCurrentTrack + 1] : nullptr;
}

// --- Playing --------------------------------------------------------------------

void Orvan_Cutscene_Actor::HideObject(bool bHide)
{
    // Hiding an object that is not live yet sets m_bHidePending, and Update tries again. Showing
    // one that is not live does nothing, as there is nothing to undo.
    if (m_uHiddenObjectGUID == NO_GUID)
        return;
    Orvan_ClientEntity_PhysicalObject* pxObject = Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(m_uHiddenObjectGUID);
    if (pxObject)
        pxObject->HideForCutscene(bHide);
    else if (bHide)
        m_bHidePending = true;
}

void Orvan_Cutscene_Actor::Initialise()
{
    m_iCurrentTrack = 0;
    // The position holds this marker until an Update takes a real one from a track.
    m_xPosition = {NO_POSITION, NO_POSITION, NO_POSITION};
    m_xOrientation = Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    m_bCarried = false;
    m_fTime = 0.0f;
    // Cleared before HideObject, which may set it again when the object is not live.
    m_bHidePending = false;
    HideObject(true);
}

void Orvan_Cutscene_Actor::Finish()
{
    // A hide still waiting must be dropped here, or a later Update would hide the object after the
    // cutscene has let it go.
    m_bHidePending = false;
    HideObject(false);
    Orvan_Physics_Object::Destroy(m_pxPhysicsObject);
    // Nulled so that the destructor does not release the same object twice, and so that a replay
    // creates a new one.
    m_pxPhysicsObject = nullptr;
}

void Orvan_Cutscene_Actor::Update(float fDeltaTime)
{
    if (m_bHidePending)
    {
        // Cleared first because HideObject only ever sets the flag. If the object is still not
        // live the flag comes back and the next update tries again.
        m_bHidePending = false;
        HideObject(true);
    }
    // A cutscene plays only with every track slot filled.
    if (m_apxTracks.empty() || !HasAllTracks())
        return;
    // With a frozen clock neither the time nor the track index moves here, but the position is
    // still evaluated at the time held.
    if (!(m_uActorFlags & FLAG_FROZEN_CLOCK))
    {
        const float fNew = m_fTime + fDeltaTime;
        // The search below only goes forward, so a step back in time has to restart it from the
        // first track.
        if (fNew < m_fTime)
            m_iCurrentTrack = 0;
        m_fTime = fNew;
        // A loop rather than a single step, since one large delta may pass several tracks. With
        // first times 0, 2 and 5, a jump to 5.5 goes from index 0 to 2 in one update; stepping
        // back to 2.5 restarts at 0 and stops at 1.
        while (m_iCurrentTrack + 1 < GetTrackCount() && m_fTime >= m_apxTracks[m_iCurrentTrack + 1]->GetFirstTime())
            ++m_iCurrentTrack;
    }
    // A carried actor keeps the position it has been given. The current track cannot be null here,
    // because the slots were checked above.
    if (!m_bCarried)
        CurrentTrack()->GetPositionFromTime(m_fTime, &m_xPosition, NextTrack());
    if (!(m_uActorFlags & FLAG_COLLISION))
        return;
    if (!m_pxPhysicsObject)
    {
        m_pxPhysicsObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
        // A body that gets no collision object is destroyed at once and the pointer nulled, so
        // creation is tried again at the next update.
        if (m_pxPhysicsObject && !SetCollisionObject())
        {
            Orvan_Physics_Object::Destroy(m_pxPhysicsObject);
            m_pxPhysicsObject = nullptr;
        }
    }
    if (m_pxPhysicsObject)
    {
        m_pxPhysicsObject->TeleportTo(m_xPosition);
        m_pxPhysicsObject->SetOrientation(m_xOrientation);
    }
}

// Does not look at m_bCarried; the caller must, or the track would overwrite a carried actor's
// orientation.
void Orvan_Cutscene_Actor::UpdateOrientation()
{
    if (const Orvan_Cutscene_Track* pxTrack = CurrentTrack())
        pxTrack->GetOrientationFromTime(m_fTime, &m_xOrientation, NextTrack());
}

// --- Records ----------------------------------------------------------------------

bool Orvan_Cutscene_Actor::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    // The version decides which fields are present, while their order stays fixed. A version 12
    // record holds name, actor GUID and flags, with no hidden object GUID between them; that one
    // joins at version 14. Absent fields keep the values they had.
    const u32 v = rxHeader.m_uVersion;
    rxBody.ReadString(&m_xName);
    if (v >= 5)
        rxBody >> m_uActorGUID;
    if (v >= 14)
        rxBody >> m_uHiddenObjectGUID;
    if (v >= 12)
        rxBody >> m_uActorFlags;
    return true;
}

void Orvan_Cutscene_Actor::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    // Writes every field without a version test, as the writers produce version 16. The order must
    // match LoadFromChunk.
    rxStream << m_xName << m_uActorGUID << m_uHiddenObjectGUID << m_uActorFlags;
}

// --- Camera -------------------------------------------------------------------------

Orvan_Cutscene_Actor_Camera::Orvan_Cutscene_Actor_Camera(Orvan_Cutscene* pxCutscene)
    : Orvan_Cutscene_Actor(pxCutscene, TYPE_CAMERA), m_fInitialFieldOfView(Orvan_Cutscene::Project_GetDefaultInitialFOV()),
      m_fFieldOfView(m_fInitialFieldOfView)
{
}

void Orvan_Cutscene_Actor_Camera::Initialise()
{
    Orvan_Cutscene_Actor::Initialise();
    m_fFieldOfView = m_fInitialFieldOfView;
    // Found again by name at every start, so a target set through SetCameraTarget lasts only until
    // the next Initialise.
    m_pxTarget = m_xTargetName.GetText() && m_xTargetName.GetText()[0]
                     ? m_pxCutscene->GetActorByName(m_xTargetName.GetText())
                     : nullptr;
    // The first camera to initialise while none is active takes the role; later ones leave it
    // alone.
    if (!m_pxCutscene->GetActiveCamera())
        m_pxCutscene->SetActiveCamera(this);
    m_pxCameraAnimation = nullptr;
}

// Starts the named animation as if it had begun at time t: at time 10 with t = 8 it is already 2
// seconds in. The pointer is cleared first, so each early return leaves the camera without an
// animation.
void Orvan_Cutscene_Actor_Camera::ChangeAnimation(int iIndex, float t, int iFlags)
{
    m_pxCameraAnimation = nullptr;
    const float fNow = m_pxCutscene->GetCurrentTime();
    m_fCameraAnimationElapsed = fNow - t;
    m_fCameraAnimationClock = fNow;
    m_uCameraAnimationFlags = static_cast<u32>(iFlags);
    const Orvan_Cutscene_StringTable& rxNames = m_pxCutscene->GetTable(Orvan_Cutscene::ANIMATION_NAMES);
    // Both tests must precede Get, which turns an outside index such as -1 into entry 0 and would
    // read past the end of an empty table.
    if (iIndex == -1 || rxNames.Capacity() == 0)
        return;
    const char* pszName = rxNames.Get(iIndex).GetText();
    if (!pszName || !pszName[0])
        return;
    m_pxCameraAnimation = Orvan_Animation_System::s_xHandler.GetAnimationByHash(Orvan_GetHashID(pszName));
}

// Lays the animation over the pose Update has just worked out, so it must run after track and
// target have set it. Time comes from the cutscene's clock, not the actor's, so a frozen actor
// clock does not stop the animation.
void Orvan_Cutscene_Actor_Camera::ApplyCameraAnimation()
{
    const float fNow = m_pxCutscene->GetCurrentTime();
    m_fCameraAnimationElapsed += fNow - m_fCameraAnimationClock;
    m_fCameraAnimationClock = fNow;
    const float fLength = m_pxCameraAnimation->m_fDuration;
    // Wrapped as by whole lengths taken off while it is longer.
    if (fLength > 0.0f && (m_uCameraAnimationFlags & ANIMATION_LOOP) && m_fCameraAnimationElapsed > fLength)
    {
        // With a length of 4, an elapsed 9 becomes 1. An elapsed 8 leaves a remainder of 0 and is
        // set to 4, which shows the last pose rather than the first.
        m_fCameraAnimationElapsed = std::fmod(m_fCameraAnimationElapsed, fLength);
        if (m_fCameraAnimationElapsed == 0.0f)
            m_fCameraAnimationElapsed = fLength;
    }
    // Without looping, a time past the end is held at 1, the last pose. A zero length is divided
    // as 1 to avoid dividing by zero.
    const float u = std::clamp(m_fCameraAnimationElapsed / (fLength != 0.0f ? fLength : 1.0f), 0.0f, 1.0f);
    Orvan_Vector_3 p(0.0f, 0.0f, 0.0f);
    Orvan_Quat q(0.0f, 0.0f, 0.0f, 1.0f);
    m_pxCameraAnimation->GetRelativeBonePosition(0, u, &p, &q);
    // The offset is in the camera's own axes, so it has to be turned by the orientation before the
    // animation's rotation is added below.
    m_xPosition = m_xPosition + m_xOrientation * p;
    Orvan_Matrix_3x3 xTurn;
    q.ToMatrix(xTurn);
    m_xOrientation = m_xOrientation * xTurn;
}

// Turns the camera by smooth noise that grows with its speed along the track. Needs a current
// track, which Update has checked before calling.
void Orvan_Cutscene_Actor_Camera::ApplyShake()
{
    const float fSpeed = CurrentTrack()->GetSpeedFromTime(m_fTime);
    // Speed 5 with scale 0.1 gives strength 0.5, and a camera at rest gets the minimum. The cap of
    // 1 applies before the minimum, so a minimum above 1 wins.
    const float s = std::max(std::min(fSpeed * m_fShakeSpeedScale, 1.0f), m_fShakeMinimum);
    // Strength scales the noise position as well as the angles, so a weak shake is also a slower
    // one. The offsets 4 and 12 below make the three axes read different stretches of the noise.
    const float x = s * m_fTime * m_fShakeFrequency;
    const float fPitch = s * m_fShakePitch * Orvan_PerlinNoise_System::GetNoise(x, nullptr);
    const float fYaw = s * m_fShakeYaw * Orvan_PerlinNoise_System::GetNoise(4.0f + x, nullptr);
    const float fRoll = s * m_fShakeRoll * Orvan_PerlinNoise_System::GetNoise(12.0f + x, nullptr);
    Orvan_Matrix_3x3 xWobble;
    Orvan_Euler_3(fPitch, fYaw, fRoll).ToMatrix(xWobble);
    m_xOrientation = m_xOrientation * xWobble;
}

void Orvan_Cutscene_Actor_Camera::SetCameraTarget(const char* pszName)
{
    m_pxTarget = pszName ? m_pxCutscene->GetActorByName(pszName) : nullptr;
}

void Orvan_Cutscene_Actor_Camera::Update(float fDeltaTime)
{
    // Repeats the base check because the base Update returns nothing to tell that it stopped
    // early, and the track pointers below are dereferenced.
    if (m_apxTracks.empty() || !HasAllTracks())
        return;
    Orvan_Cutscene_Actor::Update(fDeltaTime);
    const Orvan_Cutscene_Track* pxCurrent = CurrentTrack();
    const Orvan_Cutscene_Track* pxNext = NextTrack();
    // An animation without the keep-target flag suspends the aim, and the orientation then comes
    // from the track. The target itself is kept and takes over again once the animation is gone.
    const bool bKeepTarget =
        !m_pxCameraAnimation || (m_uCameraAnimationFlags & ANIMATION_KEEP_TARGET) != 0;
    if (m_pxTarget && m_pxTarget->GetTrackCount() > 0 && bKeepTarget)
    {
        Orvan_Vector_3 d = m_pxTarget->GetPosition() - m_xPosition;
        // At the target's exact position there is no direction to aim along or to normalise, so
        // the present orientation stays.
        if (!(d == Orvan_Vector_3(0.0f, 0.0f, 0.0f)))
        {
            d.Normalise();
            Orvan_Maths::OrientationFromDirection(m_xOrientation, d);
        }
        // Aiming replaces the track's orientation, but this flag brings back its roll: only the z
        // angle is taken, and multiplying on the right turns the camera about its own z axis.
        if (pxCurrent->GetFlags() & Orvan_Cutscene_Track::FLAG_TRAVEL_HEADING_KEY_ROLL)
        {
            Orvan_Matrix_3x3 xTrack;
            pxCurrent->GetOrientationFromTime(m_pxCutscene->GetCurrentTime(), &xTrack, pxNext);
            Orvan_Euler_3 xAngles;
            xAngles.FromMatrix(xTrack);
            const float c = std::cos(xAngles.z), s = std::sin(xAngles.z);
            m_xOrientation = m_xOrientation * Orvan_Matrix_3x3(c, -s, 0, s, c, 0, 0, 0, 1);
        }
    }
    else if (!m_bCarried)
    {
        pxCurrent->GetOrientationFromTime(m_fTime, &m_xOrientation, pxNext);
    }
    if (m_pxCameraAnimation)
        ApplyCameraAnimation();
    if (m_bShakeOn)
        ApplyShake();
}

bool Orvan_Cutscene_Actor_Camera::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    Orvan_Cutscene_Actor::LoadFromChunk(rxHeader, rxBody);
    const u32 v = rxHeader.m_uVersion;
    if (v >= 12)
    {
        rxBody.ReadString(&m_xTargetName);
    }
    else
    {
        // Older records name the first camera target loaded before this camera.
        m_xTargetName.Set("Camera Target");
        // Only actors already read can be found, and slots not yet filled are null. If there is no
        // camera target among them, the fixed name set above remains.
        for (int i = 0; i < m_pxCutscene->GetActorCount(); ++i)
        {
            const Orvan_Cutscene_Actor* pxActor = m_pxCutscene->GetActor(i);
            if (pxActor && pxActor != this && pxActor->GetType() == TYPE_CAMERA_TARGET)
            {
                m_xTargetName = pxActor->GetName();
                break;
            }
        }
    }
    // Older records keep the field of view from the constructor, 1.3089969 radians or 75 degrees.
    if (v >= 13)
        rxBody >> m_fInitialFieldOfView;
    if (v >= 15)
    {
        u32 uShake = 0;
        rxBody >> uShake >> m_fShakeFrequency >> m_fShakePitch >> m_fShakeRoll >> m_fShakeYaw >> m_fShakeSpeedScale >>
            m_fShakeMinimum;
        m_bShakeOn = uShake != 0;
    }
    return true;
}

void Orvan_Cutscene_Actor_Camera::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Actor::WriteToChunkStream(rxStream);
    // The shake angles are stored as pitch, roll, yaw, as LoadFromChunk reads them, and the switch
    // takes a full 32-bit value.
    rxStream << m_xTargetName << m_fInitialFieldOfView << static_cast<u32>(m_bShakeOn ? 1 : 0) << m_fShakeFrequency
             << m_fShakePitch << m_fShakeRoll << m_fShakeYaw << m_fShakeSpeedScale << m_fShakeMinimum;
}

void Orvan_ClientCutscene_Actor_Camera::Update(float fDeltaTime)
{
    Orvan_Cutscene_Actor_Camera::Update(fDeltaTime);
    // A camera without a track has no place to give the game camera.
    if (m_pxCutscene->GetActiveCamera() != this || m_apxTracks.empty())
        return;
    Orvan_Camera::SetPosition(m_xPosition);
    Orvan_Camera::SetOrientation(m_xOrientation);
    if (Orvan_Camera::GetCameraIndex() != 0)
        Orvan_Camera::SetCameraIndex(0);
    Orvan_Camera::SetHorizontalFieldOfView(DisplayedFieldOfView(m_fFieldOfView), 1.0f);
}

bool (*Orvan_ClientCutscene_Actor_Camera::Project_WidensFieldOfView)() = nullptr;

// Widens only when the screen is wide and an installed hook agrees. The scaling is done on the
// tangent of the half angle, since that is what image width follows: 90 degrees has a half tangent
// of 1, which becomes 1.333 and gives about 106 degrees.
float Orvan_ClientCutscene_Actor_Camera::DisplayedFieldOfView(float fRadians)
{
    // One unit in the last place above the nearest float to 4/3.
    constexpr float WIDEN = 1.3333335f;
    if (Orvan_Camera::s_bIsWidescreen && Project_WidensFieldOfView && Project_WidensFieldOfView())
        return 2.0f * std::atan2(WIDEN * std::tan(0.5f * fRadians), 1.0f);
    return fRadians;
}

// --- Hierarchy and shape ------------------------------------------------------------

Orvan_Cutscene_Actor_Hierarchy::Orvan_Cutscene_Actor_Hierarchy(Orvan_Cutscene* pxCutscene)
    : Orvan_Cutscene_Actor(pxCutscene, TYPE_HIERARCHY)
{
}

bool Orvan_Cutscene_Actor_Hierarchy::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    Orvan_Cutscene_Actor::LoadFromChunk(rxHeader, rxBody);
    rxBody >> m_iSkinIndex >> m_iAnimationIndex >> m_uAnimationFlags >> m_fAnimationDelay >> m_iAttachmentCount >>
        m_uRenderFlags;
    if (rxHeader.m_uVersion >= 11)
        rxBody >> m_uTextureHash;
    // The count must lie between 0 and MAX_ATTACHMENTS; a record outside that range is refused
    // with false. The name may be null, so an empty text stands in for printing.
    if (m_iAttachmentCount < 0 || m_iAttachmentCount > MAX_ATTACHMENTS)
    {
        Orvan_CommandConsole::Printf("CTAC: %d attachments on actor '%s' are refused", m_iAttachmentCount,
                                     m_xName.GetText() ? m_xName.GetText() : "");
        return false;
    }
    return true;
}

void Orvan_Cutscene_Actor_Hierarchy::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Actor::WriteToChunkStream(rxStream);
    rxStream << m_iSkinIndex << m_iAnimationIndex << m_uAnimationFlags << m_fAnimationDelay << m_iAttachmentCount
             << m_uRenderFlags << m_uTextureHash;
}

void Orvan_Cutscene_Actor_Shape::Update(float fDeltaTime)
{
    if (m_apxTracks.empty())
        return;
    Orvan_Cutscene_Actor::Update(fDeltaTime);
    // The base Update sets only the position, so the orientation is taken here at the same clock
    // time.
    if (!m_bCarried)
        UpdateOrientation();
}

bool Orvan_Cutscene_Actor_Shape::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    Orvan_Cutscene_Actor::LoadFromChunk(rxHeader, rxBody);
    rxBody >> m_uShapeHash;
    if (rxHeader.m_uVersion >= 10)
        rxBody >> m_uShapeFlags;
    return true;
}

void Orvan_Cutscene_Actor_Shape::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Actor::WriteToChunkStream(rxStream);
    rxStream << m_uShapeHash << m_uShapeFlags;
}

void Orvan_ClientCutscene_Actor_Shape::Initialise()
{
    Orvan_Cutscene_Actor::Initialise();
    // Looked up again at every start: the shape may have loaded since.
    m_xInstance.SetShape(0);
    m_xInstance.SetShape(m_uShapeHash);
    const bool bNoShadow = (m_uShapeFlags & SHAPE_FLAG_NO_SHADOW) != 0;
    // Set or cleared explicitly, so nothing remains from an earlier start with other flags.
    m_xInstance.m_uFlags = bNoShadow ? (m_xInstance.m_uFlags | Orvan_Shape_Instance::FLAG_NO_SHADOW)
                                     : (m_xInstance.m_uFlags & ~Orvan_Shape_Instance::FLAG_NO_SHADOW);
}

void Orvan_ClientCutscene_Actor_Shape::DrawShape(Orvan_Shape_Instance& rxInstance, const Orvan_Cutscene* pxCutscene,
                                                 const Orvan_Vector_3& xPosition,
                                                 const Orvan_Matrix_3x3& xOrientation)
{
    // A null cutscene is accepted and counts as one without the flag. The bit is worked out at
    // each draw, so a change to the cutscene's flags shows at the next one.
    const bool bNoModules = pxCutscene && (pxCutscene->GetFlags() & Orvan_Cutscene::FLAG_NO_MODULE_CULLING);
    rxInstance.m_uFlags = bNoModules ? (rxInstance.m_uFlags | Orvan_Shape_Instance::FLAG_0x40)
                                     : (rxInstance.m_uFlags & ~Orvan_Shape_Instance::FLAG_0x40);
    rxInstance.SetNewPosAndOri(xPosition, xOrientation);
    rxInstance.Render(0);
}

void Orvan_ClientCutscene_Actor_Shape::Render()
{
    if (!m_bCarried)
        DrawShape(m_xInstance, m_pxCutscene, m_xPosition, m_xOrientation);
}

// Sets no pose of its own: the shadow uses the one the instance holds, which in these methods
// comes from DrawShape.
void Orvan_ClientCutscene_Actor_Shape::RenderShadow()
{
    if (!m_bCarried && !(m_uShapeFlags & SHAPE_FLAG_NO_SHADOW))
        m_xInstance.RenderShadow(0);
}

// Measured by running the same writer SaveToChunk uses, so size and bytes stay in step when a
// field is added.
u32 Orvan_Cutscene_Actor::GetChunkSize() const
{
    return Orvan_FlatRecordSize([this](Orvan_Chunk_Stream& rxStream) { WriteToChunkStream(rxStream); });
}

void Orvan_Cutscene_Actor::SaveToChunk(char*& rpcBuffer) const
{
    Orvan_SaveFlatRecord([this](Orvan_Chunk_Stream& rxStream) { WriteToChunkStream(rxStream); }, rpcBuffer);
}
