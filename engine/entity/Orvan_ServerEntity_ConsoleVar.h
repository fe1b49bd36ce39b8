#pragma once
// The server half of a console-variable entity: saved with the level, it
// receives change messages and passes them to its client halves, and can
// keep the variable equal to a time trigger's time or a counted trigger's count.
#include "engine/entity/Orvan_ClientEntity_ConsoleVar.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_ServerEntity_ConsoleVar : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 74;
    static constexpr i32 CHUNK_VERSION = 1;
    static constexpr u32 OPTION_ELAPSED_TIME = 1;
    static constexpr f32 THROTTLE_SECONDS = 0.1f;

    explicit Orvan_ServerEntity_ConsoleVar(unsigned int uGUID);
    ~Orvan_ServerEntity_ConsoleVar() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }
    // Version, the server part, then the tail both halves share; the name
    // written is the client half's.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    static void DescribePart(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Event>& raxEvents,
                             Orvan_ClientEntity_ConsoleVar::Record& rxTail);

    void UpdateFromTrackedEntity();
    void SetData(int iValue);
    void SetData(float fValue, bool bThrottled);
    void SendChangeMessage(float fValue, bool bUnthrottled);

    u32 GetTrackedEntity() const { return m_uTrackedEntity; }

    static Orvan_Hashed_List<Orvan_ServerEntity_ConsoleVar> s_xList;

private:
    i32 m_iType = -1;
    u32 m_uTrackedEntity = NO_GUID;
    u32 m_uOptions = 0;
    f32 m_fLastSendTime = 0.0f;
};
