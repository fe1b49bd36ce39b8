#pragma once
// Spoken dialogue as data: line templates (how a class of line sounds),
// lines (one recorded sentence with its subtitle and speaker) and dialogue
// events (named lists of lines and nested events with a selection mode),
// kept by name hash across level resets.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

#include <memory>
#include <vector>

class Orvan_Chunk_Stream;
class Orvan_PrimeSearch;
class Orvan_Sound_Mixer_Channel;
class Orvan_StaticMessageBlock;

class Orvan_Dialogue_Playable
{
public:
    explicit Orvan_Dialogue_Playable(u32 uNameHash) : m_uNameHash(uNameHash) {}
    virtual ~Orvan_Dialogue_Playable() = default;
    Orvan_Dialogue_Playable(const Orvan_Dialogue_Playable&) = delete;
    Orvan_Dialogue_Playable& operator=(const Orvan_Dialogue_Playable&) = delete;

    virtual bool IsLine() const = 0;
    u32 GetNameHash() const { return m_uNameHash; }

    bool m_bPermanent = false;

protected:
    u32 m_uNameHash;
};

class Orvan_Dialogue_Line_Template
{
public:
    explicit Orvan_Dialogue_Line_Template(u32 uNameHash) : m_uNameHash(uNameHash) {}

    // The mixer channel, looked up once; null when there is none.
    Orvan_Sound_Mixer_Channel* GetMixerChannel();

    u32 m_uNameHash;
    float m_fVolume = 1.0f;
    float m_fInnerRadius = 5.0f;
    float m_fOuterRadius = 30.0f;
    bool m_b2D = false;
    bool m_bNoSubtitle = false;
    Orvan_Sound_Mixer_Channel* m_pxMixerChannel = nullptr;
    u32 m_uMixerChannelHash = 0;
    bool m_bPermanent = false;
};

class Orvan_Dialogue_Line : public Orvan_Dialogue_Playable
{
public:
    explicit Orvan_Dialogue_Line(u32 uNameHash) : Orvan_Dialogue_Playable(uNameHash) {}
    // Tells the dialogue system the line is gone.
    ~Orvan_Dialogue_Line() override;

    bool IsLine() const override { return true; }
    unsigned int GetSoundID() const;
    // The subtitle text, terminated; null for none.
    const Orvan_WChar* GetSubtitle() const { return m_axSubtitle.empty() ? nullptr : m_axSubtitle.data(); }
    // Units before the terminator.
    u32 GetSubtitleLength() const;

    u32 m_uCharacterID = 0;
    std::vector<Orvan_WChar> m_axSubtitle;
    Orvan_Dialogue_Line_Template* m_pxTemplate = nullptr;
    u32 m_uSoundNameHash = 0;
    u32 m_uAnimationID = 0;
    float m_fDuration = 0.0f;
};

class Orvan_Dialogue_Event : public Orvan_Dialogue_Playable
{
public:
    enum Mode
    {
        MODE_ALL_IN_ORDER = 0,
        MODE_CYCLE = 1,
        MODE_WEIGHTED = 2,
        MODE_SHUFFLE = 3,
    };
    struct Entry
    {
        Orvan_Dialogue_Playable* pxPlayable;
        float fDelay;
        u8 ucWeight;
        u32 uStartMessage;
        u32 uEndMessage;
    };
    struct Block
    {
        u32 uID;
        std::unique_ptr<Orvan_StaticMessageBlock> pxBlock;
    };

    explicit Orvan_Dialogue_Event(u32 uNameHash);
    ~Orvan_Dialogue_Event() override;

    bool IsLine() const override { return false; }
    // Entry i's playable; null when i is not below the count.
    Orvan_Dialogue_Playable* GetPlayable(unsigned int i) const
    {
        return i < m_axEntries.size() ? m_axEntries[i].pxPlayable : nullptr;
    }
    // The block with the id, or null.
    const Orvan_StaticMessageBlock* FindBlock(u32 uID) const;
    // The next entry to play by the selection mode, kept as the last index;
    // -1 without entries.
    int GetPlayableIndex() const;
    // Whether the event plays this time, by its chance in percent.
    bool PassesChance() const;
    // Sends the block with the id (none for 0) where the server runs.
    void TriggerMessages(unsigned int uID, unsigned int uSpeaker, unsigned short uBlock, unsigned int = 0) const;

    u32 m_uMode = MODE_SHUFFLE;
    std::vector<Entry> m_axEntries;
    u32 m_uStartMessage = 0;
    u32 m_uEndMessage = 0;
    std::vector<Block> m_axBlocks;
    u8 m_ucChance = 100;
    i8 m_cPriority = 100;
    mutable i32 m_iLastIndex = -1;
    std::unique_ptr<Orvan_PrimeSearch> m_pxShuffle;
};

// The store of the dialogue, by name hash.
class Orvan_Dialogue_Handler
{
public:
    ~Orvan_Dialogue_Handler();

    Orvan_Dialogue_Event* FindEvent(unsigned int uHash) const;
    Orvan_Dialogue_Line* FindLine(unsigned int uHash) const;
    Orvan_Dialogue_Line_Template* FindLineTemplate(unsigned int uHash) const;

    // Marks everything stored now as permanent.
    void SetResetPoint();
    // Forgets what was played: every event's last index.
    void ResetInGameState();
    // Deletes what is not permanent.
    void Reset();
    // Deletes everything.
    void Shutdown();

    // Insert the new object under its hash; false (object not kept) when
    // the hash is stored already or the tree is walked.
    bool Add(Orvan_Dialogue_Event* pxEvent);
    bool Add(Orvan_Dialogue_Line* pxLine);
    bool Add(Orvan_Dialogue_Line_Template* pxTemplate);
    // Removes the hash from its tree, at once or when the walk ends.
    void RemoveEvent(u32 uHash);
    void RemoveLine(u32 uHash);

    u32 GetEventCount() const { return m_xEvents.GetCount(); }
    u32 GetLineCount() const { return m_xLines.GetCount(); }
    u32 GetLineTemplateCount() const { return m_xTemplates.GetCount(); }

    Orvan_TemplateHashTree<Orvan_Dialogue_Event*> m_xEvents;
    Orvan_TemplateHashTree<Orvan_Dialogue_Line*> m_xLines;
    Orvan_TemplateHashTree<Orvan_Dialogue_Line_Template*> m_xTemplates;
};

// Chunk "DLEV": a dialogue event, versions 0 to 4.
class Orvan_Chunk_Dialogue_Event : public Orvan_Chunk_Header
{
public:
    static constexpr u32 MAX_VERSION = 4;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "DLLT": a dialogue line template, versions 0 to 2.
class Orvan_Chunk_Dialogue_Line_Template : public Orvan_Chunk_Header
{
public:
    static constexpr u32 MAX_VERSION = 2;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "DLLN": a dialogue line, versions 0 to 2.
class Orvan_Chunk_Dialogue_Line : public Orvan_Chunk_Header
{
public:
    static constexpr u32 MAX_VERSION = 2;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
