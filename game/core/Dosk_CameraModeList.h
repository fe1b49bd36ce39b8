#pragma once
// The camera modes of one game camera: the current one, up to three older
// ones still blending out, and the debug fly camera. A new mode starts at
// weight 0 and grows over the blend time while the others shrink in
// proportion; the hand-power camera is never mixed but cut to half way,
// behind a fade.
#include "engine/core/Orvan_Vector.h"

class Dosk_CameraMode;
class Dosk_GameCamera;

class Dosk_CameraModeList
{
public:
    static constexpr int MAX_MODES = 4;

    Dosk_CameraModeList() = default;
    ~Dosk_CameraModeList();
    Dosk_CameraModeList(const Dosk_CameraModeList&) = delete;
    Dosk_CameraModeList& operator=(const Dosk_CameraModeList&) = delete;

    void SetOwner(Dosk_GameCamera* pxOwner) { m_pxOwner = pxOwner; }
    // Deletes every mode and turns visibility culling back on.
    void Reset();
    // Keeps only the current mode (or nothing), at full weight.
    void ResetBlended(bool bKeepCurrent);
    // Every mode follows its target, then updates; the fly camera last.
    void Update();
    void ToggleDebugFlyCam();

    // Takes the mode (null is ignored). Blending, it joins at the front
    // with weight 0, or with the dropped oldest mode's weight when all four
    // slots are full; otherwise it replaces every mode.
    void AddNewMode(Dosk_CameraMode* pxMode, bool bInterpolate);
    // Brings the mode of that volume back to the front, weights kept.
    bool TrySwapModes(unsigned int uVolumeGUID, bool bInterpolate);
    // Grows the current mode's weight by the frame's share of the blend time.
    void UpdateInterpolation(float fBlendTime);

    void GetInterpolatedPosition(Orvan_Vector_3& rxOut) const;
    void GetInterpolatedLookAtPosition(Orvan_Vector_3& rxOut) const;
    void GetInterpolatedFOV(float& rfFOV, bool& rbChanging) const;

    Dosk_CameraMode* GetCurrent() const { return m_apxModes[0]; }
    Dosk_CameraMode* GetMode(int iSlot) const { return iSlot >= 0 && iSlot < MAX_MODES ? m_apxModes[iSlot] : nullptr; }
    Dosk_CameraMode* GetDebugFlyCam() const { return m_pxDebugFlyCam; }
    int GetCount() const { return m_iCount; }

private:
    // The current mode or the one in slot 1 is a hand-power camera.
    bool IsHandOfOshanInvolved() const;
    // The mode whose pose is taken whole while a hand-power camera blends.
    const Dosk_CameraMode* GetUnmixedMode() const;
    // The owner's view fades in over half a second; culling is off while the
    // hand-power camera is the one shown.
    void FadeInAroundHandOfOshan(bool bHandOfOshanShown) const;
    void DeleteSlots(int iFirst);
    // The weighted sum of a value of the modes, or the unmixed mode's value.
    template <class F> Orvan_Vector_3 Blend(F fnValue) const;

    Dosk_GameCamera* m_pxOwner = nullptr;
    Dosk_CameraMode* m_apxModes[MAX_MODES] = {};
    Dosk_CameraMode* m_pxDebugFlyCam = nullptr;
    int m_iCount = 0;
};
