#pragma once
// Interactive music: a level's tracks cut into segments (an intro, main
// states 4, 7 and 10, a transition for each ordered pair of them and an
// ending for each), each with streamed files of which one is picked at
// random whenever the segment starts. Requests become a queue of up to eight
// segments that follow one another, each starting on the next bar of the
// main state that plays or at the end of the segment that plays, crossfaded
// through the music player.
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;
class Orvan_Chunk_Stream;
class Orvan_ProtoSaveBlock;

typedef i32 Orvan_MetaMusicState;
typedef i32 Orvan_MetaMusic_TrackIndex;

struct Orvan_MetaMusic_File
{
    Orvan_String m_xName;
    f32 m_fLevel = 1.0f;
};

struct Orvan_MetaMusic_Segment
{
    i32 m_iFirstFile = 0;
    i32 m_iFileCount = 0;
    f32 m_fFadeIn = 0.0f;
    f32 m_fFadeOut = 0.0f;
};

class Orvan_MetaMusic
{
public:
    static constexpr int NUM_STATES = 13;
    static constexpr u32 FLAG_CYCLE_FILES = 0x10000000;

    Orvan_MetaMusic() = default;
    ~Orvan_MetaMusic() { delete[] m_pxFiles; }
    Orvan_MetaMusic(const Orvan_MetaMusic&) = delete;
    Orvan_MetaMusic& operator=(const Orvan_MetaMusic&) = delete;

    // The state's segment when it has files that lie inside the file array.
    const Orvan_MetaMusic_Segment* GetSegment(Orvan_MetaMusicState eState) const;
    bool HasFiles(Orvan_MetaMusicState eState) const { return GetSegment(eState) != nullptr; }
    // Beats per minute and per bar of a main state (0.0 for any other).
    void GetTempo(Orvan_MetaMusicState eState, f32& rfTempo, f32& rfBeats) const;

    Orvan_String m_xName;
    u32 m_uHash = 0;
    f32 m_fIdleTimeout = 0.0f;
    f32 m_afTempo[3] = {};
    f32 m_afBeatsPerBar[3] = {};
    f32 m_fLevel = 1.0f;
    Orvan_MetaMusic_Segment m_axSegments[NUM_STATES];
    i32 m_iFileCount = 0;
    Orvan_MetaMusic_File* m_pxFiles = nullptr;
    i32 m_iDefaultState = 4;
    u32 m_uFlags = 0;
};

class Orvan_MetaMusic_Handler
{
public:
    Orvan_MetaMusic_Handler() = default;
    ~Orvan_MetaMusic_Handler() { Initialise(0); }
    Orvan_MetaMusic_Handler(const Orvan_MetaMusic_Handler&) = delete;
    Orvan_MetaMusic_Handler& operator=(const Orvan_MetaMusic_Handler&) = delete;

    // Frees the old table and makes iCount empty tracks.
    Orvan_MetaMusic* Initialise(int iCount);
    // Null for an index outside the table.
    const Orvan_MetaMusic* GetTrack(Orvan_MetaMusic_TrackIndex iIndex) const;
    // The first track with the hash, -1 for none.
    Orvan_MetaMusic_TrackIndex FindTrack(u32 uHash) const;
    i32 GetTrackCount() const { return m_iTrackCount; }

    // The checkpoint record: 0, the state, the track.
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);

    i32 m_iTrackCount = 0;
    Orvan_MetaMusic* m_pxTracks = nullptr;
};

struct Orvan_MetaMusic_QueueEntry
{
    Orvan_MetaMusic_TrackIndex m_iTrack = -1;
    Orvan_MetaMusicState m_eState = -1;
    bool m_bBarSynchronised = false;
};

class Orvan_MetaMusic_System
{
public:
    enum : i32
    {
        STATE_NONE = -1,
        STATE_INTRO = 0,
        STATE_MAIN_A = 4,
        STATE_MAIN_B = 7,
        STATE_MAIN_C = 10,
    };
    enum : u16
    {
        MSG_TRACK_REQUEST = 115,
        MSG_STATE_REQUEST = 116,
        MSG_RESUME_REQUEST = 117,
    };
    static constexpr int QUEUE_SIZE = 8;
    static constexpr f32 BAR_TOLERANCE = 0.05f;

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update();
    static void PlayTrack(unsigned int uHash, bool bImmediate);
    static void PlayTrackByIndex(const Orvan_MetaMusic_TrackIndex& riIndex, bool bImmediate);
    static void StopTrack(bool bImmediate);
    static void ChangeState(Orvan_MetaMusicState eState);
    static void Pause(bool bImmediate);
    static void PauseAndReleaseSound(bool bImmediate);
    static void Unpause();
    static void HandleMessage(const Orvan_Message* pxMessage);

    // The state tables.
    static bool IsMainState(Orvan_MetaMusicState eState);
    static bool IsTransition(Orvan_MetaMusicState eState);
    static bool IsEnding(Orvan_MetaMusicState eState);
    static int GetEndingIndex(Orvan_MetaMusicState eState);
    static Orvan_MetaMusicState GetLeadsTo(Orvan_MetaMusicState eState);
    static Orvan_MetaMusicState GetTransitionState(Orvan_MetaMusicState eFrom, Orvan_MetaMusicState eTo);
    static f32 GetFadeTime(Orvan_MetaMusic_TrackIndex iFromTrack, Orvan_MetaMusicState eFromState,
                           Orvan_MetaMusic_TrackIndex iToTrack, Orvan_MetaMusicState eToState, bool bBarSynchronised);
    static void PlayNextInQueue();

    // Queue entry i from the head.
    static Orvan_MetaMusic_QueueEntry& QueueEntry(int i);
    static bool PushBack(const Orvan_MetaMusic_QueueEntry& rxEntry);
    static bool PushFront(const Orvan_MetaMusic_QueueEntry& rxEntry);
    static Orvan_MetaMusic_QueueEntry PopFront();
    static void Truncate(int iLength);

    static Orvan_MetaMusic_Handler s_xHandler;
    static Orvan_MetaMusic_QueueEntry s_axQueue[QUEUE_SIZE];
    static i32 s_iQueuePosition;
    static i32 s_iQueueLength;
    static Orvan_MetaMusic_TrackIndex s_xCurrentTrack;
    static Orvan_MetaMusicState s_eCurrentState;
    static Orvan_MetaMusic_TrackIndex s_xLastTrackRequested;
    static u32 s_uCurrentFilenameHash;
    static f32 s_fIdleTimer;
    static f32 s_fTransitionPosition;
    static f32 s_fPreviousPosition;
    static i32 s_iPauseCount;
    static bool s_bPausedMusicSystem;
};

// Chunk "MMUS": the level's track table, versions 0 to 5 (later ones are
// read as 5); refused while tracks are loaded.
class Orvan_Chunk_MetaMusic : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    u32 GetTrackCount() const { return m_auExtra[0]; }
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "MMUG": the interactive music's place in a checkpoint.
class Orvan_Chunk_MetaMusic_Ingame_State : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x47554D4D;
    static constexpr u32 BODY_BYTES = 12;
    static int Create(Orvan_ProtoSaveBlock& rxBlock);
    int Process(const char* pcBody) const;
};
