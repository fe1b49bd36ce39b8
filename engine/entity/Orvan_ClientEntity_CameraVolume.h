#pragma once
// Camera volumes: regions of the level in which the game camera takes a
// mode. The client half holds the boxes, a priority and an owner; the game
// camera asks FindVolume which volume a point is in.
#include "engine/core/Orvan_RecordArray.h"
#include "engine/entity/Orvan_ClientEntity_Activatable.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/physics/Orvan_OrientedVolume.h"

class Orvan_CameraMultiVolume
{
public:
    static constexpr u32 CHUNK_VERSION = 2;
    static constexpr i32 DEFAULT_PRIORITY = 50;

    // The block: version, then for versions 1 and 2 the volume count (a
    // negative one is none), the volumes and, in version 2, the priority.
    // Other versions are the version word alone. A block cut short changes
    // nothing.
    void DescribeBlock(Orvan_RecordCodec& rxRecord);

    // No boxes: every point.
    bool Contains(const Orvan_Vector_3& xPoint) const;
    i32 GetVolumeCount() const { return static_cast<i32>(m_axVolumes.Size()); }

    Orvan_RecordArray<Orvan_OrientedVolume> m_axVolumes;
    i32 m_iPriority = DEFAULT_PRIORITY;
};

class Orvan_ClientEntity_CameraVolume : public Orvan_ClientEntity_Activatable
{
public:
    static constexpr u16 CLASS_ID = 51;

    explicit Orvan_ClientEntity_CameraVolume(unsigned int uGUID);
    ~Orvan_ClientEntity_CameraVolume() override;

    // The client activatable part, then the volume block.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // The volume block alone, as its server half writes it.
    void DescribeVolumeBlock(Orvan_RecordCodec& rxRecord) { m_xVolume.DescribeBlock(rxRecord); }

    // 3 and 4 switch the flag; nothing else is taken.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override {}
    virtual void SetOwnerGuid(unsigned int uGUID) { m_uOwnerGUID = uGUID; }
    virtual unsigned int GetOwnerGuid() { return m_uOwnerGUID; }
    // True, raising the best priority, when the point is in this volume and
    // it outranks the best so far for the owner asked for.
    virtual bool CheckVolume(const Orvan_Vector_3& xPoint, int& riBestPriority, unsigned int uOwnerGUID) const;

    static Orvan_ClientEntity_CameraVolume* FindVolume(const Orvan_Vector_3& xPoint, unsigned int uPreferredGUID,
                                                       unsigned int uOwnerGUID);

    const Orvan_CameraMultiVolume& GetMultiVolume() const { return m_xVolume; }

    static Orvan_Hashed_List<Orvan_ClientEntity_CameraVolume> s_xList;

protected:
    Orvan_CameraMultiVolume m_xVolume;
    u32 m_uOwnerGUID = NO_GUID;
};
