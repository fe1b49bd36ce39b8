#pragma once
// The client half of a player-controlled character. Only what the game core
// needs so far: the list of them and the shake; none is created yet.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_Entity_Client.h"

class Orvan_Physics_Object;

class Dosk_ClientEntity_Player : public Orvan_Entity_Client
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    // Character types: 1 Dorb, 2 Pimm, 3 Yela, 4 Trune, 6 Wibb.
    u32 GetCharacterType() const { return m_uCharacterType; }
    // The local player that owns this character.
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    bool CanSwitch() const { return false; }
    bool IsActive() const { return !IsDestroyed(); }
    // The body that moves the character; its box stands for the character's
    // in damage tests. None until characters have bodies; not owned here.
    Orvan_Physics_Object* GetPhysicsObject() const { return m_pxPhysicsObject; }
    Orvan_Physics_Object* m_pxPhysicsObject = nullptr;

    // Shakes every client player's camera; no game camera exists yet.
    static void StartShakeForAllPlayers(float, float, float, unsigned int, float) {}

    static Orvan_Hashed_List<Dosk_ClientEntity_Player> s_xList;

protected:
    u32 m_uCharacterType = 0;
    u32 m_uOwnerGuid = 999;
};
