#pragma once
// The client half of the game's camera volume: the engine's volume with the
// camera it asks for. A volume that looks at an entity of its own counts
// only while that entity exists.
#include "engine/entity/Orvan_ClientEntity_CameraVolume.h"
#include "game/core/Dosk_CameraVolumeData.h"

class Dosk_ClientEntity_CameraVolume : public Orvan_ClientEntity_CameraVolume
{
public:
    static constexpr u16 CLASS_ID = 51;

    explicit Dosk_ClientEntity_CameraVolume(unsigned int uGUID) : Orvan_ClientEntity_CameraVolume(uGUID) {}

    // The engine's part, then the camera data.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool CheckVolume(const Orvan_Vector_3& xPoint, int& riBestPriority, unsigned int uOwnerGUID) const override;

    const Dosk_CameraVolumeData& GetProperty() const { return m_xData; }
    void SetProperty(const Dosk_CameraVolumeData& xData) { m_xData = xData; }

    // The live game camera volume of that GUID; null for 999.
    static Dosk_ClientEntity_CameraVolume* FindEntity(unsigned int uGUID);

private:
    Dosk_CameraVolumeData m_xData;
};
