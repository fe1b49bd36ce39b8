#pragma once
// The physical-object part that begins every client update (0x5B) of the
// game's objects and characters: the engine's 68 bytes and the damage
// immunity mask, 72 big-endian bytes. Derived classes append their tails.
#include "engine/entity/Orvan_Message_PhysicalObject_ClientUpdate.h"

class Dosk_ClientEntity_PhysicalObject;
class Dosk_ServerEntity_PhysicalObject;

struct Dosk_Message_PhysicalObject_ClientUpdate : public Orvan_Message_PhysicalObject_ClientUpdate
{
    static constexpr u32 SIZE = 72;

    u32 uDamageImmunityMask = 0;

    void FillIn_PhysicalObject(const Dosk_ServerEntity_PhysicalObject* pxObject);
    // The game's word into the client half; the time is not used.
    void Extract_PhysicalObject(Dosk_ClientEntity_PhysicalObject* pxClient, float fTime) const;
    void Write(u8* pucTo) const;
    void Read(const u8* pucFrom);
};
