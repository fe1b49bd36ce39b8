#pragma once
// Camera volumes and players for the camera tests: volume records written
// through the classes' own descriptions, a level with a player to follow.
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_CameraVolumeData.h"
#include "game/core/Dosk_ClientEntity_CameraVolume.h"
#include "game/core/Dosk_GameCamera.h"
#include "tests/game/core/GameLevelFixture.h"
#include "tools/LevelLogicWriter.h"

#include <vector>

// A box from (x0, y0, z0) to (x1, y1, z1).
inline LevelLogicWriter::Volume Box(f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1)
{
    LevelLogicWriter::Volume v;
    const f32 af[6] = {x0, x1, y0, y1, z0, z1};
    for (int i = 0; i < 6; ++i)
        v.afBox[i] = af[i];
    return v;
}

// The data block alone.
inline std::vector<u8> CameraDataBlock(const Dosk_CameraVolumeData& xData)
{
    Dosk_CameraVolumeData x = xData;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { x.DescribeBlock(c); });
}

// A whole camera volume record: the engine's part, then the data.
inline std::vector<u8> GameCameraVolumeBuffer(const std::vector<LevelLogicWriter::Volume>& xBoxes, i32 iPriority,
                                              const Dosk_CameraVolumeData& xData)
{
    std::vector<u8> x = LevelLogicWriter::CameraVolumeBuffer(true, xBoxes, iPriority);
    const std::vector<u8> xBlock = CameraDataBlock(xData);
    x.insert(x.end(), xBlock.begin(), xBlock.end());
    return x;
}

inline Dosk_ClientEntity_CameraVolume* MakeCameraVolume(u32 uGUID, const std::vector<LevelLogicWriter::Volume>& xBoxes,
                                                        i32 iPriority, const Dosk_CameraVolumeData& xData)
{
    const std::vector<u8> x = GameCameraVolumeBuffer(xBoxes, iPriority, xData);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
    return Orvan_EntityRecord::Create<Dosk_ClientEntity_CameraVolume>(uGUID, xReader);
}

inline Dosk_CameraVolumeData CameraData(i32 iType, u32 uFlags = 0)
{
    Dosk_CameraVolumeData x;
    x.m_xShared.iType = iType;
    x.m_xShared.uFlags = uFlags;
    return x;
}

// A client player with no controls of its own: tests set its pose and look
// input.
class CameraTestPlayer : public Dosk_ClientEntity_Player
{
public:
    void UpdateCommandData() override {}
    void SetCharacterType(u32 uType) { m_eCharacterType = uType; }
};

inline Dosk_ClientEntity_Player* MakeTestPlayer(u32 uGUID)
{
    Orvan_Entity_System::NextClientGuid = uGUID;
    return new CameraTestPlayer();
}

// A level with one client player, 2000, the first local player's, at the origin.
class CameraLevel : public GameLevel
{
protected:
    void SetUp() override
    {
        GameLevel::SetUp();
        EnterLevel("envs\\empty.vela");
        m_pxPlayer = MakeTestPlayer(2000);
        m_pxPlayer->SetOwnerGuid(1000);
    }
    Dosk_GameCamera& Camera() { return *m_pxPlayer->GetGameCamera(); }
    // One frame of game time dt: the player's camera updates.
    void Frame(f32 fSeconds = 1.0f / 60.0f)
    {
        Orvan_Timers::s_fGameTime = fSeconds;
        Orvan_Timers::s_fLocalScaledTime += fSeconds;
        m_pxPlayer->UpdateCamera();
    }

    Dosk_ClientEntity_Player* m_pxPlayer = nullptr;
};
