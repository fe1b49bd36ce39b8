#pragma once
// The game's hooks into the engine's entity system: messages, teleports and
// attractor pulses addressed to meta GUIDs (a character's player entity and
// its buddy, all buddies, the mob), and the creation of the game's client
// halves from their first client update.
#include "engine/core/Orvan_Types.h"

class Dosk_ServerActor_NPC;
class Orvan_Quat;
class Orvan_ServerEntity_PhysicalObject;
class Orvan_ServerNode_GamesceneAttractor;
class Orvan_Vector_3;
struct Orvan_Message;

class Dosk_Entity_System
{
public:
    static constexpr u16 MSG_CLIENT_UPDATE = 0x5B;
    static constexpr u16 MSG_REQUEST_CREATION = 0x5E;
    static constexpr u16 MSG_BUDDY_TELEPORTED = 0x39;
    static constexpr u16 MSG_ATTRACTION = 0x3F;
    static constexpr u16 MSG_FLAP = 0x8028;
    static constexpr u32 ATTRACTION_PAYLOAD_BYTES = 28;

    // Installs the three hooks into the engine.
    static void InstallHooks();

    // True when the destination is a meta GUID that this call answered.
    static bool DeliverMessageToMetaGUID(const Orvan_Message* pxMessage);
    static bool TeleportServerEntity(unsigned int uMetaGUID, const Orvan_Vector_3& xPosition,
                                     const Orvan_Quat& xRotation);
    static bool SendAttractionPulseToMetaGUID(unsigned int uMetaGUID,
                                              const Orvan_ServerNode_GamesceneAttractor* pxAttractor);
    static void AttractServerEntity(const Orvan_ServerEntity_PhysicalObject* pxObject,
                                    const Orvan_ServerNode_GamesceneAttractor* pxAttractor);
    // The game's client halves by the updating server half's class.
    static bool HandleClientEntityCreationFromUpdate(const Orvan_Message* pxMessage);
};
