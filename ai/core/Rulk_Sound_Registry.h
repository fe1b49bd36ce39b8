#pragma once
// The AI's hearing: sounds registered by where they were made, how far they
// carry and who made them. Only the entry point its callers use exists so
// far; nothing hears yet.
#include "engine/core/Orvan_Types.h"

class Orvan_Vector_3;

class Rulk_Sound_Registry
{
public:
    virtual ~Rulk_Sound_Registry() {}
    virtual void RegisterSound(unsigned int uSourceGUID, unsigned int uSecond, const Orvan_Vector_3& xPosition,
                               float fRadius, unsigned int uLast)
    {
    }
};
