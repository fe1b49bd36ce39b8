/*
 * Shows a breakable object on the client: its targetable state, its fire and its health bar.
 * Update messages fill the state; Update then starts or stops the fire effect, and both Render and
 * Update can queue a bar through PreRenderHealthBar. Queued bars go into static lists, one per
 * camera, which RenderHealthBars draws and empties. Bars must therefore be queued before that call
 * and again for every frame in which they are to appear. An object needs to be on the updateable
 * list for its fire and for its bar while hidden.
 */
#include "game/objects/Dosk_ClientEntity_DestructibleObject.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/objects/Dosk_Message_PhysicalObject_ClientUpdate.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_DestructibleObject> Dosk_ClientEntity_DestructibleObject::s_xList(32);
Dosk_ClientEntity_DestructibleObject::HealthBar
    Dosk_ClientEntity_DestructibleObject::s_xHealthBar[BAR_CAMERAS][BARS_PER_CAMERA] = {};
u32 Dosk_ClientEntity_DestructibleObject::s_uNumberOfHealthBars[BAR_CAMERAS] = {};

namespace
{
typedef Orvan_ServerEntity_PhysicalObject SPO;
} // namespace

Dosk_ClientEntity_DestructibleObject::Dosk_ClientEntity_DestructibleObject()
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ClientEntity_DestructibleObject::~Dosk_ClientEntity_DestructibleObject()
{
    // The effect is held by its handle and looked up again, since it may have ended before the
    // object does.
    if (m_uFireEffect)
        if (Orvan_PFX_Entity_Effect* pxFire = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uFireEffect))
            pxFire->Stop(false);
    RemoveFromUpdateableList(false);
    s_xList.Remove(this);
}

Dosk_ClientEntity_DestructibleObject* Dosk_ClientEntity_DestructibleObject::Create(const Orvan_Message* pxMessage)
{
    Dosk_ClientEntity_DestructibleObject* pxClient = new (std::nothrow) Dosk_ClientEntity_DestructibleObject();
    if (!pxClient)
        return nullptr;
    pxClient->HandleMessage(pxMessage);
    pxClient->InitialiseShapePositionAndOrientation();
    return pxClient;
}

bool Dosk_ClientEntity_DestructibleObject::IsUpdateable() const
{
    // The comparison with this matters: an entry found under the same GUID could be another
    // object.
    return Orvan_Entity_Client::s_xUpdateableList.FindByGuid(GetGUID()) == this;
}

bool Dosk_ClientEntity_DestructibleObject::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return Dosk_ClientEntity_PhysicsObject::HandleMessage(pxMessage);
    if (pxMessage->uType == SPO::MSG_CLIENT_UPDATE)
    {
        // A short update is taken and ignored.
        if (pxMessage->HasData(UPDATE_SIZE))
            ProcessDestructibleUpdate(pxMessage->GetData(), pxMessage->fTime);
        return true;
    }
    // Handled before the base class sees the message, so IsInvisible still gives the old state and
    // only a real change switches targeting. Objects that stay shown while hidden are left alone,
    // as hiding does not end their targeting.
    if ((pxMessage->uType == SPO::MSG_HIDE || pxMessage->uType == SPO::MSG_SHOW) && !m_ucShownWhileHidden &&
        m_ucTargetable)
    {
        if (pxMessage->uType == SPO::MSG_SHOW && IsInvisible())
            SetTargetable(true);
        else if (pxMessage->uType == SPO::MSG_HIDE && !IsInvisible())
            SetTargetable(false);
    }
    return Dosk_ClientEntity_PhysicsObject::HandleMessage(pxMessage);
}

void Dosk_ClientEntity_DestructibleObject::ProcessDestructibleUpdate(const u8* p, float fTime)
{
    // Reads up to byte 94 without a length check of its own, so callers must check UPDATE_SIZE
    // first, as HandleMessage does. The shared physics part is read first; the fields from byte 80
    // on belong to this class.
    ProcessPhysicsUpdate(p, fTime);
    Dosk_Message_PhysicalObject_ClientUpdate xPart;
    xPart.Read(p);
    const u8 ucTargetable = p[80];
    const bool bHidden = (xPart.uFlags & SPO::FLAG_INVISIBLE) != 0;
    // A hidden object can be targeted only if byte 94 says it is shown while hidden: targetable 1,
    // hidden and byte 94 at 0 gives false, while byte 94 at 1 gives true.
    if (ucTargetable != m_ucTargetable || bHidden != IsInvisible())
        SetTargetable(ucTargetable && (!bHidden || p[94]));
    m_ucTargetable = ucTargetable;
    m_uMobTask = Orvan_BE_ReadU32(p + 84);
    m_fMaxHealth = Orvan_BE_ReadF32(p + 88);
    // Catches the moment burning begins, so m_ucBurning must still hold the old value here.
    // Without a place on the list, Update would not run to make the fire.
    if (p[92] && !m_ucBurning && !IsUpdateable())
        AddToUpdateableList();
    m_ucBurning = p[92];
    m_ucShowHealthBar = p[93];
    m_ucShownWhileHidden = p[94];
    if (IsInvisible() && m_ucShownWhileHidden)
    {
        if (!m_ucShowHealthBar)
            RemoveFromUpdateableList(false);
        else if (!IsUpdateable())
            AddToUpdateableList();
    }
}

void Dosk_ClientEntity_DestructibleObject::Update()
{
    if (m_ucBurning)
    {
        const u32 uShape = m_xShapeInstance.GetShapeOrSkinHashID();
        // Three consecutive shape hashes, NO_FIRE_SHAPE to NO_FIRE_SHAPE + 2, burn without an
        // effect.
        if (!m_uFireEffect && !(uShape >= NO_FIRE_SHAPE && uShape <= NO_FIRE_SHAPE + 2))
            // Made where the object is now; it does not follow. Tried again while it fails.
            m_uFireEffect = Orvan_PFX_Entity_Effect::Create(GetCurrentPosition(), GetCurrentOrientation(), FIRE_EFFECT,
                                                            nullptr, 15);
    }
    else if (m_uFireEffect)
    {
        if (Orvan_PFX_Entity_Effect* pxFire = Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uFireEffect))
            pxFire->Stop(false);
        // Cleared so that a later fire makes a new effect.
        m_uFireEffect = 0;
    }
    // Lets a hidden object queue its bar without relying on Render.
    if (IsInvisible() && m_ucShownWhileHidden && m_ucShowHealthBar)
        PreRenderHealthBar();
    Orvan_ClientEntity_PhysicsObject::Update();
}

void Dosk_ClientEntity_DestructibleObject::Render()
{
    Orvan_ClientEntity_PhysicalObject::Render();
    if (m_ucShowHealthBar)
        PreRenderHealthBar();
}

bool Dosk_ClientEntity_DestructibleObject::IsTargetedByAHUD() const
{
    return Dosk_HUD_System::IsLockedTargetOfAnyHUD(GetGUID());
}

bool Dosk_ClientEntity_DestructibleObject::CameraSeesSphere(const Orvan_Vector_3& xCentre, float r)
{
    const Orvan_CameraData& c = *Orvan_Camera::s_pxCurrentCamera;
    const Orvan_Vector_3 d = xCentre - c.m_xPosition;
    const Orvan_Matrix_3x3& e = c.m_xOrientation;
    // Camera axes: right, up and forward are the columns.
    const float x = e[0] * d.x + e[3] * d.y + e[6] * d.z;
    const float y = e[1] * d.x + e[4] * d.y + e[7] * d.z;
    const float z = e[2] * d.x + e[5] * d.y + e[8] * d.z;
    // The whole sphere lies behind the camera.
    if (z < -r)
        return false;
    // Each side plane is moved out by the radius, which along x comes to r divided by the cosine
    // of the half angle, hence the secant. With a half angle of 45 degrees, z 10 and r 1, x may
    // reach 10 + 1.414 = 11.414.
    return std::fabs(x) <= z * c.m_fTanHalfHorizontalFOV + r * c.m_fSecHalfHorizontalFOV &&
           std::fabs(y) <= z * c.m_fTanHalfVerticalFOV + r * c.m_fSecHalfVerticalFOV;
}

void Dosk_ClientEntity_DestructibleObject::PreRenderHealthBar()
{
    const bool bTargeted = IsTargetedByAHUD();
    const bool bDamaged = m_fHealth != m_fMaxHealth;
    bool bMembersAtWork = false;
    // The arrived count exists only on the server half, so it is read from there directly; if none
    // is found here, the flag stays false.
    if (m_uMobTask == Dosk_ServerEntity_DestructibleObject::TASK_WAIT)
        if (const Dosk_ServerEntity_DestructibleObject* pxServer = Dosk_ServerEntity_DestructibleObject::FindEntity(GetGUID()))
            bMembersAtWork = pxServer->GetArrivedCount() != 0;
    const u8 ucBuild = m_uMobTask == Dosk_ServerEntity_DestructibleObject::TASK_BUILD ? 1 : 0;
    if (!bTargeted && !bDamaged && !bMembersAtWork)
    {
        // Zero means that no display period is running, so the next damage starts a fresh one.
        m_fBarShownUntil = 0.0f;
        return;
    }
    const float fNow = Orvan_Timers::GetLocalScaledTime();
    if (!bTargeted)
    {
        // Each change of health restarts the period: a hit at time 10 shows the bar until 10 +
        // BAR_SECONDS, and another at 11 moves that to 11 + BAR_SECONDS. Once it has run out the
        // end time stays non-zero, which keeps the bar away from an object that is still damaged
        // but no longer being hit. A locked target skips this limit.
        if (m_fBarShownUntil == 0.0f || m_fDisplayedHealth != m_fHealth)
            m_fBarShownUntil = fNow + BAR_SECONDS;
        else if (fNow > m_fBarShownUntil)
            return;
    }
    m_fDisplayedHealth = m_fHealth;
    const Orvan_Vector_3& xAt = GetCurrentPosition();
    for (u32 i = 0; i < BAR_CAMERAS && static_cast<int>(i) < Orvan_Camera::GetNumberOfCameras(); ++i)
    {
        // The projection and the sphere test below work on the current camera, so it has to be
        // selected first.
        Orvan_Camera::SetCameraIndex(i);
        Orvan_Render::Platform_ApplyCameraSettings();
        // A separate copy, raised by BAR_LIFT since up is -y; the projection writes its result
        // into it, and z is tested afterwards.
        Orvan_Vector_3 p(xAt.x, xAt.y - BAR_LIFT, xAt.z);
        if (!Orvan_Camera::ProjectWorldCoordsToScreenSpace(p, false) || !(p.z > 0.0f) ||
            !CameraSeesSphere(xAt, BAR_SPHERE_RADIUS))
            continue;
        HealthBar* axList = s_xHealthBar[i];
        // Makes room at the front: A, B becomes C, A, B. When the list is full the oldest bar
        // drops off the end.
        for (u32 j = BARS_PER_CAMERA - 1; j > 0; --j)
            axList[j] = axList[j - 1];
        axList[0] = {GetGUID(), ucBuild};
        if (s_uNumberOfHealthBars[i] < BARS_PER_CAMERA)
            ++s_uNumberOfHealthBars[i];
    }
}

void Dosk_ClientEntity_DestructibleObject::RenderHealthBars()
{
    for (u32 i = 0; i < BAR_CAMERAS && static_cast<int>(i) < Orvan_Camera::GetNumberOfCameras(); ++i)
    {
        Orvan_Camera::SetCameraIndex(i);
        Orvan_Render::Platform_ApplyCameraSettings();
        // Runs from the oldest entry to the newest, so the newest is drawn last. An empty list
        // gives no pass, and objects that have gone since they were queued are skipped by the
        // lookup.
        for (u32 j = s_uNumberOfHealthBars[i]; j-- > 0;)
            if (const Dosk_ClientEntity_PhysicalObject* pxObject =
                    Dosk_ClientEntity_PhysicalObject::s_xList.FindLive(s_xHealthBar[i][j].uGUID))
                Dosk_HUD_System::RenderHUDForDestructible(pxObject, s_xHealthBar[i][j].ucBuild != 0);
        // Without this, bars from earlier frames would be drawn again.
        s_uNumberOfHealthBars[i] = 0;
    }
}
