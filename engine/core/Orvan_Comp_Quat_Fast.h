#pragma once
// A unit quaternion packed into one 32-bit word: three 10-bit components and
// the index of the first of them. Only the stored word is held here.
#include "engine/core/Orvan_Types.h"

class Orvan_Comp_Quat_Fast
{
public:
    u32 m_uPacked = 0;
};
