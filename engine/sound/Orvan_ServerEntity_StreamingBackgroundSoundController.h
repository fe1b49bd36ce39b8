#pragma once
// A streaming background sound controller. Not built yet: its factory records the call and
// skips the entity's part of the level data.
#include "engine/core/Orvan_Types.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_StreamingBackgroundSoundController
{
public:
    static Orvan_ServerEntity_StreamingBackgroundSoundController* Create(unsigned int uGUID,
                                                                         Orvan_RecordCodec& rxRecord);
};
