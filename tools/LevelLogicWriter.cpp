#include "tools/LevelLogicWriter.h"
#include "tools/BigEndianBytes.h"

#include "tools/EntityChunkWriter.h"


namespace LevelLogicWriter
{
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

Bytes& Bytes::Raw(const std::vector<u8>& x)
{
    m_x.insert(m_x.end(), x.begin(), x.end());
    return *this;
}

void PutVolume(Bytes& rx, const Volume& xVolume)
{
    for (f32 f : xVolume.afBox)
        rx.F32(f);
    for (f32 f : xVolume.afQuat)
        rx.F32(f);
}

std::vector<u8> TriggerPart(bool bActive, const Blocks& b)
{
    return EntityChunkWriter::TriggerBuffer(bActive, b.uActivation, b.uDeactivation, b.uTrigger, b.uDestruction,
                                            b.uUnTrigger);
}

std::vector<u8> VolumeTriggerBuffer(bool bActive, const Blocks& xBlocks, u32 uMask, u32 uSettings, u32 uTarget,
                                    const std::vector<Volume>& xVolumes)
{
    Bytes x(TriggerPart(bActive, xBlocks));
    x.U32(4).U32(uMask).U32(uSettings).U32(uTarget).U32(static_cast<u32>(xVolumes.size()));
    for (const Volume& v : xVolumes)
        PutVolume(x, v);
    return x.Get();
}

std::vector<u8> ClientVolumeTriggerBuffer(bool bActive, const Blocks& xBlocks, u32 uSettings,
                                          const std::vector<Volume>& xVolumes)
{
    return Bytes(VolumeTriggerBuffer(bActive, xBlocks, 0, uSettings, 999, xVolumes)).U32(0).Get();
}

std::vector<u8> CameraVolumeBuffer(bool bActive, const std::vector<Volume>& xVolumes, i32 iPriority)
{
    Bytes x(EntityChunkWriter::ActivatablePart(bActive));
    x.U32(2).U32(static_cast<u32>(xVolumes.size()));
    for (const Volume& v : xVolumes)
        PutVolume(x, v);
    return x.I32(iPriority).Get();
}

std::vector<u8> CountedTriggerBuffer(bool bActive, const Blocks& xBlocks, i32 iCount,
                                     const std::vector<CountEntry>& xEntries)
{
    Bytes x(TriggerPart(bActive, xBlocks));
    x.U32(2).I32(iCount).U32(static_cast<u32>(xEntries.size()));
    for (const CountEntry& e : xEntries)
        x.U32(e.uId).I32(e.iThreshold).U16(e.uBlock).U16(e.uFlags);
    return x.U32(0).Get();
}

std::vector<u8> LogicTriggerBuffer(bool bActive, u32 uOperator, u16 uTrueBlock, u16 uFalseBlock, u32 uSettings,
                                   const std::vector<std::pair<u32, u32>>& xInputs)
{
    Bytes x(EntityChunkWriter::ActivatablePart(bActive));
    x.I32(2).U32(uOperator).U32(static_cast<u32>(xInputs.size())).U16(uTrueBlock).U16(uFalseBlock).U32(uSettings);
    for (const auto& i : xInputs)
        x.U32(i.first).U32(i.second);
    return x.I32(0).Get();
}

std::vector<u8> ProxyTriggerBuffer(u32 uSettings, i32 iMemberClassification, const std::vector<u32>& xMembers)
{
    Bytes x;
    x.I32(1).U32(0).U32(0).U32(uSettings).I32(iMemberClassification).U32(static_cast<u32>(xMembers.size()));
    for (u32 u : xMembers)
        x.U32(u);
    return x.Get();
}

std::vector<u8> TimelineTriggerBuffer(bool bActive, f32 fStart, const std::vector<TimelineEvent>& xEvents,
                                      u32 uSettings)
{
    Bytes x(EntityChunkWriter::ActivatablePart(bActive));
    x.U32(1).F32(fStart).U32(static_cast<u32>(xEvents.size()));
    for (const TimelineEvent& e : xEvents)
        x.U32(e.uId).F32(e.fTime).U16(e.uBlock).U16(e.uFlags);
    return x.U32(uSettings).U32(0).Get();
}

std::vector<u8> TemplateBuffer(bool bFlag, const std::vector<std::pair<u32, u16>>& xFirst,
                               const std::vector<std::pair<u32, u16>>& xSecond)
{
    Bytes x;
    x.U32(7).U32(bFlag ? 1 : 0);
    for (const auto* pxTable : {&xFirst, &xSecond})
    {
        x.U32(static_cast<u32>(pxTable->size()));
        for (const auto& r : *pxTable)
            x.U32(r.first).U16(r.second).U16(0);
    }
    return x.U32(0).U32(0).U32(0).Get();
}

std::vector<u8> SplitterBuffer(bool bActive, u32 uSettings, const std::vector<SplitterOutput>& xOutputs,
                               f32 fMinDelay, f32 fMaxDelay)
{
    const bool bTimed = !xOutputs.empty() && (uSettings & 0x4) && !(uSettings & 0x100);
    Bytes x(EntityChunkWriter::ActivatablePart(bActive));
    x.U32(6).U32(uSettings).U32(static_cast<u32>(xOutputs.size()));
    for (const SplitterOutput& o : xOutputs)
    {
        x.U16(o.uBlock).U16(o.uFlags).U32(o.uWeight);
        if (bTimed)
            x.F32(0.0f);
    }
    return x.F32(fMinDelay).F32(fMaxDelay).U32(0).U32(0).Get();
}

std::vector<u8> DamageVolumeBuffer(const f32 (&afBox)[6], f32 fDamage, u32 uFlags, u32 uTarget, u32 uDamageTypes)
{
    Bytes x;
    x.U32(4).U32(0).U32(0);
    for (f32 f : afBox)
        x.F32(f);
    return x.F32(fDamage).U32(uFlags).U32(uTarget).U32(uDamageTypes).Get();
}

std::vector<u8> ConsoleVarBuffer(i32 iType, const std::string& sName, u32 uTrackedEntity, u32 uOptions)
{
    Bytes x;
    x.I32(1).U32(0).U32(0).I32(iType);
    const u32 uLength = sName.empty() ? 0 : static_cast<u32>(sName.size()) + 1;
    x.U32(uLength);
    std::vector<u8> xName(sName.begin(), sName.end());
    if (uLength)
        xName.push_back(0);
    while (xName.size() % 4)
        xName.push_back(0);
    return x.Raw(xName).U32(uTrackedEntity).U32(uOptions).Get();
}
} // namespace LevelLogicWriter
