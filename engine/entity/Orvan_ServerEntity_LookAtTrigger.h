#pragma once
// A look-at trigger: fires when enough lookers have looked at a point for
// long enough. Lookers are the local players' cameras, tested by the client
// half and reported here, and actors, tested here. A looker looks when the
// point lies within a distance band and a view cone (or a screen region),
// optionally in front of the point's facing and not hidden by the world.
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_ServerEntity_LookAtTrigger : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 35;
    static constexpr i32 BLOCK_VERSION = 0;
    static constexpr u32 BLOCK_BYTES = 76;
    static constexpr float TEST_PERIOD = 0.2f;
    // Looker modes.
    static constexpr u32 LOOKERS_ALL_CAMERAS = 0x1;
    static constexpr u32 LOOKERS_ACTORS = 0x2;
    static constexpr u32 LOOKERS_ONE_CAMERA = 4;
    // Block flags.
    static constexpr u32 FLAG_SCREEN_MODE = 0x80000000u;
    static constexpr u32 FLAG_LINE_OF_SIGHT = 0x40000000u;
    static constexpr u32 FLAG_RESET_HOLD_TIMER = 0x20000000u;
    static constexpr u32 FLAG_SCALE_BY_FOV = 0x10000000u;
    static constexpr u32 FLAG_STARTS_TRIGGERED = 0x08000000u;
    static constexpr u32 FLAG_INVERT = 0x04000000u;
    // Player selectors of the parameters: every camera, none.
    static constexpr i32 SELECT_ALL = -1;
    static constexpr i32 SELECT_NONE = -2;
    // Actors count only above this GUID.
    static constexpr u32 FIRST_ACTOR_GUID = 99999;
    enum : u16
    {
        MSG_CLIENT_UPDATE = 91,
        MSG_REQUEST_PARAMETERS = 94,
        MSG_PARAMETERS = 122,
        MSG_COUNT_CHANGED = 123,
    };
    static constexpr u32 PARAMETERS_BYTES = 64;
    static constexpr u32 COUNT_BYTES = 8;

    // What a looker is tested against (both halves).
    struct Test
    {
        f32 fMaxDistance = 0.0f;
        f32 fMinDistance = 0.0f;
        bool bScreenMode = false;
        // Cone limits, or screen edge margin and centre exclusion.
        f32 fLower = 0.0f;
        f32 fUpper = 0.0f;
        bool bLineOfSight = false;
        bool bInvert = false;
        f32 fFacingThreshold = 1.0f;
        bool bScaleByFOV = false;
        Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
        Orvan_Vector_3 xFacing = {0.0f, 0.0f, 0.0f};
    };
    // Whether the looker at L viewing along F counts (looking, unless
    // inverted). A camera looker uses the current camera for the screen
    // and field-of-view rules.
    static bool Counts(const Test& rxTest, const Orvan_Vector_3& xLooker, const Orvan_Vector_3& xViewing, bool bCamera);

    // The block as the record holds it. A block of another version is not
    // read and leaves a trigger that never fires.
    struct Block
    {
        i32 iVersion = BLOCK_VERSION;
        f32 fMaxDistance = 0.0f;
        f32 fMinDistance = 0.0f;
        f32 fViewLower = 0.0f;
        f32 fViewUpper = 0.0f;
        f32 fScreenEdgeMargin = 0.0f;
        f32 fScreenCentreExclusion = 0.0f;
        f32 fHoldTime = 0.0f;
        f32 fFacingThreshold = 1.0f;
        u32 uLookerMode = 0;
        u32 uPlayerIndex = 0;
        i32 iLookersNeeded = 0x7FFFFFFF;
        Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
        Orvan_Vector_3 xFacing = {0.0f, 0.0f, 0.0f};
        u32 uFlags = 0;
    };
    // Written as version 0 with the distances and the view limits sorted
    // (the larger distance first, the smaller limit first).
    static void DescribeBlock(Orvan_RecordCodec& rxRecord, Block& rxBlock);

    // Period timer started at random in [0, 0.2) s; every-frame client updates.
    explicit Orvan_ServerEntity_LookAtTrigger(unsigned int uGUID);

    // The trigger's record, then the block.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void MakeClientUpdateMessage() override;
    bool IsTriggered() override;
    bool IsUnTriggered() override;

    const Block& GetBlock() const { return m_xBlock; }
    i32 GetLookerCount() const { return m_iLookerCount; }
    i32 GetClientLookerCount() const { return m_iClientLookerCount; }
    f32 GetHoldTimer() const { return m_fHoldTimer; }
    bool IsTriggeredNow() const { return m_bTriggered; }
    // The server's test from the block.
    Test GetTest() const;

private:
    void SendParameters() const;
    void SetActiveAndTell(bool bActive);

    Block m_xBlock;
    f32 m_fHoldTimer = 0.0f;
    i32 m_iLookerCount = 0;
    f32 m_fPeriodTimer;
    bool m_bTriggered = false;
    i32 m_iClientLookerCount = 0;
};
