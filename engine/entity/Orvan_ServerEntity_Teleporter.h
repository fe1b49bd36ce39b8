#pragma once
// A teleporter: level logic that moves an entity to its teleport
// destination (message 0x53), or, triggered, tells every client that the
// player is being sent there and how the screen fades. Server half only;
// made inactive.
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_ServerEntity_Teleporter : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 68;
    static constexpr i32 CHUNK_VERSION = 0;
    static constexpr u32 FLAG_ACTIVE = 0x80000000u;
    static constexpr u32 FLAG_FADE = 0x40000000u;
    enum : u16
    {
        MSG_ACTIVATE = 3,
        MSG_DEACTIVATE = 4,
        MSG_TRIGGER = 5,
        MSG_TELEPORT_ENTITY = 0x53,
    };

    // Fade on, inactive, fades of 0.25 s to black, no destination; off
    // client updates, in s_xList.
    explicit Orvan_ServerEntity_Teleporter(unsigned int uGUID);
    ~Orvan_ServerEntity_Teleporter() override;
    // Null when memory runs out; the entity chunk then reads the record.
    static Orvan_ServerEntity_Teleporter* Create(unsigned int uGUID);

    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        u32 uFlags = FLAG_FADE;
        f32 fFadeOut = 0.25f;
        f32 fFadeIn = 0.25f;
        u32 uFadeColour = 0xFF000000u;
        u32 uDestination = NO_GUID;
    };
    // Version; for version 0 the flags, fade-out and fade-in times, colour,
    // a destination count (written 1) and the first destination (none for
    // a count of 0; the others are not read).
    static void DescribeTeleporter(Orvan_RecordCodec& rxRecord, Record& rxTeleporter);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }

    // 3 and 4 switch it, 5 sends the player's teleport to every client, 0x53
    // teleports the entity its payload names; the rest goes to the base.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // False when the teleporter already is so.
    virtual bool SetActive(bool bActive);
    bool IsActive() const { return (m_xRecord.uFlags & FLAG_ACTIVE) != 0; }
    const Record& GetRecord() const { return m_xRecord; }

    static Orvan_Hashed_List<Orvan_ServerEntity_Teleporter> s_xList;

private:
    void SendBeginPlayerTeleport() const;

    Record m_xRecord;
};
