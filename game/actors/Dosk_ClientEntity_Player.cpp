#include "game/actors/Dosk_ClientEntity_Player.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_Player_Message.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Settings.h"

#include <cmath>
#include <new>
#include <string>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Player> Dosk_ClientEntity_Player::s_xList(2);
u32 Dosk_ClientEntity_Player::s_uCurrentZUDPlayer = 999;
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
    u32 uMetric;
    float fMax;
};
const MeleeVar MELEE_VARS[] = {
    {"NormalAttackDamage", 22, 100.0f},     {"NormalAttackRange", 23, 10.0f},      {"NormalAttackHeight", 24, 10.0f},
    {"NormalAttackAngle", 25, 3.2f},        {"PowerAttackDamage", 26, 100.0f},     {"PowerAttackRange", 27, 10.0f},
    {"PowerAttackHeight", 28, 10.0f},       {"PowerAttackAngle", 29, 3.2f},        {"UnblockableAttackDamage", 30, 100.0f},
    {"UnblockableAttackRange", 31, 10.0f},  {"UnblockableAttackHeight", 32, 10.0f}, {"UnblockableAttackAngle", 33, 3.2f},
    {"RadialAttackDamage", 34, 100.0f},     {"RadialAttackRange", 35, 10.0f},      {"RadialAttackHeight", 36, 10.0f},
    {"JumpAttackDamage", 38, 100.0f},       {"JumpAttackRange", 39, 10.0f},        {"JumpAttackHeight", 40, 10.0f},
    {"JumpAttackAngle", 41, 3.2f},
};

std::string MeleeVarName(u32 uPlayerGuid, const MeleeVar& x)
{
    return std::string(uPlayerGuid == Dosk_ClientEntity_Player::FIRST_LOCAL_PLAYER ? "Player1" : "Player2") + ".Melee." +
           x.pszName;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
} // namespace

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

Dosk_ClientEntity_Player::Dosk_ClientEntity_Player()
{
    for (u32 i = 0; i < NUM_METRICS; ++i)
        m_afMetrics[i] = s_xDefaultPlayerMetrics[i];
    s_xList.Insert(this);
    m_pxGameCamera = new (std::nothrow) Dosk_GameCamera(*this);
}

Dosk_ClientEntity_Player::~Dosk_ClientEntity_Player()
{
    delete m_pxGameCamera;
    m_pxGameCamera = nullptr;
    RemoveActivePlayerCommands();
    s_xList.Remove(this);
}

void Dosk_ClientEntity_Player::SetPose(const Orvan_Vector_3& xPosition, f32 fYOrientation,
                                       const Orvan_Vector_3& xVelocity)
{
    Orvan_Matrix_3x3 xOrientation;
    Orvan_Euler_3(0.0f, fYOrientation, 0.0f).ToMatrix(xOrientation);
    Orvan_Entity_Renderable::TeleportTo(xPosition, xOrientation);
    m_fYOrientation = fYOrientation;
    m_xVelocity = xVelocity;
}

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

bool Dosk_ClientEntity_Player::IsInContactWithFloor() const
{
    return m_pxPhysicsObject == nullptr || m_pxPhysicsObject->IsInContactWithFloor();
}

int Dosk_ClientEntity_Player::GetPhysicsHandle() const
{
    return m_pxPhysicsObject != nullptr ? m_pxPhysicsObject->GetHandle() : -1;
}

void Dosk_ClientEntity_Player::UpdateCamera()
{
    if (m_pxGameCamera == nullptr)
        return;
    Dosk_CameraModeList& rxModes = m_pxGameCamera->GetModeList();
    if (s_bFlyCamera != (rxModes.GetDebugFlyCam() != nullptr))
        rxModes.ToggleDebugFlyCam();
    if (m_bRefreshCameraIndex)
    {
        if (const Dosk_Player* pxPlayer = Dosk_Player::s_xList.FindLive(m_uOwnerGuid))
        {
            const unsigned int uCameras = Dosk_Settings::IsWiiMoment() ? 1 : Dosk_Settings::s_uNumberOfLocalPlayers;
            if (pxPlayer->GetLocalPlayerIndex() < uCameras)
                m_pxGameCamera->SetCameraIndex(pxPlayer->GetLocalPlayerIndex());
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

bool Dosk_ClientEntity_Player::IsFullscreenChatCamActive() const
{
    return m_uOwnerGuid != NO_GUID && m_pxGameCamera != nullptr && m_pxGameCamera->IsFullscreenChatCamActive();
}

bool Dosk_ClientEntity_Player::GetChatCamHasCameraControl()
{
    bool bControl = false;
    s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
        if (!p->IsDestroyed() && p->IsFullscreenChatCamActive())
            bControl = true;
    });
    return bControl;
}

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

void Dosk_ClientEntity_Player::AddActivePlayerCommands(unsigned int uPlayerGuid)
{
    RemoveActivePlayerCommands();
    for (const MeleeVar& x : MELEE_VARS)
        Orvan_CommandConsole::AddVar(Wide(MeleeVarName(uPlayerGuid, x)).c_str(), &m_afMetrics[x.uMetric], 0.1f, x.fMax,
                                     Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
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
        if (pxVar != nullptr && pxVar->m_xData.pValue == &m_afMetrics[x.uMetric])
            Orvan_CommandConsole::RemoveVar(Wide(sName).c_str());
    }
    m_uCommandsPlayerGuid = NO_GUID;
}

const Dosk_Player_ControlData* Dosk_ClientEntity_Player::GetControlData() const
{
    const Dosk_Player* pxPlayer = m_uOwnerGuid == NO_GUID ? nullptr : Dosk_Player::s_xList.FindLive(m_uOwnerGuid);
    return pxPlayer != nullptr ? pxPlayer->GetControlData() : nullptr;
}

void Dosk_ClientEntity_Player::MakeCommandMessageForServer()
{
    Orvan_Message* pxMessage =
        Orvan_Network::CreateMessage(MSG_COMMAND, Dosk_ClientEntity_Player_CommandMessage::SIZE, 0, nullptr);
    if (pxMessage == nullptr || pxMessage->GetData() == nullptr)
    {
        if (pxMessage != nullptr)
            Orvan_Network::DestroyMessage(pxMessage);
        return;
    }
    Dosk_ClientEntity_Player_CommandMessage::FillIn_Command(pxMessage->GetData(), this);
    Send(pxMessage, GetGUID());
}

bool Dosk_ClientEntity_Player::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage != nullptr && pxMessage->uType == MSG_CLIENT_UPDATE)
    {
        // An update shorter than the player's is ignored.
        if (!pxMessage->HasData(Dosk_Message_Player_ClientUpdate::SIZE))
            return true;
        const u32 eOldAllegiance = m_eAllegiance;
        Dosk_Message_Player_ClientUpdate xUpdate;
        xUpdate.Read(pxMessage->GetData());
        xUpdate.Extract_Player(this, pxMessage->fTime);
        // The server places the body once; then the client owns its place.
        const bool bFirst = (m_uRequestFlags & REQUEST_FIRST_UPDATE_APPLIED) == 0;
        ProcessClientUpdate(xUpdate.xActor.xPhysicalObject, pxMessage->fTime, bFirst);
        m_uRequestFlags |= REQUEST_FIRST_UPDATE_APPLIED;
        if (m_eAllegiance != eOldAllegiance)
            SetTargetable(m_eAllegiance == 3 || m_eAllegiance == 4);
        return true;
    }
    return Dosk_ClientEntity_Actor::HandleMessage(pxMessage);
}

bool Dosk_ClientEntity_Player::IsMeleeing() const
{
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    return pxMove != nullptr && pxMove->IsMeleeMove();
}

bool Dosk_ClientEntity_Player::IsStrafing() const
{
    if (m_uLockedGuid != NO_GUID || (IsMeleeing() && m_uMeleeTargetGuid != NO_GUID))
        return true;
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    return pxMove != nullptr && !pxMove->IsVelocityBased();
}

void Dosk_ClientEntity_Player::UpdateJumpRequest(const Dosk_Player_ControlData* pxData)
{
    m_uActorFlags &= ~(FLAG_JUMP_REQUESTED | FLAG_SECOND_JUMP_REQUESTED);
    if (pxData == nullptr || !(pxData->m_uButtons & Dosk_Player::BUTTON_JUMP))
        return;
    m_uActorFlags |= FLAG_JUMP_REQUESTED;
    if (m_uJumpCount == 1)
        m_uActorFlags |= FLAG_SECOND_JUMP_REQUESTED;
}

bool Dosk_ClientEntity_Player::ClampRotationSpeed(float& rfAngle, float fTarget, float fRatePerSecond,
                                                  float* pfDifference) const
{
    constexpr float PI = 3.14159265358979f;
    float d = std::fmod(fTarget - rfAngle, 2.0f * PI);
    if (d < -PI)
        d += 2.0f * PI;
    else if (d >= PI)
        d -= 2.0f * PI;
    if (pfDifference != nullptr)
        *pfDifference = d;
    const float fStep = fRatePerSecond * Orvan_Timers::s_fGameTime;
    if (std::fabs(d) > fStep)
    {
        rfAngle += d > 0.0f ? fStep : -fStep;
        return true;
    }
    rfAngle = fTarget;
    return false;
}

void Dosk_ClientEntity_Player::SetAirbourneControlOverride(const Orvan_Vector_2& xDirection, bool bWaitForRelease)
{
    m_xAirbourneControlOverride = xDirection;
    m_uRequestFlags |= REQUEST_AIRBORNE_OVERRIDE;
    SetRequestFlags(REQUEST_OVERRIDE_WAITS, bWaitForRelease);
}

bool Dosk_ClientEntity_Player::GetAirbourneControlOverride(Orvan_Vector_2* pxOut) const
{
    const bool bSet = (m_uRequestFlags & REQUEST_AIRBORNE_OVERRIDE) != 0;
    if (bSet && pxOut != nullptr)
        *pxOut = m_xAirbourneControlOverride;
    return bSet;
}
