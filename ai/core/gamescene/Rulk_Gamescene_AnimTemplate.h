#pragma once
// Gamescene animation templates: scripted sequences of timed entries, each
// naming an animation by its name hash, that an NPC plays at a gamescene
// node or along a link. Four kinds: static, looping, rigid (entries carry
// root motion) and fidget (entries chosen at random by weight).
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Chunk_Bounded_Stream;

// One timed entry of a template.
class Rulk_Gamescene_AnimTemplate_Entry
{
public:
    static constexpr u32 FLAG_LEAD_IN = 0x40000000u;
    static constexpr u32 FLAG_DURATION = 0x80000000u;
    static constexpr u32 FLAG_SECONDS = 0x10000000u;
    // The entry's first word is a tag the behaviour keeps.
    static constexpr u32 FLAG_TAGGED = 0x08000000u;
    static constexpr float LEAD_IN = 0.2f;

    virtual ~Rulk_Gamescene_AnimTemplate_Entry() = default;
    // Kind version, base version; for base version 0 the flags, animation
    // and three words; for kind version 0 the kind's fields. False when the
    // stream failed.
    bool ReadFromChunkStream(Orvan_Chunk_Bounded_Stream& rxStream);

    // The duration field of static and looping entries; 0 for the others.
    virtual f32 GetDuration() const { return 0.0f; }
    // The length of the entry's animation in seconds; false without one.
    bool GetAnimationLength(float& rfLength) const;

    u32 m_uFlags = FLAG_LEAD_IN;
    u32 m_uAnimation = 0;
    u32 m_auWords[3] = {};
    Rulk_Gamescene_AnimTemplate_Entry* m_pxNext = nullptr;

protected:
    virtual void ReadKindFields(Orvan_Chunk_Bounded_Stream& rxStream) {}
};

class Rulk_Gamescene_StaticAnimTemplate_Entry : public Rulk_Gamescene_AnimTemplate_Entry
{
public:
    f32 GetDuration() const override { return m_fDuration; }
    // The fidget template of an entry that lasts for ever; -1 otherwise.
    i32 GetFidgetBehaviourID() const { return m_fDuration == 0.0f ? m_iFidgetTemplateID : -1; }

    f32 m_fDuration = 0.0f;
    i32 m_iFidgetTemplateID = -1;

protected:
    void ReadKindFields(Orvan_Chunk_Bounded_Stream& rxStream) override;
};

class Rulk_Gamescene_LoopingAnimTemplate_Entry : public Rulk_Gamescene_AnimTemplate_Entry
{
public:
    f32 GetDuration() const override { return m_fDuration; }

    f32 m_fDuration = 0.0f;

protected:
    void ReadKindFields(Orvan_Chunk_Bounded_Stream& rxStream) override;
};

class Rulk_Gamescene_RigidAnimTemplate_Entry : public Rulk_Gamescene_AnimTemplate_Entry
{
public:
    Orvan_Matrix_3x3 m_xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_Vector_3 m_xOffset = {0.0f, 0.0f, 0.0f};

protected:
    void ReadKindFields(Orvan_Chunk_Bounded_Stream& rxStream) override;
};

class Rulk_Gamescene_FidgetAnimTemplate_Entry : public Rulk_Gamescene_AnimTemplate_Entry
{
public:
    f32 m_fWeight = 1.0f;

protected:
    void ReadKindFields(Orvan_Chunk_Bounded_Stream& rxStream) override;
};

class Rulk_Gamescene_AnimTemplate
{
public:
    enum : u32
    {
        KIND_STATIC = 0,
        KIND_LOOPING = 1,
        KIND_RIGID = 2,
        KIND_FIDGET = 3,
        KIND_COUNT = 4,
    };
    static constexpr u32 NO_ID = 0xFFFFFFFFu;
    // Bytes an entry's record takes at least.
    static constexpr u32 MIN_ENTRY_BYTES = 8;

    explicit Rulk_Gamescene_AnimTemplate(u32 uKind) : m_uKind(uKind) {}
    virtual ~Rulk_Gamescene_AnimTemplate();

    Rulk_Gamescene_AnimTemplate(const Rulk_Gamescene_AnimTemplate&) = delete;
    Rulk_Gamescene_AnimTemplate& operator=(const Rulk_Gamescene_AnimTemplate&) = delete;

    // The root motion accumulated over the entries up to the time; none
    // for templates that are not rigid.
    virtual void GetMovementOffset(float fTime, Orvan_Vector_3& rxOffset, Orvan_Matrix_3x3& rxOrientation) const;
    // Class version (ignored), then the base record; false when refused.
    virtual bool ReadFromChunkStream(Orvan_Chunk_Bounded_Stream& rxStream);

    // The entry that plays at the time since the sequence started, or null
    // after the last one.
    const Rulk_Gamescene_AnimTemplate_Entry* GetCurrentEntry(float fTime) const;

    // A template of a kind (0 to 3); null for another kind or no memory.
    static Rulk_Gamescene_AnimTemplate* Create(u32 uKind);

    u32 m_uKind;
    u32 m_uUniqueID = NO_ID;
    Orvan_String m_xName;
    Rulk_Gamescene_AnimTemplate_Entry* m_pxEntries = nullptr;

protected:
    // Version 0: unique id, name, entry count and entries.
    bool ReadBaseRecord(Orvan_Chunk_Bounded_Stream& rxStream);
    virtual Rulk_Gamescene_AnimTemplate_Entry* CreateEntry() const = 0;
};

class Rulk_Gamescene_StaticAnimTemplate : public Rulk_Gamescene_AnimTemplate
{
public:
    Rulk_Gamescene_StaticAnimTemplate() : Rulk_Gamescene_AnimTemplate(KIND_STATIC) {}

protected:
    Rulk_Gamescene_AnimTemplate_Entry* CreateEntry() const override;
};

class Rulk_Gamescene_LoopingAnimTemplate : public Rulk_Gamescene_AnimTemplate
{
public:
    Rulk_Gamescene_LoopingAnimTemplate() : Rulk_Gamescene_AnimTemplate(KIND_LOOPING) {}

protected:
    Rulk_Gamescene_AnimTemplate_Entry* CreateEntry() const override;
};

class Rulk_Gamescene_RigidAnimTemplate : public Rulk_Gamescene_AnimTemplate
{
public:
    Rulk_Gamescene_RigidAnimTemplate() : Rulk_Gamescene_AnimTemplate(KIND_RIGID) {}
    void GetMovementOffset(float fTime, Orvan_Vector_3& rxOffset, Orvan_Matrix_3x3& rxOrientation) const override;

protected:
    Rulk_Gamescene_AnimTemplate_Entry* CreateEntry() const override;
};

class Rulk_Gamescene_FidgetAnimTemplate : public Rulk_Gamescene_AnimTemplate
{
public:
    Rulk_Gamescene_FidgetAnimTemplate() : Rulk_Gamescene_AnimTemplate(KIND_FIDGET) {}
    bool ReadFromChunkStream(Orvan_Chunk_Bounded_Stream& rxStream) override;
    // An entry drawn by weight (the shared generator); the excess of the
    // total over the weights falls on the last entry. Null without entries.
    const Rulk_Gamescene_AnimTemplate_Entry* ChooseFidget() const;

    f32 m_fValueA = 30.0f;
    f32 m_fValueB = 10.0f;
    f32 m_fTotalWeight = 0.0f;

protected:
    Rulk_Gamescene_AnimTemplate_Entry* CreateEntry() const override;
};

// The sequence a character is told to play (the 24-byte payload of
// message 61).
struct Rulk_Gamescene_AnimSequenceData
{
    static constexpr u32 BYTES = 24;

    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    f32 fHeading = 0.0f;
    // -1 stops the sequence.
    i32 iTemplateID = -1;
    f32 fStartTime = -1.0e30f;

    void Write(u8* pucPayload) const;
    void Read(const u8* pucPayload);
};
