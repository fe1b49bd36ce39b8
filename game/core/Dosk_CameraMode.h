#pragma once
// Camera modes: each frame a mode follows its target and works out where
// the camera stands and how it looks. Modes made from a camera volume hold
// its shared settings; the factory makes the mode a volume asks for.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "game/core/Dosk_CameraVolumeData.h"

class Dosk_ClientEntity_Player;
class Dosk_GameCamera;

class Dosk_CameraMode
{
public:
    static constexpr int TYPE_BASE = 8;

    explicit Dosk_CameraMode(const Dosk_GameCamera& rxCamera);
    virtual ~Dosk_CameraMode() = default;
    Dosk_CameraMode(const Dosk_CameraMode&) = delete;
    Dosk_CameraMode& operator=(const Dosk_CameraMode&) = delete;

    virtual void Update() = 0;
    virtual void SetData(const Dosk_CameraVolumeData&) {}
    virtual int GetType() const { return TYPE_BASE; }
    virtual bool IsEnabledOverrideLookAtOffset() const { return false; }
    virtual float GetLookAtOffset() const { return 0.0f; }
    // The GUID the mode looks at: the camera's player by default.
    virtual unsigned int GetTarget() const;
    virtual const Orvan_Matrix_3x3& GetLookOrientation() const { return m_xOrientation; }
    virtual float GetFOV() const;
    virtual bool IsCutForced(const Orvan_Vector_3&) const { return false; }
    // The target's place and orientation: a live player, physical object or
    // renderable of the target GUID, else the camera's own player.
    virtual void UpdateTargetPosOrient();
    virtual bool IsEnabledFullScreenChatCam() const { return false; }

    // The mode for a volume's data, or null for a type that names none.
    static Dosk_CameraMode* Create(const Dosk_GameCamera& rxCamera, const Dosk_CameraVolumeData& xData,
                                   unsigned int uVolumeGUID);

    const Dosk_GameCamera& GetCamera() const { return m_rxCamera; }
    const Dosk_ClientEntity_Player& GetPlayer() const;
    unsigned int GetCameraVolumeGuid() const { return m_uVolumeGuid; }
    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    const Orvan_Vector_3& GetTargetPosition() const { return m_xTargetPosition; }
    const Orvan_Matrix_3x3& GetTargetOrientation() const { return m_xTargetOrientation; }
    Orvan_Vector_3 GetLookAtPoint() const { return m_xTargetPosition + m_xLookAtOffset; }
    float GetWeight() const { return m_fWeight; }
    void SetWeight(float fWeight) { m_fWeight = fWeight; }

protected:
    // Turns the camera to look at the target plus the look-at offset; the
    // identity when the camera stands on that point.
    void LookAtTarget();
    // The target's place plus the orbit offset R(pitch, yaw) (0, 0, d), in
    // the frame xFrame.
    static Orvan_Vector_3 OrbitOffset(const Orvan_Matrix_3x3& xFrame, float fPitch, float fYaw, float fDistance);

    const Dosk_GameCamera& m_rxCamera;
    Orvan_Vector_3 m_xPosition;
    Orvan_Matrix_3x3 m_xOrientation;
    Orvan_Vector_3 m_xTargetPosition;
    Orvan_Matrix_3x3 m_xTargetOrientation;
    Orvan_Vector_3 m_xLookAtOffset;
    unsigned int m_uVolumeGuid = Dosk_CameraVolumeData::NO_GUID;
    float m_fWeight = 1.0f;

private:
    friend class Dosk_CameraModeList;
};

// A mode that takes a camera volume's shared settings.
class Dosk_CameraMode_Shared : public Dosk_CameraMode
{
public:
    explicit Dosk_CameraMode_Shared(const Dosk_GameCamera& rxCamera);

    void SetData(const Dosk_CameraVolumeData& xData) override { m_xShared = xData.GetProperties_Shared(); }
    int GetType() const override { return m_xShared.iType; }
    bool IsEnabledOverrideLookAtOffset() const override;
    float GetLookAtOffset() const override;
    unsigned int GetTarget() const override;
    // The volume's field of view or the default one, widened for a 16:9
    // screen in game type 5.
    float GetFOV() const override;
    const Dosk_CameraVolumeData::Shared& GetShared() const { return m_xShared; }

protected:
    Dosk_CameraVolumeData::Shared m_xShared;
};

// The distance the follow cameras keep: 15 in game type 8, 5 in game type 7,
// otherwise "Camera.DesiredDistance".
float GetDesiredDistance();
