#pragma once
// An interaction trigger. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Dosk_ServerEntity_InteractionTrigger
{
public:
    // Fire the triggers of an interaction (DOSK_INTERACTION); none exist yet.
    static void Trigger(u32) {}
    static void ClientTrigger(u32) {}
    static Dosk_ServerEntity_InteractionTrigger* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
};
