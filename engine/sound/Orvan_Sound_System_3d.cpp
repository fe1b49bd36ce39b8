// Listeners, the positional settings of a sound and the volume, pan and fade
// they give it.
#include "engine/sound/Orvan_Sound_System.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/render/Orvan_Camera.h"

#include <cmath>

// The loops below read entries 0 to s_iNumSplitScreens - 1 of this and the next array, so slots
// past that count may hold stale values.
Orvan_Vector_3 Orvan_Sound_System::s_axSoundCentre[MAX_LISTENERS] = {};
Orvan_Matrix_3x3 Orvan_Sound_System::s_axSoundOrientation[MAX_LISTENERS] = {};
int Orvan_Sound_System::s_iNumSplitScreens = 0;
bool Orvan_Sound_System::s_bUseAutomaticSoundCentre = true;

namespace
{
using OSS = Orvan_Sound_System;
constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.57079633f;
constexpr float TWO_PI = 6.28318531f;

// Resolves a handle for the setters below and gives null for one that is out of range or not in
// use, which turns those setters into no-ops. The range test must come before the IsInUse lookup.
Orvan_ActiveSoundSample* Sound(int iHandle)
{
    if (!OSS::s_pxActiveSounds || iHandle < 0 || iHandle >= OSS::MAX_ACTIVE_SOUNDS ||
        !OSS::s_pxActiveSoundHandleList->IsInUse(iHandle))
        return nullptr;
    return &OSS::s_pxActiveSounds[iHandle];
}

// Touches just the bits of uFlag, so the silent frame count in bits 24-31 survives. uFlag must
// therefore stay within bits 0-23.
void SetFlag(int iHandle, u32 uFlag, bool bOn)
{
    if (Orvan_ActiveSoundSample* pxSound = Sound(iHandle))
    {
        if (bOn)
            pxSound->m_uFlags |= uFlag;
        else
            pxSound->m_uFlags &= ~uFlag;
    }
}

// Exactly -1.0 stands for the sound's default.
void StoreRadii(Orvan_ActiveSoundSample& rxSound, float fInner, float fFar)
{
    float fDefaultInner = 1.0f;
    float fDefaultFar = 20.0f;
    // Held until the return, as the properties read below belong to the tables that the loading
    // thread fills.
    Orvan_SoundDataLock xLock;
    if (OSS::s_pxSoundProperties && rxSound.m_iLoadedIndex >= 0 && rxSound.m_iLoadedIndex < OSS::MAX_LOADED_SOUNDS)
    {
        const Orvan_Sound_Properties& rxProperties = OSS::s_pxSoundProperties[rxSound.m_iLoadedIndex];
        fDefaultInner = rxProperties.m_afProperties[Orvan_Sound_Properties::INNER_RADIUS];
        fDefaultFar = rxProperties.m_afProperties[Orvan_Sound_Properties::FAR_RADIUS];
    }
    rxSound.m_fInnerRadius = fInner == -1.0f ? fDefaultInner : fInner;
    rxSound.m_fFarRadius = fFar == -1.0f ? fDefaultFar : fFar;
}

float Falloff(float a, float fInner, float fFar)
{
    if (a < fInner)
        return 1.0f;
    if (a < fFar)
        return (fFar - a) / (fFar - fInner);
    return 0.0f;
}

float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }
} // namespace

// Rebuilds the listener list from the active cameras, packed without gaps: if cameras 0 and 2 are
// active, they fill slots 0 and 1. Active cameras beyond MAX_LISTENERS are passed over. With the
// automatic centre off, both slots and count stay as they were.
void Orvan_Sound_System::UpdateListeners()
{
    if (!s_bUseAutomaticSoundCentre)
        return;
    s_iNumSplitScreens = 0;
    for (int i = 0; i < Orvan_Camera::GetNumberOfCameras(); ++i)
    {
        Orvan_Camera::SetCameraIndex(i);
        if (!Orvan_Camera::IsCameraActive() || s_iNumSplitScreens >= MAX_LISTENERS)
            continue;
        s_axSoundCentre[s_iNumSplitScreens] = Orvan_Camera::GetPosition();
        s_axSoundOrientation[s_iNumSplitScreens] = Orvan_Camera::GetOrientationMatrix();
        ++s_iNumSplitScreens;
    }
}

// Leaves s_iNumSplitScreens alone, so the slot is heard only if its index is below that count.
// While the automatic centre is on, UpdateListeners overwrites the slots it fills.
void Orvan_Sound_System::SetSoundCentre(int iIndex, const Orvan_Vector_3& xPosition,
                                        const Orvan_Matrix_3x3& xOrientation)
{
    if (iIndex < 0 || iIndex >= MAX_LISTENERS)
        return;
    s_axSoundCentre[iIndex] = xPosition;
    s_axSoundOrientation[iIndex] = xOrientation;
}

void Orvan_Sound_System::SetSoundPosition(int iHandle, const Orvan_Vector_3& xPosition, bool bPrefersEQ)
{
    Orvan_ActiveSoundSample* pxSound = Sound(iHandle);
    if (!pxSound)
        return;
    pxSound->m_uFlags |= FLAG_3D;
    pxSound->m_xPosition = xPosition;
    if (bPrefersEQ)
        pxSound->m_uFlags |= FLAG_PREFERS_EQ;
    else
        pxSound->m_uFlags &= ~FLAG_PREFERS_EQ;
}

void Orvan_Sound_System::SetSoundRadius(int iHandle, float fInnerRadius, float fFarRadius)
{
    if (Orvan_ActiveSoundSample* pxSound = Sound(iHandle))
        StoreRadii(*pxSound, fInnerRadius, fFarRadius);
}

// Both extents start at zero, so a sound switched to cuboid falloff before this call is silent for
// a listener 0.001 or more away.
void Orvan_Sound_System::SetSoundCuboidParameters(int iHandle, const Orvan_Vector_3& xInner, const Orvan_Vector_3& xFar)
{
    if (Orvan_ActiveSoundSample* pxSound = Sound(iHandle))
    {
        pxSound->m_xCuboid.m_xInner = xInner;
        pxSound->m_xCuboid.m_xFar = xFar;
    }
}

void Orvan_Sound_System::SetSoundUseCuboidFalloff(int iHandle, bool bUse) { SetFlag(iHandle, FLAG_CUBOID_FALLOFF, bUse); }

void Orvan_Sound_System::SetSoundSpatial(int iHandle, bool bSpatial) { SetFlag(iHandle, FLAG_SPATIAL, bSpatial); }

// The values are stored unclamped, and Calculate3dVolumePanAndFade doesn't read them.
void Orvan_Sound_System::SetSoundForcedPanAndFade(int iHandle, float fPan, float fFade)
{
    if (Orvan_ActiveSoundSample* pxSound = Sound(iHandle))
    {
        pxSound->m_fForcedPan = fPan;
        pxSound->m_fForcedFade = fFade;
        pxSound->m_uFlags |= FLAG_FORCED_PAN_AND_FADE;
    }
}

// Storing the volume has no effect on the sound until SetSoundUseBoundingBox switches the test on.
void Orvan_Sound_System::SetSoundBoundingBox(int iHandle, const Orvan_OrientedVolume& xVolume)
{
    if (Orvan_ActiveSoundSample* pxSound = Sound(iHandle))
        pxSound->m_xBoundingVolume = xVolume;
}

void Orvan_Sound_System::SetSoundUseBoundingBox(int iHandle, bool bUse) { SetFlag(iHandle, FLAG_USE_BOUNDING_VOLUME, bUse); }

void Orvan_Sound_System::SetSoundInvertBoundingBox(int iHandle, bool bInvert)
{
    SetFlag(iHandle, FLAG_INVERT_BOUNDING_VOLUME, bInvert);
}

void Orvan_Sound_System::SetSoundOrient(int iHandle, const Orvan_Quat& xOrientation)
{
    // Negating w yields the inverse rotation, since (x, y, z, -w) and the conjugate (-x, -y, -z,
    // w) describe the same turn. The cuboid falloff can then take a world offset straight into the
    // sound's own axes.
    if (Orvan_ActiveSoundSample* pxSound = Sound(iHandle))
        pxSound->m_xOrientation = Orvan_Quat(xOrientation.x, xOrientation.y, xOrientation.z, -xOrientation.w);
}

void Orvan_Sound_System::SetSoundUseOrient(int iHandle, bool bUse) { SetFlag(iHandle, FLAG_USE_ORIENTATION, bUse); }

// Takes the far radius before the inner one, the reverse of SetSoundRadius. Without a position the
// radii are ignored and the sound isn't marked as 3D.
int Orvan_Sound_System::Create3dSound(Orvan_Sound_ID uID, const Orvan_Vector_3* pxPosition, float fFarRadius,
                                      float fInnerRadius)
{
    const int iHandle = CreateSound(uID);
    if (iHandle != -1 && pxPosition)
    {
        SetSoundPosition(iHandle, *pxPosition, s_b3dSoundEQDefault);
        StoreRadii(s_pxActiveSounds[iHandle], fInnerRadius, fFarRadius);
    }
    return iHandle;
}

// The weakest axis decides: falloffs of 1.0, 0.5 and 0.8 give 0.5. Signs are dropped, so the
// extents are half sizes measured from the centre.
float Orvan_Sound_System::GetCuboidVolumeFalloff(const Orvan_Cuboid3dSoundData* pxCuboid, const Orvan_Vector_3* pxOffset)
{
    const float afOffset[3] = {pxOffset->x, pxOffset->y, pxOffset->z};
    const float afInner[3] = {pxCuboid->m_xInner.x, pxCuboid->m_xInner.y, pxCuboid->m_xInner.z};
    const float afFar[3] = {pxCuboid->m_xFar.x, pxCuboid->m_xFar.y, pxCuboid->m_xFar.z};
    float fResult = 1.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float a = std::fabs(afOffset[k]);
        // Also matters when an inner extent exceeds the far one, where Falloff alone would return
        // 1 beyond the far bound.
        if (a > afFar[k])
            return 0.0f;
        const float f = Falloff(a, afInner[k], afFar[k]);
        fResult = f < fResult ? f : fResult;
    }
    return fResult;
}

// Sums volume, pan and fade over the listeners, then averages them. For an unusable handle the
// outputs are left unwritten.
bool Orvan_Sound_System::Calculate3dVolumePanAndFade(int iHandle, float* pfVolume, float* pfPan, float* pfFade)
{
    const Orvan_ActiveSoundSample* pxSound = Sound(iHandle);
    if (!pxSound)
        return false;
    const Orvan_ActiveSoundSample& rxSound = *pxSound;
    float V = 0.0f;
    float P = 0.0f;
    float F = 0.0f;
    const int N = s_iNumSplitScreens;
    for (int i = 0; i < N; ++i)
    {
        const Orvan_Vector_3 D = rxSound.m_xPosition - s_axSoundCentre[i];
        const float d = D.Length();
        if (rxSound.m_uFlags & FLAG_USE_BOUNDING_VOLUME)
        {
            const bool bInside = rxSound.m_xBoundingVolume.Contains(s_axSoundCentre[i]);
            // Skips a listener outside the volume, or inside it when inverted. It adds nothing but
            // still counts in the average, so one of two listeners at full volume gives 0.5.
            if (bInside == ((rxSound.m_uFlags & FLAG_INVERT_BOUNDING_VOLUME) != 0))
                continue;
        }
        // At the listener itself there is no usable direction, so the sound is centred at full
        // volume whatever its falloff. The bounding test above can still exclude it.
        if (d < 0.001f)
        {
            V += 1.0f;
            P += 0.5f;
            F += 0.5f;
            continue;
        }
        if (rxSound.m_uFlags & FLAG_CUBOID_FALLOFF)
        {
            Orvan_Vector_3 Dt = D;
            if (rxSound.m_uFlags & FLAG_USE_ORIENTATION)
            {
                const Orvan_Vector_3 u(rxSound.m_xOrientation.x, rxSound.m_xOrientation.y, rxSound.m_xOrientation.z);
                const float s = rxSound.m_xOrientation.w;
                const Orvan_Vector_3 uxD(u.y * D.z - u.z * D.y, u.z * D.x - u.x * D.z, u.x * D.y - u.y * D.x);
                // Rotates D by the stored quaternion, which must have unit length or the offset is
                // scaled too. Pan and fade below keep using the unrotated D.
                Dt = u * (2.0f * u.Dot(D)) + D * (s * s - u.Dot(u)) + uxD * (2.0f * s);
            }
            V += GetCuboidVolumeFalloff(&rxSound.m_xCuboid, &Dt);
        }
        else
        {
            V += Falloff(d, rxSound.m_fInnerRadius, rxSound.m_fFarRadius);
        }
        if (!(rxSound.m_uFlags & FLAG_SPATIAL))
        {
            P += 0.5f;
            F += 1.0f;
            continue;
        }
        const Orvan_Matrix_3x3& m = s_axSoundOrientation[i];
        // Both angles lie in the x-z plane, so height affects the volume but not the direction.
        // Their difference, wrapped to start at 0, is the sound's bearing relative to the
        // listener.
        const float a = std::atan2(D.x, D.z);
        const float b = (m[2] == 0.0f && m[8] == 0.0f) ? 0.0f : std::atan2(m[2], m[8]);
        float t = a - b;
        if (t < 0.0f)
            t += TWO_PI;
        float p;
        float q;
        // Folds the bearing into p and q, each within -HALF_PI to HALF_PI and continuous across
        // the quadrants. After the mapping below, bearing 0 gives pan 0.5 and fade 1, HALF_PI
        // gives 1 and 0.5, PI gives 0.5 and 0, and 3 * HALF_PI gives 0 and 0.5.
        if (t > 3.0f * HALF_PI)
        {
            p = t - TWO_PI;
            q = t - 3.0f * HALF_PI;
        }
        else if (t > PI)
        {
            p = PI - t;
            q = t - 3.0f * HALF_PI;
        }
        else if (t > HALF_PI)
        {
            p = PI - t;
            q = HALF_PI - t;
        }
        else
        {
            p = t;
            q = HALF_PI - t;
        }
        // Inside the inner radius the direction shrinks towards the centre, so pan and fade don't
        // jump as a listener passes through the sound. Since d is at least 0.001 here, the divisor
        // is above zero.
        if (d <= rxSound.m_fInnerRadius)
        {
            const float fScale = d / rxSound.m_fInnerRadius;
            p *= fScale;
            q *= fScale;
        }
        P += (p + HALF_PI) / PI;
        F += (q + HALF_PI) / PI;
    }
    float fVolume = V * rxSound.m_fVolume;
    // With no listeners the sums are still zero, so the result is volume 0 and false.
    if (N != 0)
    {
        fVolume /= static_cast<float>(N);
        P /= static_cast<float>(N);
        F /= static_cast<float>(N);
    }
    *pfVolume = fVolume;
    *pfPan = Clamp01(P);
    *pfFade = Clamp01(F);
    return fVolume != 0.0f;
}

// Comparing squares avoids a square root. Without listeners the answer is false.
bool Orvan_Sound_System::IsSphereInRange(const Orvan_Vector_3& xCentre, float fRadius)
{
    for (int i = 0; i < s_iNumSplitScreens; ++i)
    {
        if ((xCentre - s_axSoundCentre[i]).LengthSquared() < fRadius * fRadius)
            return true;
    }
    return false;
}

// Tests the listener's position alone, with no margin for how far a sound carries.
bool Orvan_Sound_System::IsBBInRange(const Orvan_Bounding_Box& xBox)
{
    for (int i = 0; i < s_iNumSplitScreens; ++i)
    {
        const Orvan_Vector_3& p = s_axSoundCentre[i];
        if (xBox.fMinX <= p.x && p.x <= xBox.fMaxX && xBox.fMinY <= p.y && p.y <= xBox.fMaxY && xBox.fMinZ <= p.z &&
            p.z <= xBox.fMaxZ)
            return true;
    }
    return false;
}
