#pragma once
// A skinned 3D model playing one animation inside a GUI page, turning at a
// constant rate, drawn by a camera of its own whose view is the element's
// rectangle. List box entries change its skin and animation at run time.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/gui/Orvan_GUIMenu_Element.h"

class Orvan_Animation;

class Orvan_GUIMenu_Element_Animation : public Orvan_GUIMenu_Element_Base
{
public:
    static constexpr float DEFAULT_FIELD_OF_VIEW = 0.654f;
    // What the element hands the model's update: drawn, with its sounds.
    static constexpr u32 RENDER_FLAGS = 0x70000000;

    Orvan_GUIMenu_Element_Animation() { m_uType = TYPE_ELEMENT_ANIMATION; }
    ~Orvan_GUIMenu_Element_Animation() override;

    using Orvan_GUIMenu_Element_Base::Render;
    void Render(u32 uMode, float fLeft, float fTop, float fRight, float fLower) override;
    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;

    // Plays an animation on the model under the element's id as the
    // controller id; nothing before the model exists.
    void PlayAnim(u32 uAnimHash, u32 uFlags);
    // The model takes the new skin at once when it exists, else at its making.
    void SetSkin(u32 uSkinHash);
    void SetAnim(u32 uAnimHash, u32 uFlags);

    u32 GetSkin() const { return m_uSkin; }
    u32 GetAnim() const { return m_uAnim; }
    u32 GetControllerFlags() const { return m_uControllerFlags; }
    float GetFieldOfView() const { return m_fFieldOfView; }
    float GetZoom() const { return m_fZoom; }
    const Orvan_Vector_3& GetCameraPosition() const { return m_xCameraPosition; }
    const Orvan_Euler_3& GetRotation() const { return m_xRotation; }
    const Orvan_Euler_3& GetRotationSpeed() const { return m_xRotationSpeed; }
    Orvan_Animation* GetAnimation() const { return m_pxAnimation; }

    // The model's orientation for a rotation: facing the camera, then turned
    // about y, x and z.
    static Orvan_Matrix_3x3 ModelOrientation(const Orvan_Euler_3& xRotation);

private:
    void DestroyAnimation();

    Orvan_Animation* m_pxAnimation = nullptr;
    u32 m_uSkin = 0;
    u32 m_uAnim = 0;
    u32 m_uControllerFlags = 1;
    float m_fFieldOfView = DEFAULT_FIELD_OF_VIEW;
    float m_fZoom = 1.0f;
    Orvan_Vector_3 m_xCameraPosition = {0.0f, 0.0f, -1.0f};
    Orvan_Euler_3 m_xRotation = {0.0f, 0.0f, 0.0f};
    Orvan_Euler_3 m_xRotationSpeed = {0.0f, 0.0f, 0.0f};
};
