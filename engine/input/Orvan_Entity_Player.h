#pragma once
// One local player's seat: neither half of a character but an entity with a
// GUID that messages to players reach. The game's player supplies the rest.
#include "engine/entity/Orvan_Entity.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_Entity_Player : public virtual Orvan_Entity
{
public:
    static constexpr u16 MSG_PLAYER_CONNECTED = 96;

    // 999 takes the next client GUID; with bSendConnected tells the server.
    Orvan_Entity_Player(unsigned int uGUID, bool bSendConnected);
    ~Orvan_Entity_Player() override;

    virtual void Render() = 0;
    virtual void SetCamera() = 0;
    virtual void MakeCommandMessageForServer() = 0;

    // Message 96 with this player's GUID to the server, guaranteed; nothing
    // when the pool is empty.
    void SendPlayerConnectedMsg() const;

    static Orvan_Hashed_List<Orvan_Entity_Player>* GetList() { return &s_xList; }

    static Orvan_Hashed_List<Orvan_Entity_Player> s_xList;
};
