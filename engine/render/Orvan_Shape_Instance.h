#pragma once
// One placed model of an entity: either a shape of the shape store or an
// animated model (a skin with its animation), with its place, its flags and
// the level modules it touches. Drawing, shapes' ray tests and the module
// list wait for the renderer: the instance keeps what they will read and
// draws nothing; rays meet its animated model.
#include "engine/animation/Orvan_Animation_PrimaryWrapper.h"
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
    // Flag word: set from the owner's physical-object flags.
    static constexpr u32 FLAG_NO_SHADOW = 0x2;
    static constexpr u32 FLAG_0x40 = 0x40;
    static constexpr u32 FLAG_0x80 = 0x80;
    static constexpr u32 FLAG_0x200 = 0x200;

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

    void SetNewPosAndOri(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);
    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    void CalculateModuleList() { m_bModuleListValid = true; }
    void InvalidateModuleList() { m_bModuleListValid = false; }
    bool HasModuleList() const { return m_bModuleListValid; }

    // Queued while sorted rendering collects; shapes keep no meshes yet, so
    // nothing is drawn otherwise.
    void Render(unsigned int uCameraMask);
    void RenderShadow(unsigned int uCameraMask) {}
    // True on a hit nearer than the output's fraction.
    bool LOSTest(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                 const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const;

    // The model's texture animation (nothing without a model).
    void SetTextureAnimSequence(unsigned int uSequence);
    void SetTextureAnimSpeed(float fSpeed);

    u32 m_uFlags = 0;
    f32 m_fOpacity = 1.0f;

private:
    void ReleaseAnimation();

    const Orvan_Shape* m_pxShape = nullptr;
    u32 m_uShapeHash = 0;
    Orvan_Animation* m_pxAnimation = nullptr;
    u32 m_uSkinHash = 0;
    Orvan_Animation_PrimaryWrapper m_xPrimary;
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    bool m_bModuleListValid = false;
};
