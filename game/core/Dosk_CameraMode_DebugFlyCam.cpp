/*
 * Flies a free camera from the player's look and move input: the constructor copies the game
 * camera's pose, and every update with control data first turns the mode's own orientation and
 * then moves along the turned axes, so a frame's movement already follows that frame's look.
 */
#include "game/core/Dosk_CameraMode_DebugFlyCam.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Player.h"
#include "game/core/Dosk_CameraAngles.h"
#include "game/core/Dosk_GameCamera.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// 72 degrees either way, which stops short of straight up or down, where the yaw could no longer
// be read back from the matrix.
constexpr float TILT_LIMIT = 1.2566371f;
} // namespace

Dosk_CameraMode_DebugFlyCam::Dosk_CameraMode_DebugFlyCam(const Dosk_GameCamera& rxCamera) : Dosk_CameraMode(rxCamera)
{
    m_xPosition = rxCamera.GetPosition();
    m_xOrientation = rxCamera.GetOrientation();
}

void Dosk_CameraMode_DebugFlyCam::Update()
{
    using namespace Dosk_CameraAngles;
    const Dosk_Player_ControlData* pxData = GetCamera().GetControlData();
    if (!pxData)
        return;
    const float dt = Orvan_Timers::GetGameTimeSlice();
    Orvan_Euler_3 xAngles;
    xAngles.FromMatrix(m_xOrientation);
    xAngles.x = Orvan_Maths::ClampToRange(xAngles.x - HALF_PI * pxData->m_fLookVertical * dt, -TILT_LIMIT, TILT_LIMIT);
    xAngles.y = Wrap(xAngles.y + PI * pxData->m_fLookHorizontal * dt);
    xAngles.ToMatrix(m_xOrientation);
    m_xPosition += m_xOrientation * Orvan_Vector_3(pxData->m_fMoveCopyX, 0.0f, pxData->m_fMoveCopyY) *
                   (dt * Dosk_ClientEntity_Player::s_fFlySpeed);
}
