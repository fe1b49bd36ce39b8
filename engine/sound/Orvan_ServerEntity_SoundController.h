#pragma once
// The server half of a sound controller: level logic activates, deactivates
// and triggers it, and it passes each of these on to its client half, which
// drives the placed sound emitter (phonon) it names.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"

class Orvan_RecordCodec;

class Orvan_ServerEntity_SoundController : public Orvan_ServerEntity_Activatable
{
public:
    static constexpr u16 CLASS_ID = 14;

    explicit Orvan_ServerEntity_SoundController(unsigned int uGUID);
    ~Orvan_ServerEntity_SoundController() override;

    // A trigger also activates an inactive controller.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The activatable's record, a version word (written as 0, not read) and
    // the phonon's GUID.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    static void DescribePart(Orvan_RecordCodec& rxRecord, u32& ruPhononGUID);
    void OnActivation() override;
    void OnDeactivation() override;
    void OnTrigger() override;

    u32 m_uPhononGUID = 0;

    static Orvan_Hashed_List<Orvan_ServerEntity_SoundController> s_xList;
};
