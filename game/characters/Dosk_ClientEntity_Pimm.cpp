/*
 * Runs one playable character on the client: it builds the character's graph of moves, turns
 * buttons into move requests and projectile messages, and hangs extra models and effects on the
 * body. Update runs the shared player update first, then ages the hero form, refreshes the grapple
 * target and takes off a dismissed wire grab. UpdateCommandData starts a draw or a shot of the
 * slingshot, and UpdateMotionAnims moves its state on once the model's current controller has
 * ended. The hung models are owned here, so their pointers, the slingshot state and the bits of
 * m_uPimmFlags have to change together. Controllers, beams and attractors are kept by id or hash
 * and looked up again at use.
 */
#include "game/characters/Dosk_ClientEntity_Pimm.h"

#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_Beam_System.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/actors/Dosk_Player_Ledge_Moves.h"
#include "game/characters/Dosk_ClientEntity_PimmRing.h"
#include "game/characters/Dosk_Pimm_Grapple_Moves.h"
#include "game/characters/Dosk_Pimm_Message.h"
#include "game/characters/Dosk_Pimm_Moves.h"
#include "game/characters/Dosk_Pimm_WallClimb_Moves.h"
#include "game/characters/Dosk_Pimm_WireGrab_Moves.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/render/Dosk_PFX_Effect.h"

#include <cmath>
#include <new>

// Statics of one translation unit are constructed in the order of their definitions and destroyed
// in reverse. Standing here, this object exists before s_xList and the beam template below it and
// outlives them both, so keep it above them.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Pimm> Dosk_ClientEntity_Pimm::s_xList(4);
const u32 Dosk_ClientEntity_Pimm::uFLAK_HIT_PFX_TEMPLATE = Orvan_GetHashID("pwings_flakburst_01_E");
// The type GetAmmoType starts from. A non-zero entry in m_auAmmo overrides it, and so does a
// slingshot level above 1 when it is 0.
int Dosk_ClientEntity_Pimm::s_iAmmoType = 0;
// GetSlingshotDamage picks one of these four. The Slingshot pair applies up to slingshot level 1
// and the Slingor pair above it, and the Special value of a pair goes to ammo types above 1. With
// these defaults, type 5 deals 80 at level 1 and 120 at level 2.
float Dosk_ClientEntity_Pimm::s_fSlingshotDamage = 40.0f;
float Dosk_ClientEntity_Pimm::s_fSlingorDamage = 60.0f;
float Dosk_ClientEntity_Pimm::s_fSlingshotSpecialDamage = 80.0f;
float Dosk_ClientEntity_Pimm::s_fSlingorSpecialDamage = 120.0f;

namespace
{
// The grapple line: 0.1 wide all along, white and opaque.
Orvan_Beam_Template MakeGrappleBeamTemplate()
{
    Orvan_Beam_Template x;
    x.m_fStartRadius = 0.1f;
    x.m_fEndRadius = 0.1f;
    x.m_uTileHash = 0xF6DE6152u;
    // The constructor tests for this -1 and hands the template to SetupTemplates for as long as it
    // stands, so a later entity tries again if an earlier one left it unchanged.
    x.m_iTileHandle = -1;
    const Orvan_RGBA xWhite{1.0f, 1.0f, 1.0f, 1.0f};
    x.m_xNearStart = x.m_xFarStart = x.m_xNearEnd = x.m_xFarEnd = xWhite;
    return x;
}
Orvan_Beam_Template g_xGrappleBeamTemplate = MakeGrappleBeamTemplate();

constexpr float PI = 3.14159265358979f;
constexpr u32 RADIAL_PFX_ATTACH_FLAGS = 128;
constexpr u32 MODEL_CONTROLLER_FLAGS = 9;
constexpr u32 MODEL_GROUP_FLAGS = 16;
constexpr float MODEL_TWEEN = 0.2f;
constexpr float SLOW_SPEED = 0.9f;
constexpr u32 PFX_ATTACH_TO_MODEL = 0x80000000u;
// The models that take the hero texture with the body: those hung at its
// two texture markers under these ids.
constexpr int TEXTURED_IDS[] = {50000, 50001, 50002, 50003, 50004, 50005, 50006, 50007};
const Orvan_Matrix_3x3 IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
// Radians, with x the pitch and y the yaw, as GetAimEuler fills them. The aim may turn 20 degrees
// either way in pitch and 80 in yaw. The head may turn 90 in yaw, and 30 instead of 20 on the
// negative side of pitch.
const Orvan_Vector_3 POSE_AIM_HIGH(0.34906587f, 1.3962634f, 0.0f);
const Orvan_Vector_3 POSE_AIM_LOW(-0.34906587f, -1.3962634f, 0.0f);
const Orvan_Vector_3 POSE_HEAD_HIGH(0.34906587f, 1.5707964f, 0.0f);
const Orvan_Vector_3 POSE_HEAD_LOW(-0.5235988f, -1.5707964f, 0.0f);

// Rejects both 0 and NO_ANIM, so a caller can start its variable at NO_ANIM and test it once, even
// on a path where no table was asked.
bool ValidAnimHash(u32 uHash) { return uHash != 0 && uHash != Dosk_ClientEntity_Actor::NO_ANIM; }
// A play flag the cape never takes from the body's call.
constexpr u32 CAPE_CLEARED_FLAG = 0x01000000u;

// Moves x toward the goal by at most the step.
float Approach(float x, float fGoal, float fStep)
{
    // The clamp stops an overshoot: from 0.70 toward 0.75 with a step of 0.1 the result is 0.75,
    // not 0.80. When x already equals the goal, the second return gives the goal back unchanged.
    if (x < fGoal)
        return std::fmin(x + fStep, fGoal);
    return std::fmax(x - fStep, fGoal);
}

void PlaySoundAt(u32 uHash, const Orvan_Vector_3& xPosition)
{
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xPosition, 1.0f);
}

// Accepts a null model and an id under which nothing hangs. RemoveVigiloPFXAttachments depends on
// this, because the cape model may be null while the body still has its trails.
void RemoveAttachment(Orvan_Animation* pxModel, int iID)
{
    if (pxModel == nullptr)
        return;
    if (Orvan_AnimationAttachment* pxAttachment = pxModel->GetAttachmentByID(iID))
        pxAttachment->UnlinkAttachment(true);
}

// An effect of the template hung at a marker of the model under an id.
void AttachEffect(Orvan_Animation* pxModel, u32 uTemplate, u32 uFlags, u32 uMarker, int iID)
{
    if (pxModel == nullptr)
        return;
    // The flags are cut to 16 bits here, so a flag above bit 15 would be lost. The id is given
    // once the link has succeeded, and it is what RemoveAttachment and UpdateVigiloCapePFX search
    // by later.
    auto* pxAttachment = new (std::nothrow) Orvan_AnimationAttachment_PFX(uTemplate, static_cast<unsigned short>(uFlags));
    if (pxAttachment != nullptr && pxAttachment->LinkAttachment(pxModel, uMarker, true))
        pxAttachment->SetID(iID);
}
} // namespace

void Dosk_ClientEntity_Pimm::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    const OCC::REMOVE r = OCC::REMOVE_AT_RESET;
    // The upper bound keeps the variable a valid index into m_auAmmo. GetAmmoType checks the range
    // again before it uses the value.
    OCC::AddVar(u"Player.Pimm.AmmoType", &s_iAmmoType, 0, static_cast<int>(AMMO_TYPES) - 1, r, 0);
    OCC::AddVar(u"Player.Pimm.SlingshotDamage", &s_fSlingshotDamage, 0.0f, 999.0f, r, 0);
    OCC::AddVar(u"Player.Pimm.SlingshotDamageL2", &s_fSlingorDamage, 0.0f, 999.0f, r, 0);
    OCC::AddVar(u"Player.Pimm.SpecialAmmoDamage", &s_fSlingshotSpecialDamage, 0.0f, 999.0f, r, 0);
    OCC::AddVar(u"Player.Pimm.SpecialAmmoDamageL2", &s_fSlingorSpecialDamage, 0.0f, 999.0f, r, 0);
}

Dosk_ClientEntity_Pimm::Dosk_ClientEntity_Pimm()
{
    SetClassification(CLASS_ID);
    // Has to come before SetupMoves, which registers the moves with this system. If the allocation
    // fails, SetupMoves returns at once and CurrentMove reports no move, so callers have to allow
    // for a null move.
    m_pxMovementSystem = new (std::nothrow) Dosk_Movement_System(this);
    SetupMoves();
    s_xList.Insert(this);
    RegisterHUD();
    if (g_xGrappleBeamTemplate.m_iTileHandle == -1)
        Orvan_Beam_System::SetupTemplates(&g_xGrappleBeamTemplate, 1);
}

Dosk_ClientEntity_Pimm::~Dosk_ClientEntity_Pimm()
{
    s_xList.Remove(this);
    // HangModel made these models with new and the body merely links them, so they are released
    // here. DropModel needs the body to unlink them, which means this has to happen before the
    // base class destructor runs. The beam lives in the beam system's pool and would outlast the
    // entity without the last call.
    DropModel(m_pxCapeModel);
    DropModel(m_pxHeroModel);
    DropModel(m_pxWireGrabModel);
    DropModel(m_pxSlingshotModel);
    DestroyGrappleBeam();
}

Dosk_ClientEntity_Pimm* Dosk_ClientEntity_Pimm::Create(const Orvan_Message* pxMessage)
{
    // Logged before the allocation, so a creation that fails is on record too. A null message is
    // logged as sender 999 and classification 0.
    Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_Pimm::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    Dosk_ClientEntity_Pimm* pxPimm = new (std::nothrow) Dosk_ClientEntity_Pimm();
    if (pxPimm != nullptr)
        pxPimm->InitialiseFromUpdateMsg(pxMessage);
    return pxPimm;
}

// ---------------------------------------------------------------------------
// The move graph

namespace
{
// Successor lists by move hash, first tried first.
struct Successors
{
    u32 uMove;
    // An initializer_list does not own its elements. These stay valid because each list is written
    // inside the initialiser of the static table, which gives its backing array the table's
    // lifetime. A Successors built inside a function and returned from it would point at dead
    // storage.
    std::initializer_list<u32> xNext;
};
// Moves whose class is at hand take their value from the class's HASH. The literal values have to
// equal the hashes the common moves are registered under, because SetupMoves finds both kinds
// through GetMove.
enum : u32
{
    START_JUMP = 0x1B5B7F1A, LAND = 0x0626BC21, SMALL_FALL = 0x8AD4A49A, FALLING = 0x98226C91, IN_AIR_JUMP = 0xD1F04F3D,
    FLUNG = 0xE366DA00, EXIT_JUMP = 0xB11B70EF, JUMP_ATTACK = 0x7B7DE75E, PUNCH = 0xE3F7C0C6,
    RADIAL_ATTACK = 0x3BC33800, MELEE_IDLE = 0x6BF41327, POLE_ENTER_BOTTOM = 0xD12205E3, POLE_ENTER_JUMP = 0x1EDDEDE6,
    LADDER_ENTER = 0x21B9C33D, LADDER_ENTER_TOP = 0x71E69907, LADDER_ENTER_JUMP = 0xCAE812BC,
    LADDER_SLIDE_DOWN = 0x6C0D3338, LEDGE_ENTER_TOP = 0x8DE3D23E, LEDGE_ENTER_JUMP = 0x2E920065,
    LEDGE_REST = 0xD3B98B15, LEDGE_EXIT_TOP = 0x15100896, LEDGE_MOVE = 0xD3B76B12, LEDGE_CORNER = 0xB276D556,
    GLIDE = Dosk_Pimm_Move_Glide::HASH, WIRE_MOUNT = Dosk_Pimm_Move_WireGrab_Mount::HASH,
    WIRE_IDLE = Dosk_Pimm_Move_WireGrab_Idle::HASH, WIRE_FORWARD = Dosk_Pimm_Move_WireGrab_Forward::HASH,
    WIRE_STOP = Dosk_Pimm_Move_WireGrab_Stop::HASH, WIRE_LEFT = Dosk_Pimm_Move_WireGrab_Turn_Left::HASH,
    WIRE_RIGHT = Dosk_Pimm_Move_WireGrab_Turn_Right::HASH, WIRE_DROP = Dosk_Pimm_Move_WireGrab_ExitDrop::HASH,
    WALL_REST = Dosk_Pimm_Move_WallClimb_Rest::HASH, WALL_CLIMB = Dosk_Pimm_Move_WallClimb_Climb::HASH,
    WALL_ENTER_TOP = Dosk_Pimm_Move_WallClimb_EnterTop::HASH, WALL_ENTER_BOTTOM = Dosk_Pimm_Move_WallClimb_EnterBottom::HASH,
    WALL_EXIT_BOTTOM = Dosk_Pimm_Move_WallClimb_ExitBottom::HASH, WALL_ENTER_JUMP = Dosk_Pimm_Move_WallClimb_EnterJump::HASH,
    GRAPPLE_THROW = Dosk_Pimm_Move_GrappleThrow::HASH, GRAPPLE_THROW_FALL = Dosk_Pimm_Move_GrappleThrowFall::HASH,
    GRAPPLE_FLY = Dosk_Pimm_Move_GrappleFly::HASH, LEDGE_ENTER_WALL_CLIMB = Dosk_Move_LedgeEnterWallClimb::HASH,
};
// The lists Pimm's graph gives beyond, or instead of, the common graph's.
const Successors PIMM_SUCCESSORS[] = {
    {START_JUMP, {LAND, GLIDE, LEDGE_ENTER_JUMP, WIRE_MOUNT, LADDER_ENTER_JUMP, POLE_ENTER_JUMP, WALL_ENTER_JUMP,
                  GRAPPLE_THROW_FALL, JUMP_ATTACK, FALLING, IN_AIR_JUMP}},
    {LAND, {START_JUMP, LADDER_ENTER, POLE_ENTER_BOTTOM, LEDGE_ENTER_TOP, WALL_ENTER_BOTTOM, GRAPPLE_THROW_FALL}},
    {SMALL_FALL, {START_JUMP, GLIDE, LEDGE_ENTER_JUMP, WIRE_MOUNT, LADDER_ENTER_JUMP, POLE_ENTER_JUMP, WALL_ENTER_JUMP,
                  GRAPPLE_THROW_FALL, FALLING, LEDGE_ENTER_TOP}},
    {FALLING, {LAND, GLIDE, LEDGE_ENTER_JUMP, WIRE_MOUNT, LADDER_ENTER_JUMP, POLE_ENTER_JUMP, WALL_ENTER_JUMP,
               GRAPPLE_THROW_FALL}},
    {IN_AIR_JUMP, {LAND, GLIDE, LEDGE_ENTER_JUMP, WIRE_MOUNT, LADDER_ENTER_JUMP, POLE_ENTER_JUMP, WALL_ENTER_JUMP,
                   GRAPPLE_THROW_FALL, JUMP_ATTACK, FALLING}},
    {GLIDE, {LAND, FALLING, LEDGE_ENTER_JUMP, WIRE_MOUNT, LADDER_ENTER_JUMP, POLE_ENTER_JUMP, WALL_ENTER_JUMP,
             GRAPPLE_THROW_FALL}},
    {FLUNG, {LAND, GLIDE, LEDGE_ENTER_JUMP, WIRE_MOUNT, LADDER_ENTER_JUMP, POLE_ENTER_JUMP, WALL_ENTER_JUMP,
             GRAPPLE_THROW_FALL, FALLING}},
    {MELEE_IDLE, {PUNCH, START_JUMP, FALLING, GRAPPLE_THROW, RADIAL_ATTACK}},
    {LEDGE_ENTER_WALL_CLIMB, {EXIT_JUMP, LEDGE_REST}},
    {LEDGE_REST, {EXIT_JUMP, LEDGE_EXIT_TOP, LEDGE_MOVE, LEDGE_CORNER, WALL_ENTER_TOP, LADDER_SLIDE_DOWN}},
    {LEDGE_MOVE, {EXIT_JUMP, LEDGE_REST, LEDGE_CORNER, WALL_ENTER_TOP}},
    {WIRE_MOUNT, {WIRE_DROP, START_JUMP, WIRE_FORWARD, WIRE_LEFT, WIRE_RIGHT, WIRE_IDLE}},
    {WIRE_IDLE, {WIRE_DROP, START_JUMP, WIRE_FORWARD, WIRE_LEFT, WIRE_RIGHT}},
    {WIRE_FORWARD, {WIRE_DROP, START_JUMP, WIRE_LEFT, WIRE_RIGHT, WIRE_STOP}},
    {WIRE_STOP, {WIRE_DROP, START_JUMP, WIRE_FORWARD, WIRE_LEFT, WIRE_RIGHT, WIRE_IDLE}},
    {WIRE_LEFT, {WIRE_DROP, START_JUMP, WIRE_IDLE}},
    {WIRE_RIGHT, {WIRE_DROP, START_JUMP, WIRE_IDLE}},
    {WALL_REST, {WALL_CLIMB, EXIT_JUMP}},
    {WALL_CLIMB, {WALL_REST, WALL_EXIT_BOTTOM, LEDGE_ENTER_WALL_CLIMB, EXIT_JUMP}},
    {WALL_ENTER_TOP, {WALL_CLIMB, WALL_REST}},
    {WALL_ENTER_BOTTOM, {WALL_REST}},
    {WALL_ENTER_JUMP, {WALL_REST}},
    {GRAPPLE_THROW, {GRAPPLE_FLY}},
    {GRAPPLE_THROW_FALL, {GRAPPLE_FLY}},
    {GRAPPLE_FLY, {FALLING}},
};
} // namespace

void Dosk_ClientEntity_Pimm::SetupMoves()
{
    Dosk_Movement_System* S = m_pxMovementSystem;
    if (S == nullptr)
        return;
    // The wings game runs on a single initial move. The early return leaves out the common moves,
    // the successor table and the move sounds, so code that looks for a jump, ledge or grapple
    // move gets none in that game.
    if (Dosk_Settings::s_eGameType == GAME_TYPE_WINGS)
    {
        S->AddInitialMove(new Dosk_Pimm_Move_Wings(S));
        return;
    }
    SetupDefaultMoves();
    // The pointers are not kept: the loop below reaches the moves again by hash through
    // S->GetMove. Each constructor therefore has to register its move with the system it is given.
    new Dosk_Pimm_Move_Glide(S);
    new Dosk_Move_LedgeEnterWallClimb(S);
    new Dosk_Pimm_Move_WireGrab_Mount(S);
    new Dosk_Pimm_Move_WireGrab_Idle(S);
    new Dosk_Pimm_Move_WireGrab_Forward(S);
    new Dosk_Pimm_Move_WireGrab_Stop(S);
    new Dosk_Pimm_Move_WireGrab_Turn_Left(S);
    new Dosk_Pimm_Move_WireGrab_Turn_Right(S);
    new Dosk_Pimm_Move_WireGrab_ExitDrop(S);
    new Dosk_Pimm_Move_WallClimb_Rest(S);
    new Dosk_Pimm_Move_WallClimb_Climb(S);
    new Dosk_Pimm_Move_WallClimb_EnterTop(S);
    new Dosk_Pimm_Move_WallClimb_EnterBottom(S);
    new Dosk_Pimm_Move_WallClimb_ExitBottom(S);
    new Dosk_Pimm_Move_WallClimb_EnterJump(S);
    new Dosk_Pimm_Move_GrappleThrow(S);
    new Dosk_Pimm_Move_GrappleThrowFall(S);
    new Dosk_Pimm_Move_GrappleFly(S);
    // Has to follow the creation of all the moves, because GetMove turns the hashes at both ends
    // of an edge into pointers here. An entry whose own move is not registered is skipped. The
    // order of the table is passed on unchanged: from WALL_ENTER_TOP the climb is tried before the
    // rest.
    for (const Successors& x : PIMM_SUCCESSORS)
        if (Dosk_Move* pxMove = S->GetMove(x.uMove))
        {
            std::vector<Dosk_Move*> xNext;
            for (u32 uHash : x.xNext)
                xNext.push_back(S->GetMove(uHash));
            pxMove->SetNextMoves(xNext);
        }
    // After the common graph's nine: tried first.
    S->AddInitialMove(S->GetMove(WALL_ENTER_BOTTOM));
    S->AddInitialMove(S->GetMove(GRAPPLE_THROW));
    SetMoveSounds(0xA2DE9B1Au, 0xEFF88771u, 0xA2E109C2u);
}

void Dosk_ClientEntity_Pimm::OnRadialAttackStart()
{
    // The flag is set first so that, if the hero form is off, RequestVigilo already picks the
    // version 2 cape. If the form is on, this call changes the cape's skin at once and
    // RequestVigilo just renews the time.
    SetForceUseV2Cape(true);
    RequestVigilo();
}

const Dosk_Move* Dosk_ClientEntity_Pimm::CurrentMove() const
{
    return m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
}

// True when the current move drives the body with its own animation; a layered animation does not
// count. Passing 0 asks just that, while a flag narrows the question to moves that also carry it.
bool Dosk_ClientEntity_Pimm::MoveOwnsAnimWith(u32 uMoveFlag) const
{
    const Dosk_Move* pxMove = CurrentMove();
    return pxMove != nullptr && pxMove->HasAnim() && !pxMove->HasFlag(Dosk_Move::FLAG_LAYERED_ANIM) &&
           (uMoveFlag == 0 || pxMove->HasFlag(uMoveFlag));
}

// ---------------------------------------------------------------------------
// The frame

void Dosk_ClientEntity_Pimm::Update()
{
    Dosk_ClientEntity_Player::Update();
    PlaySlingshotFireSound(m_pxSlingshotModel, m_uSlingshotControllerHash, GetAmmoType());
    const float dt = Orvan_Timers::s_fGameTime;
    // In the wings game the form is not counted down here, so once started it lasts until
    // something else ends it. RequestVigilo does nothing while a cutscene has the camera, and
    // since the time then stays at zero the request is repeated each frame until it takes.
    if (Dosk_Settings::s_eGameType == GAME_TYPE_WINGS)
    {
        if (m_fHeroFormTime <= 0.0f)
            RequestVigilo();
    }
    else if (m_fHeroFormTime > 0.0f)
    {
        m_fHeroFormTime -= dt;
        // A cutscene that takes the camera ends the form whatever time is left. RequestVigilo
        // refuses during such a cutscene, so the form does not flicker off and on.
        if (m_fHeroFormTime <= 0.0f || Orvan_Render::s_bCutsceneHasCameraControl)
        {
            m_fHeroFormTime = 0.0f;
            DismissVigilo();
        }
    }
    UpdateGrappleAttractors();
    UpdateVigiloCapePFX();
    // A dismissal is a flag that is acted on here. A RequestWireGrab that comes before this point
    // in the frame clears it, and the model stays on instead of being removed, with its sound, and
    // hung again.
    if (m_uPimmFlags & FLAG_WIRE_GRAB_DISMISSED)
        RemoveWiregrab();
}

void Dosk_ClientEntity_Pimm::UpdateCommandData()
{
    const Dosk_Player_ControlData* pxData = GetControlData();
    if (pxData == nullptr)
        return;
    const u32 uButtons = pxData->m_uButtons;
    SetActorFlags(ACTOR_FLAG_GRAPPLE_REQUESTED, (uButtons & Dosk_Player::BUTTON_GRAPPLE) != 0);
    m_uPimmFlags = (uButtons & Dosk_Player::BUTTON_GLIDE) ? (m_uPimmFlags | FLAG_GLIDE_REQUESTED)
                                                          : (m_uPimmFlags & ~FLAG_GLIDE_REQUESTED);
    bool bFire = (uButtons & Dosk_Player::BUTTON_SLINGSHOT) != 0;
    // A punch button wins over the slingshot while there is a melee target. Without a target the
    // slingshot wins, and the punch requests are stripped at the end of this method.
    if ((uButtons & (Dosk_Player::BUTTON_PUNCH | Dosk_Player::BUTTON_PUNCH_3)) && m_uMeleeTargetGuid != NO_GUID)
        bFire = false;
    if (bFire)
    {
        const Dosk_Move* pxMove = CurrentMove();
        if (IsAlternateAmmo(GetAmmoType()) && (pxMove == nullptr || !pxMove->HasFlag(Dosk_Move::FLAG_HIDES_PROP)))
            RequestVigilo();
        // From stowed, the button draws the slingshot, and the first shot follows in
        // UpdateMotionAnims when the drawing animation ends. When ready it fires at once. While it
        // is being drawn, fired or put away the press does neither, so holding the button gives
        // one shot for each firing animation.
        if (m_eSlingshotState == SLINGSHOT_STOWED && !MoveOwnsAnimWith(Dosk_Move::FLAG_HIDES_PROP))
        {
            // The melee stance is ended before the slingshot comes out. The abort may change the
            // current move, so pxMove is stale from here on and must not be read again below.
            if (pxMove != nullptr && pxMove->GetHash() == MOVE_MELEE_IDLE)
                m_pxMovementSystem->AbortCurrentMove(true);
            AttachSlingshot();
        }
        else if (m_eSlingshotState == SLINGSHOT_READY && !MoveOwnsAnimWith(Dosk_Move::FLAG_BLOCKS_POWER))
            FireSlingshot();
    }
    if (Dosk_Settings::s_eGameType == GAME_TYPE_WINGS)
        UpdateWingsSteering(*pxData);
    UpdatePlayerCommandData(false);
    // Has to come after UpdatePlayerCommandData, so that a punch request raised in that call does
    // not survive a frame in which the slingshot button won.
    if (bFire)
        m_uRequestFlags &= ~(REQUEST_PUNCH_1 | REQUEST_PUNCH_2 | REQUEST_PUNCH_3);
}

void Dosk_ClientEntity_Pimm::UpdateWingsSteering(const Dosk_Player_ControlData& rxData)
{
    if (m_fFlakHitTime <= 0.0f)
    {
        m_fWingSteeringX = rxData.m_fTilt1;
        m_fWingSteeringY = rxData.m_fTilt2;
        m_uPimmFlags = (rxData.m_uButtons & (1u << 20)) ? (m_uPimmFlags | FLAG_WINGS_BOOST_REQUESTED)
                                                        : (m_uPimmFlags & ~FLAG_WINGS_BOOST_REQUESTED);
        return;
    }
    // After a flak hit the steering goes through two phases. Until half a second is left it creeps
    // toward the tilt at 3 units a second, so a change from 0 to 1 takes a third of a second. In
    // the last half second the tilt is ignored and the character is steered at the next ring. The
    // boost flag is not touched on this path and stays as it was.
    const float dt = Orvan_Timers::s_fGameTime;
    m_fFlakHitTime = std::fmax(0.0f, m_fFlakHitTime - dt);
    const Orvan_Vector_3& p = GetCurrentPosition();
    const Dosk_ClientEntity_PimmRing* pxRing =
        Dosk_Pimm_HUD::s_uNextRingGuid == NO_GUID ? nullptr
                                                  : Dosk_ClientEntity_PimmRing::s_xList.FindLive(Dosk_Pimm_HUD::s_uNextRingGuid);
    // Without a next ring the steering keeps its last values. The time has already been reduced
    // above, so the player still gets control back.
    if (pxRing == nullptr)
        return;
    if (m_fFlakHitTime > 0.5f)
    {
        m_fWingSteeringX = Approach(m_fWingSteeringX, rxData.m_fTilt1, 3.0f * dt);
        m_fWingSteeringY = Approach(m_fWingSteeringY, rxData.m_fTilt2, 3.0f * dt);
        return;
    }
    // Steered at the ring: y points down, so a larger y is lower.
    const Orvan_Vector_3& r = pxRing->GetPosition();
    // A band of one unit either side of the ring gives no steering, which avoids swinging back and
    // forth across it. With the ring at y 10, a height of 8 gives 0.75, 10.5 gives 0 and 12 gives
    // -0.75. The sideways steering compares z, so this suits a course flown along the x axis.
    m_fWingSteeringY = p.y < r.y - 1.0f ? 0.75f : (p.y > r.y + 1.0f ? -0.75f : 0.0f);
    m_fWingSteeringX = p.z < r.z - 1.0f ? 0.75f : (p.z > r.z + 1.0f ? -0.75f : 0.0f);
}

void Dosk_ClientEntity_Pimm::MakeCommandMessageForServer()
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_COMMAND, Dosk_ClientEntity_Pimm_CommandMessage::SIZE, 0, nullptr);
    if (pxMessage == nullptr)
        return;
    // A message that was created but has no data to fill is destroyed here, because it will not
    // reach Send. After Send the message is not touched again. SendEffectAttachment and
    // FireSlingshot follow the same rule.
    if (pxMessage->GetData() == nullptr)
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_ClientEntity_Pimm_CommandMessage::FillIn_PimmCommand(pxMessage->GetData(), this);
    Send(pxMessage, GetGUID());
}

bool Dosk_ClientEntity_Pimm::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_CLIENT_UPDATE:
    {
        // An update shorter than Pimm's is taken and ignored.
        if (!pxMessage->HasData(Dosk_Message_Pimm_ClientUpdate::SIZE))
            return true;
        // Read before Extract_Pimm writes the new state into this entity; afterwards the old
        // allegiance could no longer be given to ApplyClientUpdate.
        const u32 eOldAllegiance = m_eAllegiance;
        Dosk_Message_Pimm_ClientUpdate xUpdate;
        xUpdate.Read(pxMessage->GetData());
        xUpdate.Extract_Pimm(this, pxMessage->fTime);
        ApplyClientUpdate(xUpdate.xPlayer.xActor, pxMessage->fTime, eOldAllegiance);
        return true;
    }
    case MSG_FLAK_HIT:
        if (pxMessage->GetData() != nullptr)
        {
            Dosk_PFX_Effect::Create(GetCurrentPosition() + Orvan_Vector_3(-25.0f, 0.0f, 0.0f), IDENTITY,
                                    uFLAK_HIT_PFX_TEMPLATE, nullptr, EFFECT_FLAGS);
            // Starts the loss of control that UpdateWingsSteering works through. A second hit
            // during it sets the full time again and does not add to what is left.
            m_fFlakHitTime = FLAK_HIT_TIME;
        }
        return true;
    default:
        return Dosk_ClientEntity_Player::HandleMessage(pxMessage);
    }
}

void Dosk_ClientEntity_Pimm::OnVisibilityChanged()
{
    // Going invisible drops the hero models and the slingshot at once, without the put-away
    // animation. Nothing here puts them back when the entity becomes visible again; they return
    // through the next request or button press.
    if (GetInvisibility() != 0)
    {
        if (m_fHeroFormTime > 0.0f)
            DismissVigilo();
        DetachSlingshot(true);
    }
    Dosk_ClientEntity_Player::OnVisibilityChanged();
}

void Dosk_ClientEntity_Pimm::FireRadialPFX()
{
    AttachEffect(GetAnimation(), RADIAL_PFX, RADIAL_PFX_ATTACH_FLAGS, MARKER_HERO, ATTACH_RADIAL_PFX);
}

// ---------------------------------------------------------------------------
// Models hung on the body

Orvan_Animation* Dosk_ClientEntity_Pimm::HangModel(u32 uSkin, u32 uMarker, int iAttachmentID) const
{
    // Returns a model only when it was both created and linked to the body. The caller then owns
    // it and has to release it through DropModel. A model the body refuses is deleted here, so a
    // null result leaves nothing to tidy up.
    Orvan_Animation* pxBody = GetAnimation();
    if (pxBody == nullptr)
        return nullptr;
    Orvan_Animation* pxModel = new (std::nothrow) Orvan_Animation(uSkin);
    if (pxModel != nullptr && !pxBody->LinkAnimation(pxModel, uMarker, false, iAttachmentID))
    {
        delete pxModel;
        pxModel = nullptr;
    }
    return pxModel;
}

// Unlinks before deleting, so that the body is not left with a link to freed memory. The pointer
// is taken by reference and cleared in the same call, which lets other methods test it for null to
// learn whether the model is on.
void Dosk_ClientEntity_Pimm::DropModel(Orvan_Animation*& rpxModel) const
{
    if (rpxModel == nullptr)
        return;
    if (Orvan_Animation* pxBody = GetAnimation())
        pxBody->UnlinkAnimation(rpxModel);
    delete rpxModel;
    rpxModel = nullptr;
}

// Returns the new controller's id, or 0 when nothing was started. FireSlingshot relies on that 0
// to avoid waiting for an animation that does not exist.
u32 Dosk_ClientEntity_Pimm::StartModelController(Orvan_Animation* pxModel, u32 uHash)
{
    // A controller of an animation that is not loaded would never end.
    if (pxModel == nullptr || Orvan_Animation_System::s_xHandler.GetAnimationByHash(uHash) == nullptr)
        return 0;
    Orvan_AnimationBlend* pxBlend = new (std::nothrow) Orvan_AnimationBlend_AnimatedTween(MODEL_TWEEN, false);
    if (pxBlend == nullptr)
        return 0;
    Orvan_AnimationController_Animation* pxController = pxModel->CreateControllerAnimation(
        uHash, MODEL_CONTROLLER_FLAGS | PLAY_FLAG_BLENDED, MODEL_GROUP_FLAGS, uHash, pxBlend, nullptr);
    // The blend passes to the controller when one is made. If none was made it still belongs to
    // this method and has to be deleted here.
    if (pxController == nullptr)
    {
        delete pxBlend;
        return 0;
    }
    pxController->ChangeState(Orvan_AnimationController_Animation::STATE_PLAYING);
    return pxController->GetID();
}

// ---------------------------------------------------------------------------
// Hero form

void Dosk_ClientEntity_Pimm::SendEffectAttachment(u32 uTemplate, u32 uID) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_PFX_ATTACH, 40, CLASS_ID, nullptr);
    if (pxMessage == nullptr)
        return;
    u8* p = pxMessage->GetData();
    if (p == nullptr)
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    // The fields are written big-endian at fixed offsets: the template at 0, a zero at 4, the
    // flags at 32 and the id at 36. The last one ends exactly at the 40 bytes asked for above.
    Orvan_BE_WriteU32(p, uTemplate);
    Orvan_BE_WriteU32(p + 4, 0);
    Orvan_BE_WriteU32(p + 32, PFX_ATTACH_TO_MODEL);
    Orvan_BE_WriteU32(p + 36, uID);
    pxMessage->uSender = GetGUID();
    Send(pxMessage, GetGUID());
}

bool Dosk_ClientEntity_Pimm::ShowsAlternativeSkin() const
{
    const Orvan_Animation* pxBody = GetAnimation();
    return pxBody != nullptr && pxBody->GetSkin() != nullptr && pxBody->GetSkin()->GetNameHash() == ALTERNATIVE_SKIN;
}

u32 Dosk_ClientEntity_Pimm::ChooseCapeSkin() const
{
    // The force flag beats the allow flag, and without either the cape is version 1 whatever the
    // upgrade. With the allow flag a glide level of 2 gives version 2; any level other than 2
    // falls through to version 1.
    u32 uVersion = 1;
    if (m_uPimmFlags & FLAG_FORCE_V2_CAPE)
        uVersion = 2;
    else if (m_uPimmFlags & FLAG_ALLOW_V2_CAPE)
        uVersion = Dosk_PlayerUpgrades::GetPimmGlideLevel();
    const bool bAlternative = ShowsAlternativeSkin();
    if (uVersion == 2)
        return bAlternative ? CAPE_ALT_SKIN_V2 : CAPE_SKIN_V2;
    return bAlternative ? CAPE_ALT_SKIN_V1 : CAPE_SKIN_V1;
}

void Dosk_ClientEntity_Pimm::SetHeroTexture(int iIndex)
{
    Orvan_Animation* pxBody = GetAnimation();
    if (pxBody == nullptr)
        return;
    // The index goes to the body and to the models found under the listed ids; ids with nothing
    // attached are passed over. DismissVigilo gives -1 to end the override, while RequestVigilo
    // passes on just indices of 0 and above.
    pxBody->m_iTextureOverride = iIndex;
    // Each id names one of the two markers' models.
    for (int iID : TEXTURED_IDS)
        if (const Orvan_AnimationAttachment* pxAttachment = pxBody->GetAttachmentByID(iID))
            if (Orvan_Animation* pxChild = pxAttachment->GetAttachedAnimation())
                pxChild->m_iTextureOverride = iIndex;
}

void Dosk_ClientEntity_Pimm::RequestVigilo()
{
    if (Orvan_Render::s_bCutsceneHasCameraControl)
        return;
    // When the form is already on, a request just renews its full time. The effect, the rumble and
    // the models belong to the change into the form and are not repeated.
    if (m_fHeroFormTime > 0.0f)
    {
        m_fHeroFormTime = HERO_FORM_TIME;
        return;
    }
    SendEffectAttachment(HERO_ON_PFX, HERO_ON_PFX_ID);
    const bool bAlternative = ShowsAlternativeSkin();
    // Each model is hung only where its pointer is null, and a failure does not stop the change:
    // the form then runs without that model. The methods that use the cape therefore test its
    // pointer as well as the time.
    if (m_pxCapeModel == nullptr)
    {
        m_pxCapeModel = HangModel(ChooseCapeSkin(), MARKER_CAPE, ATTACH_CAPE);
        if (m_pxCapeModel != nullptr)
        {
            m_uTrailTemplate = Dosk_PlayerUpgrades::GetPimmGlideLevel() > 1 ? TRAIL_PFX_GLIDE_2 : TRAIL_PFX;
            // The cape starts on its own idle so that it is animated before the body's next
            // PlayAnim brings it along. Without an animation table uIdle stays NO_ANIM and the
            // cape gets no controller.
            u32 uIdle = NO_ANIM;
            if (m_pxAnimTable != nullptr)
                uIdle = m_pxAnimTable->GetAnimHash(1, GetCurrentAnimTablePage(), ANIM_IDLE);
            if (ValidAnimHash(uIdle))
                m_uCapeControllerId = StartModelController(m_pxCapeModel, uIdle);
        }
    }
    if (m_pxHeroModel == nullptr)
        m_pxHeroModel = HangModel(bAlternative ? HERO_ALT_SKIN : HERO_SKIN, MARKER_HERO, ATTACH_HERO);
    const int iTexture = Orvan_Texture_Management::GetIndexFromHashID(bAlternative ? HERO_ALT_TEXTURE : HERO_TEXTURE);
    if (iTexture >= 0)
        SetHeroTexture(iTexture);
    Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(1), GetGUID());
    m_fHeroFormTime = HERO_FORM_TIME;
}

void Dosk_ClientEntity_Pimm::DismissVigilo()
{
    SendEffectAttachment(HERO_OFF_PFX, HERO_OFF_PFX_ID);
    // The trails have to go before the cape model is dropped, because RemoveVigiloPFXAttachments
    // looks for half of them on that model. The controller id is cleared below because its
    // controller went with the cape.
    if (m_uPimmFlags & FLAG_HERO_TRAILS_ATTACHED)
        RemoveVigiloPFXAttachments();
    DropModel(m_pxCapeModel);
    DropModel(m_pxHeroModel);
    m_uCapeControllerId = 0;
    m_uTrailTemplate = 0;
    SetHeroTexture(-1);
    PlaySoundAt(SOUND_HERO_OFF, GetCurrentPosition());
    m_fHeroFormTime = 0.0f;
}

void Dosk_ClientEntity_Pimm::SetForceUseV2Cape(bool bForce)
{
    m_uPimmFlags = bForce ? (m_uPimmFlags | FLAG_FORCE_V2_CAPE) : (m_uPimmFlags & ~FLAG_FORCE_V2_CAPE);
    // A cape already worn changes its skin in place, so its controller id and attachments need no
    // new setup here. The skin is set only when it differs from the one worn. With the form off
    // just the flag changes, and RequestVigilo reads it later.
    if (m_fHeroFormTime > 0.0f && m_pxCapeModel != nullptr)
    {
        const u32 uSkin = ChooseCapeSkin();
        if (m_pxCapeModel->GetSkin() == nullptr || m_pxCapeModel->GetSkin()->GetNameHash() != uSkin)
            m_pxCapeModel->SetSkin(uSkin);
    }
}

void Dosk_ClientEntity_Pimm::SetAllowUseV2Cape(bool bAllow)
{
    m_uPimmFlags = bAllow ? (m_uPimmFlags | FLAG_ALLOW_V2_CAPE) : (m_uPimmFlags & ~FLAG_ALLOW_V2_CAPE);
    // Passing the force flag its own present value leaves it unchanged but runs the skin check
    // again, so a worn cape follows the new allow flag at once.
    SetForceUseV2Cape((m_uPimmFlags & FLAG_FORCE_V2_CAPE) != 0);
}

void Dosk_ClientEntity_Pimm::AddVigiloPFXAttachments()
{
    Orvan_Animation* pxBody = GetAnimation();
    if (pxBody == nullptr || m_pxCapeModel == nullptr)
        return;
    for (Orvan_Animation* pxModel : {pxBody, m_pxCapeModel})
    {
        AttachEffect(pxModel, m_uTrailTemplate, EFFECT_FLAGS, MARKER_TRAIL_1, ATTACH_TRAIL_1);
        AttachEffect(pxModel, m_uTrailTemplate, EFFECT_FLAGS, MARKER_TRAIL_2, ATTACH_TRAIL_2);
    }
    // Set even if some effect could not be attached. UpdateMotionAnims compares this flag with the
    // wanted state, so a failed attachment is not tried again every frame.
    m_uPimmFlags |= FLAG_HERO_TRAILS_ATTACHED;
}

void Dosk_ClientEntity_Pimm::RemoveVigiloPFXAttachments()
{
    for (Orvan_Animation* pxModel : {GetAnimation(), m_pxCapeModel})
    {
        RemoveAttachment(pxModel, ATTACH_TRAIL_1);
        RemoveAttachment(pxModel, ATTACH_TRAIL_2);
    }
    m_uPimmFlags &= ~FLAG_HERO_TRAILS_ATTACHED;
}

void Dosk_ClientEntity_Pimm::UpdateVigiloCapePFX()
{
    if (!(m_uPimmFlags & FLAG_HERO_TRAILS_ATTACHED))
        return;
    Orvan_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
    if (m_pxPhysicsObject != nullptr)
    {
        // The trails point against the motion: an impulse of (0, 0, 4) gives the direction (0, 0,
        // -1). The length test avoids a division by zero when the body is at rest. The orientation
        // is relative to the world, so it is set again each frame while the trails are on.
        const Orvan_Vector_3 xImpulse = m_pxPhysicsObject->GetLinImpulse() * -1.0f;
        const float fLength = xImpulse.Length();
        if (fLength > 0.0f)
            xDirection = xImpulse * (1.0f / fLength);
    }
    Orvan_Matrix_3x3 xOrientation;
    Orvan_Maths::OrientationFromDirection(xOrientation, xDirection);
    const Orvan_Quat xQuat = Orvan_Entity_Renderable::MatrixToQuat(xOrientation);
    for (Orvan_Animation* pxModel : {GetAnimation(), m_pxCapeModel})
        if (pxModel != nullptr)
            for (int iID : {ATTACH_TRAIL_1, ATTACH_TRAIL_2})
                if (Orvan_AnimationAttachment* pxAttachment = pxModel->GetAttachmentByID(iID))
                    pxAttachment->SetWorldRelativeOrientation(xQuat);
}

Orvan_AnimationController_Animation* Dosk_ClientEntity_Pimm::PlayAnim(unsigned int uAnim, unsigned int uFlags,
                                                                     float fBlendIn, bool bActualHash,
                                                                     unsigned int uPriority, bool bRestart, bool bMain,
                                                                     float fBlendOut, bool bAnimatedTween,
                                                                     float fStartTime, float fEndTime, float fDuration,
                                                                     bool bForceNew)
{
    Orvan_AnimationController_Animation* pxResult =
        Dosk_ClientEntity_Player::PlayAnim(uAnim, uFlags, fBlendIn, bActualHash, uPriority, bRestart, bMain, fBlendOut,
                                           bAnimatedTween, fStartTime, fEndTime, fDuration, bForceNew);
    // From here on just the cape is concerned. Each path returns the body's controller, so a
    // caller does not notice whether the cape took part.
    if (m_fHeroFormTime <= 0.0f || m_pxCapeModel == nullptr || m_pxAnimTable == nullptr)
        return pxResult;
    // A call by actual hash carries no table id, so the cape has nothing to match and idles. In an
    // updraft below -0.01, ids 0 to 10, 18, 29 and 60 give way to the walk on the cape alone; the
    // body has already started its own animation above.
    u32 uId = bActualHash ? ANIM_IDLE : uAnim;
    if (m_fUpdraftInfluence < -0.01f && (uId <= 10 || uId == 18 || uId == 29 || uId == 60))
        uId = ANIM_WALK;
    const u32 uPage = GetCurrentAnimTablePage();
    const u32 uCape = m_pxAnimTable->GetAnimHash(1, uPage, uId);
    if (!ValidAnimHash(uCape))
        return pxResult;
    // The cape starts its animation as the body does, by its own table
    // entry's flags, against its own current controller.
    const u32 uCapeFlags = WithTableFlags(uFlags, m_pxAnimTable->GetAnimFlags(1, uPage, uId)) & ~CAPE_CLEARED_FLAG;
    Orvan_AnimationController_Animation* pxCape =
        StartAnimation(m_pxCapeModel, uCape, uCapeFlags, fBlendIn, uPriority, bRestart, bMain, fBlendOut,
                       bAnimatedTween, fStartTime, fEndTime, fDuration, bForceNew, m_uCapeControllerId, false);
    // A secondary animation must not replace the remembered controller, since the next call starts
    // the cape against the one named by this id.
    if (bMain && pxCape != nullptr)
        m_uCapeControllerId = pxCape->GetID();
    return pxResult;
}

// ---------------------------------------------------------------------------
// Wire grab

void Dosk_ClientEntity_Pimm::RequestWireGrab(bool bShowEffect)
{
    // Withdraws a dismissal that Update has not carried out yet, so that a model still on is kept.
    m_uPimmFlags &= ~FLAG_WIRE_GRAB_DISMISSED;
    if (!(m_uPimmFlags & FLAG_WIRE_GRAB_ATTACHED) && GetAnimation() != nullptr)
    {
        m_pxWireGrabModel = HangModel(WIRE_GRAB_SKIN, MARKER_WIRE_GRAB, ATTACH_WIRE_GRAB);
        // The flag follows the model, so a failed hang leaves it clear and the next request tries
        // again. The effect below depends on the flag too, so it is not shown without the model.
        if (m_pxWireGrabModel != nullptr)
            m_uPimmFlags |= FLAG_WIRE_GRAB_ATTACHED;
    }
    if (!(m_uPimmFlags & FLAG_WIRE_GRAB_ATTACHED))
        return;
    Orvan_Animation* pxBody = GetAnimation();
    if (!bShowEffect)
        RemoveAttachment(pxBody, ATTACH_WIRE_GRAB_PFX);
    else if (pxBody != nullptr && pxBody->GetAttachmentByID(ATTACH_WIRE_GRAB_PFX) == nullptr)
        AttachEffect(pxBody, WIRE_GRAB_PFX, RADIAL_PFX_ATTACH_FLAGS, MARKER_WIRE_GRAB, ATTACH_WIRE_GRAB_PFX);
}

void Dosk_ClientEntity_Pimm::RemoveWiregrab()
{
    // Cleared before the early return. If it were left set with nothing attached, Update would
    // call this method again every frame. The sound is reached only when the wire grab was really
    // on.
    m_uPimmFlags &= ~FLAG_WIRE_GRAB_DISMISSED;
    if (!(m_uPimmFlags & FLAG_WIRE_GRAB_ATTACHED))
        return;
    DropModel(m_pxWireGrabModel);
    RemoveAttachment(GetAnimation(), ATTACH_WIRE_GRAB_PFX);
    m_uPimmFlags &= ~FLAG_WIRE_GRAB_ATTACHED;
    PlaySoundAt(SOUND_WIRE_GRAB_OFF, GetCurrentPosition());
}

// ---------------------------------------------------------------------------
// Grapple

void Dosk_ClientEntity_Pimm::GrappleAttractorCallback(void* pUser, const Orvan_Attractor_Compiled* pxAttractor)
{
    // The user pointer has to be the entity that UpdateGrappleAttractors passes to
    // CollectAttractors. Ids are stored instead of pointers because the list is used for up to a
    // second, during which an attractor may go away.
    auto* pxPimm = static_cast<Dosk_ClientEntity_Pimm*>(pUser);
    // The list holds 16; further grapple points in the box are not kept.
    if (pxAttractor != nullptr && pxAttractor->m_uType == Orvan_Attractor_Compiled::TYPE_GRAPPLE &&
        pxPimm->m_uGrappleCandidateCount < MAX_GRAPPLE_CANDIDATES)
        pxPimm->m_auGrappleCandidates[pxPimm->m_uGrappleCandidateCount++] = pxAttractor->m_uID;
}

void Dosk_ClientEntity_Pimm::UpdateGrappleAttractors()
{
    const Orvan_Vector_3 p = GetCurrentPosition();
    m_fGrappleCollectionTimer += Orvan_Timers::s_fGameTime;
    const Orvan_Vector_3 d0 = p - m_xGrappleCollectionPoint;
    // The costly collection runs only after a move of more than 5 units on one axis or after a
    // second; the choice of target below runs every frame. The test is made per axis: a move of 4
    // on both x and z, about 5.7 in all, does not trigger it.
    if (std::fabs(d0.x) > 5.0f || std::fabs(d0.y) > 5.0f || std::fabs(d0.z) > 5.0f || m_fGrappleCollectionTimer > 1.0f)
    {
        m_xGrappleCollectionPoint = p;
        m_uGrappleCandidateCount = 0;
        if (Orvan_Attractor_System::s_pxInstance != nullptr)
        {
            // The character can move 5 units on an axis before the next collection. The box has to
            // reach at least that far beyond GRAPPLE_MAX_RANGE, or a point could come into range
            // without being in the list.
            const float r = GRAPPLE_COLLECT_BOX;
            const Orvan_Bounding_Box xBox(p.x - r, p.x + r, p.y - r, p.y + r, p.z - r, p.z + r);
            Orvan_Attractor_System::s_pxInstance->CollectAttractors(xBox, &GrappleAttractorCallback, this);
        }
        m_fGrappleCollectionTimer = 0.0f;
    }
    // Cleared every frame, so a point that is out of range, behind the character or hidden stops
    // being the target at once. 0 stands for no target.
    m_uGrappleTarget = 0;
    if (Orvan_Attractor_System::s_pxInstance == nullptr)
        return;
    const Orvan_Matrix_3x3& o = GetCurrentOrientation();
    const Orvan_Vector_3 xForward(o.m[2], o.m[5], o.m[8]);
    float fBest = 0.0f;
    for (u32 i = 0; i < m_uGrappleCandidateCount; ++i)
    {
        const Orvan_Attractor_Compiled* pxAttractor =
            Orvan_Attractor_System::s_pxInstance->FindAttractor(m_auGrappleCandidates[i]);
        if (pxAttractor == nullptr)
            continue;
        const Orvan_Vector_3 d = pxAttractor->m_axNodes[0].m_xPosition - p;
        const float fDistanceSq = d.LengthSquared();
        // Squares are compared here so that the root is taken just for points in range. The sight
        // test is the last of the checks for the same reason: it runs only for a point nearer than
        // the best so far.
        if (fDistanceSq > GRAPPLE_MAX_RANGE * GRAPPLE_MAX_RANGE || fDistanceSq < GRAPPLE_MIN_RANGE * GRAPPLE_MIN_RANGE)
            continue;
        const float fDistance = std::sqrt(fDistanceSq);
        const Orvan_Vector_3 xDirection = d * (1.0f / fDistance);
        // A dot product of 0.5 is the cosine of 60 degrees, so the point has to lie within 60
        // degrees of the direction the character faces.
        if (xDirection.Dot(xForward) < 0.5f)
            continue;
        if (m_uGrappleTarget != 0 && fDistance >= fBest)
            continue;
        Orvan_LOS_InputData xInput;
        // Since y points down, subtracting the height starts the ray above the position. It ends
        // half a unit short of the point, so the surface that carries the point does not count as
        // an obstacle: a point 12 units away is tested over 11.5.
        xInput.Initialise(Orvan_Vector_3(p.x, p.y - GetHeight(), p.z), xDirection, GetGUID(), fDistance - 0.5f, false,
                          4);
        const Orvan_LOS_OutputData* pxHit = Orvan_LOS::TestAgainstEverything(&xInput);
        if (pxHit != nullptr && (pxHit->m_ucEnvironmentHit != 0 || pxHit->m_uGUID != 0))
            continue;
        m_uGrappleTarget = pxAttractor->m_uID;
        m_uGrappleTargetIndex = 0;
        fBest = fDistance;
    }
}

void Dosk_ClientEntity_Pimm::CreateGrappleBeam(const Orvan_Vector_3& xTarget)
{
    // With a line already out this skips the setup, takes the new target and starts the growth
    // again from age 0. For a new line, a missing hand marker means no line at all, and the target
    // is left as it was.
    if (!m_bGrappleBeam)
    {
        const Orvan_Animation* pxBody = GetAnimation();
        Orvan_Vector_3 xStart;
        if (pxBody == nullptr || !pxBody->GetMarkerLocationFromHash(MARKER_GRAPPLE_HAND, &xStart, nullptr, true, -1))
            return;
        m_bGrappleBeam = true;
        m_xGrappleBeamStart = xStart;
        m_xGrappleBeamEnd = xStart;
        // The engine's beam draws it, blended rather than added; none when
        // the pool is full or the line's texture is not loaded.
        if (Orvan_Beam* pxBeam = Orvan_Beam_System::CreateBeam(xStart, xTarget, g_xGrappleBeamTemplate))
        {
            pxBeam->m_uTranslucencyMode = 1;
            m_uGrappleBeamId = pxBeam->m_uID;
        }
    }
    m_xGrappleBeamTarget = xTarget;
    m_fGrappleBeamAge = 0.0f;
}

void Dosk_ClientEntity_Pimm::DestroyGrappleBeam()
{
    // May be called when no line is out, as the destructor does. The id is checked apart from
    // m_bGrappleBeam because the line can be active without an engine beam behind it.
    if (m_uGrappleBeamId != 0)
        Orvan_Beam_System::DeallocateBeam(m_uGrappleBeamId);
    m_uGrappleBeamId = 0;
    m_bGrappleBeam = false;
}

void Dosk_ClientEntity_Pimm::Render()
{
    Dosk_ClientEntity_Player::Render();
    if (!m_bGrappleBeam)
        return;
    // The beam is looked up by id each frame, because the pool may have given it up in the
    // meantime. If it is gone the id is cleared, while the line's age and end points are still
    // kept up.
    Orvan_Beam* pxBeam = m_uGrappleBeamId != 0 ? Orvan_Beam_System::GetBeamByID(m_uGrappleBeamId) : nullptr;
    if (pxBeam == nullptr)
        m_uGrappleBeamId = 0;
    m_fGrappleBeamAge += Orvan_Timers::s_fGameTime;
    const Orvan_Animation* pxBody = GetAnimation();
    Orvan_Vector_3 xStart;
    if (pxBody == nullptr || !pxBody->GetMarkerLocationFromHash(MARKER_GRAPPLE_HAND, &xStart, nullptr, true, -1))
        return;
    m_xGrappleBeamStart = xStart;
    // The factor 5 * age reaches 1 after 0.2 seconds; at 0.05 seconds the line covers a quarter of
    // the way. GRAPPLE_BEAM_GROW_TIME has to agree with the factor, or the end would jump when the
    // growth stops. The start follows the hand throughout.
    m_xGrappleBeamEnd = m_fGrappleBeamAge < GRAPPLE_BEAM_GROW_TIME
                            ? xStart + (m_xGrappleBeamTarget - xStart) * (5.0f * m_fGrappleBeamAge)
                            : m_xGrappleBeamTarget;
    if (pxBeam != nullptr)
        pxBeam->SetPositions(m_xGrappleBeamStart, m_xGrappleBeamEnd);
}

// ---------------------------------------------------------------------------
// Slingshot

u32 Dosk_ClientEntity_Pimm::GetAmmoCount(u32 uType) const
{
    // Types 2 to 13 are counted; every other type, including one out of range, reports
    // UNLIMITED_AMMO and never reaches the array.
    return uType >= 2 && uType <= 13 ? m_auAmmo[uType] : UNLIMITED_AMMO;
}

void Dosk_ClientEntity_Pimm::SetAmmoCount(u32 uCount, u32 uType)
{
    if (uType < AMMO_TYPES)
        m_auAmmo[uType] = uCount;
}

u32 Dosk_ClientEntity_Pimm::GetAmmoType() const
{
    // The choice goes in three steps, later ones winning. The console type comes first, with 0 for
    // a value out of range. A slingshot level above 1 then turns 0 into 1. Last, the highest type
    // with stock takes over: with stock in 3 and 7 the result is 7, and when the stock runs out
    // the earlier choice returns by itself.
    u32 uType = s_iAmmoType >= 0 && static_cast<u32>(s_iAmmoType) < AMMO_TYPES ? static_cast<u32>(s_iAmmoType) : 0;
    if (uType == 0 && Dosk_PlayerUpgrades::GetPimmSlingshotLevel() > 1)
        uType = 1;
    for (u32 i = 0; i < AMMO_TYPES; ++i)
        if (m_auAmmo[i] != 0)
            uType = i;
    return uType;
}

float Dosk_ClientEntity_Pimm::GetSlingshotDamage(u32 uType)
{
    const bool bSpecial = uType > 1;
    if (Dosk_PlayerUpgrades::GetPimmSlingshotLevel() <= 1)
        return bSpecial ? s_fSlingshotSpecialDamage : s_fSlingshotDamage;
    return bSpecial ? s_fSlingorSpecialDamage : s_fSlingorDamage;
}

// Stock in type 11 adds the bit 0x20 to the mask, even when stock in a higher type means
// GetAmmoType would fire that one instead.
u32 Dosk_ClientEntity_Pimm::GetTargettingDamageTypes() const { return m_auAmmo[11] != 0 ? 0x221u : 0x201u; }

void Dosk_ClientEntity_Pimm::FillInProjectileRequest(u8* p) const
{
    // Ten big-endian words are written, up to byte 39, so the buffer has to hold 40 bytes. The
    // start point is raised by one unit, since y points down.
    const u32 uType = GetAmmoType();
    Orvan_BE_WriteU32(p, uType);
    Orvan_BE_WriteU32(p + 4, m_uTargetGuid);
    const Orvan_Vector_3& xPosition = GetCurrentPosition();
    Orvan_BE_WriteF32(p + 8, xPosition.x);
    Orvan_BE_WriteF32(p + 12, xPosition.y - 1.0f);
    Orvan_BE_WriteF32(p + 16, xPosition.z);
    // The camera gives the pitch, the heading the direction.
    Orvan_Matrix_3x3 o;
    GetFinalCameraOri(o);
    const Orvan_Vector_3 F(o.m[2], o.m[5], o.m[8]);
    // L is the horizontal length of the camera's forward vector, and it is turned to the
    // character's heading. A camera looking along (0.6, 0, 0.8) with heading 0 gives L = 1 and (0,
    // -0.1, 1) before scaling: straight ahead and slightly up, because 0.1 is taken off y. The
    // length test avoids dividing by zero.
    const float L = std::sqrt(F.x * F.x + F.z * F.z);
    Orvan_Vector_3 d(L * std::sin(m_fYOrientation), F.y - 0.1f, L * std::cos(m_fYOrientation));
    const float fLength = d.Length();
    if (fLength > 0.0f)
        d = d * (1.0f / fLength);
    Orvan_BE_WriteF32(p + 20, d.x);
    Orvan_BE_WriteF32(p + 24, d.y);
    Orvan_BE_WriteF32(p + 28, d.z);
    Orvan_BE_WriteF32(p + 32, 60.0f);
    Orvan_BE_WriteF32(p + 36, GetSlingshotDamage(uType));
}

void Dosk_ClientEntity_Pimm::PlaySlingshotBodyAnim(u32 uAnim)
{
    // At a fast pace, or while a move drives the body, just the slingshot's own model is animated
    // and the body goes on as it is.
    if (m_fMovementSpeed > SLOW_SPEED || GetAnimation() == nullptr || MoveOwnsAnimWith(0))
        return;
    u8 ucFlags = 0;
    // The hash is remembered for UpdateMotionAnims, which holds back the slingshot idle until the
    // animation started here has finished.
    LookUpAnim(uAnim, m_uIdleFidgetAnimHash, ucFlags);
    if (ValidAnimHash(m_uIdleFidgetAnimHash))
        PlayAnim(uAnim, 0, 0.1f, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
}

void Dosk_ClientEntity_Pimm::AttachSlingshot()
{
    if (m_pxSlingshotModel != nullptr)
        return;
    m_eSlingshotState = SLINGSHOT_DRAWING;
    m_pxSlingshotModel = HangModel(Dosk_PlayerUpgrades::GetPimmSlingshotLevel() > 1 ? SLINGSHOT_SKIN_L2
                                                                                      : SLINGSHOT_SKIN_L1,
                                   MARKER_SLINGSHOT, ATTACH_SLINGSHOT);
    // The hash is remembered only if the controller started. If it did not, the fresh model has no
    // controller under the old hash, so UpdateMotionAnims takes the draw as finished and moves on
    // instead of waiting.
    if (m_pxSlingshotModel != nullptr && StartModelController(m_pxSlingshotModel, SLINGSHOT_DRAW) != 0)
        m_uSlingshotControllerHash = SLINGSHOT_DRAW;
    PlaySlingshotBodyAnim(ANIM_SLINGSHOT_DRAW);
}

void Dosk_ClientEntity_Pimm::DetachSlingshot(bool bImmediate)
{
    // The immediate form drops the model now. The other starts the put-away animation and keeps
    // the model until UpdateMotionAnims sees that animation end and calls back with true. A
    // repeated call while it is being put away returns early, so the animation is not started
    // over.
    if (bImmediate)
    {
        if (m_eSlingshotState == SLINGSHOT_STOWED)
            return;
        m_eSlingshotState = SLINGSHOT_STOWED;
        DropModel(m_pxSlingshotModel);
        return;
    }
    if (m_pxSlingshotModel == nullptr || m_eSlingshotState == SLINGSHOT_PUTTING_AWAY)
        return;
    m_eSlingshotState = SLINGSHOT_PUTTING_AWAY;
    if (StartModelController(m_pxSlingshotModel, SLINGSHOT_PUT_AWAY) != 0)
        m_uSlingshotControllerHash = SLINGSHOT_PUT_AWAY;
    PlaySlingshotBodyAnim(ANIM_SLINGSHOT_PUT_AWAY);
}

void Dosk_ClientEntity_Pimm::FireSlingshot()
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_PROJECTILE_REQUEST, PROJECTILE_REQUEST_BYTES, 0, nullptr);
    if (pxMessage == nullptr)
        return;
    // The request goes out before the model is looked at, so the shot does not depend on the
    // slingshot model or its animation being there.
    if (pxMessage->GetData() != nullptr)
    {
        FillInProjectileRequest(pxMessage->GetData());
        Send(pxMessage, GetGUID());
    }
    else
        Orvan_Network::DestroyMessage(pxMessage);
    if (m_pxSlingshotModel == nullptr)
        return;
    // The previous shot's controller is removed first. UpdateMotionAnims looks the controller up
    // by hash, and an old finished one under the same hash would end the new shot at once.
    m_pxSlingshotModel->DestroyController(SLINGSHOT_FIRE);
    if (StartModelController(m_pxSlingshotModel, SLINGSHOT_FIRE) == 0)
    {
        // Without its animation the shot is over at once: drawn again and
        // again, the slingshot would fire every frame.
        if (m_eSlingshotState != SLINGSHOT_READY)
            m_fReadyTime = 0.0f;
        m_eSlingshotState = SLINGSHOT_READY;
        return;
    }
    m_eSlingshotState = SLINGSHOT_FIRING;
    m_uSlingshotControllerHash = SLINGSHOT_FIRE;
    // Played as a secondary animation, with bMain false, so it does not become the body's main
    // animation. This also keeps it from replacing the cape's remembered controller in PlayAnim.
    const u32 uAnim = m_fMovementSpeed > 0.0f && IsStrafing() ? ANIM_SLINGSHOT_FIRE_MOVING : ANIM_SLINGSHOT_FIRE;
    u8 ucFlags = 0;
    LookUpAnim(uAnim, m_uFireAnimHash, ucFlags);
    PlayAnim(uAnim, 0, 0.1f, false, 1, false, false, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
    Orvan_Vector_3 xMuzzle;
    Orvan_Matrix_3x3 xOrientation;
    if (const Orvan_Animation* pxBody = GetAnimation())
        if (pxBody->GetMarkerLocationFromHash(MARKER_MUZZLE, &xMuzzle, &xOrientation, true, -1))
            Orvan_PFX_Entity_Effect::Create(xMuzzle, xOrientation, MUZZLE_PFX, nullptr, EFFECT_FLAGS);
}

u32 Dosk_ClientEntity_Pimm::ChooseSlingshotAnim() const
{
    if (IsStrafing())
    {
        if (m_fMovementSpeed <= 0.0f)
            return ANIM_SLINGSHOT_IDLE;
        // fmod keeps the sign of its first argument, so the result lies between -2 PI and 2 PI and
        // a single correction brings it within PI. A movement heading of 0.1 with the body at 6.2
        // gives -6.1, which becomes about 0.18, almost straight ahead.
        float a = std::fmod(m_fMovementHeading - m_fYOrientation, 2.0f * PI);
        if (a < -PI)
            a += 2.0f * PI;
        else if (a > PI)
            a -= 2.0f * PI;
        // The circle is split by the angle between movement and heading: up to 30 degrees is
        // forward, 30 to 90 a forward diagonal, 90 to 150 a backward diagonal, and the rest
        // backward. The sign gives the side, so an angle of 2 radians, about 115 degrees, plays
        // back right.
        const float fAbs = std::fabs(a);
        if (fAbs < PI / 6.0f)
            return ANIM_STRAFE_FORWARD;
        if (fAbs < PI / 2.0f)
            return a > 0.0f ? ANIM_STRAFE_FORWARD_RIGHT : ANIM_STRAFE_FORWARD_LEFT;
        if (fAbs < 5.0f * PI / 6.0f)
            return a > 0.0f ? ANIM_STRAFE_BACK_RIGHT : ANIM_STRAFE_BACK_LEFT;
        return ANIM_STRAFE_BACK;
    }
    if (m_fMovementSpeed > SLOW_SPEED)
        return ANIM_SLINGSHOT_RUN;
    return m_fMovementSpeed > 0.0f ? ANIM_SLINGSHOT_WALK : ANIM_SLINGSHOT_IDLE;
}

void Dosk_ClientEntity_Pimm::UpdateMotionAnims()
{
    const bool bMoveOwns = MoveOwnsAnimWith(0);
    if (bMoveOwns || m_eSlingshotState == SLINGSHOT_STOWED)
        Dosk_ClientEntity_Player::UpdateMotionAnims();
    else
    {
        const u32 uAnim = ChooseSlingshotAnim();
        bool bPlay = true;
        // The idle would cut short the body's draw or put-away animation, so it waits while that
        // one runs and the hash is dropped when it ends. Walking, running and strafing do not
        // wait.
        if (uAnim == ANIM_SLINGSHOT_IDLE && m_uIdleFidgetAnimHash != 0)
        {
            const Orvan_Animation* pxBody = GetAnimation();
            const Orvan_AnimationController_Animation* pxFidget =
                pxBody != nullptr ? pxBody->GetControllerAnimationFromHash(m_uIdleFidgetAnimHash) : nullptr;
            if (pxFidget != nullptr && !pxFidget->IsFinished())
                bPlay = false;
            else
                m_uIdleFidgetAnimHash = 0;
        }
        if (bPlay)
            PlayAnim(uAnim, 0x00410000, 0.1f, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
    }
    // Done before the model is examined below, so a slingshot hidden by the move has a null
    // pointer there and its state is not advanced.
    if (MoveOwnsAnimWith(Dosk_Move::FLAG_HIDES_PROP))
        DetachSlingshot(true);
    // The hero trails go with gliding in the hero form.
    const bool bTrails = m_fHeroFormTime > 0.0f && CurrentMove() != nullptr && CurrentMove()->GetHash() == MOVE_GLIDE;
    if (bTrails && !(m_uPimmFlags & FLAG_HERO_TRAILS_ATTACHED))
        AddVigiloPFXAttachments();
    else if (!bTrails && (m_uPimmFlags & FLAG_HERO_TRAILS_ATTACHED))
        RemoveVigiloPFXAttachments();
    if (m_pxSlingshotModel != nullptr)
    {
        const Orvan_AnimationController_Animation* pxController =
            m_pxSlingshotModel->GetControllerAnimationFromHash(m_uSlingshotControllerHash);
        // The state moves on when the current controller has ended or cannot be found. A model
        // whose animation failed to start therefore does not hang in its state.
        if (pxController == nullptr || pxController->IsFinished())
        {
            switch (m_eSlingshotState)
            {
            case SLINGSHOT_DRAWING:
                // A finished draw goes straight into the first shot, and FireSlingshot sets the
                // next state itself. If the current move blocks it, the slingshot becomes ready
                // without a shot.
                if (!MoveOwnsAnimWith(Dosk_Move::FLAG_BLOCKS_POWER))
                {
                    FireSlingshot();
                    break;
                }
                [[fallthrough]];
            case SLINGSHOT_READY:
            case SLINGSHOT_FIRING:
            {
                // The time is reset on entry to the ready state only. This code can run again
                // while the state is already ready, and a reset then would keep the slingshot from
                // being put away.
                if (m_eSlingshotState != SLINGSHOT_READY)
                    m_fReadyTime = 0.0f;
                m_eSlingshotState = SLINGSHOT_READY;
                const Orvan_AnimationController_Animation* pxBodyController = GetCurrentAnimationController();
                u32 uWalk = NO_ANIM, uRun = NO_ANIM;
                u8 ucFlags = 0;
                LookUpAnim(ANIM_SLINGSHOT_WALK, uWalk, ucFlags);
                LookUpAnim(ANIM_SLINGSHOT_RUN, uRun, ucFlags);
                const bool bBodyWalks = pxBodyController != nullptr &&
                                        (pxBodyController->GetAnimationHash() == uWalk ||
                                         pxBodyController->GetAnimationHash() == uRun);
                // The plain held animation goes with strafing, standing, and the body's slingshot
                // walk or run. The moving one is for other motion, and the test below selects it
                // whenever a move is current. It is started only if the model does not have it
                // yet.
                u32 uHeld = IsStrafing() || m_fMovementSpeed <= 0.0f || bBodyWalks ? SLINGSHOT_HELD
                                                                                   : SLINGSHOT_HELD_MOVING;
                if (CurrentMove() != nullptr)
                    uHeld = SLINGSHOT_HELD_MOVING;
                if (m_pxSlingshotModel->GetControllerAnimationFromHash(uHeld) == nullptr &&
                    StartModelController(m_pxSlingshotModel, uHeld) != 0)
                    m_uSlingshotControllerHash = uHeld;
                break;
            }
            default:
                // The put-away animation has ended, so the model is removed and the state returns
                // to stowed.
                DetachSlingshot(true);
                break;
            }
        }
    }
    if (m_eSlingshotState == SLINGSHOT_READY)
    {
        m_fReadyTime += Orvan_Timers::s_fGameTime;
        // Starting the put-away changes the state, so this is asked once for each stay in ready. A
        // shot in the meantime leaves the ready state, and the time starts from 0 again
        // afterwards.
        if (m_fReadyTime > SLINGSHOT_READY_TIME)
            DetachSlingshot(false);
    }
}

bool Dosk_ClientEntity_Pimm::GetAimEuler(Orvan_Euler_3& rxAim) const
{
    if (m_eSlingshotState == SLINGSHOT_STOWED)
        return Dosk_ClientEntity_Player::GetAimEuler(rxAim);
    rxAim.x = m_fTargetPitch;
    // The yaw is relative to the body: a target at 1.5 radians with the heading at 0.5 gives 1.0.
    // Firing on the move during a current move adds 45 degrees to it.
    rxAim.y = m_fTargetYaw - m_fYOrientation;
    rxAim.z = 0.0f;
    if (m_eSlingshotState == SLINGSHOT_FIRING && m_fMovementSpeed > 0.0f && CurrentMove() != nullptr)
        rxAim.y += PI / 4.0f;
    return true;
}

bool Dosk_ClientEntity_Pimm::PreventPosing() const
{
    // With the slingshot out the upper body has to stay free to aim, so posing is allowed whatever
    // the base class says. When it is stowed, or when the move hides it, the base class decides.
    if (m_eSlingshotState != SLINGSHOT_STOWED && !MoveOwnsAnimWith(Dosk_Move::FLAG_HIDES_PROP))
        return false;
    return Dosk_ClientEntity_Player::PreventPosing();
}

Orvan_Vector_3 Dosk_ClientEntity_Pimm::GetPosingAimLimitsHigh() const { return POSE_AIM_HIGH; }
Orvan_Vector_3 Dosk_ClientEntity_Pimm::GetPosingAimLimitsLow() const { return POSE_AIM_LOW; }
Orvan_Vector_3 Dosk_ClientEntity_Pimm::GetPosingHeadLimitsHigh() const { return POSE_HEAD_HIGH; }
Orvan_Vector_3 Dosk_ClientEntity_Pimm::GetPosingHeadLimitsLow() const { return POSE_HEAD_LOW; }
