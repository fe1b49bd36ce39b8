/*
 * Builds the serialized bodies of triggers, volumes, teleporters and other level-logic entities as
 * byte vectors. Most functions pass a lambda to Orvan_EntityRecord::Build, which supplies a codec;
 * the lambda runs the engine entities' Describe functions on it, so most of the layout is defined
 * there and not repeated here. The order of calls inside a lambda is the order of the bytes,
 * usually a shared base part followed by the entity's own part. Bytes is a chained builder for raw
 * data, and arguments are mostly copied into local variables or records before being described.
 */
#include "tools/LevelLogicWriter.h"
#include "tools/BigEndianBytes.h"
#include "tools/EntityChunkWriter.h"

#include "engine/entity/Orvan_ClientEntity_CameraVolume.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_ServerEntity_AdvancedVolumeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ClientVolumeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_AttractorController.h"
#include "engine/entity/Orvan_ServerEntity_DamageVolume.h"
#include "engine/entity/Orvan_ServerEntity_ForceField_Conveyor.h"
#include "engine/entity/Orvan_ServerEntity_LogicTrigger.h"
#include "engine/entity/Orvan_ServerEntity_ProxyTrigger.h"
#include "engine/entity/Orvan_ServerEntity_SplitterBlock.h"
#include "engine/entity/Orvan_ServerEntity_Template.h"
#include "engine/entity/Orvan_ServerEntity_TimelineTrigger.h"

#include <cstring>

namespace LevelLogicWriter
{
namespace
{
using EntityChunkWriter::DescribeActivatable;
using EntityChunkWriter::DescribeTrigger;
using Event = Orvan_Entity_Server::Event;

// A record array holding the items of a vector, each converted by fnItem.
template <class T, class U, class F> Orvan_RecordArray<T> ArrayOf(const std::vector<U>& xItems, F&& fnItem)
{
    // T cannot be deduced from the arguments, so callers name it, while U and F are deduced. Order
    // and duplicates are kept, and an empty vector gives an array of size 0.
    Orvan_RecordArray<T> ax;
    ax.Allocate(static_cast<u32>(xItems.size()));
    for (u32 i = 0; i < ax.Size(); ++i)
        ax[i] = fnItem(xItems[i]);
    return ax;
}

// The six box values and four quaternion values are taken over in order, without sorting or
// normalizing, so the caller must already use the engine's order.
Orvan_OrientedVolume ToVolume(const Volume& v)
{
    Orvan_OrientedVolume x;
    x.m_xBox = {v.afBox[0], v.afBox[1], v.afBox[2], v.afBox[3], v.afBox[4], v.afBox[5]};
    x.m_xRotation = {v.afQuat[0], v.afQuat[1], v.afQuat[2], v.afQuat[3]};
    return x;
}

// Shared by the server and client volume triggers, so both start with the same trigger part
// followed by the same volume block.
void DescribeVolumeTrigger(Orvan_RecordCodec& c, bool bActive, const Blocks& xBlocks, u32 uMask, u32 uSettings,
                           u32 uTarget, const std::vector<Volume>& xVolumes)
{
    DescribeTrigger(c, bActive, xBlocks);
    Orvan_VolumeTriggerData xData;
    xData.m_uOccupantMask = uMask;
    xData.m_uSettings = uSettings;
    xData.m_uTargetGUID = uTarget;
    xData.m_axVolumes = ArrayOf<Orvan_OrientedVolume>(xVolumes, ToVolume);
    xData.DescribeBlock(c, true);
}
} // namespace

// Appends to m_x and returns the object itself, so calls can be chained: b.U32(1).U16(2) adds 00
// 00 00 01 00 02. No alignment is inserted between values.
Bytes& Bytes::U32(u32 u)
{
    BigEndianBytes::PutU32(m_x, u);
    return *this;
}

Bytes& Bytes::U16(u16 u)
{
    BigEndianBytes::PutU16(m_x, u);
    return *this;
}

Bytes& Bytes::F32(f32 f)
{
    BigEndianBytes::PutF32(m_x, f);
    return *this;
}

// Adds the bytes without a length or padding. x must not be m_x itself, because insert does not
// accept iterators into its own vector.
Bytes& Bytes::Raw(const std::vector<u8>& x)
{
    m_x.insert(m_x.end(), x.begin(), x.end());
    return *this;
}

// Builds a single volume through the engine's DescribeVolume and appends the result, so a volume
// placed among hand-written bytes has the layout the engine describes.
void PutVolume(Bytes& rx, const Volume& xVolume)
{
    rx.Raw(Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        Orvan_OrientedVolume x = ToVolume(xVolume);
        Orvan_VolumeTriggerData::DescribeVolume(c, x);
    }));
}

// Holds the trigger part alone. The volume, counted, look-at and clock trigger builders begin with
// the same DescribeTrigger call, so these bytes can serve as the start of such a record.
std::vector<u8> TriggerPart(bool bActive, const Blocks& b)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { DescribeTrigger(c, bActive, b); });
}

std::vector<u8> VolumeTriggerBuffer(bool bActive, const Blocks& xBlocks, u32 uMask, u32 uSettings, u32 uTarget,
                                    const std::vector<Volume>& xVolumes)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeVolumeTrigger(c, bActive, xBlocks, uMask, uSettings, uTarget, xVolumes);
    });
}

// The mask is fixed at 0 and the target at 999, so callers cannot choose them. The extra word must
// come after the volume block, which makes this record differ from that of VolumeTriggerBuffer
// even with equal values.
std::vector<u8> ClientVolumeTriggerBuffer(bool bActive, const Blocks& xBlocks, u32 uSettings,
                                          const std::vector<Volume>& xVolumes)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeVolumeTrigger(c, bActive, xBlocks, 0, uSettings, 999, xVolumes);
        Orvan_ServerEntity_ClientVolumeTrigger::DescribeUnreadWord(c);
    });
}

// Starts with the activatable part rather than the trigger part, which is why it takes no Blocks.
// The priority travels in the same block as the volumes.
std::vector<u8> CameraVolumeBuffer(bool bActive, const std::vector<Volume>& xVolumes, i32 iPriority)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeActivatable(c, bActive);
        Orvan_CameraMultiVolume xVolume;
        xVolume.m_axVolumes = ArrayOf<Orvan_OrientedVolume>(xVolumes, ToVolume);
        xVolume.m_iPriority = iPriority;
        xVolume.DescribeBlock(c);
    });
}

std::vector<u8> CountedTriggerBuffer(bool bActive, const Blocks& xBlocks, i32 iCount,
                                     const std::vector<CountEntry>& xEntries)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeTrigger(c, bActive, xBlocks);
        // Entry is filled by position, so the order here must follow the order of its members: id,
        // threshold, block, flags.
        auto axEntries = ArrayOf<Orvan_ServerEntity_CountedTrigger::Entry>(xEntries, [](const CountEntry& e) {
            return Orvan_ServerEntity_CountedTrigger::Entry{e.uId, e.iThreshold, e.uBlock, e.uFlags};
        });
        i32 i = iCount;
        // The trigger block from the same Blocks goes into the counted part as well, in addition
        // to the Blocks handed to DescribeTrigger.
        u16 uTriggerBlock = xBlocks.uTrigger;
        Orvan_ServerEntity_CountedTrigger::DescribePart(c, i, axEntries, uTriggerBlock);
    });
}

// Has no trigger part: the two outcome blocks belong to the logic part itself and are passed to
// DescribePart. The pairs become inputs in the order given.
std::vector<u8> LogicTriggerBuffer(bool bActive, u32 uOperator, u16 uTrueBlock, u16 uFalseBlock, u32 uSettings,
                                   const std::vector<std::pair<u32, u32>>& xInputs)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeActivatable(c, bActive);
        auto axInputs = ArrayOf<Orvan_ServerEntity_LogicTrigger::Input>(
            xInputs, [](const std::pair<u32, u32>& i) { return Orvan_ServerEntity_LogicTrigger::Input{i.first, i.second}; });
        u32 uOp = uOperator, uSet = uSettings;
        u16 uTrue = uTrueBlock, uFalse = uFalseBlock;
        Orvan_ServerEntity_LogicTrigger::DescribePart(c, uOp, uTrue, uFalse, uSet, axInputs);
    });
}

// A single DescribePart call describes the whole record, including the event list, so no
// activatable part is written first and there is no bActive argument.
std::vector<u8> ProxyTriggerBuffer(u32 uSettings, i32 iMemberClassification, const std::vector<u32>& xMembers)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        // Nothing is allocated, so the record carries an empty event list.
        Orvan_RecordArray<Event> axNone;
        auto auMembers = ArrayOf<u32>(xMembers, [](u32 u) { return u; });
        u32 uSet = uSettings;
        i32 iClass = iMemberClassification;
        Orvan_ServerEntity_ProxyTrigger::DescribePart(c, axNone, uSet, iClass, auMembers);
    });
}

// Events keep the order of the vector and are not sorted by time here. A caller who needs them in
// time order must pass them that way.
std::vector<u8> TimelineTriggerBuffer(bool bActive, f32 fStart, const std::vector<TimelineEvent>& xEvents,
                                      u32 uSettings)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeActivatable(c, bActive);
        auto axEvents = ArrayOf<Orvan_ServerEntity_TimelineTrigger::Event>(xEvents, [](const TimelineEvent& e) {
            return Orvan_ServerEntity_TimelineTrigger::Event{e.uId, e.fTime, e.uBlock, e.uFlags};
        });
        f32 fTime = fStart;
        u32 uSet = uSettings;
        Orvan_ServerEntity_TimelineTrigger::DescribePart(c, fTime, axEvents, uSet);
    });
}

std::vector<u8> TemplateBuffer(bool bFlag, const std::vector<std::pair<u32, u16>>& xFirst,
                               const std::vector<std::pair<u32, u16>>& xSecond)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        using Record = Orvan_ServerEntity_Template::Record;
        const auto ToRecord = [](const std::pair<u32, u16>& r) { return Record{r.first, r.second}; };
        // The two tables travel as one array, with xFirst at index 0 and xSecond at index 1;
        // swapping them changes the record.
        Orvan_RecordArray<Record> axTables[2] = {ArrayOf<Record>(xFirst, ToRecord), ArrayOf<Record>(xSecond, ToRecord)};
        Orvan_RecordArray<Event> axNone;
        bool b = bFlag;
        Orvan_ServerEntity_Template::DescribePart(c, b, axTables, axNone);
    });
}

std::vector<u8> SplitterBuffer(bool bActive, u32 uSettings, const std::vector<SplitterOutput>& xOutputs,
                               f32 fMinDelay, f32 fMaxDelay)
{
    using Splitter = Orvan_ServerEntity_SplitterBlock;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeActivatable(c, bActive);
        auto axOutputs = ArrayOf<Splitter::Output>(
            xOutputs, [](const SplitterOutput& o) { return Splitter::Output{o.uBlock, o.uFlags, o.uWeight}; });
        // A timed splitter starts with no firing pending.
        const bool bTimed = !xOutputs.empty() && (uSettings & Splitter::SETTING_DELAYED) &&
                            !(uSettings & Splitter::SETTING_IGNORE_DELAYS);
        Orvan_RecordArray<f32> afPending;
        // The pending list is one float per output for a timed splitter and empty otherwise. Three
        // outputs with SETTING_DELAYED give three entries; adding SETTING_IGNORE_DELAYS or having
        // no outputs gives none.
        afPending.Allocate(bTimed ? axOutputs.Size() : 0);
        // uNext starts at 0 and is not offered to callers.
        u32 uSet = uSettings, uNext = 0;
        f32 fMin = fMinDelay, fMax = fMaxDelay;
        Splitter::DescribePart(c, uSet, axOutputs, afPending, fMin, fMax, uNext);
    });
}

// Taking the box as a reference to an array of six makes the compiler refuse arrays of another
// length, which a plain pointer would let through.
std::vector<u8> DamageVolumeBuffer(const f32 (&afBox)[6], f32 fDamage, u32 uFlags, u32 uTarget, u32 uDamageTypes)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        Orvan_RecordArray<Event> axNone;
        Orvan_Bounding_Box xBox = {afBox[0], afBox[1], afBox[2], afBox[3], afBox[4], afBox[5]};
        f32 f = fDamage;
        u32 uFl = uFlags, uTa = uTarget, uTy = uDamageTypes;
        Orvan_ServerEntity_DamageVolume::DescribePart(c, axNone, xBox, f, uFl, uTa, uTy);
    });
}

std::vector<u8> ConsoleVarBuffer(i32 iType, const std::string& sName, u32 uTrackedEntity, u32 uOptions)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        Orvan_RecordArray<Event> axNone;
        Orvan_ClientEntity_ConsoleVar::Record xTail;
        xTail.iType = iType;
        // strncpy fills the rest of the MAX_NAME_BYTES with zeros after a shorter name, so those
        // bytes are the same on each run. A longer name is cut at that length.
        std::strncpy(xTail.acName, sName.c_str(), Orvan_ClientEntity_ConsoleVar::MAX_NAME_BYTES);
        xTail.uTrackedEntity = uTrackedEntity;
        xTail.uOptions = uOptions;
        Orvan_ServerEntity_ConsoleVar::DescribePart(c, axNone, xTail);
    });
}

std::vector<u8> LookAtTriggerBuffer(bool bActive, const Blocks& xBlocks,
                                    const Orvan_ServerEntity_LookAtTrigger::Block& xBlock)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeTrigger(c, bActive, xBlocks);
        // xBlock is const, so DescribeBlock gets a copy and the caller's block stays unchanged.
        // ClockTriggerBuffer follows the same pattern.
        Orvan_ServerEntity_LookAtTrigger::Block b = xBlock;
        Orvan_ServerEntity_LookAtTrigger::DescribeBlock(c, b);
    });
}

std::vector<u8> ClockTriggerBuffer(bool bActive, const Blocks& xBlocks,
                                   const Orvan_ServerEntity_ClockTrigger::Block& xBlock)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeTrigger(c, bActive, xBlocks);
        Orvan_ServerEntity_ClockTrigger::Block b = xBlock;
        Orvan_ServerEntity_ClockTrigger::DescribeBlock(c, b);
    });
}

std::vector<u8> TeleporterBuffer(const Orvan_ServerEntity_Teleporter::Record& xTeleporter)
{
    // The lambda captures this copy by reference, which holds because r lives until Build has
    // returned.
    Orvan_ServerEntity_Teleporter::Record r = xTeleporter;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Orvan_ServerEntity_Teleporter::DescribeTeleporter(c, r); });
}

std::vector<u8> TeleportDestinationBuffer(const Orvan_ServerEntity_TeleportDestination::Record& xDestination)
{
    Orvan_ServerEntity_TeleportDestination::Record r = xDestination;
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Orvan_ServerEntity_TeleportDestination::DescribeDestination(c, r); });
}

// The version comes first in this record, ahead of the activatable part, whereas HandOfOshanBuffer
// places it after the position.
std::vector<u8> ConveyorBuffer(i32 iVersion, bool bActive, const Orvan_Vector_3& xPosition,
                               const Orvan_Vector_3& xVelocity, const Orvan_Euler_3& xAngles,
                               const std::vector<Volume>& xVolumes)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        i32 v = iVersion;
        c.Version(v);
        // A version other than 0 or 1 leaves a record of the version alone, for example with -1 or
        // 2.
        if (iVersion < 0 || iVersion > 1)
            return;
        DescribeActivatable(c, bActive);
        Orvan_Vector_3 p = xPosition;
        // The position part also takes an orientation, and this is the identity. The conveyor's
        // own angles go into xPart instead.
        Orvan_Matrix_3x3 m(1, 0, 0, 0, 1, 0, 0, 0, 1);
        Orvan_ServerEntity_ActivatableWithPosition::DescribePosition(c, p, m);
        Orvan_ServerEntity_ForceField_Conveyor::Part xPart;
        xPart.xVelocity = xVelocity;
        xPart.xAngles = xAngles;
        xPart.axVolumes = ArrayOf<Orvan_OrientedVolume>(xVolumes, ToVolume);
        // The version is passed along as well, so the layout of the conveyor part can depend on
        // it.
        Orvan_ServerEntity_ForceField_Conveyor::DescribePart(c, iVersion, xPart);
    });
}

std::vector<u8> AttractorControllerBuffer(u32 uStoredWord, const std::vector<u32>& xAttractors)
{
    Orvan_ServerEntity_AttractorController::Record r;
    r.uStoredWord = uStoredWord;
    r.auAttractors = ArrayOf<u32>(xAttractors, [](u32 u) { return u; });
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Orvan_ServerEntity_AttractorController::DescribeController(c, r); });
}
} // namespace LevelLogicWriter

namespace LevelLogicWriter
{
// The version follows the activatable and position parts and decides the tail. Version 0 has none,
// 1 adds the hover height, 2 a byte after it, 3 replaces that byte with the full options word, and
// 4 appends the hand speed.
std::vector<u8> HandOfOshanBuffer(i32 iVersion, bool bActive, const Orvan_Vector_3& xPosition, f32 fHoverHeight,
                                  u32 uOptions, f32 fHandSpeed)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        DescribeActivatable(c, bActive);
        Orvan_Vector_3 p = xPosition;
        Orvan_Matrix_3x3 m(1, 0, 0, 0, 1, 0, 0, 0, 1);
        Orvan_ServerEntity_ActivatableWithPosition::DescribePosition(c, p, m);
        i32 v = iVersion;
        c.I32(v);
        // Versions outside 0 to 4 stop here, so the record still has its activatable part,
        // position and version.
        if (iVersion < 0 || iVersion > 4)
            return;
        f32 fHover = fHoverHeight, fSpeed = fHandSpeed;
        u32 uWord = uOptions;
        if (iVersion >= 1)
            c.F32(fHover);
        if (iVersion == 2)
        {
            // Version 2 keeps only the top bit of the options: 0x80000005 is written as 1 here,
            // while version 3 writes the whole word.
            u8 ucByte = (uOptions & 0x80000000u) ? 1 : 0;
            c.U8(ucByte);
        }
        if (iVersion >= 3)
            c.U32(uWord);
        if (iVersion >= 4)
            c.F32(fSpeed);
    });
}

// The fields build up by version: each step keeps the earlier ones and adds its own behind them.
// Version 6 adds nothing, so its record differs from version 5 only in the version number.
std::vector<u8> SnapToPointBuffer(const SnapToPoint& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        i32 v = x.iVersion;
        c.I32(v);
        // An unsupported version gives a record of that number alone, without position or
        // orientation.
        if (v < 0 || v > 7)
            return;
        Orvan_Vector_3 p = x.xPosition;
        Orvan_Matrix_3x3 m = x.xOrientation;
        c.Vector(p).Matrix(m);
        if (v >= 1)
        {
            // -1 means the real size. Another value is written instead, but the loop still writes
            // the whole vector: a count of 5 with three accepted entries gives 5 followed by three
            // words.
            i32 n = x.iAcceptedCount != -1 ? x.iAcceptedCount : static_cast<i32>(x.xAccepted.size());
            c.I32(n);
            for (u32 u : x.xAccepted)
                c.U32(u);
        }
        if (v >= 2)
        {
            f32 r = x.fRadius;
            c.F32(r);
        }
        if (v >= 3)
        {
            Orvan_RecordArray<Event> axEvents =
                ArrayOf<Event>(x.xEvents, [](const std::pair<u16, u16>& e) { return Event{e.first, e.second}; });
            // The server part with the events sits in the middle of this record, after the radius,
            // and is missing below version 3.
            Orvan_Entity_Server::DescribeServerPart(c, axEvents);
        }
        if (v >= 4)
        {
            u32 f = x.uFlags;
            c.U32(f);
        }
        if (v >= 5)
        {
            // The volume count can be overridden in the same way as the accepted count, again
            // without changing how many volumes are written.
            i32 n = x.iVolumeCount != -1 ? x.iVolumeCount : static_cast<i32>(x.xVolumes.size());
            c.I32(n);
            for (const Volume& rxVolume : x.xVolumes)
            {
                Orvan_OrientedVolume o = ToVolume(rxVolume);
                // Each volume is written straight through the codec, box first and then rotation,
                // with nothing between one volume and the next.
                c.Box(o.m_xBox).Quat(o.m_xRotation);
            }
        }
        if (v >= 7)
        {
            u32 s = x.uSnappedObject;
            c.U32(s);
        }
    });
}
} // namespace LevelLogicWriter
