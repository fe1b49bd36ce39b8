#pragma once
// The client half of a see-saw: a game physical object whose every pose
// update counts as movement, playing the start and stop sounds it is sent.
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"

class Dosk_ClientEntity_SeeSaw : public virtual Dosk_ClientEntity_PhysicalObject
{
public:
    static constexpr u16 MSG_PLAY_SOUND = 0x8E;

    Dosk_ClientEntity_SeeSaw();
    // Made from the update that found no client half; null when memory runs out.
    static Dosk_ClientEntity_SeeSaw* Create(const Orvan_Message* pxMessage);
    // 0x8E stops the running sound, then plays the one named (a loop keeps
    // its handle); then the physical object's messages.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    int GetSoundHandle() const { return m_iSoundHandle; }

private:
    int m_iSoundHandle = -1;
};
