/*
 * Keeps the near and far focus distances, either set directly or worked out each update from a
 * followed entity. While an entity is followed, Update overwrites whatever SetNearAndFarZ stored;
 * with NO_ENTITY the stored values stay. Render passes on only when there is a focus range and
 * some strength.
 */
#include "engine/effects/Orvan_DepthOfField_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/render/Orvan_Camera.h"

#include <algorithm>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_DepthOfField_System::s_uFollowEntity = Orvan_DepthOfField_System::NO_ENTITY;
float Orvan_DepthOfField_System::s_fFollowEntityDistInFront = 1.0f;
float Orvan_DepthOfField_System::s_fFollowEntityDistBehind = 1.0f;
float Orvan_DepthOfField_System::s_fCurrentNearZ = 0.0f;
float Orvan_DepthOfField_System::s_fCurrentFarZ = 0.0f;
float Orvan_DepthOfField_System::s_fCurrentSize = 4.0f;
float Orvan_DepthOfField_System::s_fCurrentStrength = 0.5f;

void Orvan_DepthOfField_System::Reset()
{
    // The same values as the static initialisers above; keep the two in step.
    s_uFollowEntity = NO_ENTITY;
    s_fFollowEntityDistInFront = 1.0f;
    s_fFollowEntityDistBehind = 1.0f;
    s_fCurrentNearZ = 0.0f;
    s_fCurrentFarZ = 0.0f;
    s_fCurrentSize = 4.0f;
    s_fCurrentStrength = 0.5f;
}

void Orvan_DepthOfField_System::SetFollowEntity(unsigned int uGUID, float fInFront, float fBehind)
{
    // Passing NO_ENTITY ends the following and leaves the last near and far distances in place.
    s_uFollowEntity = uGUID;
    s_fFollowEntityDistInFront = fInFront;
    s_fFollowEntityDistBehind = fBehind;
}

void Orvan_DepthOfField_System::SetNearAndFarZ(float fNear, float fFar)
{
    s_fCurrentNearZ = fNear;
    s_fCurrentFarZ = fFar;
}

void Orvan_DepthOfField_System::Update()
{
    if (s_uFollowEntity == NO_ENTITY)
        return;
    // The fallback when neither a live entity nor a cutscene actor has the id.
    Orvan_Vector_3 xFocus = Orvan_Camera::GetPosition();
    if (const Orvan_Entity_Renderable* pxEntity = Orvan_Entity_Renderable::s_xList.FindLive(s_uFollowEntity))
        xFocus = pxEntity->GetCurrentPosition();
    else if (const Orvan_Cutscene_Actor* pxActor = Orvan_Cutscene_System::s_xHandler.FindCutsceneActor(s_uFollowEntity))
        pxActor->GetSoundPosition(xFocus);
    Orvan_Camera::ProjectWorldCoordsToScreenSpace(xFocus, false);
    // After the projection z is the depth. At depth 10, with 2 in front and 3 behind, the range is
    // 8 to 13; at depth 1 the near end would be -1 and is held at 0.
    s_fCurrentNearZ = std::max(0.0f, xFocus.z - s_fFollowEntityDistInFront);
    s_fCurrentFarZ = std::max(0.0f, xFocus.z + s_fFollowEntityDistBehind);
}

void Orvan_DepthOfField_System::Render()
{
    if ((s_fCurrentNearZ == 0.0f && s_fCurrentFarZ == 0.0f) || s_fCurrentStrength == 0.0f)
        return;
    Platform_Render();
}
