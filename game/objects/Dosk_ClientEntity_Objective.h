#pragma once
// The client half of an objective: its display state (open, completed or
// ended), the HUD notices and sounds of a new or completed objective, and
// the list of every objective in order that the objectives screen reads.
// An objective is shown only while it is active.
#include "engine/entity/Orvan_ClientEntity_Trigger.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_RecordCodec;

class Dosk_ClientEntity_Objective : public Orvan_ClientEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 0x8022;
    static constexpr u32 STATE_OPEN = 0;
    static constexpr u32 STATE_COMPLETED = 1;
    static constexpr u32 STATE_ENDED = 2;
    static constexpr u32 SOUND_NEW = 0x16320753u;
    static constexpr u32 SOUND_COMPLETED = 0x04F89492u;
    static constexpr u32 LOCALISED_PAGE = 0x05DF63C0u;
    static constexpr u32 SCREEN_LINES = 10;

    explicit Dosk_ClientEntity_Objective(unsigned int uGUID);
    // Leaves the ordered list.
    ~Dosk_ClientEntity_Objective() override;
    // Null when the record was refused; otherwise filed in the ordered list.
    static Dosk_ClientEntity_Objective* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // The server half's record, read through the client trigger parts.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // 3, 4, completion and end; each taken, also when nothing changes.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // A completion the record brought is taken silently.
    void Update() override;
    bool IsTriggered() override { return false; }
    bool SendMessagesOnClient() const override { return true; }

    static u32 GetObjectiveLocalisedPageID() { return LOCALISED_PAGE; }
    i32 GetOrder() const { return m_iOrder; }
    u32 GetState() const { return m_uState; }
    u32 GetText() const { return m_uText; }

    // The ordered list: descending order, the newest first among equals.
    static Dosk_ClientEntity_Objective* GetFirstInOrder() { return s_pxSortedFirst; }
    Dosk_ClientEntity_Objective* GetNextInOrder() const { return m_pxSortedNext; }
    // What the objectives screen lists: at most ten active objectives, those
    // ordered above 0 by ascending order, then the unordered (-1) ones in
    // list order. Returns the count written to apxOut.
    static u32 CollectForScreen(const Dosk_ClientEntity_Objective* apxOut[SCREEN_LINES]);

    static Orvan_Hashed_List<Dosk_ClientEntity_Objective> s_xList;

private:
    void InsertInOrder();
    static void PlaySound(u32 uHash);

    i32 m_iOrder = -1;
    u32 m_uState = STATE_OPEN;
    u32 m_uText = 0;
    u32 m_uFlags = 0;
    Dosk_ClientEntity_Objective* m_pxSortedPrevious = nullptr;
    Dosk_ClientEntity_Objective* m_pxSortedNext = nullptr;
    bool m_bSorted = false;
    static Dosk_ClientEntity_Objective* s_pxSortedFirst;
};
