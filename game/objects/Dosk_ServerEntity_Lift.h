#pragma once
// The game's lift: every lift of a level is one, a game physical object on
// the engine's lift, with an opacity. Only the record, as the levels hold
// it, and the engine parts' behaviour exist so far; the game's update with
// the opacity waits for the game's objects.
#include "engine/entity/Orvan_ServerEntity_Lift.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

class Dosk_ServerEntity_Lift : public Dosk_ServerEntity_PhysicalObject, public virtual Orvan_ServerEntity_Lift
{
public:
    static constexpr i32 CHUNK_VERSION = 1;

    explicit Dosk_ServerEntity_Lift(unsigned int uGUID);
    ~Dosk_ServerEntity_Lift() override;

    // Null when the record was refused.
    static Dosk_ServerEntity_Lift* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_ServerEntity_Lift::Part xLift;
        Dosk_ServerEntity_PhysicalObject::Record xObject;
        f32 fOpacity = 1.0f;
    };
    // Version, the engine lift's part, the game physical object's record,
    // the opacity from 1.
    static void DescribeGameLift(Orvan_RecordCodec& rxRecord, Record& rxLift);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    // The engine lift's messages first, then the physical object's.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The lift's motion, then the physical object's update; a halt is
    // reported on the console with the node (or the place) it stopped at.
    void Update() override;
    // The game's physical-object update with the opacity behind it, then the
    // lift's pending sounds.
    void MakeClientUpdateMessage() override;

    f32 GetOpacity() const { return m_fOpacity; }

    static Orvan_Hashed_List<Dosk_ServerEntity_Lift> s_xList;

private:
    void ReportStop() const;

    f32 m_fOpacity = 1.0f;
};
