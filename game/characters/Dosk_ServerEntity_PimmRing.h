#pragma once
// The server half of a ring Pimm flies through in the winged-flight game: a
// trigger that is hit when his path crosses the ring's disc within its
// radius (its next update awards its score to the active player and sends
// its trigger messages) and missed when the path crosses the ring's plane
// outside the disc (its untrigger messages at once). Each ring counts once
// until it is reset. Pimm's server half runs the test every frame.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_RecordCodec;
class Dosk_ServerEntity_Pimm;

class Dosk_ServerEntity_PimmRing : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 0x8027;
    static constexpr i32 CHUNK_VERSION = 1;
    static constexpr int DEFAULT_SCORE = 10;
    static constexpr float PLANE_RANGE = 15.0f;
    static constexpr float RADIUS = 3.25f;
    static constexpr u32 NO_PASSER = 999;
    // Added to Pimm's places before the test: half a unit above his origin.
    static const Orvan_Vector_3 xPIMM_RING_ENTITY_OFFSET;

    explicit Dosk_ServerEntity_PimmRing(unsigned int uGUID);
    ~Dosk_ServerEntity_PimmRing() override;
    // Null when the record was refused; the ring sends no client updates.
    static Dosk_ServerEntity_PimmRing* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version, the activatable and trigger parts, the centre, the score and,
    // from version 1, the orientation.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    // Activation and deactivation are passed on to the client halves.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // Active, not done, and a Pimm flew through.
    bool IsTriggered() override;
    // The trigger's messages, done, the score to the active player.
    void OnTrigger() override;
    void Reset() override;

    // The crossing test of Pimm's path since his last ring test.
    void TestActor(const Dosk_ServerEntity_Pimm* pxPimm);

    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    int GetScore() const { return m_iScore; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    u32 GetPasser() const { return m_uPasser; }
    bool IsDone() const { return m_bDone; }

    static Orvan_Hashed_List<Dosk_ServerEntity_PimmRing> s_xList;

private:
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    i32 m_iScore = DEFAULT_SCORE;
    Orvan_Matrix_3x3 m_xOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_uPasser = NO_PASSER;
    bool m_bDone = false;
};
