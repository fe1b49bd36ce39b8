#pragma once
// Trune's messages: her client update is the player's 144 bytes (the mob
// lives only on the server); her 40-byte command is the player's followed by
// the client half's Wibb state; and the mob and Wibb messages that pass
// between her halves, her mob and Wibb.
#include "engine/core/Orvan_Types.h"
#include "game/actors/Dosk_Player_Message.h"

class Dosk_ClientEntity_Trune;
class Dosk_ServerEntity_Trune;

struct Dosk_Message_Trune_ClientUpdate : Dosk_Message_Player_ClientUpdate
{
    void FillIn_Trune(const Dosk_ServerEntity_Trune* pxTrune);
    void Extract_Trune(Dosk_ClientEntity_Trune* pxTrune, float fTime) const;
};

struct Dosk_ClientEntity_Trune_CommandMessage
{
    static constexpr u32 SIZE = 40;
    static constexpr u32 OFFSET_WIBB_STATE = 36;

    // The player's command, then the Wibb state.
    static void FillIn_TruneCommand(u8* pucPayload, const Dosk_ClientEntity_Trune* pxTrune);
};

// The mob and Wibb messages.
struct Dosk_Trune_Messages
{
    // No payload: a recruit asked for, passed back (the horn) or sent to an
    // NPC that joins the mob.
    static constexpr u16 MOB_RECRUIT = 0x8058;
    // Word 0: the target GUID.
    static constexpr u16 MOB_ORDER = 0x8059;
    static constexpr u32 MOB_ORDER_SIZE = 4;
    // Word 0: the respawn point where Wibb is put down.
    static constexpr u16 WIBB_DROP_OFF = 0x8017;
    static constexpr u32 WIBB_DROP_OFF_SIZE = 4;
    // No payload: Wibb back onto the arm.
    static constexpr u16 WIBB_FETCH = 0x8018;
};

// The client half's Wibb states.
enum DOSK_TRUNE_WIBB_STATE : u32
{
    DOSK_WIBB_CARRIED = 0,
    DOSK_WIBB_HANDING_OVER = 1,
    DOSK_WIBB_OUT = 2,
    DOSK_WIBB_TAKING_BACK = 3,
};
