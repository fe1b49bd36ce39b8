#pragma once
// A local player of the game: its seat, its controller index and its
// controls. Only what the game core needs so far: no controls are read yet.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/input/Orvan_Entity_Player.h"

class Dosk_Player : public Orvan_Entity_Player
{
public:
    // The connect message is the creator's to send.
    explicit Dosk_Player(unsigned int uGUID);
    ~Dosk_Player() override;

    void Render() override {}
    void SetCamera() override {}
    void MakeCommandMessageForServer() override {}
    void Update() override {}

    // Also makes the player rumble user uIndex.
    void SetLocalPlayerIndex(unsigned int uIndex);
    unsigned int GetLocalPlayerIndex() const { return m_uLocalPlayerIndex; }
    // Control mappings and buttons; none is active until controls exist.
    bool IsMappingActive(int) const { return false; }
    bool IsPausePressed() const { return false; }
    bool IsObjectivesPressed() const { return false; }

    // Deletes every local player.
    static void DeleteAll();

    static Orvan_Hashed_List<Dosk_Player> s_xList;

private:
    unsigned int m_uLocalPlayerIndex = 0;
    bool m_bRumbleUser = false;
};
