#pragma once
// Teleports: moving an entity to a teleport destination on the server, and
// on each client the record of a player's teleport (where to and how the
// screen fades), which whoever presents teleports reads.
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

struct Orvan_Message;

// The begin-player-teleport payload (message 0x89), 44 big-endian bytes.
struct Orvan_Message_BeginPlayerTeleport
{
    static constexpr u32 SIZE = 44;
    static constexpr u32 FLAG_DESTINATION = 0x1;

    u32 uFlags = 0;
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Quat xOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 fFadeIn = 0.0f;
    f32 fFadeOut = 0.0f;
    // 0: no fade, and the two times are not written.
    u32 uFadeColour = 0;

    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};

class Orvan_Teleport_System
{
public:
    static constexpr u16 MSG_BEGIN_PLAYER_TELEPORT = 0x89;
    // Requested states: with a fade, without one, none.
    enum : u32
    {
        STATE_IDLE = 0,
        STATE_FADE = 1,
        STATE_NO_FADE = 2,
        STATE_NONE = 4,
    };

    static void Initialise();
    static void Reset();
    static void Shutdown() {}

    // The client side's teleport messages (type 0x89, taken also without a
    // payload); false for every other type.
    static bool HandleClientMessages(const Orvan_Message* pxMessage);
    // Records the request while no teleport runs.
    static void BeginPlayerTeleport(const Orvan_Message_BeginPlayerTeleport& rxRequest);
    // The entity to the destination: the game's hook first, else a server
    // physical object's teleport. Unknown GUIDs change nothing.
    static void TeleportEntity(unsigned int uEntity, unsigned int uDestination);

    // The game's teleport of what a GUID names (position, orientation),
    // asked first; false lets the engine teleport the physical object itself.
    static bool (*s_pfnProjectTeleportServerEntity)(unsigned int, const Orvan_Vector_3&, const Orvan_Quat&);

    struct PlayerData
    {
        u32 uGUID;
        Orvan_Vector_3 xPosition;
        Orvan_Quat xOrientation;
    };
    static u32 s_eCurrentState;
    static u32 s_eNewState;
    static u32 s_uCurrentFadeColour;
    static u32 s_uTargetFadeColour;
    static f32 s_fTimeInState;
    static f32 s_fFadeInDuration;
    static f32 s_fFadeOutDuration;
    static PlayerData s_axTeleportedPlayerData[1];
};
