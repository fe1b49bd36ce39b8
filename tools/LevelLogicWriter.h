#pragma once
// Chunk buffers of the level-logic entities (newest versions), for ENTI
// chunks written by tests, fuzz seeds and the demo disc. Each is built
// through the classes' own record descriptions.
#include "engine/core/Orvan_Types.h"
#include "engine/entity/Orvan_ServerEntity_ClockTrigger.h"
#include "engine/entity/Orvan_ServerEntity_LookAtTrigger.h"
#include "engine/entity/Orvan_ServerEntity_Teleporter.h"
#include "engine/entity/Orvan_ServerEntity_TeleportDestination.h"
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

#include <string>
#include <vector>

namespace LevelLogicWriter
{
// Appends big-endian words to a byte vector.
class Bytes
{
public:
    Bytes() = default;
    explicit Bytes(std::vector<u8> x) : m_x(std::move(x)) {}
    Bytes& U32(u32 u);
    Bytes& I32(i32 i) { return U32(static_cast<u32>(i)); }
    Bytes& U16(u16 u);
    Bytes& F32(f32 f);
    Bytes& Raw(const std::vector<u8>& x);
    const std::vector<u8>& Get() const { return m_x; }
    operator const std::vector<u8>&() const { return m_x; }

private:
    std::vector<u8> m_x;
};

// A box (x min, x max, y min, y max, z min, z max) and a quaternion (x, y, z, w).
struct Volume
{
    f32 afBox[6] = {0, 0, 0, 0, 0, 0};
    f32 afQuat[4] = {0, 0, 0, 1};
};
void PutVolume(Bytes& rx, const Volume& xVolume);

using Blocks = Orvan_ServerEntity_Trigger::Blocks;
std::vector<u8> TriggerPart(bool bActive, const Blocks& xBlocks);

// Volume trigger (class 20 by the game) and client volume trigger (class 40).
std::vector<u8> VolumeTriggerBuffer(bool bActive, const Blocks& xBlocks, u32 uMask, u32 uSettings, u32 uTarget,
                                    const std::vector<Volume>& xVolumes);
std::vector<u8> ClientVolumeTriggerBuffer(bool bActive, const Blocks& xBlocks, u32 uSettings,
                                          const std::vector<Volume>& xVolumes);
// Camera volume (class 51 by the game): the engine's part.
std::vector<u8> CameraVolumeBuffer(bool bActive, const std::vector<Volume>& xVolumes, i32 iPriority);

// Counted trigger (class 13).
struct CountEntry
{
    u32 uId = 0;
    i32 iThreshold = 0;
    u16 uBlock = 65535;
    u16 uFlags = 0x8000;
};
std::vector<u8> CountedTriggerBuffer(bool bActive, const Blocks& xBlocks, i32 iCount,
                                     const std::vector<CountEntry>& xEntries);

// Logic trigger (class 38): inputs are (GUID, state word).
std::vector<u8> LogicTriggerBuffer(bool bActive, u32 uOperator, u16 uTrueBlock, u16 uFalseBlock, u32 uSettings,
                                   const std::vector<std::pair<u32, u32>>& xInputs);
// Proxy trigger (class 52).
std::vector<u8> ProxyTriggerBuffer(u32 uSettings, i32 iMemberClassification, const std::vector<u32>& xMembers);

// Timeline trigger (class 42).
struct TimelineEvent
{
    u32 uId = 0;
    f32 fTime = 0;
    u16 uBlock = 65535;
    u16 uFlags = 0x8000;
};
std::vector<u8> TimelineTriggerBuffer(bool bActive, f32 fStart, const std::vector<TimelineEvent>& xEvents,
                                      u32 uSettings);

// Template (class 34): (key, block) tables.
std::vector<u8> TemplateBuffer(bool bFlag, const std::vector<std::pair<u32, u16>>& xFirst,
                               const std::vector<std::pair<u32, u16>>& xSecond);

// Splitter block (class 11): outputs are (block, flags, weight); a timed
// splitter gets pending delays of 0.
struct SplitterOutput
{
    u16 uBlock = 65535;
    u16 uFlags = 0x8000;
    u32 uWeight = 1;
};
std::vector<u8> SplitterBuffer(bool bActive, u32 uSettings, const std::vector<SplitterOutput>& xOutputs,
                               f32 fMinDelay, f32 fMaxDelay);

// Damage volume (class 22 by the game).
std::vector<u8> DamageVolumeBuffer(const f32 (&afBox)[6], f32 fDamage, u32 uFlags, u32 uTarget, u32 uDamageTypes);

// Console-variable entity (class 74): type -1 none, 0 bool, 1 int, 2 float.
std::vector<u8> ConsoleVarBuffer(i32 iType, const std::string& sName, u32 uTrackedEntity, u32 uOptions);

// Look-at trigger (class 35): the trigger part, then the block of any version.
std::vector<u8> LookAtTriggerBuffer(bool bActive, const Blocks& xBlocks,
                                    const Orvan_ServerEntity_LookAtTrigger::Block& xBlock);
// Clock trigger (class 36): the trigger part, then the block of any version.
std::vector<u8> ClockTriggerBuffer(bool bActive, const Blocks& xBlocks,
                                   const Orvan_ServerEntity_ClockTrigger::Block& xBlock);
// Teleporter (class 68) and teleport destination (class 69).
std::vector<u8> TeleporterBuffer(const Orvan_ServerEntity_Teleporter::Record& xTeleporter);
std::vector<u8> TeleportDestinationBuffer(const Orvan_ServerEntity_TeleportDestination::Record& xDestination);
// Conveyor (class 72): version, the activatable part with a position, the
// velocity, the angles and the volumes.
std::vector<u8> ConveyorBuffer(i32 iVersion, bool bActive, const Orvan_Vector_3& xPosition,
                               const Orvan_Vector_3& xVelocity, const Orvan_Euler_3& xAngles,
                               const std::vector<Volume>& xVolumes);
// Attractor controller (class 73): the stored word and the attractor ids.
std::vector<u8> AttractorControllerBuffer(u32 uStoredWord, const std::vector<u32>& xAttractors);
} // namespace LevelLogicWriter

namespace LevelLogicWriter
{
// A hand power's record of a version (0 to 4; others are their word
// alone): the activatable part with its place, then the hover height, the
// no-rotation byte of version 2 (bit 31 of the options), the options and
// the hand speed as the version holds them.
std::vector<u8> HandOfOshanBuffer(i32 iVersion, bool bActive, const Orvan_Vector_3& xPosition, f32 fHoverHeight,
                                  u32 uOptions, f32 fHandSpeed);

// A snap-to point's record of a version (0 to 7; others are their word
// alone), with the fields the version holds; the count words are written
// as given, so that a count can disagree with what follows.
struct SnapToPoint
{
    i32 iVersion = 7;
    Orvan_Vector_3 xPosition = {0, 0, 0};
    Orvan_Matrix_3x3 xOrientation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<u32> xAccepted;
    i32 iAcceptedCount = -1; // -1: the list's size (other negatives are written)
    f32 fRadius = 1.0f;
    std::vector<std::pair<u16, u16>> xEvents;
    u32 uFlags = 0x90000000u;
    std::vector<Volume> xVolumes;
    i32 iVolumeCount = -1; // -1: the list's size (other negatives are written)
    u32 uSnappedObject = 999;
};
std::vector<u8> SnapToPointBuffer(const SnapToPoint& xPoint);
} // namespace LevelLogicWriter
