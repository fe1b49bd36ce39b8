#pragma once
// The cast of a cutscene: cameras, camera targets, hierarchy actors (skinned
// models) and shapes, each moved along its tracks. An actor may stand in for
// an existing physical object, which is hidden while the cutscene plays.
#include "engine/animation/Orvan_Animation_PrimaryWrapper.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/render/Orvan_Shape_Instance.h"

#include <memory>
#include <vector>

class Orvan_Animation;
class Orvan_Collision_Box;
class Orvan_Hierarchy_Anim;
class Orvan_Physics_Object;
class Orvan_Cutscene_Attachment;
class Orvan_Chunk_Header;
class Orvan_Chunk_Stream;
class Orvan_Cutscene;
class Orvan_Cutscene_Track;

class Orvan_Cutscene_Actor
{
public:
    enum Type
    {
        TYPE_CAMERA = 0,
        TYPE_CAMERA_TARGET = 1,
        TYPE_HIERARCHY = 2,
        TYPE_SHAPE = 3,
    };
    enum
    {
        FLAG_FROZEN_CLOCK = 1,
        FLAG_COLLISION = 2,
    };
    static constexpr u32 NO_GUID = 999;
    static constexpr float NO_POSITION = -1.0e30f;
    // The record layout the writers produce.
    static constexpr u32 WRITER_VERSION = 15;

    Orvan_Cutscene_Actor(Orvan_Cutscene* pxCutscene, int iType);
    virtual ~Orvan_Cutscene_Actor();
    Orvan_Cutscene_Actor(const Orvan_Cutscene_Actor&) = delete;
    Orvan_Cutscene_Actor& operator=(const Orvan_Cutscene_Actor&) = delete;

    virtual void PreDestructionCleanup() {}
    virtual bool IsCollisionsSupported() const { return m_iType == TYPE_HIERARCHY; }
    virtual void Initialise();
    virtual void InitialiseAttachments() {}
    virtual void Finish();
    virtual void Update(float fDeltaTime);
    virtual void Render() {}
    virtual void RenderShadow() {}
    virtual bool IsHierarchyActor() const { return false; }
    virtual bool IsCamera() const { return m_iType == TYPE_CAMERA; }
    virtual bool IsCameraTarget() const { return m_iType == TYPE_CAMERA_TARGET; }
    virtual u32 GetDefaultTrackFlags() const { return 0; }
    virtual u32 GetAnimationFlagsForLastFrame() const { return 0; }
    virtual void GetSoundPosition(Orvan_Vector_3& rxOut) const { rxOut = m_xPosition; }
    virtual void UpdateOrientation();
    // Gives the physics object its collision; false when it cannot yet (the
    // object is then made again at the next update).
    virtual bool SetCollisionObject() { return false; }
    Orvan_Physics_Object* GetPhysicsObject() const { return m_pxPhysicsObject; }
    // Reads the record behind the header: the common part, then the kind's.
    // False when the record is cut short.
    virtual bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody);
    virtual void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;
    // The flat writer: the record (without its chunk header) at a moving
    // buffer pointer, and its size in bytes.
    u32 GetChunkSize() const;
    void SaveToChunk(char*& rpcBuffer) const;

    // A new actor of the type: the game's hook first, then the engine's
    // classes; null for a type outside 0 to 3.
    static Orvan_Cutscene_Actor* AllocateActor(int iType, bool bUnused, Orvan_Cutscene* pxCutscene);
    static Orvan_Cutscene_Actor* (*Project_AllocateActor)(int iType, bool bUnused, Orvan_Cutscene* pxCutscene);

    float GetLastPointTime() const;
    // Sizes the track array (all empty); false when the count is refused.
    bool SetTrackCount(u32 uCount);
    // Fills the next empty track slot; false when none is left.
    bool AddTrack(Orvan_Cutscene_Track* pxTrack);
    bool HasAllTracks() const;

    int GetType() const { return m_iType; }
    const Orvan_String& GetName() const { return m_xName; }
    u32 GetActorGUID() const { return m_uActorGUID; }
    u32 GetHiddenObjectGUID() const { return m_uHiddenObjectGUID; }
    u32 GetActorFlags() const { return m_uActorFlags; }
    int GetTrackCount() const { return static_cast<int>(m_apxTracks.size()); }
    Orvan_Cutscene_Track* GetTrack(int i) const { return m_apxTracks[i]; }
    int GetCurrentTrackIndex() const { return m_iCurrentTrack; }
    float GetTime() const { return m_fTime; }
    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    Orvan_Cutscene* GetCutscene() const { return m_pxCutscene; }
    bool IsCarried() const { return m_bCarried; }
    void SetCarried(bool bCarried) { m_bCarried = bCarried; }
    // Where a carrier puts the actor.
    void SetPlace(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
    {
        m_xPosition = xPosition;
        m_xOrientation = xOrientation;
    }
    bool IsHidePending() const { return m_bHidePending; }

    // Fields the tools set when they build an actor to write.
    Orvan_String m_xName;
    u32 m_uActorFlags = 0;
    u32 m_uActorGUID = NO_GUID;
    u32 m_uHiddenObjectGUID = NO_GUID;

protected:
    void HideObject(bool bHide);
    const Orvan_Cutscene_Track* CurrentTrack() const;
    const Orvan_Cutscene_Track* NextTrack() const;

    int m_iType;
    std::vector<Orvan_Cutscene_Track*> m_apxTracks;
    Orvan_Cutscene* m_pxCutscene;
    int m_iCurrentTrack = 0;
    float m_fTime = 0.0f;
    bool m_bHidePending = false;
    Orvan_Vector_3 m_xPosition{NO_POSITION, NO_POSITION, NO_POSITION};
    Orvan_Matrix_3x3 m_xOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool m_bCarried = false;
    // Moved with the actor while its collision flag is set.
    Orvan_Physics_Object* m_pxPhysicsObject = nullptr;
};

class Orvan_Cutscene_Actor_Camera : public Orvan_Cutscene_Actor
{
public:
    explicit Orvan_Cutscene_Actor_Camera(Orvan_Cutscene* pxCutscene);

    void Initialise() override;
    void Update(float fDeltaTime) override;
    u32 GetDefaultTrackFlags() const override { return 8; }
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    void SetCameraTarget(const char* pszName);
    Orvan_Cutscene_Actor* GetTarget() const { return m_pxTarget; }
    float GetFieldOfView() const { return m_fFieldOfView; }
    void SetFieldOfView(float fRadians) { m_fFieldOfView = fRadians; }
    // Starts the camera animation of the cutscene's animation name at the
    // index (none for -1 or an empty name), as if started at time t.
    virtual void ChangeAnimation(int iIndex, float t, int iFlags);
    const Orvan_Hierarchy_Anim* GetCameraAnimation() const { return m_pxCameraAnimation; }

    // Camera animation flags.
    static constexpr u32 ANIMATION_LOOP = 0x1;
    static constexpr u32 ANIMATION_KEEP_TARGET = 0x20000000;

    bool m_bShakeOn = false;
    float m_fShakeFrequency = 4.0f;
    float m_fShakePitch = 0.1f;
    float m_fShakeYaw = 0.1f;
    float m_fShakeRoll = 0.05f;
    float m_fShakeSpeedScale = 1.0f;
    float m_fShakeMinimum = 0.2f;
    Orvan_String m_xTargetName;
    float m_fInitialFieldOfView;

protected:
    // The camera animation's move of bone 0, then the hand-held shake.
    void ApplyCameraAnimation();
    void ApplyShake();

    Orvan_Cutscene_Actor* m_pxTarget = nullptr;
    const Orvan_Hierarchy_Anim* m_pxCameraAnimation = nullptr;
    float m_fCameraAnimationElapsed = 0.0f;
    float m_fCameraAnimationClock = 0.0f;
    u32 m_uCameraAnimationFlags = 0;
    float m_fFieldOfView;
};

// The camera the system makes: the active one steers game camera 0.
class Orvan_ClientCutscene_Actor_Camera : public Orvan_Cutscene_Actor_Camera
{
public:
    explicit Orvan_ClientCutscene_Actor_Camera(Orvan_Cutscene* pxCutscene) : Orvan_Cutscene_Actor_Camera(pxCutscene) {}
    void Update(float fDeltaTime) override;
    // The horizontal angle handed to the game camera: on a widescreen
    // display the game may ask for a 4:3 angle to be widened.
    static float DisplayedFieldOfView(float fRadians);

    // The game's answer whether a widescreen display widens the angle.
    static bool (*Project_WidensFieldOfView)();
};

class Orvan_Cutscene_Actor_CameraTarget : public Orvan_Cutscene_Actor
{
public:
    explicit Orvan_Cutscene_Actor_CameraTarget(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Actor(pxCutscene, TYPE_CAMERA_TARGET)
    {
    }
};

class Orvan_Cutscene_Actor_Hierarchy : public Orvan_Cutscene_Actor
{
public:
    static constexpr i32 MAX_ATTACHMENTS = 256;

    explicit Orvan_Cutscene_Actor_Hierarchy(Orvan_Cutscene* pxCutscene);
    ~Orvan_Cutscene_Actor_Hierarchy() override;

    // Placed at its tracks' time 0.
    void Initialise() override;
    void InitialiseAttachments() override;
    void Finish() override;
    void Update(float fDeltaTime) override;
    // Gives back the cutscene's table entries the actor names.
    void PreDestructionCleanup() override;
    bool IsHierarchyActor() const override { return true; }
    // The skin's collision object, else a box of its collision bounds that
    // the actor keeps.
    bool SetCollisionObject() override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    // The model; none in the engine's class.
    virtual Orvan_Animation* GetAnimation() const { return nullptr; }
    // Advances the model's timers to the cutscene's clock.
    virtual void UpdateAnimTimers() {}
    // Makes the skin and first animation resident by name; true when the
    // skin is.
    bool LoadFiles();
    // Loads the named animation from the path, else from the character's or
    // the cutscene's folder (the path used is stored); false when it cannot.
    virtual bool LoadAnimFile(const Orvan_String& rxName, Orvan_String& rxPath);

    // What events ask of the model; without a model, or for an empty name,
    // nothing happens (and handles are -1). An index outside the
    // animation name table selects entry 0; t is the event's time.
    virtual void ChangeAnimation(int, float, int, float) {}
    virtual void ChangeAnimation(unsigned int, float, int, float) {}
    virtual void PlayAnimationToPos(int, float, float, float, int, float) {}
    virtual int PlaySecondaryAnimation(int, float, int, float, float, bool) { return -1; }
    virtual int PlaySecondaryAnimationToPos(int, float, float, float, int, float, float, bool) { return -1; }
    virtual void RemoveSecondaryAnimation(int) {}
    virtual void ChangeTextureAnimation(int, float, unsigned int) {}

    // Fills the next empty attachment slot; false when none is left (the
    // attachment stays the caller's).
    bool AddAttachment(Orvan_Cutscene_Attachment* pxAttachment);
    int GetAttachmentCount() const { return static_cast<int>(m_apxAttachments.size()); }
    Orvan_Cutscene_Attachment* GetAttachment(int i) const { return m_apxAttachments[static_cast<size_t>(i)].get(); }
    // Switches the first attachment with the id; nothing when none has it.
    void ActivateAttachment(unsigned int uID, bool bActive);

    i32 m_iSkinIndex = -1;
    i32 m_iAnimationIndex = -1;
    u32 m_uAnimationFlags = 0;
    float m_fAnimationDelay = 0.0f;
    u32 m_uRenderFlags = 1;
    u32 m_uTextureHash = 0;
    // Attachment slots the record announces, filled by the attachment chunks
    // that follow the actor's.
    i32 m_iAttachmentCount = 0;
    // Set while the first animation asks to stand still: no timers and no
    // root movement from Update.
    bool m_bNoMovement = false;

protected:
    // The entry of one of the cutscene's tables (entry 0 outside it).
    const Orvan_String& TableEntry(int iTable, i32 i) const;
    // Calls f on every attachment there is, in slot order.
    template <class F> void EachAttachment(F&& f) const
    {
        for (const std::unique_ptr<Orvan_Cutscene_Attachment>& p : m_apxAttachments)
            if (p)
                f(*p);
    }
    bool HasAttachments() const;

    std::vector<std::unique_ptr<Orvan_Cutscene_Attachment>> m_apxAttachments;
    std::unique_ptr<Orvan_Collision_Box> m_pxOwnCollisionBox;
};

class Orvan_ClientCutscene_Actor_Hierarchy : public Orvan_Cutscene_Actor_Hierarchy
{
public:
    explicit Orvan_ClientCutscene_Actor_Hierarchy(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Actor_Hierarchy(pxCutscene)
    {
    }
    ~Orvan_ClientCutscene_Actor_Hierarchy() override;

    // The model made from the skin named at the skin index, playing the
    // animation at the animation index.
    void Initialise() override;
    void Finish() override;
    void UpdateAnimTimers() override;
    void Render() override;
    void RenderShadow() override;
    Orvan_Animation* GetAnimation() const override { return m_pxModel; }
    const Orvan_Animation_PrimaryWrapper& GetPrimary() const { return m_xPrimary; }
    void ChangeAnimation(int iIndex, float t, int iFlags, float fBlend) override;
    void ChangeAnimation(unsigned int uHash, float t, int iFlags, float fBlend) override;
    void PlayAnimationToPos(int iIndex, float t, float fFrom, float fTo, int iFlags, float fBlend) override;
    int PlaySecondaryAnimation(int iIndex, float t, int iFlags, float fWeight, float fTween, bool bOpenEnded) override;
    int PlaySecondaryAnimationToPos(int iIndex, float t, float fFrom, float fTo, int iFlags, float fWeight, float fTween,
                                    bool bOpenEnded) override;
    void RemoveSecondaryAnimation(int iHandle) override;
    void ChangeTextureAnimation(int iSequence, float fSpeed, unsigned int uMask) override;
    u32 GetAnimationFlagsForLastFrame() const override;
    void GetSoundPosition(Orvan_Vector_3& rxOut) const override;
    // The cutscene time of the model's last timer advance.
    float GetAnimationClock() const { return m_fAnimationClock; }
    u32 GetDrawFlags() const;

protected:
    // The primary animation's duration from the current track's speed, when
    // it moves.
    void SetDurationFromTrackSpeed();
    u32 AnimationHash(int iIndex) const;

    Orvan_Animation* m_pxModel = nullptr;
    Orvan_Animation_PrimaryWrapper m_xPrimary;
    float m_fAnimationClock = 0.0f;
};

class Orvan_Cutscene_Actor_Shape : public Orvan_Cutscene_Actor
{
public:
    explicit Orvan_Cutscene_Actor_Shape(Orvan_Cutscene* pxCutscene) : Orvan_Cutscene_Actor(pxCutscene, TYPE_SHAPE) {}

    void Update(float fDeltaTime) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    u32 m_uShapeHash = 0;
    u32 m_uShapeFlags = 1;
};

// The shape drawn where the tracks put it, handed to the shape renderer as
// the level's shapes are (culled per camera, queued while sorted rendering
// collects).
class Orvan_ClientCutscene_Actor_Shape : public Orvan_Cutscene_Actor_Shape
{
public:
    static constexpr u32 SHAPE_FLAG_NO_SHADOW = 1;

    explicit Orvan_ClientCutscene_Actor_Shape(Orvan_Cutscene* pxCutscene) : Orvan_Cutscene_Actor_Shape(pxCutscene) {}

    void Initialise() override;
    void Render() override;
    void RenderShadow() override;
    const Orvan_Shape_Instance& GetShapeInstance() const { return m_xInstance; }

    // Draws a cutscene's shape at a place: no module test while the
    // cutscene ignores world-module linking.
    static void DrawShape(Orvan_Shape_Instance& rxInstance, const Orvan_Cutscene* pxCutscene,
                          const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);

private:
    Orvan_Shape_Instance m_xInstance;
};
