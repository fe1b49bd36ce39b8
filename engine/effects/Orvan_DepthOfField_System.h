#pragma once
// Near and far focus distances, from a followed entity or set by cutscene
// events. Depth of field draws nothing on this console.
#include "engine/core/Orvan_Types.h"

class Orvan_DepthOfField_System
{
public:
    static constexpr u32 NO_ENTITY = 999;

    static void Initialise() {}
    static void Shutdown() {}
    static void Reset();
    static void SetFollowEntity(unsigned int uGUID, float fInFront, float fBehind);
    static void SetNearAndFarZ(float fNear, float fFar);
    // The focus around the followed entity's projected depth (the camera's
    // position when the entity is gone).
    static void Update();
    static void Render();
    static void Platform_Render() {}

    static u32 s_uFollowEntity;
    static float s_fFollowEntityDistInFront;
    static float s_fFollowEntityDistBehind;
    static float s_fCurrentNearZ;
    static float s_fCurrentFarZ;
    static float s_fCurrentSize;
    static float s_fCurrentStrength;
};
