#pragma once
// The server half of a placed particle effect: whether the effect runs and
// since when. It tells its client halves, which run the effect itself, and
// saves itself; it never updates.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/particles/Orvan_PFX_Volume.h"

class Orvan_RecordCodec;

// The record both halves read (the client half skips the server part).
struct Orvan_PFX_EffectEntityRecord
{
    static constexpr i32 NEWEST_VERSION = 9;
    static constexpr u32 FLAG_ACTIVE = 0x80000000u;
    static constexpr u32 FLAG_IGNORE_MODULE_LINKING = 0x40000000u;
    static constexpr u32 FLAG_SKYBOX = 0x20000000u;
    static constexpr u32 FLAG_WATER_DISTORTER = 0x10000000u;

    i32 iVersion = NEWEST_VERSION;
    Orvan_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 xOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    u32 uTemplateHash = 0;
    Orvan_Vector_3 xPlanePoint{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 xPlaneNormal{0.0f, 0.0f, 0.0f};
    f32 fElapsed = 0.0f;
    f32 fRepeatDelayMin = 0.0f;
    f32 fRepeatDelayMax = 0.0f;
    u32 uFlags = 0;
    Orvan_PFX_Volume xVolume;

    // Versions 7 to 9 carry the fields; 9 and above the server part, which
    // pxEvents receives (null: skipped). Other versions leave the defaults.
    void Describe(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Orvan_Entity_Server::Event>* paxEvents);
    bool HasFields() const { return iVersion >= 7 && iVersion <= 9; }
};

class Orvan_ServerEntity_PFX_Effect : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 33;
    static constexpr u16 MSG_ACTIVATE = 3;
    static constexpr u16 MSG_DEACTIVATE = 4;
    static constexpr u16 MSG_STARTED = 0x7F;

    explicit Orvan_ServerEntity_PFX_Effect(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }
    // Version 9 with the time since activation; reading tells the client
    // halves whether the effect runs (and for how long it has).
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void MakeClientUpdateMessage() override {}

    bool IsActive() const { return (m_uFlags & Orvan_PFX_EffectEntityRecord::FLAG_ACTIVE) != 0; }
    u32 GetTemplateHash() const { return m_uTemplateHash; }
    f32 GetActivationTime() const { return m_fActivationTime; }

private:
    void SendState() const;

    u32 m_uTemplateHash = 0;
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Orvan_Vector_3 m_xPlanePoint{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xPlaneNormal{0.0f, 0.0f, 0.0f};
    Orvan_PFX_Volume m_xVolume;
    f32 m_fRepeatDelayMin = 0.0f;
    f32 m_fRepeatDelayMax = 0.0f;
    f32 m_fActivationTime = 0.0f;
    u32 m_uFlags = 0;
};
