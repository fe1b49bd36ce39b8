#include "game/actors/Dosk_ClientEntity_StandInPlayer.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/input/Orvan_Input.h"
#include "engine/platform/Orvan_Wii_Controller.h"
#include "game/core/Dosk_GameCamera.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_ClientEntity_StandInPlayer::s_bWanted = false;

Dosk_ClientEntity_StandInPlayer::Dosk_ClientEntity_StandInPlayer(const Orvan_Vector_3& xPosition, f32 fYOrientation)
    : Dosk_ClientEntity_Player(GUID)
{
    m_uOwnerGuid = OWNER;
    // Filed for the frame's updates under an id no entity class uses.
    SetClassification(CLASSIFICATION);
    SetPose(xPosition, fYOrientation, Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    AddToUpdateableList();
}

void Dosk_ClientEntity_StandInPlayer::AddConsoleVariable()
{
    Orvan_CommandConsole::AddVar(u"Player.StandIn", &s_bWanted, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
}

Dosk_ClientEntity_StandInPlayer* Dosk_ClientEntity_StandInPlayer::CreateIfWanted(const Orvan_Vector_3& xPosition,
                                                                                 f32 fYOrientation)
{
    bool bAnyPlayer = false;
    s_xList.ForEach([&](Dosk_ClientEntity_Player* p) { bAnyPlayer = bAnyPlayer || !p->IsDestroyed(); });
    if (!s_bWanted || bAnyPlayer)
        return nullptr;
    return new (std::nothrow) Dosk_ClientEntity_StandInPlayer(xPosition, fYOrientation);
}

void Dosk_ClientEntity_StandInPlayer::Update()
{
    using Key = Orvan_Wii_Controller;
    const f32 fRight = Orvan_Input::GetAxisValue(0, Key::KEY_STICK_RIGHT, Key::KEY_STICK_LEFT);
    const f32 fForward = Orvan_Input::GetAxisValue(0, Key::KEY_STICK_UP, Key::KEY_STICK_DOWN);
    // The stick turns with the camera's heading: up walks away from it.
    Orvan_Matrix_3x3 xFlat{1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (m_pxGameCamera)
        m_pxGameCamera->GetFlatCameraOri(xFlat);
    const Orvan_Vector_3 xVelocity = (xFlat.GetRight() * fRight + xFlat.GetForward() * fForward) * SPEED;
    const f32 fTurn = (xVelocity.x != 0.0f || xVelocity.z != 0.0f) ? std::atan2(xVelocity.x, xVelocity.z)
                                                                    : m_fYOrientation;
    SetPose(m_xPosition + xVelocity * Orvan_Timers::GetGameTimeSlice(), fTurn, xVelocity);
}
