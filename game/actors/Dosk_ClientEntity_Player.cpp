#include "game/actors/Dosk_ClientEntity_Player.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/actors/Dosk_Player.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Settings.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Player> Dosk_ClientEntity_Player::s_xList(4);
bool Dosk_ClientEntity_Player::s_bFlyCamera = false;

Dosk_ClientEntity_Player::Dosk_ClientEntity_Player(unsigned int uGUID) : Orvan_Entity_Client(uGUID)
{
    s_xList.Insert(this);
    m_pxGameCamera = new (std::nothrow) Dosk_GameCamera(*this);
}

Dosk_ClientEntity_Player::~Dosk_ClientEntity_Player()
{
    delete m_pxGameCamera;
    s_xList.Remove(this);
}

void Dosk_ClientEntity_Player::SetPose(const Orvan_Vector_3& xPosition, f32 fYOrientation,
                                       const Orvan_Vector_3& xVelocity)
{
    m_xPosition = xPosition;
    m_fYOrientation = fYOrientation;
    m_xVelocity = xVelocity;
    Orvan_Euler_3(0.0f, fYOrientation, 0.0f).ToMatrix(m_xOrientation);
}

void Dosk_ClientEntity_Player::UpdateCamera()
{
    if (!m_pxGameCamera)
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
    if (m_pxGameCamera)
        m_pxGameCamera->SetVolumeLookupOff(bDetach);
}

bool Dosk_ClientEntity_Player::IsFullscreenChatCamActive() const
{
    return m_uOwnerGuid != 999 && m_pxGameCamera && m_pxGameCamera->IsFullscreenChatCamActive();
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
        if (!p->IsDestroyed() && p->m_pxGameCamera)
            p->m_pxGameCamera->StartShake(fAmplitude, fFrequency, fDuration, uSourceGUID, fRange);
    });
}

void Dosk_ClientEntity_Player::StartShakeForAllPlayers(float fAmplitude, float fFrequency, float fDuration,
                                                       const Orvan_Vector_3& xPosition, float fRange)
{
    s_xList.ForEach([&](Dosk_ClientEntity_Player* p) {
        if (!p->IsDestroyed() && p->m_pxGameCamera)
            p->m_pxGameCamera->StartShake(fAmplitude, fFrequency, fDuration, xPosition, fRange);
    });
}
