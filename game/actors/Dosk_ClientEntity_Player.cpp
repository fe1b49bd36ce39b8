/*
 * Runs the client side of a player character: Update turns control input into movement, animation,
 * dynamics, sounds and effects, then sends the server a command message, while HandleMessage
 * applies the messages that arrive. Control of a player is handed over by message, and the stored
 * owner GUID then decides whose control data, camera index and console variable names are used.
 * Instances reach one another through s_xList and share the debug switches as well as
 * s_uCurrentZUDPlayer, which diverts Update into a much shorter path. The camera, thought bubble,
 * movement system and physics body can be absent, which is why their uses sit behind null tests.
 */
#include "game/actors/Dosk_ClientEntity_Player.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "game/actors/Dosk_ActorBody.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/actors/Dosk_Player_Message.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerProfile.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/frontend/Dosk_ThoughtBubble.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"
#include "game/core/Dosk_GameCamera.h"

#include <cmath>
#include <new>
#include <string>

// Keep this ahead of the other statics: objects in one translation unit are constructed in order
// of definition, so this one is constructed before s_xList.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Player> Dosk_ClientEntity_Player::s_xList(2);
// GUID of the player put into the mode by SetInZUDMode. While it differs from NO_GUID, Update
// takes the short path for every player, not just for the one named.
u32 Dosk_ClientEntity_Player::s_uCurrentZUDPlayer = 999;
// Allegiance saved by UpdateInvisibleToAI. A negative value means nothing is saved, so the sign
// also tells whether the switch has already been applied.
i32 Dosk_ClientEntity_Player::s_iStoredAllegiance = -1;
float Dosk_ClientEntity_Player::s_fFlySpeed = 15.0f;
bool Dosk_ClientEntity_Player::dbg_bUseSphereStack = true;
bool Dosk_ClientEntity_Player::s_bShowPlayerStats = false;
bool Dosk_ClientEntity_Player::s_bShowAnims = false;
bool Dosk_ClientEntity_Player::s_bShowAttachments = false;
bool Dosk_ClientEntity_Player::s_bFlyPlayer = false;
bool Dosk_ClientEntity_Player::s_bFlyPlayerWithoutCollisions = false;
bool Dosk_ClientEntity_Player::s_bTeleportFriendlies = false;
bool Dosk_ClientEntity_Player::s_bFlyCamera = false;
bool Dosk_ClientEntity_Player::s_bInvisibleToAI = false;
bool Dosk_ClientEntity_Player::s_bRenderFeetPos = false;

// Starting values copied into each instance's m_afMetrics. Position matters, because MELEE_VARS
// refers to entries by index: entry 22 is 15.0, for example, and is what NormalAttackDamage edits.
// Inserting a value in the middle would shift every later binding.
const float Dosk_ClientEntity_Player::s_xDefaultPlayerMetrics[NUM_METRICS] = {
    2.0f,  3.0f,  0.5f,  2.0f,  3.0f,   0.8f,  3.6f,  0.9f,   1.75f, 5.6f,  17.0f, 0.2f, 3.0f,  1.8f,
    360.f, 0.2f,  0.1f,  720.f, 100.0f, 150.f, 200.f, 250.0f, 15.0f, 1.6f,  1.5f,  0.385f, 75.0f, 1.8f,
    1.5f,  0.285f, 75.0f, 2.2f, 1.5f,   0.285f, 160.f, 2.5f,  1.5f,  50.0f, 45.0f, 1.5f,  2.0f,  0.285f};

namespace
{
// The melee metrics bound to per-player console variables.
struct MeleeVar
{
    const char* pszName;
    // Index into m_afMetrics, so it must stay below NUM_METRICS.
    u32 uMetric;
    // Upper limit given to the console; the lower limit is 0.1 for each entry and is set in
    // AddActivePlayerCommands.
    float fMax;
};
// AddActivePlayerCommands and RemoveActivePlayerCommands both walk this table, so an entry added
// here is registered and removed without further changes. The indices run from 22 to 41 but skip
// 37, which has no console variable.
const MeleeVar MELEE_VARS[] = {
    {"NormalAttackDamage", 22, 100.0f},     {"NormalAttackRange", 23, 10.0f},      {"NormalAttackHeight", 24, 10.0f},
    {"NormalAttackAngle", 25, 3.2f},        {"PowerAttackDamage", 26, 100.0f},     {"PowerAttackRange", 27, 10.0f},
    {"PowerAttackHeight", 28, 10.0f},       {"PowerAttackAngle", 29, 3.2f},        {"UnblockableAttackDamage", 30, 100.0f},
    {"UnblockableAttackRange", 31, 10.0f},  {"UnblockableAttackHeight", 32, 10.0f}, {"UnblockableAttackAngle", 33, 3.2f},
    {"RadialAttackDamage", 34, 100.0f},     {"RadialAttackRange", 35, 10.0f},      {"RadialAttackHeight", 36, 10.0f},
    {"JumpAttackDamage", 38, 100.0f},       {"JumpAttackRange", 39, 10.0f},        {"JumpAttackHeight", 40, 10.0f},
    {"JumpAttackAngle", 41, 3.2f},
};

// Builds names such as "Player1.Melee.NormalAttackDamage". Any GUID other than FIRST_LOCAL_PLAYER
// gives the "Player2" prefix, so two instances registered under such GUIDs would use the same
// names.
std::string MeleeVarName(u32 uPlayerGuid, const MeleeVar& x)
{
    return std::string(uPlayerGuid == Dosk_ClientEntity_Player::FIRST_LOCAL_PLAYER ? "Player1" : "Player2") + ".Melee." +
           x.pszName;
}

// Widens one char at a time without decoding, which is enough for the plain ASCII names built
// above but would garble multi-byte text.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
} // namespace

// Binds the shared debug switches by address, so a console change is seen the next time the code
// reads the static. The variables are registered with REMOVE_AT_RESET, unlike the per-player melee
// ones, which use REMOVE_AT_SHUTDOWN.
void Dosk_ClientEntity_Player::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    const struct
    {
        const Orvan_WChar* pszName;
        bool* pbValue;
    } axBools[] = {
        {u"Player.ShowStats", &s_bShowPlayerStats},
        {u"Player.ShowAnims", &s_bShowAnims},
        {u"Player.ShowAttachments", &s_bShowAttachments},
        {u"Player.FlyPlayer", &s_bFlyPlayer},
        {u"Player.FlyPlayerWithoutCollisions", &s_bFlyPlayerWithoutCollisions},
        {u"Player.TeleportFriendliesToMe", &s_bTeleportFriendlies},
        {u"Player.FlyCamera", &s_bFlyCamera},
        {u"Player.InvisibleToAI", &s_bInvisibleToAI},
        {u"Player.RenderFeetPosition", &s_bRenderFeetPos},
    };
    for (const auto& x : axBools)
        OCC::AddVar(x.pszName, x.pbValue, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Player.FlySpeed", &s_fFlySpeed, 0.1f, 100.0f, OCC::REMOVE_AT_RESET, 0);
    OCC::AddVar(u"Player.UseSphereStack", &dbg_bUseSphereStack, OCC::REMOVE_AT_RESET, 0);
    Dosk_Player::AddConsoleCommands();
}

// Copies the default metrics so that console edits change one instance and leave the defaults
// alone. Both allocations use nothrow and can leave a null pointer, which the methods using the
// camera and the bubble check for.
Dosk_ClientEntity_Player::Dosk_ClientEntity_Player()
{
    for (u32 i = 0; i < NUM_METRICS; ++i)
        m_afMetrics[i] = s_xDefaultPlayerMetrics[i];
    s_xList.Insert(this);
    AddToUpdateableList();
    m_pxGameCamera = new (std::nothrow) Dosk_GameCamera(*this);
    m_pxThoughtBubble = new (std::nothrow) Dosk_ThoughtBubble();
    m_uRequestFlags = (m_uRequestFlags | REQUEST_THOUGHT_BUBBLE_ENABLED) & ~(REQUEST_IMMUNITY_PFX | REQUEST_CHARGING_PFX);
}

Dosk_ClientEntity_Player::~Dosk_ClientEntity_Player()
{
    Dosk_HUD_System::UnregisterHUD(m_pxHUD);
    m_pxHUD = nullptr;
    delete m_pxGameCamera;
    m_pxGameCamera = nullptr;
    delete m_pxThoughtBubble;
    m_pxThoughtBubble = nullptr;
    // Has to happen while this object still exists, because the console holds pointers into
    // m_afMetrics.
    RemoveActivePlayerCommands();
    // If this player held the mode, s_uCurrentZUDPlayer must be cleared here; otherwise it would
    // go on naming a destroyed player and keep the remaining ones on the short Update path.
    if (m_uRequestFlags & REQUEST_DANCE_MODE)
        SetInZUDMode(false);
    s_xList.Remove(this);
    RemoveFromUpdateableList(true);
}

// Sets position, yaw and velocity directly. The qualified call skips this class's own TeleportTo,
// so the yaw is stored exactly as given instead of being worked out again from the matrix, and
// m_fMovementHeading keeps its old value.
void Dosk_ClientEntity_Player::SetPose(const Orvan_Vector_3& xPosition, f32 fYOrientation,
                                       const Orvan_Vector_3& xVelocity)
{
    Orvan_Matrix_3x3 xOrientation;
    Orvan_Euler_3(0.0f, fYOrientation, 0.0f).ToMatrix(xOrientation);
    Orvan_Entity_Renderable::TeleportTo(xPosition, xOrientation);
    m_fYOrientation = fYOrientation;
    m_xVelocity = xVelocity;
}

// Returns 0 both when there is no movement system and when no move is current, so callers can't
// tell those two cases apart.
u32 Dosk_ClientEntity_Player::GetCurrentMoveHash() const
{
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    return pxMove != nullptr ? pxMove->GetHash() : 0;
}

u32 Dosk_ClientEntity_Player::GetCurrentMoveFlags() const
{
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    return pxMove != nullptr ? pxMove->GetFlags() : 0;
}

// A player without a physics body counts as standing on the floor.
bool Dosk_ClientEntity_Player::IsInContactWithFloor() const
{
    return m_pxPhysicsObject == nullptr || m_pxPhysicsObject->IsInContactWithFloor();
}

// Returns -1 when there is no body.
int Dosk_ClientEntity_Player::GetPhysicsHandle() const
{
    return m_pxPhysicsObject != nullptr ? m_pxPhysicsObject->GetHandle() : -1;
}

void Dosk_ClientEntity_Player::UpdateCamera()
{
    if (m_pxGameCamera == nullptr)
        return;
    Dosk_CameraModeList& rxModes = m_pxGameCamera->GetModeList();
    // Compares the wanted state with the actual one, so the toggle is called once per change and
    // not on every frame while the switch is on.
    if (s_bFlyCamera != (rxModes.GetDebugFlyCam() != nullptr))
        rxModes.ToggleDebugFlyCam();
    // Set by HandleControlChange. The flag stays set until a live owner is found, so a player
    // object that appears late is picked up by a later call.
    if (m_bRefreshCameraIndex)
    {
        if (const Dosk_Player* pxPlayer = Dosk_Player::s_xList.FindLive(m_uOwnerGuid))
        {
            // A Vela moment counts as having one camera, so just index 0 is accepted then. An
            // index outside the range leaves the camera's present index alone, yet the request is
            // still cleared.
            const unsigned int uCameras = Dosk_Settings::IsVelaMoment() ? 1 : Dosk_Settings::s_uNumberOfLocalPlayers;
            const int iIndex = pxPlayer->GetLocalPlayerIndex();
            if (iIndex >= 0 && unsigned(iIndex) < uCameras)
                m_pxGameCamera->SetCameraIndex(unsigned(iIndex));
            m_bRefreshCameraIndex = false;
        }
    }
    m_pxGameCamera->Update();
}

void Dosk_ClientEntity_Player::DetachCamera(bool bDetach)
{
    if (m_pxGameCamera != nullptr)
        m_pxGameCamera->SetVolumeLookupOff(bDetach);
}

// A player nobody controls is never reported as having the chat camera, whatever its camera object
// says.
bool Dosk_ClientEntity_Player::IsFullscreenChatCamActive() const
{
    return m_uOwnerGuid != NO_GUID && m_pxGameCamera != nullptr && m_pxGameCamera->IsFullscreenChatCamActive();
}

// True as soon as one live player has a fullscreen chat camera; the walk still visits the whole
// list, because ForEach has no early exit here.
bool Dosk_ClientEntity_Player::GetChatCamHasCameraControl()
{
    bool bControl = false;
    s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
        if (!p->IsDestroyed() && p->IsFullscreenChatCamActive())
            bControl = true;
    });
    return bControl;
}

// Starts the shake on each live player's camera, with the source given by GUID. The overload below
// does the same for a fixed world position.
void Dosk_ClientEntity_Player::StartShakeForAllPlayers(float fAmplitude, float fFrequency, float fDuration,
                                                       unsigned int uSourceGUID, float fRange)
{
    s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
        if (!p->IsDestroyed() && p->m_pxGameCamera != nullptr)
            p->m_pxGameCamera->StartShake(fAmplitude, fFrequency, fDuration, uSourceGUID, fRange);
    });
}

void Dosk_ClientEntity_Player::StartShakeForAllPlayers(float fAmplitude, float fFrequency, float fDuration,
                                                       const Orvan_Vector_3& xPosition, float fRange)
{
    s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
        if (!p->IsDestroyed() && p->m_pxGameCamera != nullptr)
            p->m_pxGameCamera->StartShake(fAmplitude, fFrequency, fDuration, xPosition, fRange);
    });
}

// Publishes this instance's melee metrics under the names for the given player. Old registrations
// go first, since a change from one player to the other changes the prefix and would otherwise
// leave the former names bound.
void Dosk_ClientEntity_Player::AddActivePlayerCommands(unsigned int uPlayerGuid)
{
    RemoveActivePlayerCommands();
    for (const MeleeVar& x : MELEE_VARS)
        Orvan_CommandConsole::AddVar(Wide(MeleeVarName(uPlayerGuid, x)).c_str(), &m_afMetrics[x.uMetric], 0.1f, x.fMax,
                                     Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    // Remembers the GUID the names were built from. HandleControlChange has already overwritten
    // m_uOwnerGuid by the time the names are removed, so the owner can't be used to rebuild them.
    m_uCommandsPlayerGuid = uPlayerGuid;
}

void Dosk_ClientEntity_Player::RemoveActivePlayerCommands()
{
    if (m_uCommandsPlayerGuid == NO_GUID)
        return;
    // A name another instance registered since stays with that instance.
    for (const MeleeVar& x : MELEE_VARS)
    {
        const std::string sName = MeleeVarName(m_uCommandsPlayerGuid, x);
        const Orvan_CommandConsole_VarRepository::Var* pxVar = Orvan_CommandConsole_VarRepository::Find(sName.c_str());
        // Ownership is decided by address: the variable is removed if it points at this instance's
        // own metric.
        if (pxVar != nullptr && pxVar->m_xData.pValue == &m_afMetrics[x.uMetric])
            Orvan_CommandConsole::RemoveVar(Wide(sName).c_str());
    }
    m_uCommandsPlayerGuid = NO_GUID;
}

// Returns null when nobody owns this player or when the owner is no longer live, so each caller
// has to cope with having no input.
const Dosk_Player_ControlData* Dosk_ClientEntity_Player::GetControlData() const
{
    const Dosk_Player* pxPlayer = m_uOwnerGuid == NO_GUID ? nullptr : Dosk_Player::s_xList.FindLive(m_uOwnerGuid);
    return pxPlayer != nullptr ? pxPlayer->GetControlData() : nullptr;
}

// Asks for a buffer of the command message's fixed size, fills it from this player's present state
// and sends it under the player's GUID. If creation fails, nothing is sent for this frame and the
// next Update tries again.
void Dosk_ClientEntity_Player::MakeCommandMessageForServer()
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_COMMAND, Dosk_ClientEntity_Player_CommandMessage::SIZE, 0, nullptr);
    if (pxMessage == nullptr || pxMessage->GetData() == nullptr)
    {
        // A message that was created without a data buffer still has to be destroyed, or it would
        // leak.
        if (pxMessage != nullptr)
            Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_ClientEntity_Player_CommandMessage::FillIn_Command(pxMessage->GetData(), this);
    Send(pxMessage, GetGUID());
}

namespace
{
const Orvan_Sound_Event* FindSound(u32 uHash) { return Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false); }

// A bone-relative effect on the model under an attachment id.
void AttachPFX(Orvan_Animation* pxAnimation, u32 uEffect, int iID)
{
    Orvan_AnimationAttachment_BoneRelativePFX* pxAttachment =
        new (std::nothrow) Orvan_AnimationAttachment_BoneRelativePFX(uEffect, static_cast<unsigned short>(0x80));
    if (pxAttachment == nullptr)
        return;
    // The id is given once linking has succeeded; DetachPFX later finds the attachment by that id.
    // An attachment that couldn't be linked belongs to nobody else and is deleted here.
    if (pxAttachment->LinkAttachment_BoneRelative(pxAnimation, Orvan_Vector_3(0.0f, 0.0f, 0.0f),
                                                  Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f), 1, true))
        pxAttachment->SetID(iID);
    else
        delete pxAttachment;
}

// Does nothing when the animation is gone or no attachment carries the id, so callers can clear
// their flag without checking first.
void DetachPFX(Orvan_Animation* pxAnimation, int iID)
{
    if (pxAnimation == nullptr)
        return;
    if (Orvan_AnimationAttachment* pxAttachment = pxAnimation->GetAttachmentByID(iID))
        pxAttachment->UnlinkAttachment(true);
}

// Takes the y angle of the Euler form, in radians. A matrix holding values that are not numbers
// can give such a result too, which is why MSG_TELEPORT tests the yaw with isfinite.
float Yaw(const Orvan_Matrix_3x3& xOrientation)
{
    Orvan_Euler_3 xAngles(0.0f, 0.0f, 0.0f);
    xAngles.FromMatrix(xOrientation);
    return xAngles.y;
}
} // namespace

// Gives the player an actor-type body and sets it up for movement steered by code: no rotation, no
// friction, triple gravity and no pushing of other actors. The argument has no effect.
void Dosk_ClientEntity_Player::UseExternalControlObject(bool)
{
    SetPhysicsObjectType(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, false);
    // Read after SetPhysicsObjectType, which assigns m_pxPhysicsObject; a pointer taken before
    // that call could be out of date.
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr)
        return;
    pxBody->SetAxisConstraint(Orvan_Physics_Object::AXIS_CONSTRAINT_NO_ROTATION);
    pxBody->SetCollisionProxy(dbg_bUseSphereStack ? Orvan_Physics_Object::COLLISION_PROXY_SPHERE_STACK
                                                  : Orvan_Physics_Object::COLLISION_PROXY_BOX);
    pxBody->SetFriction(0.0f);
    pxBody->SetGravityScale(3.0f);
    pxBody->SetActorIsSuperSlidy(false);
    pxBody->SetActorDontPushActors(true);
    // Clears a single group bit and keeps the rest of the mask: 0x7 becomes 0x5, and 0x5 stays as
    // it is.
    pxBody->SetCollisionGroupsToCollideWith(pxBody->GetCollisionGroupsToCollideWith() & ~0x2u);
}

// Stores whatever body the change returns, so a pointer to the body held across this call must be
// fetched again. The settings made in UseExternalControlObject are not applied again here.
void Dosk_ClientEntity_Player::SetPhysicsObjectType(int iType, bool bKeepMomentum)
{
    m_pxPhysicsObject = Dosk_ChangeActorBodyType(m_pxPhysicsObject, iType, bKeepMomentum, GetGUID());
}

void Dosk_ClientEntity_Player::SetPhysicsObjectAxisConstraint(int iConstraint)
{
    if (m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetAxisConstraint(static_cast<Orvan_Physics_Object::AXIS_CONSTRAINT_ID>(iConstraint));
}

void Dosk_ClientEntity_Player::InitialiseFromUpdateMsg(const Orvan_Message* pxMessage)
{
    // Comes first so that the base class initialises a player whose body has already been set up.
    UseExternalControlObject(false);
    Dosk_ClientEntity_Actor::InitialiseFromUpdateMsg(pxMessage);
    // The payload must hold a big-endian quaternion in x, y, z, w order, 16 bytes in total.
    // Without it the player keeps its existing yaw and camera orientation.
    if (pxMessage == nullptr || !pxMessage->HasData(16))
        return;
    const u8* p = pxMessage->GetData();
    const float x = Orvan_BE_ReadF32(p), y = Orvan_BE_ReadF32(p + 4), z = Orvan_BE_ReadF32(p + 8),
                w = Orvan_BE_ReadF32(p + 12);
    // Extracts the rotation about y. With y = w = 0.7071 and x = z = 0, the arguments are 1 and 0,
    // and atan2 gives about 1.571, a quarter turn.
    const float fYaw = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    // One bad float in the payload makes the yaw not a number; returning here keeps it out of the
    // heading and the camera.
    if (!std::isfinite(fYaw))
        return;
    m_fYOrientation = fYaw;
    m_fMovementHeading = fYaw;
    SetDefaultCameraOrient(0.0f, fYaw, true);
}

// Derives yaw and movement heading from the new orientation, so that neither keeps its value from
// before the teleport.
void Dosk_ClientEntity_Player::TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    Dosk_ClientEntity_Actor::TeleportTo(xPosition, xOrientation);
    m_fYOrientation = Yaw(xOrientation);
    m_fMovementHeading = m_fYOrientation;
}

void Dosk_ClientEntity_Player::OnVisibilityChanged()
{
    // Any nonzero invisibility makes physics ignore the body, and zero brings it back.
    if (m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetIgnore(GetInvisibility() != 0);
    Dosk_ClientEntity_Actor::OnVisibilityChanged();
}

// Returns the GUID of the first of the two buddies that FindBuddyPointers looks up. NO_GUID comes
// back when nobody controls this player, when no live server entity shares its GUID, or when that
// buddy is null.
unsigned int Dosk_ClientEntity_Player::GetSecondaryDialogueGuid() const
{
    if (m_uOwnerGuid == NO_GUID)
        return NO_GUID;
    const Dosk_ServerEntity_Player* pxServer = Dosk_ServerEntity_Player::s_xList.FindLive(GetGUID());
    if (pxServer == nullptr)
        return NO_GUID;
    Dosk_ServerActor_NPC *pxSame = nullptr, *pxOther = nullptr;
    Dosk_ServerEntity_Player::FindBuddyPointers(pxServer, pxSame, pxOther);
    return pxSame != nullptr ? pxSame->GetGUID() : NO_GUID;
}

// Can be called repeatedly: a HUD already held is kept, and the destructor gives it back.
void Dosk_ClientEntity_Player::RegisterHUD()
{
    if (m_pxHUD == nullptr)
        m_pxHUD = static_cast<Dosk_Player_HUD*>(Dosk_HUD_System::RegisterHUD(this));
}

// Runs one frame in a fixed order: input, movement, animation, dynamics, posing, then attacks and
// effects. The early return for the ZUD mode skips even the command message, so normal input is
// not reported to the server while the mode lasts.
void Dosk_ClientEntity_Player::Update()
{
    // Set before the early return, so it marks a player that has been through Update at least once
    // in either path. SyncToBuddy won't copy a camera from a player without it.
    m_uRequestFlags |= REQUEST_UPDATED;
    if (m_pxHUD != nullptr)
        m_pxHUD->Update();
    if (s_uCurrentZUDPlayer != NO_GUID)
    {
        UpdateZUDCommandData();
        return;
    }
    UpdateCommandData();
    if (m_pxMovementSystem != nullptr)
        m_pxMovementSystem->Update();
    if (s_bShowPlayerStats)
        ShowStats();
    UpdateMotionAnims();
    UpdateAnimFlagEvents();
    // The model's timers run here, before the dynamics read the root speed
    // (the draw later in the frame finds them run).
    if (Orvan_Animation* pxAnimation = GetAnimation())
        pxAnimation->UpdateTimers(-1.0f, false);
    UpdateDynamics();
    UpdatePosing();
    // Runs before UpdateChargingPFX because that method reads the charge time set here; swapping
    // the two would delay the effect by a frame.
    UpdateRadialAttack();
    UpdateImmunityPFX();
    UpdateChargingPFX();
    if (m_uActorFlags & FLAG_EYELIDS)
        UpdateEyelids();
    if (m_uDialogueAnimControllerHash != 0)
        UpdateDialogue();
    if (s_bTeleportFriendlies)
        TeleportFriendlies();
    UpdateInvisibleToAI();
    const float dt = Orvan_Timers::s_fGameTime;
    // Both prevention timers count down and stop at exactly 0: with 0.05 left and frames of 0.033,
    // the values are 0.017 and then 0.
    if (m_fLedgeGrabPreventionTime > 0.0f)
        m_fLedgeGrabPreventionTime = std::max(0.0f, m_fLedgeGrabPreventionTime - dt);
    if (m_fJumpPreventionTime > 0.0f)
        m_fJumpPreventionTime = std::max(0.0f, m_fJumpPreventionTime - dt);
    // Sent last, so that the message describes the state after this frame's movement and attacks.
    MakeCommandMessageForServer();
}

void Dosk_ClientEntity_Player::ShowStats()
{
    // Health in whole points, so that its recharge logs a line a point.
    if (std::floor(m_fHealth) != std::floor(m_fShownHealth) || m_fPower != m_fShownPower)
    {
        m_fShownHealth = m_fHealth;
        m_fShownPower = m_fPower;
        Orvan_CommandConsole::Printf("Player %u health %.1f power %.1f", GetGUID(), m_fHealth, m_fPower);
    }
    // The target the lock-on holds, or the one it would take.
    const u32 uShown = m_uTargetGuid ^ (m_uLockedGuid != NO_GUID ? 0x80000000u : 0u);
    if (uShown != m_uShownTarget)
    {
        m_uShownTarget = uShown;
        Orvan_CommandConsole::Printf("Player %u target %u%s", GetGUID(), m_uTargetGuid,
                                     m_uLockedGuid != NO_GUID ? " locked" : "");
    }
    // The body's position is preferred, and the entity's own position serves when there is no
    // body.
    const Orvan_Vector_3 p = m_pxPhysicsObject != nullptr ? m_pxPhysicsObject->GetPosition() : GetCurrentPosition();
    const u32 uMove = GetCurrentMoveHash();
    if (uMove != m_uShownMove)
    {
        m_uShownMove = uMove;
        m_xShownPosition = p;
        Orvan_CommandConsole::Printf("Player %u move 0x%08X at (%.2f, %.2f, %.2f)", GetGUID(), uMove, p.x, p.y, p.z);
    }
    else if ((p - m_xShownPosition).LengthSquared() >= 0.25f)
    {
        // Where it has got to, for those who follow it on the way.
        m_xShownPosition = p;
        Orvan_CommandConsole::Printf("Player %u at (%.2f, %.2f, %.2f)", GetGUID(), p.x, p.y, p.z);
    }
}

// Turns the step by a quarter. Starting from (1, 0) it gives (0, -1), (-1, 0), (0, 1) and then (1,
// 0) again, so four calls close a square.
void Dosk_ClientEntity_Player::AdjustTeleportDeltas(float& rfDX, float& rfDZ)
{
    const float fDX = rfDX;
    rfDX = rfDZ;
    rfDZ = -fDX;
}

// Places the friendlies on growing square rings. The first ring has four legs of 2 steps and so 8
// places, the second has legs of 4 and 16 places. As x and z offsets from the player, the first
// ring begins (0, 1), (1, 1), (2, 1), (2, 0), and the second begins at (-1, 2).
void Dosk_ClientEntity_Player::TeleportFriendlies()
{
    // Cleared at once because the switch is shared: the first player to reach this does the
    // teleport, and it happens once per request.
    s_bTeleportFriendlies = false;
    const Orvan_Matrix_3x3& xOrientation = GetCurrentOrientation();
    // y points down: one unit up and one along +z.
    Orvan_Vector_3 xPoint = GetCurrentPosition() + Orvan_Vector_3(0.0f, -1.0f, 1.0f);
    float fDX = 1.0f, fDZ = 0.0f;
    int iLeg = 2, iStep = 0, iLegsDone = 0;
    auto Place = [&](Dosk_ServerActor_NPC* p) {
        // A destroyed entity returns before the point moves on, so it leaves no gap in the ring.
        if (p->IsDestroyed())
            return;
        p->TeleportTo(xPoint, xOrientation, true);
        xPoint.x += fDX;
        xPoint.z += fDZ;
        // The point has already moved on by now. At the end of a leg it sits on the corner where
        // the next leg starts, so the turn neither skips nor repeats a place.
        if (++iStep < iLeg)
            return;
        iStep = 0;
        AdjustTeleportDeltas(fDX, fDZ);
        if (++iLegsDone < 4)
            return;
        // Back at the ring's first corner: out to the next ring's corner, so
        // that no two friendlies share a place.
        iLegsDone = 0;
        xPoint.x -= 1.0f;
        xPoint.z += 1.0f;
        iLeg += 2;
    };
    // Buddies take the inner places and must be active; the mob follows without that condition.
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* p) {
        if (p->IsActive())
            Place(p);
    });
    Dosk_ServerActor_NPC::s_xMob.ForEach([&](Dosk_ServerActor_NPC* p) { Place(p); });
}

// Acts when the switch changes, not on every frame. Turning it on saves the server entity's
// allegiance and replaces it with 2; turning it off writes the saved value back and returns the
// store to -1. Without a live server entity nothing changes, and the next frame tries again.
void Dosk_ClientEntity_Player::UpdateInvisibleToAI()
{
    Dosk_ServerEntity_Actor* pxServer = Dosk_ServerEntity_Actor::s_xList.FindLive(GetGUID());
    if (pxServer == nullptr)
        return;
    if (s_bInvisibleToAI && s_iStoredAllegiance < 0)
    {
        s_iStoredAllegiance = static_cast<i32>(pxServer->GetAllegiance());
        pxServer->SetAllegiance(2u);
    }
    else if (!s_bInvisibleToAI && s_iStoredAllegiance > -1)
    {
        pxServer->SetAllegiance(static_cast<u32>(s_iStoredAllegiance));
        s_iStoredAllegiance = -1;
    }
}

// Brings the attached effect into line with what the server entity wants. The request flag records
// that the effect was attached, so it isn't attached again each frame, and a missing animation
// leaves the flag clear for a later attempt.
void Dosk_ClientEntity_Player::UpdateImmunityPFX()
{
    const Dosk_ServerEntity_Player* pxServer = Dosk_ServerEntity_Player::s_xList.FindLive(GetGUID());
    if (pxServer == nullptr)
        return;
    const bool bShow = pxServer->ShouldDisplayImmunityPFX();
    if (!(m_uRequestFlags & REQUEST_IMMUNITY_PFX) && bShow && GetAnimation() != nullptr)
    {
        AttachPFX(GetAnimation(), GetImmunityPFX(), IMMUNITY_PFX_ID);
        m_uRequestFlags |= REQUEST_IMMUNITY_PFX;
    }
    else if ((m_uRequestFlags & REQUEST_IMMUNITY_PFX) && !bShow)
    {
        DetachPFX(GetAnimation(), IMMUNITY_PFX_ID);
        m_uRequestFlags &= ~REQUEST_IMMUNITY_PFX;
    }
}

void Dosk_ClientEntity_Player::UpdateChargingPFX()
{
    // Waits for the same threshold as the charge sound, so a short press shows no effect. Losing
    // the power or entering an unsuitable move makes this false and takes the effect off again.
    const bool bCharging = m_fRadialChargeTime >= CHARGE_SOUND_TIME && CanCharge();
    if (!(m_uRequestFlags & REQUEST_CHARGING_PFX) && bCharging && GetAnimation() != nullptr)
    {
        AttachPFX(GetAnimation(), CHARGING_PFX, CHARGING_PFX_ID);
        m_uRequestFlags |= REQUEST_CHARGING_PFX;
    }
    else if ((m_uRequestFlags & REQUEST_CHARGING_PFX) && !bCharging)
    {
        DetachPFX(GetAnimation(), CHARGING_PFX_ID);
        m_uRequestFlags &= ~REQUEST_CHARGING_PFX;
    }
}

// Decides by move: having no current move allows the attack, and otherwise the move's hash must be
// among those listed. A new move that should allow charging has to be added to this list.
bool Dosk_ClientEntity_Player::IsRadialAttackAvailable() const
{
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    if (pxMove == nullptr)
        return true;
    const u32 uHash = pxMove->GetHash();
    return uHash == 0x6BF41327 || uHash == 0xE3F7C0C6 || uHash == 0xE62077B0 || uHash == 0xC2565348 ||
           uHash == 0xD88D6832;
}

bool Dosk_ClientEntity_Player::CanCharge() const
{
    return IsRadialAttackAvailable() && m_fPower >= m_afMetrics[METRIC_RADIAL_POWER];
}

// Advances the charge while it is requested and possible, playing one sound from CHARGE_SOUND_TIME
// and another from CHARGED_SOUND_TIME. The handles hold -1 when nothing is playing, which is what
// prevents a sound from being started again on each frame.
void Dosk_ClientEntity_Player::UpdateRadialAttack()
{
    if (!IsRadialChargingRequested() || !CanCharge())
    {
        // An interrupted charge starts again from zero; no part of it is kept for the next
        // attempt.
        m_fRadialChargeTime = 0.0f;
        if (m_iChargeSound != -1)
            Orvan_Sound_Event_System::Stop(m_iChargeSound);
        if (m_iChargedSound != -1)
            Orvan_Sound_Event_System::Stop(m_iChargedSound);
        m_iChargeSound = m_iChargedSound = -1;
        return;
    }
    m_fRadialChargeTime += Orvan_Timers::s_fGameTime;
    if (m_fRadialChargeTime >= CHARGED_SOUND_TIME)
    {
        // PlayEvent receives the address of the handle. If the event isn't found, the handle stays
        // at -1 and the lookup is repeated on the next frame.
        if (m_iChargedSound == -1)
            if (const Orvan_Sound_Event* pxEvent = FindSound(SOUND_CHARGED))
                Orvan_Sound_Event_System::PlayEvent(pxEvent, &m_iChargedSound, nullptr, 1.0f);
        // Stops the first sound once the second stage is reached, even if the second sound could
        // not be found.
        if (m_iChargeSound != -1)
        {
            Orvan_Sound_Event_System::Stop(m_iChargeSound);
            m_iChargeSound = -1;
        }
    }
    else if (m_fRadialChargeTime >= CHARGE_SOUND_TIME && m_iChargeSound == -1)
    {
        if (const Orvan_Sound_Event* pxEvent = FindSound(SOUND_CHARGE))
            Orvan_Sound_Event_System::PlayEvent(pxEvent, &m_iChargeSound, nullptr, 1.0f);
    }
}

// Allows a switch when neither a cutscene nor the fly camera has the view, the current move is
// absent or the melee idle, at least two players are live, and nobody is in the ZUD mode.
bool Dosk_ClientEntity_Player::CanSwitch() const
{
    if (Orvan_Render::GetCutsceneHasCameraControl() || s_bFlyCamera)
        return false;
    if (const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr)
        if (pxMove->GetHash() != Dosk_ServerEntity_Player::MOVE_MELEE_IDLE)
            return false;
    u32 uLive = 0;
    s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
        if (!p->IsDestroyed())
            ++uLive;
    });
    return uLive >= 2 && !IsAnyPlayerInZUDMode();
}

// Turning the mode on makes this player the single holder, and turning it off clears the shared
// GUID whichever instance asks.
void Dosk_ClientEntity_Player::SetInZUDMode(bool bOn)
{
    if (!bOn)
    {
        s_uCurrentZUDPlayer = NO_GUID;
        m_uRequestFlags &= ~REQUEST_DANCE_MODE;
        return;
    }
    Dosk_ClientEntity_Player* pxOther = nullptr;
    s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
        if (pxOther == nullptr && !p->IsDestroyed() && p != this && p->IsActive() && p->GetGUID() != GetGUID())
            pxOther = p;
    });
    // Must come before the assignment below: switching the other player off writes NO_GUID to the
    // shared variable and would wipe out the new holder.
    if (pxOther != nullptr)
        pxOther->SetInZUDMode(false);
    s_uCurrentZUDPlayer = GetGUID();
    m_uRequestFlags |= REQUEST_DANCE_MODE;
}

// Turns input into at most one interaction per frame, and just for the active player holding the
// mode. The x axis is tested before the y axis, so a diagonal push that crosses both thresholds
// gives the x result.
void Dosk_ClientEntity_Player::UpdateZUDCommandData()
{
    if (!(m_uRequestFlags & REQUEST_DANCE_MODE) || !IsActive())
        return;
    const Dosk_Player_ControlData* d = GetControlData();
    if (d == nullptr)
        return;
    const u32 b = d->m_uButtons2;
    u32 uInteraction = 0;
    // The stick counts on the frame it crosses 0.5: going from 0.3 to 0.6 triggers, while holding
    // 0.6 on the next frame does not. The button bits have no such comparison here and count
    // whenever they are set.
    if ((b & (1u << 25)) || (d->m_fMoveCopyX >= 0.5f && d->m_fPreviousMoveX < 0.5f))
        uInteraction = 21;
    else if ((b & (1u << 26)) || (d->m_fMoveCopyX <= -0.5f && d->m_fPreviousMoveX > -0.5f))
        uInteraction = 20;
    else if ((b & (1u << 28)) || (d->m_fMoveCopyY >= 0.5f && d->m_fPreviousMoveY < 0.5f))
        uInteraction = 22;
    else if ((b & (1u << 27)) || (d->m_fMoveCopyY <= -0.5f && d->m_fPreviousMoveY > -0.5f))
        uInteraction = 23;
    if (uInteraction != 0)
        Dosk_ServerEntity_InteractionTrigger::ClientTrigger(uInteraction);
}

// Prepares a player that is being activated: it takes over the view of another player, joins a
// conversation the buddy is in, and drops its old targets.
void Dosk_ClientEntity_Player::SyncToBuddy()
{
    s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
        // Accepts a live player of a different character type that has been updated at least once.
        // If several qualify, the last one visited sets the orientation.
        if (p == this || p->IsDestroyed() || p->GetCharacterType() == GetCharacterType() ||
            p->GetCharacterType() == WIBB_CHARACTER_TYPE || !(p->m_uRequestFlags & REQUEST_UPDATED))
            return;
        Orvan_Matrix_3x3 xOrientation;
        if (!p->GetCameraOrientation(xOrientation))
            return;
        Orvan_Euler_3 xAngles(0.0f, 0.0f, 0.0f);
        xAngles.FromMatrix(xOrientation);
        SetDefaultCameraOrient(xAngles.x, xAngles.y, true);
    });
    const Dosk_ServerActor_NPC* pxBuddy = nullptr;
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* p) {
        if (pxBuddy == nullptr && !p->IsDestroyed() && p->IsActive())
            pxBuddy = p;
    });
    // When the buddy's client entity has a dialogue animation running, this player starts its own
    // talk animation and stores the controller's id. Update calls UpdateDialogue from then on,
    // because the stored hash is no longer 0.
    if (pxBuddy != nullptr)
        if (const Dosk_ClientEntity_Actor* pxClient = Dosk_ClientEntity_Actor::s_xList.FindLive(pxBuddy->GetGUID()))
            if (pxClient->GetDialogueAnimControllerHash() != 0)
                if (Orvan_AnimationController_Animation* pxController =
                        PlayAnim(ANIM_TALK, 0x10008, 0.2f, false, 16, true, false, -1.0f, true, -1.0f, -1.0f, -1.0f, false))
                {
                    m_uDialogueAnimControllerHash = pxController->GetID();
                    m_uRequestFlags |= REQUEST_DIALOGUE_TAKEN_OVER;
                }
    // Targets picked before activation may be out of date, so melee, aim and lock-on all start
    // empty.
    m_uMeleeTargetGuid = m_uTargetGuid = m_uLockedGuid = NO_GUID;
    if (GetHealth() < 0.01f)
        Dosk_SendMoveStart(GetGUID(), MOVE_KNOCKDOWN_DAZED, true);
}

// Tests this player's collision box, enlarged and moved by the offset, against one other box: that
// of the first active buddy with a body, or failing that another active player's. Returns false
// when either box is missing.
bool Dosk_ClientEntity_Player::DoesBoxIntersectWithBuddy(const Orvan_Vector_3& xOffset, bool bRelative, float fGrow,
                                                         float fGrowY) const
{
    Orvan_Bounding_Box xOwn;
    if (!Dosk_GetCollisionBoxAt(m_pxPhysicsObject, GetCurrentPosition(), xOwn))
        return false;
    // Growth is added on both sides, so 0.5 widens the box by 1 in x and in z. Zero and negative
    // values are ignored and can't shrink it.
    if (fGrow > 0.0f)
    {
        xOwn.fMinX -= fGrow;
        xOwn.fMaxX += fGrow;
        xOwn.fMinZ -= fGrow;
        xOwn.fMaxZ += fGrow;
    }
    if (fGrowY > 0.0f)
    {
        xOwn.fMinY -= fGrowY;
        xOwn.fMaxY += fGrowY;
    }
    // A relative offset is turned by the player's orientation first, but the box itself stays
    // aligned with the world axes.
    const Orvan_Vector_3 d = bRelative ? GetCurrentOrientation() * xOffset : xOffset;
    xOwn.fMinX += d.x;
    xOwn.fMaxX += d.x;
    xOwn.fMinY += d.y;
    xOwn.fMaxY += d.y;
    xOwn.fMinZ += d.z;
    xOwn.fMaxZ += d.z;
    bool bHave = false;
    Orvan_Bounding_Box xOther;
    Dosk_ServerActor_NPC::s_xBuddies.ForEach([&](Dosk_ServerActor_NPC* p) {
        if (!bHave && !p->IsDestroyed() && p->IsActive() && p->GetPhysicsObject() != nullptr)
        {
            xOther = p->GetPhysicsObject()->GetBoundingBox();
            bHave = true;
        }
    });
    // Other players are searched just when no buddy gave a box, so an overlap with a second player
    // goes unreported while a buddy is present.
    if (!bHave)
        s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
            if (!bHave && p != this && !p->IsDestroyed() && p->IsActive())
                bHave = Dosk_GetCollisionBoxAt(p->m_pxPhysicsObject, p->GetCurrentPosition(), xOther);
        });
    // The boxes overlap when their ranges meet on all three axes. The comparisons include
    // equality, so ranges 0 to 1 and 1 to 2 count as touching.
    return bHave && xOwn.fMinX <= xOther.fMaxX && xOther.fMinX <= xOwn.fMaxX && xOwn.fMinY <= xOther.fMaxY &&
           xOther.fMinY <= xOwn.fMaxY && xOwn.fMinZ <= xOther.fMaxZ && xOther.fMinZ <= xOwn.fMaxZ;
}

// Takes the new owner's GUID, or NO_GUID when control is given up. The lost-control sound plays if
// there was an owner before, which includes a direct change from one player to another.
void Dosk_ClientEntity_Player::HandleControlChange(u32 uOwner)
{
    if (uOwner == NO_GUID && m_pxThoughtBubble != nullptr)
        m_pxThoughtBubble->SetState(Dosk_ThoughtBubble::STATE_OFF, GetGUID());
    if (uOwner != m_uOwnerGuid)
    {
        if (m_uOwnerGuid != NO_GUID)
            if (const Orvan_Sound_Event* pxEvent = FindSound(SOUND_CONTROL_LOST))
                Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f);
        m_uOwnerGuid = uOwner;
        // The camera index belongs to the owner, so UpdateCamera has to look it up again.
        m_bRefreshCameraIndex = true;
    }
    // Stands outside the change test, so a message repeating the present owner registers the
    // console variables again, for instance after MSG_DEACTIVATE removed them.
    if (uOwner == NO_GUID)
        RemoveActivePlayerCommands();
    else
        AddActivePlayerCommands(uOwner);
}

// Decodes three big-endian floats and a flag word, so the caller must have checked for 16 bytes.
// On false the output is untouched; on true the body is known to exist, which HandleImpulse relies
// on.
bool Dosk_ClientEntity_Player::ReadImpulse(const Orvan_Message* pxMessage, Orvan_Vector_3& rxImpulse)
{
    Orvan_Physics_Object* pxBody = m_pxPhysicsObject;
    if (pxBody == nullptr || (pxBody->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_ACTOR &&
                              pxBody->GetType() != ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC))
        return false;
    const u8* p = pxMessage->GetData();
    Orvan_Vector_3 xImpulse(Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8));
    const u32 uFlags = Orvan_BE_ReadU32(p + 12);
    // An impulse that is not a number pushes nothing.
    if (!std::isfinite(xImpulse.x) || !std::isfinite(xImpulse.y) || !std::isfinite(xImpulse.z))
        return false;
    // Stops the body before the new impulse is applied, so the push replaces the existing motion
    // instead of adding to it.
    if (uFlags & 0x80000000u)
        pxBody->ZeroMomentum();
    // Scales by the inverse mass before the length limit, so the limit applies to the scaled
    // vector.
    if (uFlags & 0x40000000u)
        xImpulse = xImpulse * pxBody->GetInvMass(true);
    const float fLength = xImpulse.Length();
    // Limits the length to 100 and keeps the direction: (300, 0, 400) has length 500, is scaled by
    // 0.2 and becomes (60, 0, 80).
    if (fLength > 100.0f)
        xImpulse = xImpulse * (100.0f / fLength);
    rxImpulse = xImpulse;
    return true;
}

void Dosk_ClientEntity_Player::HandleImpulse(const Orvan_Message* pxMessage)
{
    Orvan_Vector_3 xImpulse;
    if (ReadImpulse(pxMessage, xImpulse))
        m_pxPhysicsObject->ApplyImpulse(xImpulse, true);
}

void Dosk_ClientEntity_Player::ApplyClientUpdate(const Dosk_Message_Actor_ClientUpdate& rxActor, float fTime,
                                                 u32 eOldAllegiance)
{
    // The server places the body once; then the client owns its place.
    const bool bFirst = (m_uRequestFlags & REQUEST_FIRST_UPDATE_APPLIED) == 0;
    ProcessClientUpdate(rxActor.xPhysicalObject, fTime, bFirst);
    if (bFirst && m_pxPhysicsObject != nullptr)
    {
        // The base class's position and orientation, just set by the first update, are copied to
        // the body so that both start from the same place.
        m_pxPhysicsObject->SetPosition(Orvan_Entity_Renderable::GetCurrentPosition());
        m_pxPhysicsObject->SetOrientation(Orvan_Entity_Renderable::GetCurrentOrientation());
    }
    m_uRequestFlags |= REQUEST_FIRST_UPDATE_APPLIED;
    // Targetability is touched on a change of allegiance alone, so a setting made elsewhere
    // survives ordinary updates. Values 3 and 4 make the player targetable.
    if (m_eAllegiance != eOldAllegiance)
        SetTargetable(m_eAllegiance == 3 || m_eAllegiance == 4);
}

// Returns true when the message has been dealt with, which includes most messages dropped for
// being too short. Types not listed go to the base class.
bool Dosk_ClientEntity_Player::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    const u8* p = pxMessage->GetData();
    switch (pxMessage->uType)
    {
    case MSG_ACTIVATE:
        // A player without health ignores activation and deactivation, but the message still
        // counts as handled and doesn't reach the base class.
        if (GetHealth() <= 0.0f)
            return true;
        if (GetGUID() != WIBB_ENTITY_GUID)
            ResetAnimations(true);
        SyncToBuddy();
        return Dosk_ClientEntity_Actor::HandleMessage(pxMessage);
    case MSG_DEACTIVATE:
        if (GetHealth() <= 0.0f)
            return true;
        UpdateImmunityPFX();
        UpdateChargingPFX();
        RemoveActivePlayerCommands();
        return Dosk_ClientEntity_Actor::HandleMessage(pxMessage);
    case MSG_CLIENT_UPDATE:
    {
        // An update shorter than the player's is ignored.
        if (!pxMessage->HasData(Dosk_Message_Player_ClientUpdate::SIZE))
            return true;
        // Saved before the update is unpacked into this player, so that ApplyClientUpdate can
        // compare the old allegiance with the new one.
        const u32 eOldAllegiance = m_eAllegiance;
        Dosk_Message_Player_ClientUpdate xUpdate;
        xUpdate.Read(p);
        xUpdate.Extract_Player(this, pxMessage->fTime);
        ApplyClientUpdate(xUpdate.xActor, pxMessage->fTime, eOldAllegiance);
        return true;
    }
    case MSG_TELEPORT:
    {
        // The running move is aborted before the base class moves the player, so it doesn't carry
        // on from the new place.
        if (m_pxMovementSystem != nullptr && m_pxMovementSystem->GetCurrentMove() != nullptr)
            m_pxMovementSystem->AbortCurrentMove(true);
        const bool bTaken = Dosk_ClientEntity_Actor::HandleMessage(pxMessage);
        // The rotation is a quaternion in bytes 12 to 27. It turns the default camera to face the
        // new way, and is skipped if the message is shorter or the yaw isn't finite.
        if (pxMessage->HasData(28))
        {
            Orvan_Quat xRotation(Orvan_BE_ReadF32(p + 12), Orvan_BE_ReadF32(p + 16), Orvan_BE_ReadF32(p + 20),
                                 Orvan_BE_ReadF32(p + 24));
            Orvan_Matrix_3x3 xOrientation;
            xRotation.ToMatrix(xOrientation);
            const float fYaw = Yaw(xOrientation);
            if (std::isfinite(fYaw))
                SetDefaultCameraOrient(0.0f, fYaw, true);
        }
        return bTaken || true;
    }
    case MSG_THOUGHT_BUBBLE:
        if (pxMessage->HasData(8))
        {
            // The first byte is the on or off state and the image index starts at byte 4; the
            // three bytes between are not read.
            SetRequestFlags(REQUEST_THOUGHT_BUBBLE_WANTED, p[0] != 0);
            m_iThoughtBubbleImage = static_cast<i32>(Orvan_BE_ReadU32(p + 4));
            UpdateThoughtBubble();
        }
        return true;
    case MSG_DANCE_MODE:
        SetInZUDMode(true);
        return true;
    case MSG_CONTROL_CHANGE:
        if (pxMessage->HasData(4))
            HandleControlChange(Orvan_BE_ReadU32(p));
        return true;
    case MSG_IMPULSE:
        // Unlike the other short messages here, a short impulse is reported as not handled.
        if (!pxMessage->HasData(16))
            return false;
        HandleImpulse(pxMessage);
        return true;
    case MSG_CAMERA_DETACH:
        DetachCamera(true);
        return true;
    case MSG_COLLECTIBLE:
        // Two big-endian words: the first selects the kind of collectible and the second its
        // index. The result goes to profile 0 whichever player received the message, and unknown
        // kinds are ignored.
        if (pxMessage->HasData(8))
            if (Dosk_PlayerProfile* pxProfile = Dosk_Settings::GetPlayerProfile(0))
            {
                const u32 uIndex = Orvan_BE_ReadU32(p + 4);
                switch (Orvan_BE_ReadU32(p))
                {
                case 19: pxProfile->SetPimmCollected(uIndex, true); break;
                case 20: pxProfile->SetDorbCollected(uIndex, true); break;
                case 21: pxProfile->SetYelaCollected(uIndex, true); break;
                case 22: pxProfile->SetTruneCollected(uIndex, true); break;
                default: break;
                }
            }
        return true;
    default:
        return Dosk_ClientEntity_Actor::HandleMessage(pxMessage);
    }
}

// Positions the bubble on screen for this frame, or turns it off when the player is inactive or no
// bubble is wanted.
void Dosk_ClientEntity_Player::UpdateThoughtBubble()
{
    if (Dosk_Settings::IsVelaMoment() || m_pxThoughtBubble == nullptr)
        return;
    m_pxThoughtBubble->SetBubbleTextureIndex(m_iThoughtBubbleImage, m_uOwnerGuid);
    if (!IsActive() || !(m_uRequestFlags & REQUEST_THOUGHT_BUBBLE_WANTED))
    {
        m_pxThoughtBubble->SetState(Dosk_ThoughtBubble::STATE_OFF, m_uOwnerGuid);
        return;
    }
    if (IsDestroyed())
        return;
    // Placed in the player's own view.
    if (m_pxGameCamera != nullptr)
    {
        // The projection below reads the current camera, so this player's has to be selected
        // first. It stays selected afterwards, which matters to code that runs next.
        Orvan_Camera::SetCameraIndex(m_pxGameCamera->GetCameraIndex());
        Orvan_Render::ApplyCameraSettings();
    }
    Orvan_Vector_2 xSource(0.0f, 0.0f);
    float fDistance = 1.0f;
    const bool bOnScreen = GetThoughtBubbleSourceScreenPosition(xSource, fDistance);
    const Orvan_ViewingArea& a = Orvan_Camera::s_pxCurrentCamera->m_xViewingArea;
    // A view that doesn't start at the left edge gets a small shift to the right: a width of 0.5
    // on a 1280 wide viewport gives 0.5 * 1280 / 32 = 20.
    if (a.m_fLeft > 0.0f)
        xSource.x += a.m_fWidth * static_cast<float>(Orvan_Viewport::Width) / 32.0f;
    m_pxThoughtBubble->SetRender(bOnScreen, m_uOwnerGuid);
    m_pxThoughtBubble->Update(xSource, m_uOwnerGuid, Orvan_Timers::s_fGameTime);
}

bool Dosk_ClientEntity_Player::CanShowThoughtBubble()
{
    return !Orvan_Render::GetCutsceneHasCameraControl() && Dosk_Player_HUD::s_uNumActiveClicheInterrupts == 0 &&
           Dosk_Player_HUD::s_uNumActiveCollectibleInterrupts == 0 && Dosk_Player_HUD::s_uNumActivePowerupInterrupts == 0;
}

void Dosk_ClientEntity_Player::Render()
{
    if (m_pxThoughtBubble != nullptr && (m_uRequestFlags & REQUEST_THOUGHT_BUBBLE_ENABLED))
    {
        UpdateThoughtBubble();
        // The pause menu hides them for as long as it is up.
        Dosk_ThoughtBubble::s_bHidden = !CanShowThoughtBubble() || Dosk_Menus::IsPauseMenuOn();
        m_pxThoughtBubble->Render(m_uOwnerGuid);
    }
    Dosk_ClientEntity_Actor::Render();
}

// Looks up the jump moves in the movement system, so that must exist first; without it the flinch
// sounds aren't set either. A move that is missing or of another type is passed over by the
// dynamic_cast.
void Dosk_ClientEntity_Player::SetMoveSounds(u32 uJump, u32 uInAirJump, u32 uFlinch)
{
    Dosk_Movement_System* S = m_pxMovementSystem;
    if (S == nullptr)
        return;
    if (auto* pxStart = dynamic_cast<Dosk_Move_StartJump*>(S->GetMove(Dosk_Move_StartJump::HASH)))
        pxStart->m_pxJumpSoundEvent = FindSound(uJump);
    if (auto* pxInAir = dynamic_cast<Dosk_Move_InAirJump*>(S->GetMove(Dosk_Move_InAirJump::HASH)))
        pxInAir->m_pxJumpSoundEvent = FindSound(uInAirJump);
    SetFlinchSounds(uFlinch);
}

// Reports that there is no offset and leaves the output vector untouched.
bool Dosk_ClientEntity_Player::GetLedgeHandOffset(Orvan_Vector_3&, bool) const { return false; }

bool Dosk_ClientEntity_Player::GetThoughtBubbleSourceScreenPosition(Orvan_Vector_2& rxPosition, float& rfDistance)
{
    // Defaults are written first, so the outputs hold defined values even when no point can be
    // found.
    rxPosition = Orvan_Vector_2(0.0f, 0.0f);
    rfDistance = 1.0f;
    // Above the top of the model's box.
    const Orvan_Animation* pxAnimation = GetAnimation();
    const Orvan_Hierarchy_Skin* pxSkin = pxAnimation != nullptr ? pxAnimation->GetSkin() : nullptr;
    if (pxSkin == nullptr)
        return false;
    const Orvan_Bounding_Box& b = pxSkin->GetCollisionBB();
    // y points down, so the smallest y is the top of the box and subtracting 0.3 goes higher. A
    // top at -1.8 puts the source at -2.1, centred on the box in x and z.
    return ProjectThoughtBubbleSource(
        GetCurrentPosition() + Orvan_Vector_3(0.5f * (b.fMinX + b.fMaxX), b.fMinY - 0.3f, 0.5f * (b.fMinZ + b.fMaxZ)),
        rxPosition, rfDistance);
}

// Projects a world point to the screen and fails when it lies behind the camera or outside the
// view. The point is taken by value because the projection overwrites it with screen coordinates.
bool Dosk_ClientEntity_Player::ProjectThoughtBubbleSource(Orvan_Vector_3 xPoint, Orvan_Vector_2& rxPosition,
                                                          float& rfDistance) const
{
    const Orvan_Vector_3 xToPoint = xPoint - Orvan_Camera::GetPosition();
    const Orvan_Matrix_3x3& M = Orvan_Camera::GetOrientation();
    // The dot product with the camera's forward column gives the depth; side and up use the other
    // two columns in the same way.
    const float fDepth = xToPoint.x * M[2] + xToPoint.y * M[5] + xToPoint.z * M[8];
    // Written as a negated comparison so that a depth that isn't a number fails as well. The 0.01
    // tolerates a point just behind the camera plane.
    if (!(fDepth + 0.01f >= 0.0f))
        return false;
    const float fSide = xToPoint.x * M[0] + xToPoint.y * M[3] + xToPoint.z * M[6];
    const float fUp = xToPoint.x * M[1] + xToPoint.y * M[4] + xToPoint.z * M[7];
    const Orvan_CameraData& c = *Orvan_Camera::s_pxCurrentCamera;
    // At depth d the view reaches d times the tangent of half the angle to each side: at depth 10
    // with a tangent of 0.5, a sideways offset of up to 5 is visible.
    if (!(std::fabs(fSide) <= fDepth * c.m_fTanHalfHorizontalFOV && std::fabs(fUp) <= fDepth * c.m_fTanHalfVerticalFOV) ||
        !Orvan_Camera::ProjectWorldCoordsToScreenSpace(xPoint, true))
        return false;
    rxPosition = Orvan_Vector_2(xPoint.x, xPoint.y);
    // The distance is measured to the player's position and not to the raised source point.
    rfDistance = (GetCurrentPosition() - Orvan_Camera::GetPosition()).Length();
    return true;
}

bool Dosk_ClientEntity_Player::IsMeleeing() const
{
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    return pxMove != nullptr && pxMove->IsMeleeMove();
}

// Strafing applies while locked on, during a melee move that has a target, or in a move that isn't
// velocity based. With no lock and no current move the answer is false.
bool Dosk_ClientEntity_Player::IsStrafing() const
{
    if (m_uLockedGuid != NO_GUID || (IsMeleeing() && m_uMeleeTargetGuid != NO_GUID))
        return true;
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    return pxMove != nullptr && !pxMove->IsVelocityBased();
}

void Dosk_ClientEntity_Player::UpdateJumpRequest(const Dosk_Player_ControlData* pxData)
{
    // Both flags are rebuilt on every call, so a request lasts no longer than the button is
    // reported. Missing control data clears them too.
    m_uActorFlags &= ~(FLAG_JUMP_REQUESTED | FLAG_SECOND_JUMP_REQUESTED);
    if (pxData == nullptr || !(pxData->m_uButtons & Dosk_Player::BUTTON_JUMP))
        return;
    m_uActorFlags |= FLAG_JUMP_REQUESTED;
    // A jump count of 1 means one jump has been made, so the same press also asks for the second.
    if (m_uJumpCount == 1)
        m_uActorFlags |= FLAG_SECOND_JUMP_REQUESTED;
}

bool Dosk_ClientEntity_Player::ClampRotationSpeed(float& rfAngle, float fTarget, float fRatePerSecond,
                                                  float* pfDifference) const
{
    constexpr float PI = 3.14159265358979f;
    float d = std::fmod(fTarget - rfAngle, 2.0f * PI);
    // Brings the difference into the range from -PI up to but not including PI, so an exact half
    // turn is taken in the negative direction.
    if (d < -PI)
        d += 2.0f * PI;
    else if (d >= PI)
        d -= 2.0f * PI;
    // Gives the whole remaining difference before this frame's step, with its sign.
    if (pfDifference != nullptr)
        *pfDifference = d;
    const float fStep = fRatePerSecond * Orvan_Timers::s_fGameTime;
    if (std::fabs(d) > fStep)
    {
        rfAngle += d > 0.0f ? fStep : -fStep;
        return true;
    }
    // Assigns the target itself rather than adding the rest, which ends the turn exactly and drops
    // any extra full turn left in rfAngle.
    rfAngle = fTarget;
    return false;
}

// Stores a direction to be used in place of the air control input. The wait flag is written on
// each call, so an earlier request to wait doesn't carry over.
void Dosk_ClientEntity_Player::SetAirbourneControlOverride(const Orvan_Vector_2& xDirection, bool bWaitForRelease)
{
    m_xAirbourneControlOverride = xDirection;
    m_uRequestFlags |= REQUEST_AIRBORNE_OVERRIDE;
    SetRequestFlags(REQUEST_OVERRIDE_WAITS, bWaitForRelease);
}

// Pass null to ask just whether an override is set. The output is left alone when there is none.
bool Dosk_ClientEntity_Player::GetAirbourneControlOverride(Orvan_Vector_2* pxOut) const
{
    const bool bSet = (m_uRequestFlags & REQUEST_AIRBORNE_OVERRIDE) != 0;
    if (bSet && pxOut != nullptr)
        *pxOut = m_xAirbourneControlOverride;
    return bSet;
}
