/*
 * Runs a character that changes between a normal body, a rolling ball, a helium shape and a gummi
 * shape. m_eBallState selects the behaviour: the normal shape mostly uses
 * Dosk_ClientEntity_Player, while the others replace or skip its steps. UpdateCommandData turns
 * buttons into flags, and updates and hits come in through HandleMessage. ChangeBallState makes
 * the change of shape: it tests for room, lets an exit animation play, calls LeaveShape, switches
 * the box and calls EnterShape. A change can need several calls, and a death-volume move that
 * arrives meanwhile is held until one goes through.
 */
#include "game/characters/Dosk_ClientEntity_Dorb.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/render/Orvan_Render.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_Dorb_Dorbball.h"
#include "game/characters/Dosk_Dorb_Message.h"
#include "game/core/Dosk_Dynamic_Extents.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include <cfloat>
#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Dorb> Dosk_ClientEntity_Dorb::s_xList(4);
const Orvan_Sound_Event* Dosk_ClientEntity_Dorb::s_pxDorbballRollSoundLoop = nullptr;
// Speeds by m_iDorbballSpeedControl. GetRowSpeed falls back on row 2, which is also the one the
// console changes as MaxSpeed.
float Dosk_ClientEntity_Dorb::s_afSpeedSettings[SPEED_ROWS] = {0.0f, 4.0f, 8.0f, 40.0f};
bool Dosk_ClientEntity_Dorb::s_bUseTilt = false;
float Dosk_ClientEntity_Dorb::s_fChargeDamageRadius = 1.0f;
float Dosk_ClientEntity_Dorb::s_fSlamDamageRadius = 2.4f;
float Dosk_ClientEntity_Dorb::s_fSlamVelocity = 50.0f;
float Dosk_ClientEntity_Dorb::s_fGummiSpeed = 8.0f;
float Dosk_ClientEntity_Dorb::s_fGummiAcceleration = 8.0f;
float Dosk_ClientEntity_Dorb::s_fGummiBraking = 20.0f;
float Dosk_ClientEntity_Dorb::s_fGummiTurnRate = 10.0f;
float Dosk_ClientEntity_Dorb::s_fGummiMaxShotElevation = 0.17f;
float Dosk_ClientEntity_Dorb::s_fGummiMaxShotAngle = 0.35f;
float Dosk_ClientEntity_Dorb::s_fGummiShotCost = 50.0f;
float Dosk_ClientEntity_Dorb::s_fGummiBlastCost = 100.0f;
float Dosk_ClientEntity_Dorb::s_fBowlingSpeedMultiplier = 1.8f;
float Dosk_ClientEntity_Dorb::s_fBowlingGravity = 3.5f;
float Dosk_ClientEntity_Dorb::s_fBowlingMaxAcceleration = 70.0f;
bool Dosk_ClientEntity_Dorb::s_bBowlingNewDynamics = true;
float Dosk_ClientEntity_Dorb::s_fTrackScaleCharge = 1.5f;
float Dosk_ClientEntity_Dorb::s_fTrackScaleForward = 0.25f;
float Dosk_ClientEntity_Dorb::s_fTrackScaleBackward = 1.2f;
const u32 Dosk_ClientEntity_Dorb::BOOST_PFX_TEMPLATE = Orvan_GetHashID("HeartBurn_Boost_Effect_01_E");
const u32 Dosk_ClientEntity_Dorb::FIRETRAIL_PFX_TEMPLATE = Orvan_GetHashID("Vela_Fire_Trail_01_E");
const u32 Dosk_ClientEntity_Dorb::FIREBOOST_PFX_TEMPLATE = Orvan_GetHashID("Vela_Fire_Boost_01_E");

namespace
{
constexpr float PI = 3.14159265358979f;
constexpr u32 GAME_TYPE_BOWLING = 8;
constexpr u32 MOVE_MELEE_IDLE = 0x6BF41327u;
constexpr u32 MOVE_DEATH_VOLUME = 0x540F6026u;
constexpr u32 MOVE_HEAVY_FLINCH = 0xDF352B2Fu;
constexpr u32 UPGRADE_BALL = 0x80000000u;
constexpr u32 UPGRADE_HELIUM = 0x40000000u;
constexpr u32 UPGRADE_GUMMI = 0x20000000u;
// Bits of the player's button word. The upgrade bits above belong to a different word: the ball is
// bit 31 there and bit 23 here, while bit 31 here is the jump.
constexpr u32 ACTION_BALL = 1u << 23;
constexpr u32 ACTION_HELIUM = 1u << 22;
constexpr u32 ACTION_GUMMI = 1u << 21;
constexpr u32 ACTION_CHARGE = 1u << 20;
constexpr u32 ACTION_GUMMI_SHOT = 1u << 19;
constexpr u32 ACTION_GUMMI_BLAST = 1u << 18;
constexpr u32 ACTION_JUMP = 1u << 31;
constexpr u32 ACTION_PUFF = 1u << 30;
constexpr int BOX_BALL = 1;
constexpr int BOX_HELIUM = 8;
constexpr int BOX_GUMMI = 10;
// Interactions the ball tells the level about.
constexpr u32 INTERACTION_BALL_ON = 10;
constexpr u32 INTERACTION_BALL_OFF = 11;
constexpr u32 GUMMI_PUFF_PFX = 0x00949B6Au;
constexpr u32 ALT_BODY_POSE_ONLY = Orvan_Hierarchy_System::RENDER_BLEND_ONLY;

// An upright orientation that has a heading but no pitch or roll.
Orvan_Matrix_3x3 HeadingOrientation(float fHeading)
{
    Orvan_Matrix_3x3 M;
    Orvan_Euler_3(0.0f, fHeading, 0.0f).ToMatrix(M);
    return M;
}

const Orvan_Collision_Object* BoxObject(int iBox) { return Dosk_Dynamic_Extents::GetCollisionBox(iBox); }

// The longest side of a box, so sides of 1.0, 1.2 and 0.8 give 1.2. A missing box gives 0, which
// leaves callers' offsets at nothing.
float LargestExtent(int iBox)
{
    const Orvan_Collision_Object* pxBox = BoxObject(iBox);
    if (pxBox == nullptr)
        return 0.0f;
    const Orvan_Bounding_Box& b = pxBox->GetBoundingBox();
    return std::fmax(b.fMaxX - b.fMinX, std::fmax(b.fMaxY - b.fMinY, b.fMaxZ - b.fMinZ));
}
} // namespace

void Dosk_ClientEntity_Dorb::AddConsoleCommands()
{
    typedef Orvan_CommandConsole OCC;
    const OCC::REMOVE r = OCC::REMOVE_AT_RESET;
    // Tilt is switched off at each registration, while the other variables keep the value they
    // have.
    s_bUseTilt = false;
    OCC::AddVar(u"VelaControls.Experimental.UseTilt", &s_bUseTilt, r, 0);
    // FLT_MIN is the smallest positive normal float, not the lowest one, so this range begins just
    // above zero.
    OCC::AddVar(u"DorbBall.ChargeDamageRadius", &s_fChargeDamageRadius, FLT_MIN, FLT_MAX, r, 0);
    OCC::AddVar(u"DorbBall.SlamDamageRadius", &s_fSlamDamageRadius, FLT_MIN, FLT_MAX, r, 0);
    OCC::AddVar(u"DorbBall.SlamVelocity", &s_fSlamVelocity, FLT_MIN, FLT_MAX, r, 0);
    OCC::AddVar(u"DorbBall.MaxSpeed", &s_afSpeedSettings[2], FLT_MIN, FLT_MAX, r, 0);
    OCC::AddVar(u"DorbBall.Gummi.Speed", &s_fGummiSpeed, 0.0f, 20.0f, r, 0);
    OCC::AddVar(u"DorbBall.Gummi.Acceleration", &s_fGummiAcceleration, 0.0f, 40.0f, r, 0);
    OCC::AddVar(u"DorbBall.Gummi.Braking", &s_fGummiBraking, 0.0f, 40.0f, r, 0);
    OCC::AddVar(u"DorbBall.Gummi.RoT", &s_fGummiTurnRate, 0.0f, 10.0f, r, 0);
    OCC::AddVar(u"DorbBall.Gummi.MaxShotElevation", &s_fGummiMaxShotElevation, 0.0f, 1.57f, r, 0);
    OCC::AddVar(u"DorbBall.Gummi.MaxShotAngle", &s_fGummiMaxShotAngle, 0.0f, 3.14f, r, 0);
    OCC::AddVar(u"DorbBall.Gummi.ShotCost", &s_fGummiShotCost, 0.0f, 1000.0f, r, 0);
    OCC::AddVar(u"DorbBall.Gummi.BlastCost", &s_fGummiBlastCost, 0.0f, 1000.0f, r, 0);
    OCC::AddVar(u"VelaMoments.DorbBall.SpeedMultiplier", &s_fBowlingSpeedMultiplier, 1.0f, 20.0f, r, 0);
    OCC::AddVar(u"VelaMoments.DorbBall.Gravity", &s_fBowlingGravity, 1.0f, 50.0f, r, 0);
    OCC::AddVar(u"VelaMoments.DorbBall.MaxAcceleration", &s_fBowlingMaxAcceleration, 1.0f, 100.0f, r, 0);
    OCC::AddVar(u"VelaMoments.DorbBall.EnableNewDynamics", &s_bBowlingNewDynamics, r, 0);
    OCC::AddVar(u"VelaMoments.DorbBall.TrackScale.Charge", &s_fTrackScaleCharge, 0.0f, 10.0f, r, 0);
    OCC::AddVar(u"VelaMoments.DorbBall.TrackScale.Forward", &s_fTrackScaleForward, 0.0f, 10.0f, r, 0);
    OCC::AddVar(u"VelaMoments.DorbBall.TrackScale.Backward", &s_fTrackScaleBackward, 0.0f, 10.0f, r, 0);
}

Dosk_ClientEntity_Dorb::Dosk_ClientEntity_Dorb()
{
    // NO_GUID marks a free slot of the hit table.
    for (u32 i = 0; i < HIT_SLOTS; ++i)
    {
        m_auHitGuids[i] = NO_GUID;
        m_afHitTimes[i] = 0.0f;
    }
    SetClassification(Dosk_ServerEntity_Player::CLASS_DORB);
    // Allocation can fail without an exception, which is why other methods test m_pxMovementSystem
    // before they use it.
    m_pxMovementSystem = new (std::nothrow) Dosk_Movement_System(this);
    SetupDefaultMoves();
    // The event is shared by all instances, and each new one looks it up again.
    s_pxDorbballRollSoundLoop = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_ROLL_LOOP, false);
    s_xList.Insert(this);
    // The first mini-game shows no character HUD.
    if (Dosk_Settings::s_eGameType != 5)
        RegisterHUD();
    // The fire trail belongs to the bowling game type; the destructor ends effects under the same
    // condition.
    if (Dosk_Settings::s_eGameType == GAME_TYPE_BOWLING)
        m_uFireTrailPFX = Orvan_PFX_Entity_Effect::Create(GetCurrentPosition(), GetCurrentOrientation(),
                                                          FIRETRAIL_PFX_TEMPLATE, nullptr, 15);
}

Dosk_ClientEntity_Dorb::~Dosk_ClientEntity_Dorb()
{
    // Leaves the list before anything is torn down, so a lookup can't find a half-destroyed
    // character.
    s_xList.Remove(this);
    if (Dosk_Settings::s_eGameType == GAME_TYPE_BOWLING)
        for (u32* puEffect : {&m_uBoostPFX, &m_uFireTrailPFX, &m_uFireBoostPFX})
        {
            // Effects are kept as handles, so one that has already gone is just not found. A live
            // one is marked finished and not deleted here.
            if (Orvan_PFX_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEffect(*puEffect))
                pxEffect->m_iState = Orvan_PFX_Effect::STATE_FINISHED;
            *puEffect = 0;
        }
    StopRollSound();
    DeleteAltBody();
    delete m_pxDorbball;
    m_pxDorbball = nullptr;
    // A held move message belongs to this object. If no change of shape has passed it on, it has
    // to be destroyed here.
    if (m_pxDeferredMoveMsg != nullptr)
    {
        Orvan_Network::DestroyMessage(m_pxDeferredMoveMsg);
        m_pxDeferredMoveMsg = nullptr;
    }
}

Dosk_ClientEntity_Dorb* Dosk_ClientEntity_Dorb::Create(const Orvan_Message* pxMessage)
{
    // A null message is logged with sender 999 and classification 0.
    Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_Dorb::Create", pxMessage ? pxMessage->uSender : 999,
                                   pxMessage ? pxMessage->uClassification : 0);
    Dosk_ClientEntity_Dorb* pxDorb = new (std::nothrow) Dosk_ClientEntity_Dorb();
    if (pxDorb != nullptr)
        pxDorb->InitialiseFromUpdateMsg(pxMessage);
    return pxDorb;
}

void Dosk_ClientEntity_Dorb::InitialiseFromUpdateMsg(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_Player::InitialiseFromUpdateMsg(pxMessage);
    // A message too short for a shape leaves the one the constructor gave. The same goes for a
    // number outside the known shapes, which is refused before the cast.
    if (pxMessage == nullptr || !pxMessage->HasData(Dosk_Message_Dorb_ClientUpdate::SIZE))
        return;
    const u32 uState = Orvan_BE_ReadU32(pxMessage->GetData() + Dosk_Message_Dorb_ClientUpdate::OFFSET_STATE);
    if (uState >= Dosk_Dorb_Shape::COUNT)
        return;
    // With the shape stored first, ChangeBallState sees the old and the new one as equal. It then
    // skips LeaveShape and just sets the shape up, and the force flag keeps it from playing an
    // exit.
    m_eBallState = static_cast<DOSK_DORB_STATE>(uState);
    ChangeBallState(m_eBallState, true);
}

void Dosk_ClientEntity_Dorb::PlaySoundAt(u32 uHash, const Orvan_Vector_3& xPosition) const
{
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xPosition, 1.0f);
}

void Dosk_ClientEntity_Dorb::StopRollSound()
{
    // A handle of -1 means that no loop is playing, so this can be called again without harm.
    if (m_iRollSoundHandle != -1)
        Orvan_Sound_Event_System::Stop(m_iRollSoundHandle);
    m_iRollSoundHandle = -1;
}

void Dosk_ClientEntity_Dorb::SetCalories(float fCalories)
{
    // The sound marks a gain: it plays when the meter rises outside the normal shape, so going
    // from 50 to 60 is heard and from 60 to 10 is not. The comparison needs the old value, so it
    // comes before the assignment.
    if (m_eBallState != DOSK_DORB_NORMAL && fCalories > m_fCalories && m_pxPhysicsObject != nullptr)
        PlaySoundAt(SOUND_METER_GAIN, m_pxPhysicsObject->GetPosition());
    m_fCalories = fCalories;
}

void Dosk_ClientEntity_Dorb::SetGummi(float fCalories)
{
    // The rule of SetCalories, applied to the gummi meter.
    if (m_eBallState != DOSK_DORB_NORMAL && fCalories > m_fGummiCalories && m_pxPhysicsObject != nullptr)
        PlaySoundAt(SOUND_METER_GAIN, m_pxPhysicsObject->GetPosition());
    m_fGummiCalories = fCalories;
}

// Brings an angle into the range from -PI up to but not including PI. After fmod it is less than a
// full turn either way, so one correction is enough: 4.0 becomes about -2.283.
float Dosk_ClientEntity_Dorb::WrapAngle(float x)
{
    x = std::fmod(x, 2.0f * PI);
    if (x < -PI)
        x += 2.0f * PI;
    else if (x >= PI)
        x -= 2.0f * PI;
    return x;
}

float Dosk_ClientEntity_Dorb::GetRowSpeed() const
{
    // A negative setting becomes a very large unsigned number, so one comparison catches both ends
    // of the table. Such a setting gets the speed of row 2, 8.0 unless the console changed it.
    const u32 uRow = static_cast<u32>(m_iDorbballSpeedControl);
    return uRow < SPEED_ROWS ? s_afSpeedSettings[uRow] : s_afSpeedSettings[2];
}

// ---------------------------------------------------------------------------
// The frame

void Dosk_ClientEntity_Dorb::UpdateMotionAnims()
{
    // The other shapes show a model of their own, so the motion animations of the normal body are
    // left alone.
    if (m_eBallState == DOSK_DORB_NORMAL)
        Dosk_ClientEntity_Player::UpdateMotionAnims();
}

void Dosk_ClientEntity_Dorb::UpdateAnimFlagEvents()
{
    // Gummi is not excluded here, unlike in UpdateMotionAnims, so it still gets the base's
    // animation events. UpdatePosing makes the same choice.
    if (m_eBallState != DOSK_DORB_BALL && m_eBallState != DOSK_DORB_BALL_INVULNERABLE &&
        m_eBallState != DOSK_DORB_HELIUM)
        Dosk_ClientEntity_Player::UpdateAnimFlagEvents();
}

void Dosk_ClientEntity_Dorb::UpdatePosing()
{
    if (m_eBallState != DOSK_DORB_BALL && m_eBallState != DOSK_DORB_BALL_INVULNERABLE &&
        m_eBallState != DOSK_DORB_HELIUM)
        Dosk_ClientEntity_Player::UpdatePosing();
}

void Dosk_ClientEntity_Dorb::UpdateRenderingPosition()
{
    if (m_eBallState == DOSK_DORB_NORMAL)
        Dosk_ClientEntity_Player::UpdateRenderingPosition();
}

bool Dosk_ClientEntity_Dorb::IsRadialAttackAvailable() const
{
    // The radial attack belongs to the normal shape; in another shape the base isn't even asked.
    return m_eBallState == DOSK_DORB_NORMAL && Dosk_ClientEntity_Player::IsRadialAttackAvailable();
}

void Dosk_ClientEntity_Dorb::UpdateRadialAttack()
{
    if (m_eBallState == DOSK_DORB_NORMAL)
        Dosk_ClientEntity_Player::UpdateRadialAttack();
}

void Dosk_ClientEntity_Dorb::UpdateDynamics()
{
    // Cleared before the shape's dynamics run, so a request can't last beyond the next update.
    m_uDorbFlags &= ~FLAG_GUMMI_BLAST_REQUEST;
    switch (m_eBallState)
    {
    case DOSK_DORB_BALL:
    case DOSK_DORB_BALL_INVULNERABLE:
        // The bowling game type has its own ball dynamics, which the console can switch off to get
        // the ordinary ones.
        if (Dosk_Settings::s_eGameType == GAME_TYPE_BOWLING && s_bBowlingNewDynamics)
            UpdateDorbBowlingDynamics();
        else
            UpdateDorbballDynamics();
        break;
    case DOSK_DORB_NORMAL:
        Dosk_ClientEntity_Player::UpdateDynamics();
        break;
    case DOSK_DORB_HELIUM:
        UpdateHeliumballDynamics();
        break;
    case DOSK_DORB_GUMMI:
        UpdateGummiDynamics();
        break;
    }
    // As the character's own model, the alternate body's timers run once a
    // frame whether or not it is drawn.
    if ((m_eBallState == DOSK_DORB_HELIUM || m_eBallState == DOSK_DORB_GUMMI) && m_pxAltBodyAnim != nullptr)
        m_pxAltBodyAnim->UpdateTimers(-1.0f, false);
    // Stored after the dynamics, so during the next update it tells where the body was at the end
    // of this one.
    if (m_pxPhysicsObject != nullptr)
        m_xLastPosition = m_pxPhysicsObject->GetPosition();
}

// Draws the model that belongs to the shape. The normal shape is left entirely to the base and
// returns early, so the shadow update at the end is for the others.
void Dosk_ClientEntity_Dorb::Render()
{
    switch (m_eBallState)
    {
    case DOSK_DORB_NORMAL:
        Dosk_ClientEntity_Player::Render();
        return;
    case DOSK_DORB_GUMMI:
    case DOSK_DORB_HELIUM:
        if (m_pxAltBodyAnim != nullptr)
            m_pxAltBodyAnim->Update(GetCurrentPosition(), GetCurrentOrientation(), -1.0f, 0);
        break;
    default:
        if (m_pxDorbball == nullptr)
            break;
        // The attachments move with the ball's speed and spin, which are read from the body just
        // before drawing.
        if (m_pxPhysicsObject != nullptr)
        {
            Orvan_Vector_3 v, w;
            m_pxPhysicsObject->GetVelocities(v, w);
            m_pxDorbball->UpdateAttachmentAnimations(v, w);
        }
        // Drawn a little above the body's centre.
        m_pxDorbball->Render(GetCurrentPosition() - Orvan_Vector_3(0.0f, 0.2f, 0.0f), GetCurrentOrientation(),
                             GetGUID(), m_fSlamImpact);
        break;
    }
    UpdateShadowPFX();
}

// Effects attach to the model that is shown. If the helium or ball model doesn't exist yet, and
// for the other shapes, the base's animation is used.
Orvan_Animation* Dosk_ClientEntity_Dorb::GetAnimationForPFXAttachments()
{
    if (m_eBallState == DOSK_DORB_HELIUM && m_pxAltBodyAnim != nullptr)
        return m_pxAltBodyAnim;
    if (Dosk_Dorb_Shape::IsBall(m_eBallState) && m_pxDorbball != nullptr && m_pxDorbball->GetBallModel() != nullptr)
        return m_pxDorbball->GetBallModel();
    return Dosk_ClientEntity_Player::GetAnimationForPFXAttachments();
}

bool Dosk_ClientEntity_Dorb::GetThoughtBubbleSourceScreenPosition(Orvan_Vector_2& rxPosition, float& rfDistance)
{
    if (!Dosk_Dorb_Shape::IsBall(m_eBallState) && m_eBallState != DOSK_DORB_HELIUM)
        return Dosk_ClientEntity_Player::GetThoughtBubbleSourceScreenPosition(rxPosition, rfDistance);
    // Height grows towards negative y, so the subtraction puts the source above the feet. For a
    // ball that is 0.5 + 1.6 = 2.1 units up.
    return ProjectThoughtBubbleSource(GetFeetPos() - Orvan_Vector_3(0.0f, 0.5f + GetHeightForCamera(), 0.0f),
                                      rxPosition, rfDistance);
}

void Dosk_ClientEntity_Dorb::UpdateCommandData()
{
    // Without an owner or its control data the method returns before it touches a flag, so the
    // last input stays in force.
    const Dosk_Player* pxPlayer = m_uOwnerGuid == NO_GUID ? nullptr : Dosk_Player::s_xList.FindLive(m_uOwnerGuid);
    if (pxPlayer == nullptr)
        return;
    const Dosk_Player_ControlData* pxData = pxPlayer->GetControlData();
    if (pxData == nullptr)
        return;
    const u32 b = pxData->m_uButtons;
    if (!Dosk_Game_Core::IsPaused())
    {
        const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
        // The three shape inputs are renewed just while the game runs, so a pause keeps them as
        // they were. They need the matching upgrade and either no current move or the melee idle;
        // a button held during another move counts as not pressed.
        m_uDorbFlags &= ~(FLAG_BALL_INPUT | FLAG_HELIUM_INPUT | FLAG_GUMMI_INPUT);
        if (pxMove == nullptr || pxMove->GetHash() == MOVE_MELEE_IDLE)
        {
            const u32 uUpgrades = Dosk_PlayerUpgrades::GetAllFlags();
            if ((b & ACTION_BALL) && (uUpgrades & UPGRADE_BALL))
                m_uDorbFlags |= FLAG_BALL_INPUT;
            if ((b & ACTION_HELIUM) && (uUpgrades & UPGRADE_HELIUM))
                m_uDorbFlags |= FLAG_HELIUM_INPUT;
            if ((b & ACTION_GUMMI) && (uUpgrades & UPGRADE_GUMMI))
                m_uDorbFlags |= FLAG_GUMMI_INPUT;
        }
    }
    // Shot, blast and charge follow the buttons even during a pause or a move.
    m_uDorbFlags &= ~(FLAG_GUMMI_SHOT_INPUT | FLAG_GUMMI_BLAST_INPUT | FLAG_CHARGE_INPUT);
    if (b & ACTION_GUMMI_SHOT)
        m_uDorbFlags |= FLAG_GUMMI_SHOT_INPUT;
    if (b & ACTION_GUMMI_BLAST)
        m_uDorbFlags |= FLAG_GUMMI_BLAST_INPUT;
    if (b & ACTION_CHARGE)
        m_uDorbFlags |= FLAG_CHARGE_INPUT;
    const bool bBallish = Dosk_Dorb_Shape::IsBall(m_eBallState) || m_eBallState == DOSK_DORB_HELIUM;
    UpdatePlayerCommandData((s_bUseTilt && bBallish) || Dosk_Settings::s_eGameType == GAME_TYPE_BOWLING);
    // Has to follow UpdatePlayerCommandData, so that a punch asked for there is dropped outside
    // the normal shape. The jump request of the gummi shape is removed last for the same reason.
    if (m_eBallState != DOSK_DORB_NORMAL)
        RequestPunch(false);
    if (m_eBallState == DOSK_DORB_GUMMI)
        m_uActorFlags &= ~FLAG_JUMP_REQUESTED;
}

void Dosk_ClientEntity_Dorb::UpdateJumpRequest(const Dosk_Player_ControlData* pxData)
{
    const bool bBallish = Dosk_Dorb_Shape::IsBall(m_eBallState) || m_eBallState == DOSK_DORB_HELIUM;
    if (!bBallish)
    {
        Dosk_ClientEntity_Player::UpdateJumpRequest(pxData);
        return;
    }
    // Missing control data counts as no buttons, which clears a jump request that is still
    // standing.
    const u32 b = pxData != nullptr ? pxData->m_uButtons : 0;
    // Charging or boosting blocks the jump button. The puff button counts as a jump in the helium
    // shape, and charging doesn't block that one.
    const bool bJump = ((b & ACTION_JUMP) && !(m_uDorbFlags & (FLAG_CHARGE_INPUT | FLAG_BOOSTING))) ||
                       ((b & ACTION_PUFF) && m_eBallState == DOSK_DORB_HELIUM);
    m_uActorFlags = bJump ? (m_uActorFlags | FLAG_JUMP_REQUESTED) : (m_uActorFlags & ~FLAG_JUMP_REQUESTED);
}

void Dosk_ClientEntity_Dorb::MakeCommandMessageForServer()
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_COMMAND, Dosk_ClientEntity_Dorb_CommandMessage::SIZE, 0, nullptr);
    if (pxMessage == nullptr)
        return;
    // A message without room for the command can't be filled, so it is given back instead of sent.
    if (pxMessage->GetData() == nullptr)
    {
        Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_ClientEntity_Dorb_CommandMessage::FillIn_DorbCommand(pxMessage->GetData(), this);
    Send(pxMessage, GetGUID());
}

// Reports an amount spent together with the shape it was spent in. The meters here are not
// changed; that is left to SetCalories and SetGummi.
void Dosk_ClientEntity_Dorb::SendMeterSpend(float fAmount) const
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(Dosk_Dorb_MeterSpend::TYPE, Dosk_Dorb_MeterSpend::SIZE, 0, nullptr);
    if (pxMessage == nullptr)
        return;
    if (u8* p = pxMessage->GetData())
    {
        Orvan_BE_WriteF32(p, fAmount);
        Orvan_BE_WriteU32(p + 4, m_eBallState);
        Send(pxMessage, GetGUID());
    }
    else
        Orvan_Network::DestroyMessage(pxMessage);
}

// ---------------------------------------------------------------------------
// Questions by shape

float Dosk_ClientEntity_Dorb::GetShadowPFXScale() const
{
    // A slam makes the shadow wider: with m_fSlamImpact at 0 the scale is 5.0, at 1 it is 7.5. The
    // normal shape gives -1.
    if (Dosk_Dorb_Shape::IsBall(m_eBallState) || m_eBallState == DOSK_DORB_HELIUM)
        return 5.0f * (1.0f + 0.5f * m_fSlamImpact);
    return m_eBallState == DOSK_DORB_GUMMI ? 5.0f : -1.0f;
}

Orvan_Vector_3 Dosk_ClientEntity_Dorb::GetFeetPos() const
{
    Orvan_Vector_3 x = Dosk_ClientEntity_Player::GetFeetPos();
    // Adding to y moves down, so the feet of a round shape lie half its largest side below the
    // base's point.
    if (Dosk_Dorb_Shape::IsBall(m_eBallState))
        x.y += 0.5f * LargestExtent(BOX_BALL);
    else if (m_eBallState == DOSK_DORB_HELIUM)
        x.y += 0.5f * LargestExtent(BOX_HELIUM);
    return x;
}

f32 Dosk_ClientEntity_Dorb::GetHeightForCamera() const
{
    // The ball has a fixed height here, so the camera doesn't depend on its collision box as it
    // does for helium.
    if (Dosk_Dorb_Shape::IsBall(m_eBallState))
        return 1.6f;
    if (m_eBallState == DOSK_DORB_HELIUM)
        return LargestExtent(BOX_HELIUM);
    return Dosk_ClientEntity_Player::GetHeightForCamera();
}

u32 Dosk_ClientEntity_Dorb::GetTargettingDamageTypes() const
{
    if (Dosk_Dorb_Shape::IsBall(m_eBallState))
        return 2;
    return m_eBallState == DOSK_DORB_GUMMI ? 0x800u : 1u;
}

bool Dosk_ClientEntity_Dorb::CanSwitch() const
{
    // A ball can be where a standing body has no room, so a switch is refused unless the change to
    // the normal box would fit. The test gets a local copy of the position, so the character
    // itself stays put.
    if (Dosk_Dorb_Shape::IsBall(m_eBallState))
    {
        Orvan_Vector_3 xPosition = GetCurrentPosition();
        if (!Dosk_Dorb_Shape::TestBBChange(3, 0, xPosition, true, GetGUID(), GetPhysicsHandle(),
                                           GetCurrentOrientation()))
            return false;
    }
    return Dosk_ClientEntity_Player::CanSwitch();
}

void Dosk_ClientEntity_Dorb::SetBBType(u32 eType)
{
    // While an exit is playing, a request from elsewhere must not change the box under the old
    // shape. ChangeBallState calls the base version directly when it is time.
    if (!(m_uDorbFlags & FLAG_LEAVING))
        Dosk_ClientEntity_Player::SetBBType(eType);
}

// A round shape is placed higher than the given position by half the diagonal of its box, so that
// it doesn't start inside the ground. A box with sides of 1 gives about 0.87. Without a collision
// object the offset is 0.
void Dosk_ClientEntity_Dorb::TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    if ((Dosk_Dorb_Shape::IsBall(m_eBallState) || m_eBallState == DOSK_DORB_HELIUM) && m_pxPhysicsObject != nullptr)
    {
        float fRadius = 0.0f;
        if (const Orvan_Collision_Object* pxObject = m_pxPhysicsObject->GetCollisionObject())
        {
            const Orvan_Bounding_Box& b = pxObject->GetBoundingBox();
            const Orvan_Vector_3 d(b.fMaxX - b.fMinX, b.fMaxY - b.fMinY, b.fMaxZ - b.fMinZ);
            fRadius = 0.5f * d.Length();
        }
        m_pxPhysicsObject->SetOrientation(xOrientation);
        m_pxPhysicsObject->TeleportTo(Orvan_Vector_3(xPosition.x, xPosition.y - fRadius, xPosition.z));
        return;
    }
    Dosk_ClientEntity_Player::TeleportTo(xPosition, xOrientation);
}

void Dosk_ClientEntity_Dorb::OnVisibilityChanged()
{
    // A character turned invisible goes back to the normal shape before the base reacts. Forcing
    // skips the exit animation, but the change can still be put off if there is no room.
    if (GetInvisibility() != 0 && m_eBallState != DOSK_DORB_NORMAL)
        ChangeBallState(DOSK_DORB_NORMAL, true);
    Dosk_ClientEntity_Player::OnVisibilityChanged();
}

// When external control ends, the body has to be set up again for the present shape. Ball and
// helium become dynamic spheres, gummi becomes an actor with a stack of spheres, and the normal
// shape is left to the base. EnterShape uses this too, which is why m_eBallState must already hold
// the new shape by then.
void Dosk_ClientEntity_Dorb::UseExternalControlObject(bool bUse)
{
    if (!bUse && (Dosk_Dorb_Shape::IsBall(m_eBallState) || m_eBallState == DOSK_DORB_HELIUM))
    {
        const bool bBall = m_eBallState != DOSK_DORB_HELIUM;
        SetPhysicsObjectType(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, false);
        if (Orvan_Physics_Object* pxBody = m_pxPhysicsObject)
        {
            // The ball has to turn freely to roll, while helium stays upright.
            pxBody->SetAxisConstraint(bBall ? Orvan_Physics_Object::AXIS_CONSTRAINT_NONE
                                            : Orvan_Physics_Object::AXIS_CONSTRAINT_UPRIGHT);
            SetCollisionObject(bBall ? BOX_BALL : BOX_HELIUM);
            pxBody->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
            pxBody->SetFriction(0.5f);
            pxBody->SetGravityScale(2.0f);
        }
    }
    else if (!bUse && m_eBallState == DOSK_DORB_GUMMI)
    {
        SetPhysicsObjectType(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, false);
        if (Orvan_Physics_Object* pxBody = m_pxPhysicsObject)
        {
            pxBody->SetAxisConstraint(Orvan_Physics_Object::AXIS_CONSTRAINT_UPRIGHT);
            SetCollisionObject(BOX_GUMMI);
            pxBody->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_SPHERE_STACK);
            pxBody->SetFriction(0.0f);
        }
    }
    else
        Dosk_ClientEntity_Player::UseExternalControlObject(bUse);
    // Applied in every case, including after the base's version. An inverse mass of 0.3 is a mass
    // of about 3.3.
    if (m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetInvMass(0.3f);
}

// ---------------------------------------------------------------------------
// Messages

void Dosk_ClientEntity_Dorb::HandleGummiHit(const Orvan_Message* pxMessage)
{
    // Plays a reaction that fits the direction and strength of a hit. A hit that arrives after the
    // gummi shape has been left is ignored.
    if (m_eBallState != DOSK_DORB_GUMMI || !pxMessage->HasData(Dosk_Dorb_GummiHit::SIZE))
        return;
    const float fHeading = Orvan_BE_ReadF32(pxMessage->GetData());
    const float fDamage = Orvan_BE_ReadF32(pxMessage->GetData() + 4);
    // An infinite or invalid heading would turn the comparisons below into nonsense, so no
    // reaction is chosen for it.
    if (!std::isfinite(fHeading))
        return;
    // The hit is sorted into quarters around the facing direction. A heading of 2.0 against a
    // facing of 0.5 gives 1.5, which lies between PI / 4 and 3 PI / 4 and is positive: row 16 for
    // damage of 200 or more, row 20 below that.
    const float fRelative = WrapAngle(fHeading - m_fYOrientation);
    const bool bBig = fDamage >= 200.0f;
    u32 uRow;
    if (std::fabs(fRelative) <= PI / 4.0f)
        uRow = bBig ? 14 : 18;
    else if (std::fabs(fRelative) >= 3.0f * PI / 4.0f)
        uRow = bBig ? 15 : 19;
    else if (fRelative > 0.0f)
        uRow = bBig ? 16 : 20;
    else
        uRow = bBig ? 17 : 21;
    m_uLastGummiHitRow = uRow;
    if (const Orvan_AnimationController_Animation* pxReaction =
            PlayHeliumAnim(uRow, 0, 0.2f, false, nullptr, MOVEMENT_GROUP))
    {
        // The ID makes this the one-shot that ChangeBallState waits for before it starts an exit.
        m_uAltBodyAnimID = pxReaction->GetID();
        m_uDorbFlags |= FLAG_GUMMI_HIT_REACTION;
    }
}

bool Dosk_ClientEntity_Dorb::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage == nullptr)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_IMPULSE:
        // Impulses are collected for ball shapes; in another shape the base deals with them.
        if (!Dosk_Dorb_Shape::IsBall(m_eBallState))
            return Dosk_ClientEntity_Player::HandleMessage(pxMessage);
        if (!pxMessage->HasData(16))
            return false;
        // Collected for the ball's next frame.
        if (Orvan_Vector_3 xImpulse; ReadImpulse(pxMessage, xImpulse))
            m_xPendingImpulse = m_xPendingImpulse + xImpulse;
        return true;
    case MSG_CLIENT_UPDATE:
    {
        // An update shorter than Dorb's is ignored.
        if (!pxMessage->HasData(Dosk_Message_Dorb_ClientUpdate::SIZE))
            return true;
        // Read before Extract_Dorb puts the update into this object, because ApplyClientUpdate
        // needs the allegiance from before.
        const u32 eOldAllegiance = m_eAllegiance;
        Dosk_Message_Dorb_ClientUpdate xUpdate;
        xUpdate.Read(pxMessage->GetData());
        xUpdate.Extract_Dorb(this, pxMessage->fTime);
        ApplyClientUpdate(xUpdate.xPlayer.xActor, pxMessage->fTime, eOldAllegiance);
        return true;
    }
    case Dosk_Dorb_GummiHit::TYPE:
        HandleGummiHit(pxMessage);
        return true;
    case Dosk_ServerEntity_Actor::MSG_MOVE_START:
        // Bytes 4 to 7 of a move start name the move. A death volume can't be played outside the
        // normal shape, so its start is kept back and reported as handled.
        if (m_eBallState != DOSK_DORB_NORMAL && pxMessage->HasData(8) &&
            Orvan_BE_ReadU32(pxMessage->GetData() + 4) == MOVE_DEATH_VOLUME)
        {
            // Held until the next change of shape hands it to the moves.
            if (m_pxDeferredMoveMsg == nullptr)
                m_pxDeferredMoveMsg = Orvan_Network::DuplicateMessage(pxMessage, false);
            return true;
        }
        return Dosk_ClientEntity_Player::HandleMessage(pxMessage);
    default:
        return Dosk_ClientEntity_Player::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Changing shape

void Dosk_ClientEntity_Dorb::UprightBody()
{
    // Reduces the body's orientation to its heading, so that a shape that has rolled or leaned
    // stands straight.
    if (m_pxPhysicsObject == nullptr)
        return;
    Orvan_Euler_3 xAngles(0.0f, 0.0f, 0.0f);
    xAngles.FromMatrix(m_pxPhysicsObject->GetOrientation());
    m_pxPhysicsObject->SetOrientation(HeadingOrientation(xAngles.y));
}

void Dosk_ClientEntity_Dorb::SetBodyHeading(float fHeading)
{
    if (m_pxPhysicsObject != nullptr)
        m_pxPhysicsObject->SetOrientation(HeadingOrientation(fHeading));
}

void Dosk_ClientEntity_Dorb::ClearHitTable()
{
    for (u32 i = 0; i < HIT_SLOTS; ++i)
    {
        m_auHitGuids[i] = NO_GUID;
        m_afHitTimes[i] = 0.0f;
    }
}

// Takes the character to eState. If it returns early the old shape is still in place, and a later
// call has to ask again. bForce skips the exit animation but not the test for room. Asking by
// force for the present shape sets it up again without leaving it first. Without an animation, or
// with an unknown shape, nothing happens.
void Dosk_ClientEntity_Dorb::ChangeBallState(DOSK_DORB_STATE eState, bool bForce)
{
    if (GetAnimation() == nullptr || static_cast<u32>(eState) >= Dosk_Dorb_Shape::COUNT)
        return;
    const DOSK_DORB_STATE eOld = m_eBallState;
    const int eOldType = Dosk_Dorb_Shape::BBType(eOld);
    const int eNewType = Dosk_Dorb_Shape::BBType(eState);
    Orvan_Vector_3 xPosition = m_pxPhysicsObject != nullptr ? m_pxPhysicsObject->GetPosition() : GetCurrentPosition();
    if (eState == DOSK_DORB_NORMAL && eOld == DOSK_DORB_BALL)
    {
        // The server has found the place already.
        if (const Dosk_ServerEntity_Dorb* pxServer = Dosk_ServerEntity_Dorb::s_xList.FindLive(GetGUID()))
            xPosition = pxServer->GetUnballPosition();
    }
    else
    {
        const Orvan_Matrix_3x3 xOrientation =
            m_pxPhysicsObject != nullptr ? m_pxPhysicsObject->GetOrientation() : GetCurrentOrientation();
        // The test can give back a place that fits the new box, and the body is moved there
        // further down. A failed test leaves the shape alone and marks the change as put off.
        if (!Dosk_Dorb_Shape::TestBBChange(eOldType, eNewType, xPosition, eState == DOSK_DORB_GUMMI, GetGUID(),
                                           GetPhysicsHandle(), xOrientation))
        {
            m_uDorbFlags |= FLAG_CHANGE_DEFERRED;
            return;
        }
    }
    // Leaving the helium or gummi shape unforced plays the exit first; the
    // server repeats the shape, and the change goes through once the exit
    // (or any one-shot but the idle) has ended.
    if (!bForce && (eOld == DOSK_DORB_GUMMI || eOld == DOSK_DORB_HELIUM))
    {
        m_uDorbFlags |= FLAG_LEAVING;
        // A one-shot such as a hit reaction, or the exit itself, may run to its end; the idle is
        // not waited for.
        if (IsAltBodyOneShotRunning())
        {
            const Orvan_AnimationController_Animation* pxRunning =
                m_pxAltBodyAnim->GetControllerAnimationFromHash(m_uAltBodyAnimID);
            if (pxRunning->GetAnimationHash() != GetAltBodyIdleHash(eOld))
                return;
        }
        // The first call to get here starts the exit and returns. On a later call the flag is set
        // and the exit is over, so the change goes through.
        if (!(m_uDorbFlags & FLAG_CHANGE_DEFERRED))
        {
            if (eOld == DOSK_DORB_GUMMI)
                Orvan_PFX_Entity_Effect::Create(xPosition + Orvan_Vector_3(0.0f, -1.0f, 0.0f),
                                                Orvan_Vector_3(0.0f, -1.0f, 0.0f), GUMMI_PUFF_PFX, nullptr, 15);
            const Orvan_AnimationController_Animation* pxExit = PlayHeliumAnim(
                eOld == DOSK_DORB_GUMMI ? GUMMI_ROW_EXIT : HELIUM_ROW_EXIT, 0, 0.2f, false, nullptr, MOVEMENT_GROUP);
            // An ID of 0 says that no exit is playing, so the next call has nothing to wait for.
            m_uAltBodyAnimID = pxExit != nullptr ? pxExit->GetID() : 0;
            m_uDorbFlags |= FLAG_CHANGE_DEFERRED;
            return;
        }
    }
    // From here the change is certain, so the marks of the waiting phase are cleared together and
    // the next change starts afresh.
    m_uDorbFlags &= ~(FLAG_LEAVING | FLAG_CHANGE_DEFERRED | FLAG_GUMMI_HIT_REACTION);
    m_fAirTime = 0.0f;
    if (eState != eOld)
    {
        // Must run while m_eBallState still names the old shape, and before the body is moved, so
        // that the ball's closing sound is placed where the ball was.
        LeaveShape(eOld);
        if (m_pxPhysicsObject != nullptr)
        {
            const Orvan_Vector_3 d = m_pxPhysicsObject->GetPosition() - xPosition;
            // A squared distance, so the body is moved if it is more than 0.001 units away from
            // the place found.
            if (d.LengthSquared() > 1.0e-6f)
                m_pxPhysicsObject->TeleportTo(xPosition);
        }
        PreventJump();
    }
    // Set before EnterShape, which calls UseExternalControlObject; that one chooses the body's
    // setup by this value.
    m_eBallState = eState;
    // The body follows the shape's box (SetBBType is the actor's).
    Dosk_ClientEntity_Player::SetBBType(static_cast<u32>(eNewType));
    EnterShape(eOld, eState);
    if (m_pxPhysicsObject != nullptr)
    {
        // EnterShape may have turned the body and the change may have moved it. The new pose is
        // passed on with the present server time, so the character's own position data doesn't
        // stay at the old one.
        Orvan_Quat q;
        q.FromMatrix(m_pxPhysicsObject->GetOrientation());
        ProcessNewPositionAndOrientationData(m_pxPhysicsObject->GetPosition(), q, Orvan_Timers::s_fServerAbsoluteTime);
    }
    // The held start is passed on once the new shape is complete, whichever shape that is, and
    // this object's copy is then destroyed.
    if (m_pxDeferredMoveMsg != nullptr)
    {
        if (m_pxMovementSystem != nullptr)
            m_pxMovementSystem->HandleMessage(m_pxDeferredMoveMsg);
        Orvan_Network::DestroyMessage(m_pxDeferredMoveMsg);
        m_pxDeferredMoveMsg = nullptr;
    }
}

// Ends the sounds and animations of the shape being left. What the next shape needs is set up in
// EnterShape.
void Dosk_ClientEntity_Dorb::LeaveShape(DOSK_DORB_STATE eOld)
{
    switch (eOld)
    {
    case DOSK_DORB_NORMAL:
        RemoveAllAnimations();
        break;
    case DOSK_DORB_BALL:
        if (m_pxPhysicsObject != nullptr)
            PlaySoundAt(SOUND_BALL_OFF, m_pxPhysicsObject->GetPosition());
        StopRollSound();
        Dosk_ServerEntity_InteractionTrigger::ClientTrigger(INTERACTION_BALL_OFF);
        // A ball can have rolled into any orientation; just the heading is kept for the next
        // shape.
        UprightBody();
        break;
    case DOSK_DORB_GUMMI:
        StopAltBodyAnimations();
        break;
    case DOSK_DORB_HELIUM:
        StopAltBodyAnimations();
        UprightBody();
        break;
    default:
        break;
    }
}

// Sets up model, body and sound of the new shape. In each case UseExternalControlObject comes
// first and the shape's own values after it, because it writes general ones: helium's gravity
// scale of 0.5 has to replace the 2.0 set there.
void Dosk_ClientEntity_Dorb::EnterShape(DOSK_DORB_STATE eOld, DOSK_DORB_STATE eNew)
{
    Orvan_Physics_Object* pxBody = nullptr;
    switch (eNew)
    {
    case DOSK_DORB_NORMAL:
        ResetAnimations(true);
        if ((m_uActorFlags & FLAG_DOWNED) && (eOld == DOSK_DORB_GUMMI || eOld == DOSK_DORB_HELIUM) &&
            m_pxMovementSystem != nullptr)
        {
            // A forced heavy flinch, built here and handed straight over.
            if (Orvan_Message* pxStart = Orvan_Network::CreateMessage(Dosk_ServerEntity_Actor::MSG_MOVE_START, 36, 0,
                                                                     nullptr))
            {
                if (u8* p = pxStart->GetData())
                {
                    const Orvan_Matrix_3x3& M = GetCurrentOrientation();
                    // The layout that HandleMessage expects of a move start: the move's hash at
                    // byte 4, then a word of flags and from byte 12 the direction.
                    Orvan_BE_WriteU32(p, 0);
                    Orvan_BE_WriteU32(p + 4, MOVE_HEAVY_FLINCH);
                    Orvan_BE_WriteU32(p + 8, 0x80000000u);
                    // Minus the third row of the orientation.
                    Orvan_BE_WriteF32(p + 12, -M[6]);
                    Orvan_BE_WriteF32(p + 16, -M[7]);
                    Orvan_BE_WriteF32(p + 20, -M[8]);
                    // The move is started before this call returns, so the message can be
                    // destroyed right after it. That happens with or without a payload.
                    m_pxMovementSystem->HandleMessage(pxStart);
                }
                Orvan_Network::DestroyMessage(pxStart);
            }
        }
        // A boost or slam cut off by the change must not go on when the ball is next used.
        m_uDorbFlags &= ~(FLAG_BOOSTING | FLAG_SLAMMING);
        m_fSlamTimer = 0.0f;
        m_fBoostTimer = 0.0f;
        UseExternalControlObject(false);
        if ((pxBody = m_pxPhysicsObject) != nullptr)
        {
            pxBody->SetElasticity(0.5f);
            pxBody->SetAngularDrag(0.01f);
            pxBody->SetDrag(0.001f);
        }
        break;
    case DOSK_DORB_BALL:
    case DOSK_DORB_BALL_INVULNERABLE:
        PrepareDorbball();
        m_fSoundAirTime = 0.0f;
        m_fBoostAfterglow = 0.0f;
        UseExternalControlObject(false);
        // Coming from a ball or helium the body's orientation is carried over; from another shape
        // it starts at the character's heading.
        if (eOld != DOSK_DORB_BALL && eOld != DOSK_DORB_HELIUM)
            SetBodyHeading(m_fYOrientation);
        if ((pxBody = m_pxPhysicsObject) != nullptr)
        {
            pxBody->SetElasticity(0.05f);
            pxBody->SetAngularDrag(0.1f);
            pxBody->SetGravityScale(2.0f);
            pxBody->SetDrag(0.001f);
            PlaySoundAt(SOUND_BALL_ON, pxBody->GetPosition());
            if (s_pxDorbballRollSoundLoop != nullptr)
            {
                // The loop starts silent at volume 0. An older one is stopped first, because
                // PlayEvent writes a new handle and the old sound could then no longer be stopped.
                m_fRollSoundVolume = 0.0f;
                StopRollSound();
                const Orvan_Vector_3 xPosition = pxBody->GetPosition();
                Orvan_Sound_Event_System::PlayEvent(s_pxDorbballRollSoundLoop, &m_iRollSoundHandle, &xPosition, 0.0f);
                m_fRollSoundUpdateTimer = 0.0f;
            }
        }
        m_uDorbFlags &= ~FLAG_IMPACT_SOUND_ARMED;
        Dosk_ServerEntity_InteractionTrigger::ClientTrigger(INTERACTION_BALL_ON);
        break;
    case DOSK_DORB_HELIUM:
        BuildAltBody(DOSK_DORB_HELIUM);
        if (m_pxAltBodyAnim != nullptr)
            m_pxAltBodyAnim->SetAlpha(1.0f, true);
        // Cleared first, so that if the idle can't be played no ID of an earlier animation is left
        // behind.
        m_uAltBodyAnimID = 0;
        if (const Orvan_AnimationController_Animation* pxIdle =
                PlayHeliumAnim(HELIUM_ROW_IDLE, 0, 0.2f, false, nullptr, MOVEMENT_GROUP))
            m_uAltBodyAnimID = pxIdle->GetID();
        Dosk_Dorb_Costume::ApplyTexture(m_pxAltBodyAnim, Dosk_Dorb_Costume::HeliumTexture(GetCostume()));
        UseExternalControlObject(false);
        if (eOld == DOSK_DORB_NORMAL || eOld == DOSK_DORB_GUMMI)
            SetBodyHeading(m_fYOrientation);
        if ((pxBody = m_pxPhysicsObject) != nullptr)
        {
            pxBody->SetElasticity(0.5f);
            pxBody->SetGravityScale(0.5f);
            // The drag grows with gravity and with the length of a physics step. With a gravity
            // scalar of 10 and a step of 0.02 it is 0.025.
            pxBody->SetDrag(0.5f * Orvan_Physics_System::GetGravityScalar() * Orvan_Physics_System::s_fPhysicsTime *
                            0.25f);
            // Replaces the friction of 0.5 that UseExternalControlObject has just given to round
            // shapes.
            pxBody->SetFriction(0.0f);
            pxBody->SetAngularDrag(0.0f);
        }
        break;
    case DOSK_DORB_GUMMI:
        BuildAltBody(DOSK_DORB_GUMMI);
        m_uAltBodyAnimID = 0;
        if (const Orvan_AnimationController_Animation* pxIdle =
                PlayHeliumAnim(GUMMI_ROW_IDLE, Orvan_AnimationController::FLAG_ENDABLE, 0.2f, false, nullptr,
                               MOVEMENT_GROUP))
        {
            m_uAltBodyAnimID = pxIdle->GetID();
            // Posed once at once, so that the cannon's marker has a place.
            m_pxAltBodyAnim->Update(GetCurrentPosition(), GetCurrentOrientation(), 0.0f, ALT_BODY_POSE_ONLY);
        }
        if (m_pxAltBodyAnim != nullptr)
            m_pxAltBodyAnim->SetAlpha(0.95f, true);
        Dosk_Dorb_Costume::ApplyTexture(m_pxAltBodyAnim, Dosk_Dorb_Costume::GUMMI_TEXTURE);
        // Speed and aim start from zero, so nothing is left over from the last time in this shape.
        m_fGummiSpeed = 0.0f;
        m_fGummiAimPitch = 0.0f;
        m_fGummiAimYaw = 0.0f;
        UseExternalControlObject(false);
        SetBodyHeading(m_fYOrientation);
        if ((pxBody = m_pxPhysicsObject) != nullptr)
        {
            // An upward speed from the old shape would otherwise carry on as a jump.
            pxBody->SetActorJumpVelocity(Orvan_Vector_3(0.0f, 0.0f, 0.0f));
            Orvan_PFX_Entity_Effect::Create(pxBody->GetPosition() + Orvan_Vector_3(0.0f, -1.0f, 0.0f),
                                            Orvan_Vector_3(0.0f, -1.0f, 0.0f), GUMMI_PUFF_PFX, nullptr, 15);
        }
        break;
    }
}
