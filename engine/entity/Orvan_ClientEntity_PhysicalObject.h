#pragma once
// The client half of every physical object: shows its shape or animated
// model as the server half's updates (0x5B) and messages say, carries a
// linked object on its parent's model, answers line-of-sight tests against
// its model and plays its destruction sound. Each kind of state (health,
// shape, parent link) ignores news older than the last it applied.
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/render/Orvan_Shape_Instance.h"

class Orvan_AnimationAttachment_Animation;
struct Orvan_Message_PhysicalObject_ClientUpdate;

class Orvan_ClientEntity_PhysicalObject : public Orvan_Entity_Renderable
{
public:
    static constexpr u32 NO_PARENT = 999;
    static constexpr i32 CHUNK_VERSION = 16;
    // A time later than every message's: passes every staleness test.
    static constexpr float ALWAYS_CURRENT = 1.0e30f;
    // Animation flags read by the animation change.
    static constexpr int ANIM_LOOP = 0x1;
    static constexpr int ANIM_BACKWARDS = 0x4;
    static constexpr int ANIM_END_TIME = static_cast<int>(0x80000000u);
    static constexpr int ANIM_PARAMETERS = 0x40000000;

    // Takes the pending client GUID; joins s_xList.
    Orvan_ClientEntity_PhysicalObject();
    // Unlinks from the parent's model first.
    ~Orvan_ClientEntity_PhysicalObject() override;

    // Version, then for version 16 the physical object's 76-byte record
    // (nothing else; its link count is not read); other versions hold nothing.
    static void DescribeClientRecord(Orvan_RecordCodec& rxRecord, Orvan_ServerEntity_PhysicalObject::Record& rxObject);
    // Reads the client record: health, model and place.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // Applies an update stamped with fTime; bForce places a moving object.
    void ProcessClientUpdate(const Orvan_Message_PhysicalObject_ClientUpdate& rxUpdate, float fTime, bool bForce);

    void OnVisibilityChanged() override;
    void RenderShadow() override;
    void Render() override;
    bool LOSTest(const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) override;
    void SetEntityCurrentlyMoving(bool bMoving) override;
    // The destruction sound of the model.
    virtual void MakeDead();
    virtual void HealthChanged(float fHealth) {}

    // Stale calls (fTime before the last link change) answer true and change
    // nothing.
    virtual bool LinkToParent(unsigned int uParent, unsigned int uAttach, float fTime, bool bWithPhysics);
    virtual bool LinkToParent(unsigned int uParent, const Orvan_Vector_3& xOffset, const Orvan_Quat& xRotation,
                              unsigned int uAttach, float fTime);
    virtual bool LinkToParent(unsigned int uParent, unsigned int uAttach, unsigned int uSticky,
                              const Orvan_Vector_3& xOffset, float fTime);
    virtual bool UnlinkFromParent(float fTime);

    void SetShapeID(unsigned int uShapeHash, float fTime);
    void InitialiseShapePositionAndOrientation();
    // Tells the server half and hides this half.
    void HideForCutscene(bool bHide);

    Orvan_Shape_Instance& GetShapeInstance() { return m_xShapeInstance; }
    const Orvan_Shape_Instance& GetShapeInstance() const { return m_xShapeInstance; }
    float GetHealth() const { return m_fHealth; }
    u32 GetParentGUID() const { return m_uParentGUID; }
    bool IsLinked() const { return m_uParentGUID != NO_PARENT; }
    bool IsLinkedWithPhysics() const { return m_bLinkedWithPhysics; }
    bool IsLOSOff() const { return m_bLOSOff; }
    void SetKeepModel(bool bKeep) { m_bKeepModel = bKeep; }
    // The attachment that carries this object's model, while its parent's
    // model still holds it.
    Orvan_AnimationAttachment_Animation* GetLiveAttachment() const;

    static Orvan_Hashed_List<Orvan_ClientEntity_PhysicalObject> s_xList;

protected:
    // The animation change of message 8.
    void ChangeAnimation(unsigned int uAnimHash, int iFlags, float fParam0, float fParam1, float fEndTime);
    // The live client physical object of the parent's GUID.
    static Orvan_ClientEntity_PhysicalObject* FindParent(unsigned int uParent);
    // Common tests of the three links: 0 go on, 1 stale (true), 2 refused.
    int CheckLink(unsigned int uParent, float fTime, Orvan_ClientEntity_PhysicalObject*& rpxParent) const;

    float m_fHealth = 0.0f;
    float m_fHealthTime = 0.0f;
    Orvan_Shape_Instance m_xShapeInstance;
    float m_fShapeTime = 0.0f;
    bool m_bPositionInitialised = false;
    bool m_bAnimationChanged = false;
    bool m_bKeepModel = false;
    bool m_bLOSOff = false;
    bool m_bLinkedWithPhysics = false;
    u32 m_uParentGUID = NO_PARENT;
    Orvan_AnimationAttachment_Animation* m_pxAttachment = nullptr;
    float m_fLinkTime = 0.0f;
};
