#pragma once
// The client half of a player-controlled character. Only what the game core
// and the game camera need so far: the list of them, the pose the camera
// follows and the camera itself; no character makes one yet.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Dosk_GameCamera;

class Orvan_Physics_Object;

class Dosk_ClientEntity_Player : public Orvan_Entity_Client
{
public:
    // Joins the list and makes its game camera.
    explicit Dosk_ClientEntity_Player(unsigned int uGUID);
    ~Dosk_ClientEntity_Player() override;

    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    // Character types: 1 Dorb, 2 Pimm, 3 Yela, 4 Trune, 6 Wibb.
    u32 GetCharacterType() const { return m_uCharacterType; }
    // The local player that owns this character.
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    void SetOwnerGuid(u32 uGUID) { m_uOwnerGuid = uGUID; }
    bool CanSwitch() const { return false; }
    bool IsActive() const { return !IsDestroyed(); }
    // The body that moves the character; its box stands for the character's
    // in damage tests. None until characters have bodies; not owned here.
    Orvan_Physics_Object* GetPhysicsObject() const { return m_pxPhysicsObject; }
    Orvan_Physics_Object* m_pxPhysicsObject = nullptr;

    // The pose the camera follows: y points down, the heading turns from
    // +z towards +x.
    const Orvan_Vector_3& GetPlayerPosition() const { return m_xPosition; }
    const Orvan_Vector_3& GetLookAtPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetPlayerOrientation() const { return m_xOrientation; }
    Orvan_Vector_3 GetFeetPos() const { return m_xPosition; }
    f32 GetYOrientation() const { return m_fYOrientation; }
    const Orvan_Vector_3& GetVelocity() const { return m_xVelocity; }
    // Places the character: its orientation is the turn by the heading.
    void SetPose(const Orvan_Vector_3& xPosition, f32 fYOrientation, const Orvan_Vector_3& xVelocity);

    // What the follow camera reads of the character; until the characters'
    // controls, moves and bodies exist these keep the values set here.
    const Orvan_Vector_3& GetCurrentVelocity() const { return m_xVelocity; }
    // The look input, each -1 to 1: right and up are positive.
    f32 GetControlLookHorizontal() const { return m_fLookHorizontal; }
    f32 GetControlLookVertical() const { return m_fLookVertical; }
    void SetControlLook(f32 fHorizontal, f32 fVertical)
    {
        m_fLookHorizontal = fHorizontal;
        m_fLookVertical = fVertical;
    }
    // The locked-on target; 999 for none.
    u32 GetLockedGuid() const { return m_uLockedGuid; }
    void SetLockedGuid(u32 uGUID) { m_uLockedGuid = uGUID; }
    bool GetHardLockCameraBehind() const { return false; }
    bool GetLockCameraBehind() const { return m_bLockCameraBehind; }
    void SetLockCameraBehind(bool bLock) { m_bLockCameraBehind = bLock; }
    // The pitch the camera is pulled toward; 0 for none.
    f32 GetCameraPitchBias() const { return m_fCameraPitchBias; }
    void SetCameraPitchBias(f32 fBias) { m_fCameraPitchBias = fBias; }
    // The height of the body above the feet.
    f32 GetHeightForCamera() const { return m_fHeightForCamera; }
    // The running move's name hash and flag word (bit 31: gravity off).
    u32 GetCurrentMoveHash() const { return m_uMoveHash; }
    u32 GetCurrentMoveFlags() const { return m_uMoveFlags; }
    void SetCurrentMove(u32 uHash, u32 uFlags)
    {
        m_uMoveHash = uHash;
        m_uMoveFlags = uFlags;
    }
    bool IsInContactWithFloor() const { return m_bOnFloor; }
    void SetInContactWithFloor(bool bOnFloor) { m_bOnFloor = bOnFloor; }
    // The body the camera's sweeps pass through; -1 for none.
    int GetPhysicsHandle() const { return -1; }

    Dosk_GameCamera* GetGameCamera() const { return m_pxGameCamera; }
    // Once a frame from the game core's render pass: the camera index when
    // asked for, the debug fly camera in step with its switch, the camera.
    void UpdateCamera();
    void RefreshCameraIndex() { m_bRefreshCameraIndex = true; }
    // While detached the camera behaves as if no volume held the player.
    void DetachCamera(bool bDetach);
    bool IsFullscreenChatCamActive() const;
    // Any live client player's full-screen chat camera is on.
    static bool GetChatCamHasCameraControl();

    // Shakes every client player's camera.
    static void StartShakeForAllPlayers(float fAmplitude, float fFrequency, float fDuration, unsigned int uSourceGUID,
                                        float fRange);
    static void StartShakeForAllPlayers(float fAmplitude, float fFrequency, float fDuration,
                                        const Orvan_Vector_3& xPosition, float fRange);

    // "Player.FlyCamera": the camera's debug fly camera.
    static bool s_bFlyCamera;
    static Orvan_Hashed_List<Dosk_ClientEntity_Player> s_xList;

protected:
    u32 m_uCharacterType = 0;
    u32 m_uOwnerGuid = 999;
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Orvan_Vector_3 m_xVelocity{0.0f, 0.0f, 0.0f};
    f32 m_fYOrientation = 0.0f;
    f32 m_fLookHorizontal = 0.0f;
    f32 m_fLookVertical = 0.0f;
    u32 m_uLockedGuid = 999;
    bool m_bLockCameraBehind = false;
    f32 m_fCameraPitchBias = 0.0f;
    f32 m_fHeightForCamera = 1.7f;
    u32 m_uMoveHash = 0;
    u32 m_uMoveFlags = 0;
    bool m_bOnFloor = true;
    bool m_bRefreshCameraIndex = true;
    Dosk_GameCamera* m_pxGameCamera = nullptr;
};
