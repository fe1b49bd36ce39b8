#pragma once
// A server-only entity that keeps a group of NPCs coming back: at random
// intervals it respawns the first listed NPC that is no longer active at its
// own pose, and on request makes new NPCs as copies of a template NPC.
#include "engine/core/Orvan_RecordArray.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_RecordCodec;
class Dosk_ServerEntity_Actor;

class Dosk_ServerEntity_NPCSpawner : public Orvan_Entity_Server
{
public:
    static constexpr i32 CHUNK_VERSION = 2;
    static constexpr u16 CLASS_ID = 0x8017;
    static constexpr u32 NO_NPC = 999;
    static constexpr u32 FLAG_HELD_OFF = 0x80000000u;
    static constexpr u32 FLAG_ACTIVE = 0x40000000u;
    // More NPCs than this on one request is refused: the count comes from
    // level data.
    static constexpr u32 MAX_MADE = 64;
    static constexpr int EVENT_RESPAWNED = 10018;

    enum : u16
    {
        MSG_ACTIVATE = 3,
        MSG_DEACTIVATE = 4,
        MSG_SPAWN = 5,
        MSG_MAKE_NPCS = 0x8009,
        MSG_SET_INTERVAL = 0x800A,
        MSG_GUARD_ZONE = 0x800C,
        MSG_DAMAGE = 0x8024,
        MSG_AWARE = 0x8029,
    };

    explicit Dosk_ServerEntity_NPCSpawner(unsigned int uGUID);
    ~Dosk_ServerEntity_NPCSpawner() override;
    // Null when the record was refused.
    static Dosk_ServerEntity_NPCSpawner* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }
    // Version, the server part, pose, template, list, interval limits, and
    // the flags from version 1 on.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    // Respawns the first listed NPC that exists and is not active.
    void SpawnNPC();

    u32 GetFlags() const { return m_uFlags; }
    u32 GetCount() const { return m_axGUIDs.Size(); }
    u32 GetNPCGUID(u32 i) const { return m_axGUIDs[i]; }
    u32 GetTemplateGUID() const { return m_uTemplateGUID; }
    f32 GetTimer() const { return m_fTimer; }
    f32 GetInterval() const { return m_fInterval; }
    f32 GetIntervalMin() const { return m_fIntervalMin; }
    f32 GetIntervalMax() const { return m_fIntervalMax; }
    const Orvan_Vector_3& GetSpawnPosition() const { return m_xPosition; }

    static Orvan_Hashed_List<Dosk_ServerEntity_NPCSpawner> s_xList;

private:
    void DrawInterval();
    void MakeNPCs(u32 uCount);
    u32 MakeCopyOfTemplate();
    void ForwardToNPCs(const Orvan_Message* pxMessage, bool bLivingOnly) const;

    Orvan_Matrix_3x3 m_xOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    u32 m_uTemplateGUID = NO_NPC;
    Orvan_RecordArray<u32> m_axGUIDs;
    f32 m_fIntervalMax = 5.0f;
    f32 m_fIntervalMin = 3.0f;
    f32 m_fTimer = 0.0f;
    f32 m_fInterval = 0.0f;
    u32 m_uFlags = FLAG_ACTIVE;
};
