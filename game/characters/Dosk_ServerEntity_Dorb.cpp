#include "game/characters/Dosk_ServerEntity_Dorb.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Dorb> Dosk_ServerEntity_Dorb::s_xList(4);

Dosk_ServerEntity_Dorb::Dosk_ServerEntity_Dorb(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Player(uGUID, CLASS_DORB)
{
    s_xList.Insert(this);
}

Dosk_ServerEntity_Dorb::~Dosk_ServerEntity_Dorb() { s_xList.Remove(this); }

void Dosk_ServerEntity_Dorb::ChangeBallState(DOSK_DORB_STATE eState, bool) { m_eBallState = eState; }

template <class F> static void ForEachLiveDorb(F&& f)
{
    Dosk_ServerEntity_Dorb::s_xList.ForEach([&](Dosk_ServerEntity_Dorb* p) {
        if (!p->IsDestroyed())
            f(p);
    });
}

void Dosk_ServerEntity_Dorb::SetDorbballToggleControlForAllDorbs(int iValue)
{
    if (iValue != 0)
        ForEachLiveDorb([iValue](Dosk_ServerEntity_Dorb* p) { p->m_iToggleControl = iValue; });
}

void Dosk_ServerEntity_Dorb::SetDorbballSpeedControlForAllDorbs(int iValue)
{
    if (iValue != 0)
        ForEachLiveDorb([iValue](Dosk_ServerEntity_Dorb* p) { p->m_iSpeedControl = iValue; });
}

void Dosk_ServerEntity_Dorb::SetDorbballCalorieControlForAllDorbs(int iValue)
{
    if (iValue != 0)
        ForEachLiveDorb([iValue](Dosk_ServerEntity_Dorb* p) { p->m_iCalorieControl = iValue; });
}
