#pragma once
// The stubborn ape, server half. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Dosk_ServerActor_StubbornApe
{
public:
    static Dosk_ServerActor_StubbornApe* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);
    // The held-barrel GUID (999 none) of the ape with that GUID, which its
    // barrel projectile sets and clears; null while no ape exists.
    static u32* FindHeldBarrelGuid(unsigned int uGUID) { return nullptr; }
};
