#pragma once
// Timed events of a cutscene. Each fires once when the clock passes its
// time (or, bound to a trigger actor, whenever that actor's animation raises
// a masked flag), unless its condition bit is clear in the cutscene's mask.
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/effects/Orvan_Beam_System.h"

#include <vector>

class Orvan_Chunk_Header;
class Orvan_Chunk_Stream;
class Orvan_Cutscene;
class Orvan_Cutscene_Actor;

class Orvan_Cutscene_Event
{
public:
    enum Type
    {
        TYPE_ANIMATION_CHANGE = 0,
        TYPE_TIME_SCALE = 1,
        TYPE_FIELD_OF_VIEW = 2,
        TYPE_SECONDARY_ANIMATION = 3,
        TYPE_TRIGGER = 4,
        TYPE_LOOP_BACK = 5,
        TYPE_ATTACHMENT_ON = 6,
        TYPE_ATTACHMENT_OFF = 7,
        TYPE_NEXT_SCRIPT_LINE = 8,
        TYPE_BEAM = 9,
        TYPE_FADE = 10,
        TYPE_ATTACHMENT_RESTART = 11,
        TYPE_DEPTH_OF_FIELD = 12,
        TYPE_TEMPLATE_WRAPPER = 13,
        TYPE_TEXTURE_ANIMATION = 14,
        TYPE_SUBTITLE = 15,
        TYPE_SOUND = 16,
        TYPE_CHANGE_CAMERA = 17,
        TYPE_CHANGE_CAMERA_TARGET = 18,
        TYPE_ATTACHMENT_CONTROL = 19,
    };
    static constexpr u32 FLAG_NOT_WHILE_JUMPING = 0x80000000;
    static constexpr u32 WRITER_VERSION = 11;

    Orvan_Cutscene_Event(Orvan_Cutscene* pxCutscene, int iType);
    virtual ~Orvan_Cutscene_Event() = default;
    Orvan_Cutscene_Event(const Orvan_Cutscene_Event&) = delete;
    Orvan_Cutscene_Event& operator=(const Orvan_Cutscene_Event&) = delete;

    virtual void PreDestructionCleanup(Orvan_Cutscene*) {}
    virtual void Initialise();
    virtual void Finish() {}
    virtual void Trigger(Orvan_Cutscene* pxCutscene);
    virtual void UpdateAfterTrigger(Orvan_Cutscene* pxCutscene);
    // Reads the common record, resolves the actor names against the actors
    // loaded so far, then the kind's fields. False when cut short.
    virtual bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody);
    virtual void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;
    // The flat writer: the record at a moving buffer pointer, and the size
    // of the whole chunk (the record and its chunk header).
    static constexpr u32 CHUNK_HEADER_BYTES = 24;
    u32 GetChunkSize() const;
    void SaveToChunk(char*& rpcBuffer) const;

    // The firing rule, once a frame.
    void Update(Orvan_Cutscene* pxCutscene);

    // A new event of the type: the game's hook first, then the engine's
    // kinds; null for a type without a class here.
    static Orvan_Cutscene_Event* AllocateEvent(int iType, Orvan_Cutscene* pxCutscene);
    static Orvan_Cutscene_Event* (*Project_AllocateEvent)(int iType, Orvan_Cutscene* pxCutscene);

    int GetType() const { return m_iType; }
    float GetTime() const { return m_fTime; }
    void SetTime(float fTime) { m_fTime = fTime; }
    Orvan_Cutscene_Actor* GetActor() const { return m_pxActor; }
    Orvan_Cutscene_Actor* GetTriggerActor() const { return m_pxTriggerActor; }
    bool IsTriggered() const { return m_bTriggered; }
    float GetFireTime() const { return m_fFireTime; }
    // Arms the event again to fire at the time (the loop-back event).
    void Rearm(float fFireTime)
    {
        m_bTriggered = false;
        m_fFireTime = fFireTime;
    }

    // Fields the tools set when they build an event to write.
    Orvan_String m_xActorName;
    i32 m_iReserved = -1;
    u32 m_uTriggerFlagMask = 1;
    Orvan_String m_xTriggerActorName;
    i32 m_iConditionBit = 0;
    u32 m_uFlags = 0;

protected:
    void BaseTrigger(Orvan_Cutscene* pxCutscene);

    Orvan_Cutscene* m_pxCutscene;
    int m_iType;
    float m_fTime = 0.0f;
    Orvan_Cutscene_Actor* m_pxActor = nullptr;
    Orvan_Cutscene_Actor* m_pxTriggerActor = nullptr;
    bool m_bTriggered = false;
    float m_fFireTime = 0.0f;
};

// Markers: the next script line (8) and the template wrapper (13), and the
// change of camera (17); the common record alone.
class Orvan_Cutscene_Event_Marker : public Orvan_Cutscene_Event
{
public:
    using Orvan_Cutscene_Event::Orvan_Cutscene_Event;
};

class Orvan_Cutscene_Event_ChangeCamera : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_ChangeCamera(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Event(pxCutscene, TYPE_CHANGE_CAMERA)
    {
    }
    void Trigger(Orvan_Cutscene* pxCutscene) override;
};

class Orvan_Cutscene_Event_TimeScale : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_TimeScale(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Event(pxCutscene, TYPE_TIME_SCALE)
    {
    }
    void Initialise() override;
    void Finish() override;
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    float m_fTimeScale = 1.0f;

private:
    float m_fSavedTimeScale = 1.0f;
};

class Orvan_Cutscene_Event_FieldOfView : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_FieldOfView(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Event(pxCutscene, TYPE_FIELD_OF_VIEW)
    {
    }
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    void UpdateAfterTrigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    float m_fBlendDuration = 0.0f;
    float m_fTargetDegrees = 75.0f;

private:
    float m_fStartDegrees = 75.0f;
    bool m_bDone = true;
};

// A full-screen fade to the colour (flags bit 0) or from it, cancelled at
// the cutscene's end with flags bit 1.
class Orvan_Cutscene_Event_Fade : public Orvan_Cutscene_Event
{
public:
    static constexpr u32 FLAG_TO_COLOUR = 1;
    static constexpr u32 FLAG_CANCEL_AT_FINISH = 2;

    explicit Orvan_Cutscene_Event_Fade(Orvan_Cutscene* pxCutscene) : Orvan_Cutscene_Event(pxCutscene, TYPE_FADE) {}
    void Finish() override;
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;
    // Alpha 255 over the channels rounded half away from zero.
    u32 GetColourWord() const;

    float m_fRed = 0.0f;
    float m_fGreen = 0.0f;
    float m_fBlue = 0.0f;
    float m_fDuration = 1.0f;
    u32 m_uFadeFlags = FLAG_TO_COLOUR;
};

// Depth of field set to fixed planes, or following the event's actor; what
// stood before is put back at the end once the event has fired.
class Orvan_Cutscene_Event_DepthOfField : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_DepthOfField(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Event(pxCutscene, TYPE_DEPTH_OF_FIELD)
    {
    }
    void Initialise() override;
    void Finish() override;
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    float m_fNear = 0.0f;
    float m_fFar = 0.0f;

private:
    float m_fSavedNear = 0.0f;
    float m_fSavedFar = 0.0f;
    float m_fSavedInFront = 1.0f;
    float m_fSavedBehind = 1.0f;
    u32 m_uSavedFollowEntity = 999;
};

// A beam between two points that ages on the cutscene's clock for its
// duration and goes when the cutscene finishes.
class Orvan_Cutscene_Event_Beam : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_Beam(Orvan_Cutscene* pxCutscene);
    ~Orvan_Cutscene_Event_Beam() override;
    void Finish() override;
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    void UpdateAfterTrigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    u32 GetBeamID() const { return m_uBeamID; }
    float GetLastUpdateTime() const { return m_fLastUpdateTime; }

    Orvan_Vector_3 m_xStart{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xEnd{0.0f, 0.0f, 0.0f};
    float m_fDuration = 1.0f;
    Orvan_Beam_Template m_xTemplate;

private:
    u32 m_uBeamID = 0;
    float m_fLastUpdateTime = 0.0f;
};

class Orvan_Cutscene_Event_Trigger : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_Trigger(Orvan_Cutscene* pxCutscene) : Orvan_Cutscene_Event(pxCutscene, TYPE_TRIGGER) {}
    void PreDestructionCleanup(Orvan_Cutscene* pxCutscene) override;
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    u16 m_uMessageBlock = 0xFFFF;
};

class Orvan_Cutscene_Event_LoopBack : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_LoopBack(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Event(pxCutscene, TYPE_LOOP_BACK)
    {
    }
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    float m_fLoopLength = 0.0f;
    i32 m_iLoopTarget = -1;
};

class Orvan_Cutscene_Event_Subtitle : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_Subtitle(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Event(pxCutscene, TYPE_SUBTITLE)
    {
    }
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    u32 m_uTextID = 0;
    float m_fDuration = 0.0f;
};

class Orvan_Cutscene_Event_Sound : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_Sound(Orvan_Cutscene* pxCutscene) : Orvan_Cutscene_Event(pxCutscene, TYPE_SOUND) {}
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    Orvan_String m_xSoundName;
};

class Orvan_Cutscene_Event_ChangeCameraTarget : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_ChangeCameraTarget(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Event(pxCutscene, TYPE_CHANGE_CAMERA_TARGET)
    {
    }
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    Orvan_String m_xTargetName;
};

// The change of an actor's main animation: by index into the cutscene's
// animation name table, with the animation flags (bit 30 no movement, bit 31
// play between two positions), blend time and positions.
class Orvan_Cutscene_Event_AnimationChange : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_AnimationChange(Orvan_Cutscene* pxCutscene, int iType = TYPE_ANIMATION_CHANGE)
        : Orvan_Cutscene_Event(pxCutscene, iType)
    {
    }
    void PreDestructionCleanup(Orvan_Cutscene* pxCutscene) override;
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;
    // Makes the animation resident through the actor.
    void LoadFiles();

    i32 m_iAnimationIndex = -1;
    u32 m_uAnimationFlags = 1;
    float m_fBlendTime = 0.2f;
    float m_fFromPosition = 0.0f;
    float m_fToPosition = 0.0f;
};

// A layered animation on an actor, removed after its duration (never, for 0).
class Orvan_Cutscene_Event_SecondaryAnimation : public Orvan_Cutscene_Event_AnimationChange
{
public:
    explicit Orvan_Cutscene_Event_SecondaryAnimation(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Event_AnimationChange(pxCutscene, TYPE_SECONDARY_ANIMATION)
    {
        m_fBlendTime = 0.0f;
    }
    void Initialise() override;
    void Finish() override;
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    void UpdateAfterTrigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    float m_fWeight = 1.0f;
    float m_fDuration = 0.0f;
    i32 m_iHandle = -1;
};

// The switch of an actor's texture animation: mask bit 0 the sequence, bit 1
// the speed.
class Orvan_Cutscene_Event_TextureAnimation : public Orvan_Cutscene_Event
{
public:
    explicit Orvan_Cutscene_Event_TextureAnimation(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Event(pxCutscene, TYPE_TEXTURE_ANIMATION)
    {
    }
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    i32 m_iSequence = 0;
    float m_fSpeed = 1.0f;
    u32 m_uChangeMask = 0;
};

// Switches one attachment of a hierarchy actor by its id: on (type 6), off
// (7) or off and on again (11).
class Orvan_Cutscene_Event_Attachment : public Orvan_Cutscene_Event
{
public:
    Orvan_Cutscene_Event_Attachment(Orvan_Cutscene* pxCutscene, int iType) : Orvan_Cutscene_Event(pxCutscene, iType) {}
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    u32 m_uAttachmentID = 0;
};

// Switches a list of attachments, each by its action.
class Orvan_Cutscene_Event_AttachmentControl : public Orvan_Cutscene_Event
{
public:
    enum : u32
    {
        ACTION_NONE = 0,
        ACTION_ACTIVATE = 1,
        ACTION_DEACTIVATE = 2,
        ACTION_RESTART = 3,
    };
    struct Entry
    {
        u32 uID = 0;
        u32 uAction = ACTION_NONE;
    };

    explicit Orvan_Cutscene_Event_AttachmentControl(Orvan_Cutscene* pxCutscene)
        : Orvan_Cutscene_Event(pxCutscene, TYPE_ATTACHMENT_CONTROL)
    {
    }
    void Trigger(Orvan_Cutscene* pxCutscene) override;
    bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody) override;
    // Entries without an action are left out.
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const override;

    std::vector<Entry> m_axEntries;
};
