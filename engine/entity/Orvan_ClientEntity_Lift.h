#pragma once
// The client half of a lift: shows the lift as its updates say and plays
// its start and stop sounds, a looping one following the lift.
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"

class Orvan_ClientEntity_Lift : public virtual Orvan_ClientEntity_PhysicalObject
{
public:
    static constexpr u16 CLASSIFICATION = 21;

    // Takes the pending client GUID; no sound.
    Orvan_ClientEntity_Lift();
    // Stops the sound it tracks.
    ~Orvan_ClientEntity_Lift() override;

    // 0x5B: the update, placed at once; 0x8E: stops the tracked sound and
    // plays the event of the hash (a looping one tracked). False for the rest.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override {}
    // Moves the tracked sound with the lift, then draws as a physical object.
    void Render() override;

    int GetSoundHandle() const { return m_iSoundHandle; }

private:
    int m_iSoundHandle = -1;
};
