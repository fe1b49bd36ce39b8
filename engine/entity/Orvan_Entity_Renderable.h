#pragma once
// The client half of everything that is drawn or has a place in the world:
// placement, velocities, whether it moves, and the reasons it is invisible.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Client.h"

class Orvan_LOS_InputData;
class Orvan_LOS_OutputData;

class Orvan_Entity_Renderable : public Orvan_Entity_Client
{
public:
    // Flag byte.
    static constexpr u8 FLAG_CURRENTLY_MOVING = 0x40;
    static constexpr u8 FLAG_ALWAYS_MOVING = 0x20;
    static constexpr u8 FLAG_VISIBILITY_BY_LIST = 0x10;
    // Invisibility byte: one bit per reason.
    static constexpr u8 INVISIBLE_BY_PHYSICAL_FLAG = 0x40;
    static constexpr u8 INVISIBLE_BY_CUTSCENE = 0x20;

    // Takes the pending client GUID; joins the renderable lists.
    Orvan_Entity_Renderable();
    ~Orvan_Entity_Renderable() override;

    virtual const Orvan_Vector_3& GetCurrentPosition() const { return m_xPosition; }
    virtual const Orvan_Matrix_3x3& GetCurrentOrientation() const { return m_xOrientation; }
    virtual void GetCurrentVelocity(Orvan_Vector_3& rxVelocity) const { rxVelocity = m_xVelocity; }
    virtual void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);
    virtual void OnVisibilityChanged() {}
    virtual void RenderShadow() {}
    virtual void Render() = 0;
    // Records nothing here.
    virtual bool LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) { return false; }
    // Told whenever the moving state at a placement differs from bit 6.
    virtual void SetEntityCurrentlyMoving(bool bMoving) {}

    // Takes a new placement and derives the velocities from the last one.
    void ProcessNewPositionAndOrientationData(const Orvan_Vector_3& xPosition, const Orvan_Quat& xOrientation,
                                              float fTime);
    void SetInvisibleByPhysicalFlag(bool bInvisible) { SetInvisibleBit(INVISIBLE_BY_PHYSICAL_FLAG, bInvisible); }
    void SetInvisibleByCutscene(bool bInvisible) { SetInvisibleBit(INVISIBLE_BY_CUTSCENE, bInvisible); }

    const Orvan_Vector_3& GetAngularVelocity() const { return m_xAngularVelocity; }
    float GetTimeOfLastPlacement() const { return m_fTimeOfLastPlacement; }
    u8 GetRenderFlags() const { return m_ucFlags; }
    void SetRenderFlags(u8 ucFlags) { m_ucFlags = ucFlags; }
    u8 GetInvisibility() const { return m_ucInvisibility; }

    static Orvan_Classified_List<Orvan_Entity_Renderable>& GetRenderableList() { return s_xRenderableList; }

    // Matrix to unit quaternion (trace test, else the largest diagonal).
    static Orvan_Quat MatrixToQuat(const Orvan_Matrix_3x3& m);
    static Orvan_Matrix_3x3 QuatToMatrix(const Orvan_Quat& q);
    // The three angles the angular velocity is measured in.
    static Orvan_Vector_3 QuatToAngles(const Orvan_Quat& q);

    static Orvan_Combined_List<Orvan_Entity_Renderable> s_xList;
    static Orvan_Classified_List<Orvan_Entity_Renderable> s_xRenderableList;

protected:
    void SetInvisibleBit(u8 ucBit, bool bInvisible);

    float m_fTimeOfLastPlacement = 0.0f;
    Orvan_Vector_3 m_xAngularVelocity{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_Vector_3 m_xVelocity{0.0f, 0.0f, 0.0f};
    u8 m_ucFlags = FLAG_CURRENTLY_MOVING | FLAG_VISIBILITY_BY_LIST;
    u8 m_ucInvisibility = 0;
};
