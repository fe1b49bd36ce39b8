#pragma once
// One animated model: a skin from the animation system's store, the tree of
// controllers below its root group whose blended pose the root group's
// tween store holds, its attachments, and what drawing, sounds, lighting and
// spatial queries cache between frames. Main thread only.
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/render/Orvan_TextureAnimationController.h"

class Orvan_AnimationAttachment;
class Orvan_Hierarchy_Anim;
class Orvan_Hierarchy_Skin;
class Orvan_Hierarchy_Sound;
class Orvan_Lighting_Solution;
class Orvan_LOS_InputData;
class Orvan_LOS_OutputData;

class Orvan_Animation
{
public:
    static constexpr u32 ROOT_GROUP_ID = 0x3580E2; // the name hash of "root"
    static constexpr u32 ROOT_GROUP_FLAGS = 0x20001;
    static constexpr u32 ROOT_GROUP_ORDER = 0x4000;
    static constexpr u32 NO_ENTITY = 999;
    static constexpr u32 STALE = 0xFFFFFFFFu;
    static constexpr u16 FLAG_GROUND_VALID = 0x8000;
    static constexpr u16 NO_MODULE = 0xFFFF;
    static constexpr u32 MAX_VISIBLE_MODULES = 8;
    static constexpr u32 MAX_WORKSPACE_BONES = 45;

    static constexpr u32 RENDER_NO_SOUNDS = 0x80000000u;
    static constexpr u32 RENDER_WORLD_SPACE = 0x08000000u;
    static constexpr u32 RENDER_FLAT_TINT = 0x04000000u;

    explicit Orvan_Animation(unsigned int uSkinHash);
    explicit Orvan_Animation(const char* pszSkinName);
    explicit Orvan_Animation(const Orvan_Animation* pxSource);
    virtual ~Orvan_Animation();
    Orvan_Animation(const Orvan_Animation&) = delete;
    Orvan_Animation& operator=(const Orvan_Animation&) = delete;

    // Makes this model play what the source plays: skin (with bCopySkin),
    // controllers, pose, stamps and, with bCopyAttachments, owned clones of
    // the source's attachments.
    virtual void Copy(const Orvan_Animation* pxSource, bool bCopySkin, bool bUnused, bool bCopyAttachments);

    // Skin.
    void SetSkin(unsigned int uSkinHash, bool bUnused = false);
    void SetSkin(const char* pszSkinName);
    Orvan_Hierarchy_Skin* GetSkin() const { return m_pxSkin; }

    // Controllers, filed by id in the tree of their kind and handed with the
    // blend to the group (the root group when null). Flag 4 asks for the
    // first free nonzero id at or above the one given. Null when the id is
    // taken or the tree is locked: the blend then stays with the caller.
    Orvan_AnimationController_Group* CreateControllerGroup(unsigned int uID, unsigned int uFlags,
                                                           unsigned int uOrderKey, Orvan_AnimationBlend* pxBlend,
                                                           Orvan_AnimationController_Group* pxParent);
    Orvan_AnimationController_Animation* CreateControllerAnimation(unsigned int uID, unsigned int uFlags,
                                                                   unsigned int uOrderKey, unsigned int uAnimHash,
                                                                   Orvan_AnimationBlend* pxBlend,
                                                                   Orvan_AnimationController_Group* pxParent);
    int DestroyController(unsigned int uID);
    void DestroyAllControllers() { m_xRootGroup.DestroyAllChildControllers(); }
    Orvan_AnimationController_Animation* GetControllerAnimationFromHash(unsigned int uID) const;
    // A controller's destructor takes its id out of the tree of its kind; a
    // walk of that tree meanwhile finds the slot empty.
    void ForgetController(const Orvan_AnimationController_Group* pxGroup);
    void ForgetController(const Orvan_AnimationController_Animation* pxLeaf);

    // Blended pose.
    Orvan_Hierarchy_Tween& GetTweenStore() { return m_xRootGroup.GetTweenStore(); }
    const Orvan_Hierarchy_Tween& GetTweenStore() const { return m_xRootGroup.GetTweenStore(); }
    Orvan_AnimationController_Group& GetRootGroup() { return m_xRootGroup; }
    const Orvan_AnimationController_Group& GetRootGroup() const { return m_xRootGroup; }
    bool UpdateBoneData(unsigned int uFirst, unsigned int uLast);
    // A bone's place in the current pose (bone frames composed up to the
    // root, then the model's place with bWorld); false without a skin, for a
    // bone outside it, or before the pose has been made.
    bool GetBoneLocation(int iBone, Orvan_Vector_3* pxPosition, Orvan_Matrix_3x3* pxOrientation, bool bWorld) const;
    int GetVelocity(Orvan_Vector_3* pxVelocity) const;
    int GetMovementOffset(Orvan_Vector_3* pxOffset, Orvan_Quat* pxTurn) const;
    void IncrementUpdateTimerFrameStamp() { ++m_uUpdateTimerFrameStamp; }

    // Markers. The index form evaluates the pose when it has not been made;
    // the name and hash forms search this model's markers (with attachment
    // id -1), then depth first the models attached to it, the id choosing
    // among this model's own attachments.
    bool GetMarkerLocation(int iMarker, Orvan_Vector_3* pxPosition, Orvan_Matrix_3x3* pxOrientation, bool bWorld) const;
    bool GetMarkerLocation(const char* pszMarker, Orvan_Vector_3* pxPosition, Orvan_Matrix_3x3* pxOrientation,
                           bool bWorld, int iAttachmentID) const;
    bool GetMarkerLocationFromHash(unsigned int uMarkerHash, Orvan_Vector_3* pxPosition,
                                   Orvan_Matrix_3x3* pxOrientation, bool bWorld, int iAttachmentID) const;
    // A model-frame place expressed in the frame of one of the bones.
    bool GetBoneRelativePositionAndOrientation(const Orvan_Vector_3& xPosition, const Orvan_Quat& xOrientation,
                                               int iBone, Orvan_Vector_3& rxRelativePosition,
                                               Orvan_Quat& rxRelativeOrientation) const;

    // Attachments and parents. Child models linked here hang on owned
    // attachments; with bDeleteChildWithParent the child goes with this model.
    Orvan_AnimationAttachment* GetFirstAttachment() const { return m_pxAttachments; }
    bool LinkAnimation(Orvan_Animation* pxChild, const char* pszMarker, bool bDeleteChildWithParent, int iAttachmentID);
    bool LinkAnimation(Orvan_Animation* pxChild, unsigned int uMarkerHash, bool bDeleteChildWithParent,
                       int iAttachmentID);
    // The place is given in this model's frame and kept relative to the bone.
    bool LinkAnimation_BoneRelativeObjectSpace(Orvan_Animation* pxChild, const Orvan_Vector_3& xPosition,
                                               const Orvan_Quat& xOrientation, int iBone,
                                               bool bDeleteChildWithParent, int iAttachmentID);
    void UnlinkAllAnimations(bool bDelete);
    // Takes the attachment that carries the child out of this model's tree.
    bool UnlinkAnimation(Orvan_Animation* pxChild);
    // Depth first through the attached models.
    Orvan_AnimationAttachment* GetAttachmentFromMarkerIndex(int iMarker) const;
    Orvan_AnimationAttachment* GetAttachmentByID(int iID) const;
    // Refreshes every attachment's place from the current pose (which it
    // does not evaluate).
    void UpdateAttachmentLocations() const;

    // Ray test against the model's bones (section meshes or boxes) and its
    // ray-tested attachments; true for a hit nearer than the output's.
    bool LOSTest(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                 const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const;
    // The world-space bone frames of the pose, in the shared workspace.
    void UpdateBoneWorkspace(const Orvan_Hierarchy_Tween& rxTween, const Orvan_Vector_3& xPosition,
                             const Orvan_Matrix_3x3& xOrientation) const;
    u32 GetRootParentEntityGUID() const;
    const Orvan_Animation* GetRootParent() const;

    // Once a frame: stores the place, advances the timers and draws (in the
    // order m_bUpdateTimersBeforeRender asks), then plays the frame's sounds.
    // A frame time of -1.0 is the game's frame time.
    void Update(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, float fFrameTime,
                unsigned int uRenderFlags);
    void UpdateTimers(float fFrameTime, bool bForce);
    void Render(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, unsigned int uRenderFlags);
    void RenderShadow(const Orvan_Vector_3&, const Orvan_Matrix_3x3&, unsigned int) {}

    // Frame events.
    u32 GetFlagsForAllAnimsLastFrame() const;
    static bool GetFlagsForLastFrame_Traverse(unsigned int uKey, Orvan_AnimationController_Animation** ppxController,
                                              void* pResult);
    void PlaySoundsForLastFrame() const;
    static bool PlaySoundsForLastFrame_Traverse(unsigned int uKey,
                                                Orvan_AnimationController_Animation** ppxController, void* pUnused);
    void PlaySound(int iAnimSoundID, const Orvan_Hierarchy_Anim& rxAnim, const Orvan_Vector_3& xPosition) const;
    const Orvan_Hierarchy_Sound* GetSoundPropertiesFromAnimSoundID(int iAnimSoundID) const;

    // Visibility, tint, ground, lighting, bounds.
    bool IsInModuleVisibleToCurCam(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation) const;
    static void IntersectingModuleCallback(unsigned int uModule);
    void SetAlpha(float fAlpha, bool bAttachments);
    void SetRGB(float fRed, float fGreen, float fBlue, bool bAttachments);
    float GetGroundYPosition(float* pfOffset, float fProbeLength) const;
    int GetGroundMaterialID() const;
    void UpdateLighting(unsigned int uRenderFlags) const;
    void UpdateBoundingBox(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);
    int GetOffsetFromCompassPoint(Orvan_Vector_3& rxOffset) const;

    // Set by the game at start-up; run last by every construction.
    static void (*s_pfnProjectInitialiseCallback)(Orvan_Animation*);

    bool m_bUpdateTimersBeforeRender;
    bool m_bPosable;
    Orvan_Hierarchy_Skin* m_pxSkin = nullptr;
    u32 m_uUpdateTimersFrame;
    u32 m_uSoundsFrame = 0;
    mutable Orvan_TemplateHashTree<Orvan_AnimationController_Group*> m_xGroupControllers;
    mutable Orvan_TemplateHashTree<Orvan_AnimationController_Animation*> m_xAnimationControllers;
    Orvan_AnimationController_Group m_xRootGroup;
    u32 m_uUpdateTimerFrameStamp;
    mutable u32 m_uBoundingBoxStamp;
    u32 m_uBoneDataStamp;
    Orvan_AnimationAttachment* m_pxAttachments = nullptr;
    u32 m_uEntityGUID;
    f32 m_fRed = 1.0f, m_fGreen = 1.0f, m_fBlue = 1.0f;
    f32 m_fAlpha;
    i32 m_iTextureOverride;
    u32 m_uProjectData;
    void (*m_pfnProjectRelease)(u32*);
    Orvan_TextureAnimationController m_xTextureAnimationController;
    Orvan_Vector_3 m_xWorldPosition;
    Orvan_Quat m_xWorldOrientation;
    mutable f32 m_fGroundOffset = 0.0f;
    mutable i16 m_iGroundMaterialID;
    mutable u16 m_uFlags;
    Orvan_Animation* m_pxParent;
    mutable u16 m_auVisibleModules[MAX_VISIBLE_MODULES];
    mutable Orvan_Vector_3 m_xModuleTestPosition{0.0f, 0.0f, 0.0f};
    mutable u32 m_uModuleTestFrame = 0;
    mutable Orvan_Lighting_Solution* m_pxLightingSolution;
    Orvan_Vector_3 m_xBoundingSphereCentre{0.0f, 0.0f, 0.0f};
    f32 m_fBoundingSphereRadius = -1.0f;

    // Places the model in the world; a move far enough makes the ground
    // probe run again.
    void StorePlace(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);

protected:
    void Initialise();
    // The posable variant poses its bones here once the last bone is blended.
    virtual void UpdatePosableBones() {}

private:
    void Construct(unsigned int uSkinHash);
    // A bone's frame in the model frame, or the world frame for a pose held
    // in world space; false for a bone outside the skin or the pose.
    bool GetBoneFrame(u32 uBone, Orvan_Vector_3& rxPosition, Orvan_Quat& rxOrientation) const;
    // Moves a place between the model frame and the world frame.
    void ToWorld(Orvan_Vector_3& rxPosition, Orvan_Quat& rxOrientation) const;
    void ToModel(Orvan_Vector_3& rxPosition, Orvan_Quat& rxOrientation) const;
    void PlayOwnSoundsForLastFrame() const;
    const Orvan_Hierarchy_Sound* FindSoundInTree(int iAnimSoundID) const;
    void RefreshBoundingBox() const;
};

// The world-space bone frames that bone queries fill.
extern Orvan_Vector_3 g_xBonePositionWorkspace[Orvan_Animation::MAX_WORKSPACE_BONES];
extern Orvan_Matrix_3x3 g_xBoneOrientationWorkspace[Orvan_Animation::MAX_WORKSPACE_BONES];
