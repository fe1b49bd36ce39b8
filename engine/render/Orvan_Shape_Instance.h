#pragma once
// One placed model of an entity: either a shape of the shape store or an
// animated model (a skin with its animation), with its place, its flags and
// the level modules it touches. A shape is culled per camera (the entity a
// camera ignores, the visible modules, the view cone) and handed to sorted
// rendering or the console's renderer; an animated model is tinted, flagged
// and updated through the animation system.
#include "engine/animation/Orvan_Animation_PrimaryWrapper.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Animation;
class Orvan_LOS_InputData;
class Orvan_LOS_OutputData;
class Orvan_Shape;

class Orvan_Shape_Instance
{
public:
    // Render flags, partly set from the owner's physical-object flags.
    static constexpr u32 FLAG_TINT = 0x1;
    static constexpr u32 FLAG_NO_SHADOW = 0x2;
    static constexpr u32 FLAG_ENTITY_AMBIENT = 0x20;
    static constexpr u32 FLAG_0x40 = 0x40; // no module test
    static constexpr u32 FLAG_0x80 = 0x80; // tinted grey
    static constexpr u32 FLAG_0x200 = 0x200; // moved by the root motion
    static constexpr u32 FLAG_0x400 = 0x400;
    static constexpr u32 FLAG_NO_CONE_TEST = 0x800;
    static constexpr u32 NO_GUID = 999;
    static constexpr float NOT_PLACED = 1e30f;

    Orvan_Shape_Instance() = default;
    // Releases the animation the instance made.
    ~Orvan_Shape_Instance();
    Orvan_Shape_Instance(const Orvan_Shape_Instance&) = delete;
    Orvan_Shape_Instance& operator=(const Orvan_Shape_Instance&) = delete;

    // Drops any animation; a new hash is looked up in the shape store (no
    // shape when it is not loaded); 0 holds nothing.
    void SetShape(unsigned int uShapeHash);
    // Drops the plain shape, makes the animation when there is none, takes
    // the skin when it differs and starts the animation from the value
    // unless it already plays (blended over 0.2 s on the same skin).
    void SetSkinAndAnimID(unsigned int uSkinHash, unsigned int uAnimHash, int iFlags, float fStart);
    // Starts another animation on the model (nothing without one): at a
    // speed, or played from one position to another with a tween time.
    // Takes a model made by the owner in place of whatever the instance held;
    // the instance deletes it from then on.
    void SetAnimation(Orvan_Animation* pxAnimation, unsigned int uSkinHash);
    void ChangeAnimation(unsigned int uAnimHash, int iFlags, float fSpeed);
    void ChangeAnimation(unsigned int uAnimHash, int iFlags, float fTween, float fFrom, float fTo);

    // True when the instance holds a loaded plain shape.
    bool IsShape() const { return m_pxShape != nullptr; }
    const Orvan_Shape* GetShape() const { return m_pxShape; }
    Orvan_Animation* GetAnimation() const { return m_pxAnimation; }
    // The shape's hash, or the skin's when the instance holds a model.
    unsigned int GetShapeOrSkinHashID() const;
    // The wrapper that starts and answers for the model's primary animation.
    Orvan_Animation_PrimaryWrapper& GetPrimaryWrapper() { return m_xPrimary; }
    const Orvan_Animation_PrimaryWrapper& GetPrimaryWrapper() const { return m_xPrimary; }

    // With a shape, the world bounds follow: its mesh's box turned and
    // moved (a shape without a mesh has bounds at its position only).
    void SetNewPosAndOri(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);
    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    const Orvan_Bounding_Box& GetWorldBounds() const { return m_xWorldBounds; }
    // The modules the world bounds touch (at most four).
    void CalculateModuleList();
    void InvalidateModuleList() { m_ausModules[0] = 0xFFFF; }
    bool HasModuleList() const { return m_ausModules[0] != 0xFFFF; }

    // 0 computes the camera mask. A shape is queued while sorted rendering
    // collects, else drawn for the cameras of the mask; an animated model is
    // updated with its tint and flags.
    void Render(unsigned int uCameraMask);
    // Bit n set when camera n shows the placed shape; the last camera tested
    // stays current.
    unsigned int ComputeCameraMask();
    // The sphere about the mesh box's centre against the current camera's cone.
    bool IsInViewCone() const;
    // Alpha round(255 x opacity), then the grey, entity or own ambient colour.
    u32 GetColourWord() const;
    void Platform_SetAmbientRGB(u8 ucRed, u8 ucGreen, u8 ucBlue, u8 ucAlpha);
    void Platform_SetDefaultAmbientRGB() { m_uFlags |= FLAG_ENTITY_AMBIENT; }
    void RenderShadow(unsigned int uCameraMask) {}
    // True on a hit nearer than the output's fraction.
    bool LOSTest(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                 const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const;

    // The model's texture animation (nothing without a model).
    void SetTextureAnimSequence(unsigned int uSequence);
    void SetTextureAnimSpeed(float fSpeed);

    u32 m_uFlags = FLAG_ENTITY_AMBIENT;
    f32 m_fOpacity = 1.0f;
    u32 m_uAmbientColour = 0;
    f32 m_fUpdateValue = -1.0f;
    u32 m_uOwnerGUID = NO_GUID;
    u32 m_uExclusiveCameraGUID = NO_GUID;
    Orvan_Animation* m_pxParentAnimation = nullptr;

private:
    void ReleaseAnimation();

    const Orvan_Shape* m_pxShape = nullptr;
    u32 m_uShapeHash = 0;
    Orvan_Animation* m_pxAnimation = nullptr;
    u32 m_uSkinHash = 0;
    Orvan_Animation_PrimaryWrapper m_xPrimary;
    Orvan_Vector_3 m_xPosition = {NOT_PLACED, NOT_PLACED, NOT_PLACED};
    Orvan_Matrix_3x3 m_xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_Bounding_Box m_xWorldBounds = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    int m_iModuleHint = -1;
    u16 m_ausModules[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};
