#pragma once
// Animation controllers: the tree below a model's root group through which
// the model poses its skeleton. Groups keep their children in one chain
// sorted by order key, each child after the first mixed over those before
// it by a blend; leaves play one animation each. Every frame the model
// advances the timers of the tree, then has it write the root bone, the
// bounding box and the root motion, then the bones, into tween stores.
//
// Ownership runs down each chain: a group owns its first child, a
// controller owns its blend to the next child, a blend owns that child.
// Main thread only.
#include "engine/animation/Orvan_Hierarchy_Tween.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Animation;
class Orvan_AnimationBlend;
class Orvan_Hierarchy_Anim;
class Orvan_Hierarchy_Bone_RestFrame;
class Orvan_Hierarchy_Skin;

class Orvan_AnimationController
{
public:
    // Flags of leaves and groups alike.
    static constexpr u32 FLAG_ACTIVE = 0x1;
    static constexpr u32 FLAG_DESTROY_WHEN_FINISHED = 0x2;
    static constexpr u32 FLAG_FIND_FREE_ID = 0x4; // at creation only
    static constexpr u32 FLAG_ENDABLE = 0x8;      // leaves: end messages 3 and 4 accepted
    // Leaves.
    static constexpr u32 FLAG_LOOP = 0x10000;
    static constexpr u32 FLAG_BACKWARDS = 0x20000;
    static constexpr u32 FLAG_MIRROR = 0x40000;
    static constexpr u32 FLAG_SUBSET_OF_BONES = 0x80000;
    static constexpr u32 FLAG_ROOT_POSITION_FULL = 0x100000;
    static constexpr u32 FLAG_ROOT_ORIENTATION_FULL = 0x200000;
    static constexpr u32 FLAG_ROOT_VELOCITY = 0x400000;
    static constexpr u32 FLAG_ROOT_ANGULAR_VELOCITY = 0x800000;
    static constexpr u32 FLAG_ROOT_MOVEMENT_OFFSET = 0x1000000;
    // Groups (the same bits as loop and backwards).
    static constexpr u32 FLAG_GROUP_IGNORE_END = 0x10000;
    static constexpr u32 FLAG_GROUP_KEEP_STORE = 0x20000;

    // Controller messages.
    static constexpr u32 MESSAGE_PLAY = 0;
    static constexpr u32 MESSAGE_PAUSE = 1;
    static constexpr u32 MESSAGE_END = 2;
    static constexpr u32 MESSAGE_END_IF_ENDABLE = 3;
    static constexpr u32 MESSAGE_END_CHAIN = 4;
    static constexpr u32 MESSAGE_FOLLOW = 5;
    // The data of a follow message.
    struct FollowData
    {
        u32 uID;
        f32 fFrameTime;
    };

    Orvan_AnimationController(unsigned int uID, unsigned int uFlags, unsigned int uOrderKey);
    // Deletes the blend to the next controller, and with it the rest of the chain.
    virtual ~Orvan_AnimationController();
    Orvan_AnimationController(const Orvan_AnimationController&) = delete;
    Orvan_AnimationController& operator=(const Orvan_AnimationController&) = delete;

    virtual void Activate() { m_uFlags |= FLAG_ACTIVE; }
    virtual void Deactivate() { m_uFlags &= ~FLAG_ACTIVE; }
    // Writes bones first..last into the store at the weight; nonzero when
    // the controller took part.
    virtual int BlendBoneData(const Orvan_Hierarchy_Skin& rxSkin, unsigned int uFirst, unsigned int uLast,
                              float fWeight, Orvan_Hierarchy_Tween* pxTween) = 0;
    // Writes the root bone, the bounding box and the root motion.
    virtual int BlendBoundingBox(const Orvan_Hierarchy_Skin& rxSkin, float fWeight, Orvan_Hierarchy_Tween* pxTween) = 0;
    virtual int HandleMessage(unsigned int uMessage, void* pData) = 0;
    virtual void UpdateTimers(float fFrameTime, bool bForce) = 0;
    // True when the output is added to what lies beneath instead of blended over it.
    virtual bool IsDelta() const = 0;
    virtual bool IsUsingSubsetOfBones() const = 0;
    virtual bool IsFinished() const = 0;
    virtual float GetTimeUntilFinished() const = 0;
    // Recreates the controller in another model, under the group there that
    // has this controller's parent id; null when the model refuses it.
    virtual Orvan_AnimationController* Duplicate(Orvan_Animation* pxTarget) const = 0;
    virtual bool IsGroup() const { return false; }

    // Puts the blend between this controller and the previous one in place
    // of the old blend, which is deleted; without a previous controller the
    // new blend is deleted.
    void ReplaceBlendToPreviousController(Orvan_AnimationBlend* pxBlend);
    Orvan_AnimationBlend* GetBlendToNextController() const { return m_pxBlendToNext; }
    Orvan_AnimationBlend* GetBlendToPreviousController() const { return m_pxBlendToPrevious; }
    // The neighbours in the parent's chain, or null.
    Orvan_AnimationController* GetNextController() const;
    Orvan_AnimationController* GetPreviousController() const;

    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    u32 GetID() const { return m_uID; }
    u32 GetParentID() const { return m_uParentID; }
    u32 GetFlags() const { return m_uFlags; }
    u32 GetOrderKey() const { return m_uOrderKey; }
    Orvan_Animation* GetOwner() const { return m_pxOwner; }
    void SetOwner(Orvan_Animation* pxOwner) { m_pxOwner = pxOwner; }

    Orvan_Animation* m_pxOwner = nullptr;
    u32 m_uID;
    u32 m_uParentID = 0;
    u32 m_uFlags;
    u32 m_uOrderKey;
    Orvan_AnimationBlend* m_pxBlendToNext = nullptr;     // owned
    Orvan_AnimationBlend* m_pxBlendToPrevious = nullptr; // the previous controller's
    // Set when a group takes the controller into its chain; it leaves the
    // chain only by being deleted. An only child has no blends to tell it.
    bool m_bInChain = false;

protected:
    // A copy of the blend to the previous controller for a duplicate.
    Orvan_AnimationBlend* DuplicateBlendToPrevious() const;
    // The group of the target model with this controller's parent id.
    class Orvan_AnimationController_Group* FindGroupInModel(Orvan_Animation* pxTarget) const;
};

class Orvan_AnimationController_Group : public Orvan_AnimationController
{
public:
    // Bit of the count word: every child updated last uses a subset of bones.
    static constexpr u32 COUNT_ALL_SUBSET = 0x8000;

    Orvan_AnimationController_Group(unsigned int uID, unsigned int uFlags, unsigned int uOrderKey);
    ~Orvan_AnimationController_Group() override;

    void Deactivate() override;
    int BlendBoneData(const Orvan_Hierarchy_Skin& rxSkin, unsigned int uFirst, unsigned int uLast, float fWeight,
                      Orvan_Hierarchy_Tween* pxTarget) override;
    int BlendBoundingBox(const Orvan_Hierarchy_Skin& rxSkin, float fWeight, Orvan_Hierarchy_Tween* pxTarget) override;
    int HandleMessage(unsigned int uMessage, void* pData) override;
    void UpdateTimers(float fFrameTime, bool bForce) override;
    bool IsDelta() const override { return (m_xTweenStore.GetFlags() & Orvan_Hierarchy_Tween::FLAG_ADDITIVE) != 0; }
    bool IsUsingSubsetOfBones() const override { return (m_uCountAndFlags & COUNT_ALL_SUBSET) != 0; }
    bool IsFinished() const override { return m_pxFirstChild == nullptr; }
    float GetTimeUntilFinished() const override { return 1.0e30f; }
    Orvan_AnimationController* Duplicate(Orvan_Animation* pxTarget) const override;
    bool IsGroup() const override { return true; }

    // Puts the controller into the chain with the blend that mixes it in;
    // the group owns both from then on. Without a blend every current child
    // is destroyed first; a blend given to an empty group is deleted. 0 when
    // the controller is already in a chain, or is this group (the caller
    // keeps the blend).
    int AddChildController(Orvan_AnimationController& rxController, Orvan_AnimationBlend* pxBlend);
    // Unlinks and deletes one child; 0 when it is not a child of this group.
    int DestroyChildController(Orvan_AnimationController* pxController);
    int DestroyAllChildControllers();
    void CloneTweenStore(const Orvan_AnimationController_Group& xOther);
    // The store's root velocity or movement offset; 1 when valid.
    int GetVelocity(Orvan_Vector_3& rxVelocity) const;
    int GetMovementOffset(Orvan_Vector_3* pxOffset, Orvan_Quat* pxTurn) const;

    u32 GetNumberOfChildren() const { return m_uCountAndFlags >> 16; }
    Orvan_Hierarchy_Tween& GetTweenStore() { return m_xTweenStore; }
    const Orvan_Hierarchy_Tween& GetTweenStore() const { return m_xTweenStore; }
    Orvan_AnimationController* GetFirstChild() const { return m_pxFirstChild; }
    Orvan_AnimationController* GetLastChild() const { return m_pxLastChild; }

    u32 m_uCountAndFlags = 0;
    Orvan_Hierarchy_Tween m_xTweenStore;
    Orvan_AnimationController* m_pxFirstChild = nullptr;
    Orvan_AnimationController* m_pxLastChild = nullptr;
    u32 m_uLastUpdateFrame = 0;
    // Set on the group a model embeds as its root: it is filed in no id tree.
    bool m_bModelRoot = false;

private:
    void AddToCount(int iChange) { m_uCountAndFlags = (m_uCountAndFlags & 0xFFFFu) | ((GetNumberOfChildren() + iChange) << 16); }
    // Runs the children's pass at their chain weights; the sum of their results.
    template <typename Pass> int BlendChildren(Pass xPass);
};

class Orvan_AnimationController_Animation : public Orvan_AnimationController
{
public:
    enum State : u32
    {
        STATE_PAUSED = 0,
        STATE_PLAYING = 1,
        STATE_ENDED = 2,
    };
    static constexpr i32 NO_STATE = -1;

    Orvan_AnimationController_Animation(unsigned int uID, unsigned int uFlags, unsigned int uOrderKey,
                                        unsigned int uAnimHash);
    ~Orvan_AnimationController_Animation() override;

    int BlendBoneData(const Orvan_Hierarchy_Skin& rxSkin, unsigned int uFirst, unsigned int uLast, float fWeight,
                      Orvan_Hierarchy_Tween* pxTween) override;
    int BlendBoundingBox(const Orvan_Hierarchy_Skin& rxSkin, float fWeight, Orvan_Hierarchy_Tween* pxTween) override;
    int HandleMessage(unsigned int uMessage, void* pData) override;
    void UpdateTimers(float fFrameTime, bool bForce) override;
    bool IsDelta() const override;
    bool IsUsingSubsetOfBones() const override { return (m_uFlags & FLAG_SUBSET_OF_BONES) != 0; }
    bool IsFinished() const override { return m_eState == STATE_ENDED; }
    float GetTimeUntilFinished() const override { return m_fTimeUntilFinished; }
    Orvan_AnimationController* Duplicate(Orvan_Animation* pxTarget) const override;

    // Finds the asset and resets the timing; false when a nonzero hash
    // names no loaded animation.
    bool InitialiseAnimation();
    // Requests a state for the next timer update: 1 stored, 0 refused.
    int ChangeState(State eState);
    // A delay before the timer moves, or when negative a start that far in.
    void SetTimeDelay(float fSeconds);
    void SetDuration(float fSeconds);
    // Makes the asset's movement take as long as the movement speed needs.
    void SetDurationFromSpeed(const Orvan_Hierarchy_Skin* pxSkin, float fSpeed);
    void SetParametricStartTime(float fStart);
    void SetParametricEndTime(float fEnd);
    // With bKeepPrevious false nothing counts as crossed in the next scan.
    void SetParametricTimer(float fTimer, bool bKeepPrevious);
    void SetParametricTargetTime(float fTarget);
    // The output position folded into 0..1.
    float GetAdjustedAnimPlayed() const;

    // The flags of the events crossed since the previous frame.
    u32 GetFlagsForLastFrame() const;
    // Plays, through the owner, the sound keys crossed since the previous frame.
    void PlaySoundsForLastFrame() const;
    // Whether a sound key at output position t lies in the range covered
    // since the previous frame (half open toward the new position).
    bool IsSoundKeyCrossed(float t) const;
    // One bone's frame relative to its parent at the output position; false
    // when the asset does not animate the bone.
    bool CalculateBoneRelativeData(const Orvan_Hierarchy_Skin& rxSkin, unsigned int uBone,
                                   Orvan_Hierarchy_Bone_RestFrame& rxFrame) const;
    bool CalculateBoundingBox(const Orvan_Hierarchy_Skin& rxSkin, const Orvan_Hierarchy_Tween& rxTween,
                              Orvan_Bounding_Box& rxBox) const;

    u32 GetAnimationHash() const { return m_uAnimHash; }
    const Orvan_Hierarchy_Anim* GetAnimation() const { return m_pxAnimation; }
    State GetState() const { return m_eState; }
    i32 GetPendingState() const { return m_iPendingState; }
    float GetTimer() const { return m_fTimer; }
    float GetParametricStartTime() const { return m_fParametricStart; }
    float GetParametricEndTime() const { return m_fParametricEnd; }
    float GetPlayed() const { return m_fPlayed; }
    float GetPreviousPlayed() const { return m_fPreviousPlayed; }
    float GetDuration() const { return m_fDuration; }
    float GetSpeed() const { return m_fSpeed; }

    u32 m_uAnimHash;
    const Orvan_Hierarchy_Anim* m_pxAnimation = nullptr;
    State m_eState = STATE_PAUSED;
    i32 m_iPendingState = NO_STATE;
    f32 m_fDuration = 0.0f;
    f32 m_fSpeed = 0.0f;
    f32 m_fDelay = 0.0f;
    f32 m_fParametricStart = 0.0f;
    f32 m_fParametricEnd = 1.0f;
    f32 m_fTimer = 0.0f;
    f32 m_fTarget = 0.0f;
    u8 m_bTargetSet = 0;
    f32 m_fPlayed = 0.0f;
    f32 m_fPreviousPlayed = 0.0f;
    f32 m_fTimeUntilFinished = 0.0f;

private:
    void UpdateAnimPlayed();
    // Wraps a timer past the end of a looping or targeted range (the target
    // loses one loop per loop played); false when the range is empty.
    bool WrapTimer();
    void WriteBone(const Orvan_Hierarchy_Skin& rxSkin, unsigned int uBone, const Orvan_Hierarchy_Bone_RestFrame& rxFrame,
                   float fWeight, Orvan_Hierarchy_Tween& rxTween) const;
};
