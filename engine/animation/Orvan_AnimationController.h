#pragma once
// Animation controllers: the tree below a model's root group. Groups hold
// children in a chain, each child after the first joined by a blend; leaves
// play one animation each. Timers, sampling and blending of the controllers
// are not built yet: a leaf plays nothing and a group blends nothing, so a
// model keeps its tween store as it is.
#include "engine/animation/Orvan_Hierarchy_Tween.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Animation;
class Orvan_AnimationBlend;
class Orvan_Hierarchy_Skin;

class Orvan_AnimationController
{
public:
    static constexpr u32 FLAG_ACTIVE = 0x1;
    static constexpr u32 FLAG_FIND_FREE_ID = 0x4;

    Orvan_AnimationController(unsigned int uID, unsigned int uFlags, unsigned int uGroupFlags);
    virtual ~Orvan_AnimationController();
    Orvan_AnimationController(const Orvan_AnimationController&) = delete;
    Orvan_AnimationController& operator=(const Orvan_AnimationController&) = delete;

    virtual bool IsGroup() const { return false; }
    virtual void UpdateTimers(float fFrameTime, bool bForce) {}
    // Makes a copy of this controller (and everything below it) in the model,
    // under the model's group that has this controller's parent id.
    virtual void Duplicate(Orvan_Animation* pxModel) const = 0;

    void Activate() { m_uFlags |= FLAG_ACTIVE; }
    void Deactivate() { m_uFlags &= ~FLAG_ACTIVE; }
    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    u32 GetID() const { return m_uID; }
    u32 GetParentID() const { return m_uParentID; }
    Orvan_Animation* GetOwner() const { return m_pxOwner; }
    void SetOwner(Orvan_Animation* pxOwner) { m_pxOwner = pxOwner; }

    u32 m_uID;
    u32 m_uParentID = 0;
    u32 m_uFlags;
    u32 m_uGroupFlags;
    Orvan_Animation* m_pxOwner = nullptr;
    // The parent group's chain: the next child, and the blend (owned) that
    // joins this child to the one before it.
    Orvan_AnimationController* m_pxNext = nullptr;
    Orvan_AnimationBlend* m_pxBlend = nullptr;

protected:
    Orvan_AnimationBlend* CloneBlend() const;
};

class Orvan_AnimationController_Group : public Orvan_AnimationController
{
public:
    Orvan_AnimationController_Group(unsigned int uID, unsigned int uFlags, unsigned int uGroupFlags);
    ~Orvan_AnimationController_Group() override;

    bool IsGroup() const override { return true; }
    void UpdateTimers(float fFrameTime, bool bForce) override;
    void Duplicate(Orvan_Animation* pxModel) const override;

    // Links the controller under this group, which owns it and the blend
    // from then on. Without a blend every current child is destroyed first;
    // with one the controller joins the chain by its group flags, and a blend
    // given to a group without children is deleted. 0 when the controller
    // already has a blend, else 1.
    int AddChildController(Orvan_AnimationController& rxController, Orvan_AnimationBlend* pxBlend);
    // 1 when the controller was a child of this group and is destroyed.
    int DestroyChildController(Orvan_AnimationController* pxController);
    void DestroyAllChildControllers();
    void CloneTweenStore(const Orvan_AnimationController_Group& xOther);

    virtual void BlendBoneData(const Orvan_Hierarchy_Skin& rxSkin, unsigned int uFirst, unsigned int uLast,
                               float fWeight, Orvan_Hierarchy_Tween* pxTarget);
    virtual void BlendBoundingBox(const Orvan_Hierarchy_Skin& rxSkin, float fWeight, Orvan_Hierarchy_Tween* pxTarget);
    // 1 when the blended value is valid; nothing is blended yet.
    int GetVelocity(Orvan_Vector_3& rxVelocity) const;
    int GetMovementOffset(Orvan_Vector_3* pxOffset, Orvan_Quat* pxTurn) const;

    Orvan_Hierarchy_Tween& GetTweenStore() { return m_xTweenStore; }
    const Orvan_Hierarchy_Tween& GetTweenStore() const { return m_xTweenStore; }
    Orvan_AnimationController* GetFirstChild() const { return m_pxFirstChild; }
    // Set on the group a model holds as its root: it is filed in no id tree.
    bool m_bModelRoot = false;

private:
    Orvan_AnimationController* m_pxFirstChild = nullptr;
    Orvan_Hierarchy_Tween m_xTweenStore;
};

class Orvan_AnimationController_Animation : public Orvan_AnimationController
{
public:
    Orvan_AnimationController_Animation(unsigned int uID, unsigned int uFlags, unsigned int uGroupFlags,
                                        unsigned int uAnimHash);
    ~Orvan_AnimationController_Animation() override;

    void Duplicate(Orvan_Animation* pxModel) const override;
    // The flags of the keys crossed in the last timer advance.
    u32 GetFlagsForLastFrame() const { return 0; }
    // Plays, through the owner's PlaySound, the sound keys crossed in the
    // last timer advance.
    void PlaySoundsForLastFrame() const {}
    u32 GetAnimationHash() const { return m_uAnimHash; }

private:
    u32 m_uAnimHash;
};
