#include "game/core/Dosk_CameraMode_Default.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_GameCamera.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_CameraMode_Default::s_bUseLegacyCamera = false;
float Dosk_CameraMode_Default::s_fDesiredDistance = 7.0f;
float Dosk_CameraMode_Default::s_fDesiredMinDistance = 4.75f;
float Dosk_CameraMode_Default::s_fDesiredMaxDistance = 15.0f;

namespace
{
constexpr u32 CHARACTER_WIBB = 6;
constexpr float LOOK_AT_HEIGHT = 1.7f;
// The point followed lies this far above the feet.
constexpr float TARGET_HEIGHT = 1.9f;

bool s_bAddedTiltControls = false;
bool s_bDorbballTilt = false;
float s_fTiltMultiplier = 0.25f;
float s_fSmoothingSpeed = 0.75f;
float s_fSmoothingVect = 2.0f;
float s_fSmoothingVectY = 5.0f;
} // namespace

void Dosk_CameraMode_Default::OnLevelReset() { s_bAddedTiltControls = false; }

void Dosk_CameraMode_Default::AddConsoleVariables()
{
    if (s_bAddedTiltControls)
        return;
    s_bAddedTiltControls = true;
    using OCC = Orvan_CommandConsole;
    const OCC::REMOVE eKeep = OCC::REMOVE_AT_RESET;
    OCC::AddVar(u"Dorbball.TiltWorld", &s_bDorbballTilt, eKeep, 0);
    OCC::AddVar(u"Dorbball.TiltWorldScale", &s_fTiltMultiplier, 1.17549435e-38f, 3.40282347e+38f, eKeep, 0);
    OCC::AddVar(u"Camera.UseOldCamera", &s_bUseLegacyCamera, eKeep, 0);
    OCC::AddVar(u"Camera.DesiredDistance", &s_fDesiredDistance, 0.0f, 100.0f, eKeep, 0);
    OCC::AddVar(u"Camera.DesiredDistanceMin", &s_fDesiredMinDistance, 0.0f, 100.0f, eKeep, 0);
    OCC::AddVar(u"Camera.DesiredDistanceMax", &s_fDesiredMaxDistance, 0.0f, 100.0f, eKeep, 0);
    OCC::AddVar(u"Camera.SmoothingForSpeed", &s_fSmoothingSpeed, 0.1f, 5.0f, eKeep, 0);
    OCC::AddVar(u"Camera.SmoothingForVector", &s_fSmoothingVect, 0.1f, 5.0f, eKeep, 0);
    OCC::AddVar(u"Camera.SmoothingForVectorY", &s_fSmoothingVectY, 0.1f, 5.0f, eKeep, 0);
}

Dosk_CameraMode_Default::Dosk_CameraMode_Default(const Dosk_GameCamera& rxCamera, bool bFromHeading)
    : Dosk_CameraMode_Shared(rxCamera), m_fDistance(GetDesiredDistance())
{
    m_xShared.iType = Dosk_CameraVolumeData::TYPE_DEFAULT;
    m_xShared.uFlags = 0;
    m_xShared.fLookAtOffset = LOOK_AT_HEIGHT;
    if (bFromHeading)
    {
        m_fPitch = 0.0f;
        m_fYaw = GetPlayer().GetYOrientation();
    }
    else
    {
        Orvan_Euler_3 xAngles;
        xAngles.FromMatrix(rxCamera.GetOrientation());
        m_fPitch = xAngles.x;
        m_fYaw = xAngles.y;
    }
    AddConsoleVariables();
}

void Dosk_CameraMode_Default::SetOrient(float fPitch, float fYaw)
{
    m_fPitch = fPitch;
    m_fYaw = fYaw;
    m_xSmoothedTarget.y = 1000.0f;
    m_fDistance = GetDesiredDistance();
    m_bReposition = true;
}

void Dosk_CameraMode_Default::UpdateTargetPosOrient() { m_xTargetOrientation = GetPlayer().GetPlayerOrientation(); }

void Dosk_CameraMode_Default::Update()
{
    const Dosk_ClientEntity_Player& rxPlayer = GetPlayer();
    if (rxPlayer.GetCharacterType() == CHARACTER_WIBB)
        return;
    const Orvan_Vector_3 xFeet = rxPlayer.GetFeetPos();
    m_xSmoothedTarget = xFeet;
    m_xTargetPosition = m_xSmoothedTarget - Orvan_Vector_3(0.0f, TARGET_HEIGHT, 0.0f);
    m_xLookAtOffset = Orvan_Maths::ZeroVector3;
    m_fDistance = GetDesiredDistance();
    m_bReposition = false;
    // Behind the target along the view: the view is the turn by pitch and yaw.
    Orvan_Euler_3(m_fPitch, m_fYaw, 0.0f).ToMatrix(m_xOrientation);
    m_xPosition = m_xTargetPosition - m_xOrientation.GetForward() * m_fDistance;
}
