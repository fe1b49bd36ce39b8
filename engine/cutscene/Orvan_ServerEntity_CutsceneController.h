#pragma once
// The server half of a cutscene controller: the level entity that names one
// cutscene and starts, stops and steers it. It keeps the playing flag, the
// time and the event condition mask, and is saved with the level's state;
// its client half plays the cutscene.
#include "engine/core/Orvan_String.h"
#include "engine/entity/Orvan_Entity_Server.h"

class Orvan_Cutscene;
class Orvan_RecordCodec;

class Orvan_ServerEntity_CutsceneController : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 3;
    static constexpr i32 CHUNK_VERSION = 7;
    enum : u32
    {
        FLAG_START_CHECK = 0x80000000,
        FLAG_DISABLED = 0x40000000,
        FLAG_OLD_LEVEL = 0x20000000,
        FLAG_PLAYING = 0x10000000,
        FLAG_RESUME = 0x08000000,
        FLAG_MESSAGES_ONLY = 0x04000000,
        FLAG_UNUSED_START = 0x02000000,
    };
    enum : u16
    {
        MSG_ACTIVATE = 3,
        MSG_DEACTIVATE = 4,
        MSG_ACTIVATE_AT_TIME = 19,
        MSG_SET_MASK_BIT = 22,
        MSG_CLEAR_MASK_BIT = 23,
        MSG_CAMERA = 84,
        MSG_PLAY_WITH_PROFILING = 98,
        MSG_START_WITH_PROFILING = 99,
        MSG_START = 100,
        MSG_MASK = 102,
    };

    explicit Orvan_ServerEntity_CutsceneController(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }
    // Version, the server part (version 7 and up), the cutscene's name, the
    // flags (version 1 and up), the time (4 and up) and the mask (6 and up;
    // version 5 holds a word that is dropped).
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    void Activate(bool bAutomatic, float fTime);
    void UpdatePlayingFlag();

    Orvan_Cutscene* GetCutscene() const;
    u32 GetFlags() const { return m_uFlags; }
    u32 GetMask() const { return m_uMask; }
    float GetTime() const { return m_fTime; }
    bool IsPlaying() const { return (m_uFlags & FLAG_PLAYING) != 0; }

private:
    void SendToClients(u16 uType, const void* pPayload, u32 uBytes) const;

    Orvan_String m_xCutsceneName;
    u32 m_uFlags = FLAG_START_CHECK;
    u32 m_uMask = 0xFFFFFFFF;
    float m_fTime = 0.0f;
};
