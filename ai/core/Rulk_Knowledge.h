#pragma once
// One piece of what an NPC knows about another entity, as a sense made it:
// who, where, how far, through which sense and how old the information is.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

struct Rulk_Knowledge
{
    enum : i32
    {
        SENSE_NONE = -1,
        SENSE_VISION = 0,
        SENSE_HEARING = 1,
        SENSE_TOUCH = 2,
    };

    // From the shared counter when made; 0 in an unfilled record.
    u32 uID = 0;
    u32 uGUID = 999;
    u32 uClassification = 0;
    i32 iSenseType = SENSE_NONE;
    // Hearing: the sound type; touch: the touch's type; vision 0.
    u32 uSubtype = 0;
    f32 fAge = 0.0f;
    f32 fSpare = 0.0f;
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 xDirection = {0.0f, 0.0f, 0.0f};
    f32 fDistance = 0.0f;
    // Touch: the number of the last strike (or shot) of this actor on the
    // NPC, or on the player a buddy follows, in the order strikes land; 0
    // for one the NPC only struck or was told of.
    u32 uStrike = 0;
};
