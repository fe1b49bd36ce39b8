#pragma once
// A client player's game camera: it picks the camera mode from the camera
// volume the player stands in, blends mode changes, adds shakes and hands
// the result to its engine camera.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "game/core/Dosk_CameraModeList.h"
#include "game/core/Dosk_CameraShake.h"

class Dosk_CameraMode;
class Dosk_ClientEntity_Player;
struct Dosk_Player_ControlData;

class Dosk_GameCamera
{
public:
    static constexpr int NUM_SHAKES = 4;

    explicit Dosk_GameCamera(const Dosk_ClientEntity_Player& rxPlayer);
    ~Dosk_GameCamera();
    Dosk_GameCamera(const Dosk_GameCamera&) = delete;
    Dosk_GameCamera& operator=(const Dosk_GameCamera&) = delete;

    // The volume's mode, the modes' update, then the engine camera.
    void Update();
    void UpdateCameraVolume();
    // Hands the blended (or fly camera's) pose to the engine camera.
    void SetCamera();
    // The pose, shaken, to the engine camera; the unshaken pose is kept.
    void SetCamera(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, float fFOV,
                   bool bFOVChanging);

    unsigned int GetCameraIndex() const { return m_uCameraIndex; }
    void SetCameraIndex(unsigned int uIndex) { m_uCameraIndex = uIndex; }
    Dosk_CameraMode* GetCameraMode() const { return m_xModeList.GetCurrent(); }
    Dosk_CameraModeList& GetModeList() { return m_xModeList; }
    const Dosk_CameraModeList& GetModeList() const { return m_xModeList; }
    const Dosk_ClientEntity_Player& GetPlayer() const { return m_rxPlayer; }
    // The player's local controls this frame; null when no local player
    // controls it.
    const Dosk_Player_ControlData* GetControlData() const;
    unsigned int GetDefaultTarget() const;

    bool IsDefaultCameraActive() const;
    bool IsStaticCameraActive() const;
    bool IsFixedCameraActive() const;
    bool IsFullscreenChatCamActive() const;

    // Degrees by screen shape and camera count, in radians.
    static float GetDefaultFOV();
    static bool IsWidescreen();
    // The current mode's look orientation as angles; zero without a mode.
    Orvan_Euler_3 GetCameraLookOrient() const;
    // The stored orientation turned to its heading alone.
    void GetFlatCameraOri(Orvan_Matrix_3x3& rxOut) const;
    // The unshaken pose last handed to the engine camera.
    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    const Orvan_Matrix_3x3& GetFinalCameraOri() const { return m_xOrientation; }
    // Re-aims the default modes, making one when there is no mode.
    void SetDefaultCameraOrient(float fPitch, float fYaw);

    // Start in the first free slot when the source lies within range.
    void StartShake(float fAmplitude, float fFrequency, float fDuration, unsigned int uSourceGUID, float fRange);
    void StartShake(float fAmplitude, float fFrequency, float fDuration, const Orvan_Vector_3& xPosition,
                    float fRange);
    const Dosk_CameraShake& GetShake(int i) const { return m_axShakes[i]; }

    void SetVolumeLookupOff(bool bOff) { m_bVolumeLookupOff = bOff; }
    bool IsVolumeLookupOff() const { return m_bVolumeLookupOff; }
    // The next volume change or blend step is immediate.
    void SetSnap(bool bSnap) { m_bSnap = bSnap; }
    bool IsSnap() const { return m_bSnap; }

private:
    void StartShakeAt(const Orvan_Vector_3& xSource, float fAmplitude, float fFrequency, float fDuration,
                      unsigned int uSourceGUID, float fRange);
    void FadeOutOwnCamera() const;
    // The number of engine cameras in play: 1 for the mini-games, otherwise
    // one per local player.
    static unsigned int GetCamerasInPlay();

    const Dosk_ClientEntity_Player& m_rxPlayer;
    unsigned int m_uCameraIndex = 0;
    Dosk_CameraModeList m_xModeList;
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool m_bVolumeLookupOff = false;
    bool m_bSnap = false;
    bool m_bFullScreenChat = false;
    Dosk_CameraShake m_axShakes[NUM_SHAKES];
};
