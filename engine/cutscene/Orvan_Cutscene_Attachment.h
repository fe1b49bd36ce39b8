#pragma once
// What a cutscene's hierarchy actor carries at the markers of its model: a
// second model, a shape, another actor of the cutscene, a level entity, a
// corona or a particle effect, each switched on and off by its id.
#include "engine/animation/Orvan_Animation_PrimaryWrapper.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/render/Orvan_Shape_Instance.h"

class Orvan_Animation;
class Orvan_AnimationAttachment_Corona;
class Orvan_Chunk_Header;
class Orvan_Chunk_Stream;
class Orvan_Cutscene_Actor;
class Orvan_Cutscene_Actor_Hierarchy;

class Orvan_Cutscene_Attachment
{
public:
    enum
    {
        KIND_HIERARCHY = 0,
        KIND_SHAPE = 1,
        KIND_ACTOR = 2,
        KIND_ENTITY = 3,
        KIND_CORONA = 4,
        KIND_PFX = 5,
    };
    static constexpr u32 FLAG_ACTIVE_AT_START = 1;
    static constexpr u32 WRITER_VERSION = 1;

    explicit Orvan_Cutscene_Attachment(Orvan_Cutscene_Actor_Hierarchy* pxOwner) : m_pxOwner(pxOwner) {}
    virtual ~Orvan_Cutscene_Attachment() = default;
    Orvan_Cutscene_Attachment(const Orvan_Cutscene_Attachment&) = delete;
    Orvan_Cutscene_Attachment& operator=(const Orvan_Cutscene_Attachment&) = delete;

    virtual int GetType() const = 0;
    // Switched on when its flags ask for it.
    virtual void Initialise();
    // Switched off.
    virtual void Finish();
    virtual void Update(float) {}
    virtual void Render() {}
    virtual void RenderShadow() {}
    virtual void PreDestructionCleanup() {}
    virtual void InvalidateBonesUpdateFrameStamp() {}
    // The record behind the chunk header; false when cut short.
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody);
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;
    // The flat writer: the record (without its chunk header) at a moving
    // buffer pointer, and its size in bytes.
    u32 GetChunkSize() const;
    void SaveToChunk(char*& rpcBuffer) const;
    // Reacts to the active flag having changed.
    virtual void HandleActiveStatusChange() {}

    void Activate(bool bOn);
    bool IsActive() const { return m_bActive; }
    u32 GetAttachmentID() const { return m_uAttachmentID; }
    const Orvan_String& GetMarkerName() const { return m_xMarkerName; }
    Orvan_Animation* GetModel() const { return m_pxModel; }

    // The game's hook first, then the kinds 0 to 5; null for another kind.
    static Orvan_Cutscene_Attachment* AllocateAttachment(Orvan_Cutscene_Actor_Hierarchy* pxOwner, int iKind);
    static Orvan_Cutscene_Attachment* (*Project_AllocateAttachment)(Orvan_Cutscene_Actor_Hierarchy* pxOwner, int iKind);

    // Fields the tools set when they build an attachment to write.
    Orvan_String m_xMarkerName;
    u32 m_uAttachmentFlags = FLAG_ACTIVE_AT_START;
    Orvan_String m_xSecondName;
    u32 m_uAttachmentID = 0;

protected:
    virtual void ReadKind(Orvan_Chunk_Stream&) {}
    virtual void WriteKind(Orvan_Chunk_Stream&) const {}
    // The marker's place in the world; false without a model or marker.
    bool PlaceAtMarker(Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation) const;
    // Set while the owner's cutscene asks to ignore world-module linking.
    bool IgnoresModuleLinking() const;

    Orvan_Cutscene_Actor_Hierarchy* m_pxOwner;
    bool m_bActive = false;
    Orvan_Animation* m_pxModel = nullptr;
};

// A second animated model, linked to the owner's model while active.
class Orvan_Cutscene_Attachment_Hierarchy : public Orvan_Cutscene_Attachment
{
public:
    using Orvan_Cutscene_Attachment::Orvan_Cutscene_Attachment;
    ~Orvan_Cutscene_Attachment_Hierarchy() override;
    int GetType() const override { return KIND_HIERARCHY; }
    void Initialise() override;
    void Finish() override;
    void PreDestructionCleanup() override;
    void InvalidateBonesUpdateFrameStamp() override;
    void HandleActiveStatusChange() override;

    i32 m_iModelIndex = -1;
    i32 m_iAnimationIndex = -1;

protected:
    void ReadKind(Orvan_Chunk_Stream& rxBody) override;
    void WriteKind(Orvan_Chunk_Stream& rxStream) const override;

private:
    Orvan_Animation_PrimaryWrapper m_xPrimary;
};

// A shape drawn at the marker while active.
class Orvan_Cutscene_Attachment_Shape : public Orvan_Cutscene_Attachment
{
public:
    using Orvan_Cutscene_Attachment::Orvan_Cutscene_Attachment;
    int GetType() const override { return KIND_SHAPE; }
    void Initialise() override;
    void Render() override;
    void RenderShadow() override;

    u32 m_uShapeHash = 0;
    Orvan_Shape_Instance m_xInstance;

protected:
    void ReadKind(Orvan_Chunk_Stream& rxBody) override;
    void WriteKind(Orvan_Chunk_Stream& rxStream) const override;
};

// Another actor of the cutscene carried at the marker (and drawn by its
// carrier) while active.
class Orvan_Cutscene_Attachment_Actor : public Orvan_Cutscene_Attachment
{
public:
    using Orvan_Cutscene_Attachment::Orvan_Cutscene_Attachment;
    int GetType() const override { return KIND_ACTOR; }
    void Initialise() override;
    void Update(float fDeltaTime) override;
    void Render() override;
    void RenderShadow() override;
    void HandleActiveStatusChange() override;
    Orvan_Cutscene_Actor* GetTarget() const { return m_pxTarget; }

    Orvan_String m_xTargetName;

protected:
    void ReadKind(Orvan_Chunk_Stream& rxBody) override;
    void WriteKind(Orvan_Chunk_Stream& rxStream) const override;

private:
    Orvan_Cutscene_Actor* m_pxTarget = nullptr;
};

// A level entity (sound controller, effect entity or light) switched with the
// attachment and moved to the marker.
class Orvan_Cutscene_Attachment_Entity : public Orvan_Cutscene_Attachment
{
public:
    static constexpr u16 CLASS_SOUND_CONTROLLER = 14;
    static constexpr u16 CLASS_ADVANCED_LIGHT = 17;
    static constexpr u16 CLASS_PFX_EFFECT = 33;
    static constexpr u32 NO_GUID = 999;

    using Orvan_Cutscene_Attachment::Orvan_Cutscene_Attachment;
    int GetType() const override { return KIND_ENTITY; }
    // A light is marked as carried from here to the end.
    void Initialise() override;
    void Finish() override;
    void Render() override;
    void HandleActiveStatusChange() override;
    void UpdatePosition();
    static void ActivateEntity(unsigned int uGUID, unsigned short uClassID, bool bOn, bool bIgnoreLinking);
    u16 GetEntityClassID() const { return m_uEntityClassID; }

    u32 m_uEntityGUID = NO_GUID;

protected:
    void ReadKind(Orvan_Chunk_Stream& rxBody) override;
    void WriteKind(Orvan_Chunk_Stream& rxStream) const override;

private:
    Orvan_Vector_3 m_xLastPosition{0.0f, 0.0f, 0.0f};
    u16 m_uEntityClassID = 0;
    bool m_bHasLastPosition = false;
};

// A corona kept at the marker by the owner's model while active.
class Orvan_Cutscene_Attachment_Corona : public Orvan_Cutscene_Attachment
{
public:
    using Orvan_Cutscene_Attachment::Orvan_Cutscene_Attachment;
    ~Orvan_Cutscene_Attachment_Corona() override;
    int GetType() const override { return KIND_CORONA; }
    void HandleActiveStatusChange() override;
    bool HasCorona() const { return m_pxCoronaLink != nullptr; }

    float m_afColour[3] = {0.5f, 0.5f, 0.5f};
    float m_fSize = 0.25f;
    u32 m_uCoronaFlags = 1;
    i32 m_iTexture = -1;
    i32 m_iFileTexture = -1;

protected:
    void ReadKind(Orvan_Chunk_Stream& rxBody) override;
    void WriteKind(Orvan_Chunk_Stream& rxStream) const override;

private:
    void RemoveCorona();

    Orvan_AnimationAttachment_Corona* m_pxCoronaLink = nullptr;
};

// A particle effect following the marker while active.
class Orvan_Cutscene_Attachment_PFX : public Orvan_Cutscene_Attachment
{
public:
    using Orvan_Cutscene_Attachment::Orvan_Cutscene_Attachment;
    int GetType() const override { return KIND_PFX; }
    void Finish() override;
    void Update(float fDeltaTime) override;
    void HandleActiveStatusChange() override;
    u32 GetEffectID() const { return m_uEffectID; }

    u32 m_uEffectHash = 0;

protected:
    void ReadKind(Orvan_Chunk_Stream& rxBody) override;
    void WriteKind(Orvan_Chunk_Stream& rxStream) const override;

private:
    void StopEffect(bool bKill);

    u32 m_uEffectID = 0;
    bool m_bPlaced = false;
};
