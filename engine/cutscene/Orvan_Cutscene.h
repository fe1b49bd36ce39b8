#pragma once
// One loaded cutscene: a clock from 0 to an end time, actors on tracks, timed
// events, an optional streamed soundtrack the clock waits for, a subtitle
// slot, the game camera through camera actors, widescreen bars, and a block of
// static messages sent when it ends. Started, advanced, drawn and stopped by
// its controller entity.
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"

#include <vector>

class Orvan_Chunk_Header;
class Orvan_Chunk_Stream;
class Orvan_Cutscene_Actor;
class Orvan_Cutscene_Actor_Camera;
class Orvan_Cutscene_Event;

// A table of names by index; entries without a name are null strings.
struct Orvan_Cutscene_StringTable
{
    static constexpr i32 INITIAL_CAPACITY = 8;
    // The highest index a record may name: far beyond any cutscene's needs.
    static constexpr i32 MAX_TOP_INDEX = 4095;

    Orvan_Cutscene_StringTable() : axEntries(INITIAL_CAPACITY) {}

    // The entry at i; an index outside the table reads entry 0.
    const Orvan_String& Get(i32 i) const { return axEntries[i >= 0 && i < Capacity() ? i : 0]; }
    i32 Capacity() const { return static_cast<i32>(axEntries.size()); }
    // The highest index holding a text, -1 when none does.
    i32 TopIndex() const;
    // Frees the entry at i when it is in use.
    void Release(i32 i)
    {
        if (i < 0 || i >= Capacity() || !axEntries[static_cast<size_t>(i)].GetText())
            return;
        axEntries[static_cast<size_t>(i)] = Orvan_String();
        --iInUse;
    }

    i32 iInUse = 0;
    std::vector<Orvan_String> axEntries;
};

class Orvan_Cutscene
{
public:
    enum
    {
        FLAG_END_AT_LAST_TRACK = 0x1,
        FLAG_LOOP = 0x2,
        FLAG_WIDESCREEN = 0x4,
        FLAG_AUTO_START = 0x8,
        FLAG_NO_MODULE_CULLING = 0x10,
        FLAG_SKIPPABLE = 0x200,
        FLAG_KEEP_MUSIC = 0x800,
        FLAG_END_FROM_SOUNDTRACK = 0x1000,
        FLAG_GAME_HALT_AND_HIDE_AI = 0x100000,
        FLAG_GAME_HALT_AI = 0x200000,
    };
    static constexpr u32 DEFAULT_FLAGS = 0x204;
    static constexpr u16 NO_MESSAGE_BLOCK = 0xFFFF;
    static constexpr u32 CUTSCENE_TEXT_PAGE = 0x25C2AF8A;
    static constexpr u32 CUTSCENES_CHANNEL = 0x92934229;
    // The record layout the writers produce.
    static constexpr u32 WRITER_VERSION = 16;
    // The most actors or events a record may announce.
    static constexpr u32 MAX_COUNT = 65536;

    enum
    {
        MODEL_NAMES,
        MODEL_FILES,
        ANIMATION_NAMES,
        ANIMATION_FILES,
        TABLE_COUNT
    };

    explicit Orvan_Cutscene(const Orvan_String& xName);
    virtual ~Orvan_Cutscene();
    Orvan_Cutscene(const Orvan_Cutscene&) = delete;
    Orvan_Cutscene& operator=(const Orvan_Cutscene&) = delete;

    virtual void PreDestructionCleanup();
    virtual void Initialise();
    virtual void Finish();
    virtual void SkipToEndOfCutscene();
    virtual float GetVolume() const { return 1.0f; }
    virtual void PerformEndOfCutsceneTasks();
    virtual void Update(float fDeltaTime);
    virtual void Render();
    virtual void RenderShadows();
    virtual void RenderSubtitle(const Orvan_WChar* pszText, float fAlpha) const;
    virtual bool ShouldRenderWidescreenBars() const;
    virtual bool IsAllowedToPlay() const { return true; }
    virtual bool ShouldUseSoundTrack() const { return m_bHasSoundTrack; }
    virtual int GetCutsceneType() const { return 0; }
    virtual void SetProfiling(bool bOn);
    // Reads the record behind the header; false (and a console line) when it
    // is cut short or holds counts or times that cannot be used.
    virtual bool LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody);
    virtual void SaveToChunk(char*& rpcBuffer);
    // The whole chunk's size, its header included.
    static constexpr u32 CHUNK_HEADER_BYTES = 36;
    virtual u32 GetChunkSize();
    virtual void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;
    virtual void LocaliseSoundName(const char* pszName, char* pszOut, unsigned int uSize) const;
    virtual bool CutsceneSoundTrackIsExclusive() const { return true; }

    // A new cutscene of the type: the game's hook first, then the engine's
    // own class for type 0; null otherwise.
    static Orvan_Cutscene* AllocateCutscene(int iType, const Orvan_String& xName);
    static Orvan_Cutscene* (*Project_AllocateCutscene)(int iType, const Orvan_String& xName);
    static float Project_GetDefaultInitialFOV() { return 1.3089969f; }

    void AdvanceToTime(float fTime);
    void SetSubtitle(unsigned int uTextID, float fEnd);
    void RenderSubtitles();
    bool ControlsCamera() const;
    bool WouldCutsceneBePlayingAtThisTime(float fTime) const;
    void SendAllMessages();
    Orvan_Cutscene_Actor* FindCutsceneActor(unsigned int uGUID) const;
    Orvan_Cutscene_Actor* GetActorByName(const char* pszName) const;
    bool SetActiveCamera(Orvan_Cutscene_Actor* pxCamera);
    bool SetActiveCameraByHash(unsigned int uHash);
    void SetCutsceneEndTimeFromRealTimeDuration(float fDuration);
    // The subtitle's alpha at the current time: fades in and out over 0.25 s.
    float GetSubtitleAlpha() const;

    const Orvan_String& GetName() const { return m_xName; }
    u32 GetNameHash() const { return m_uNameHash; }
    bool IsPlaying() const { return m_bPlaying; }
    bool IsJumpingForward() const { return m_bJumpingForward; }
    float GetCurrentTime() const { return m_fCurrentTime; }
    float GetStartTime() const { return m_fStartTime; }
    float GetEndTime() const { return m_fEndTime; }
    u32 GetFlags() const { return m_uFlags; }
    u32 GetEventConditionMask() const { return m_uEventConditionMask; }
    void SetEventConditionMask(u32 uMask) { m_uEventConditionMask = uMask; }
    unsigned int GetSubtitle() const { return m_uSubtitle; }
    float GetSubtitleEnd() const { return m_fSubtitleEnd; }
    Orvan_Cutscene_Actor_Camera* GetActiveCamera() const { return m_pxActiveCamera; }
    u16 GetMessageBlock() const { return m_uMessageBlock; }
    int GetSoundTrackHandle() const { return m_iSoundTrack; }

    int GetActorCount() const { return static_cast<int>(m_apxActors.size()); }
    // The first actor with the name, ignoring case; null for an empty name.
    Orvan_Cutscene_Actor* FindActorByName(const Orvan_String& xName) const;
    Orvan_Cutscene_Actor* GetActor(int i) const { return m_apxActors[i]; }
    int GetEventCount() const { return static_cast<int>(m_apxEvents.size()); }
    Orvan_Cutscene_Event* GetEvent(int i) const { return m_apxEvents[i]; }
    const Orvan_Cutscene_StringTable& GetTable(int i) const { return m_axTables[i]; }

    // The chunk readers fill the arrays by slot; false when the slot is
    // outside the announced count or taken.
    bool SetActor(u32 uIndex, Orvan_Cutscene_Actor* pxActor);
    bool SetEvent(u32 uIndex, Orvan_Cutscene_Event* pxEvent);
    // True when every announced actor and all its tracks were read.
    bool IsComplete() const;

    // Fields the tools set when they build a cutscene to write.
    Orvan_String m_xFolder;
    Orvan_String m_xSoundTrack;
    float m_fVolume = 1.0f;
    float m_fStartTime = 0.0f;
    float m_fEndTime = 0.0f;
    u32 m_uFlags = DEFAULT_FLAGS;
    u16 m_uMessageBlock = NO_MESSAGE_BLOCK;
    bool m_bHasSoundTrack = false;
    float m_afValues[3] = {};
    Orvan_Cutscene_StringTable m_axTables[TABLE_COUNT];

protected:
    struct Profile
    {
        bool bEnabled = false;
        u32 uTrianglesTotal = 0;
        u32 uTrianglesMax = 0;
        float fLowestFrameRate = 1.0e30f;
        float fFrameRateSum = 0.0f;
        u32 uFrameCount = 0;
    };

    void StartSoundTrack();
    float SoundTrackVolume() const;

    Orvan_String m_xName;
    u32 m_uNameHash;
    std::vector<Orvan_Cutscene_Actor*> m_apxActors;
    std::vector<Orvan_Cutscene_Event*> m_apxEvents;
    int m_iSoundTrack = -1;
    bool m_bPlaying = false;
    float m_fCurrentTime = 0.0f;
    bool m_bUpdatedOnce = false;
    unsigned int m_uSubtitle = 0;
    float m_fSubtitleStart = 0.0f;
    float m_fSubtitleEnd = 0.0f;
    bool m_bSoundTrackWaiting = false;
    bool m_bJumpingForward = false;
    u32 m_uEventConditionMask = 0xFFFFFFFF;
    Orvan_Cutscene_Actor_Camera* m_pxActiveCamera = nullptr;
    Profile* m_pxProfile = nullptr;
    mutable int m_iCameraActorCount = -1;
    float m_fSoundTrackVolume = 1.0f;
};
