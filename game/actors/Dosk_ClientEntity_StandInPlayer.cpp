/*
 * Moves a client player around from controller input, with no physics object involved. A static
 * factory, gated by a console flag, builds it, and each update then turns the stick into a world
 * velocity, held in one field, from which both the new position and the facing are taken.
 */
#include "game/actors/Dosk_ClientEntity_StandInPlayer.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/input/Orvan_Input.h"
#include "engine/platform/Orvan_Vela_Controller.h"
#include "game/core/Dosk_GameCamera.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_ClientEntity_StandInPlayer::s_bWanted = false;

Dosk_ClientEntity_StandInPlayer::Dosk_ClientEntity_StandInPlayer(const Orvan_Vector_3& xPosition, f32 fYOrientation)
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
    // Destroyed players may still be in the list, so only those not yet destroyed block a new one.
    s_xList.ForEach([&](Dosk_ClientEntity_Player* p) { bAnyPlayer = bAnyPlayer || !p->IsDestroyed(); });
    if (!s_bWanted || bAnyPlayer)
        return nullptr;
    // The constructor picks this up, so it must be set before the allocation. It is reset
    // afterwards even if that returned null, or the next client entity would claim the same GUID.
    Orvan_Entity_System::NextClientGuid = GUID;
    Dosk_ClientEntity_StandInPlayer* pxPlayer = new (std::nothrow) Dosk_ClientEntity_StandInPlayer(xPosition, fYOrientation);
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    return pxPlayer;
}

void Dosk_ClientEntity_StandInPlayer::UpdateCommandData()
{
    using Key = Orvan_Vela_Controller;
    const f32 fRight = Orvan_Input::GetAxisValue(0, Key::KEY_STICK_RIGHT, Key::KEY_STICK_LEFT);
    const f32 fForward = Orvan_Input::GetAxisValue(0, Key::KEY_STICK_UP, Key::KEY_STICK_DOWN);
    // Up walks away from the camera.
    Orvan_Matrix_3x3 xFlat{1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (m_pxGameCamera)
        m_pxGameCamera->GetFlatCameraOri(xFlat);
    m_xWalk = (xFlat.GetRight() * fRight + xFlat.GetForward() * fForward) * SPEED;
}

void Dosk_ClientEntity_StandInPlayer::Update()
{
    UpdateCommandData();
    // Heading zero faces +z, so a walk along +x gives about 1.57. Without movement the last
    // heading stays, instead of snapping to zero.
    const f32 fTurn = (m_xWalk.x != 0.0f || m_xWalk.z != 0.0f) ? std::atan2(m_xWalk.x, m_xWalk.z) : m_fYOrientation;
    SetPose(GetPlayerPosition() + m_xWalk * Orvan_Timers::GetGameTimeSlice(), fTurn, m_xWalk);
}
