#pragma once
// Streamed ambience: a level's looping background streams chosen by where
// the camera is. Ambience volumes (boxes, possibly turned, or spheres) each
// name a stream with a level and a fall-off from a core shape to an edge
// shape; one default ambience plays everywhere else. The two heaviest
// volumes around the listening position play in two slots that crossfade
// by weight, the default filling what they leave.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;
class Orvan_AABB_Tree;
class Orvan_Chunk_Stream;
class Orvan_ProtoSaveBlock;

class Orvan_StreamingBackgroundSound
{
public:
    enum : u32
    {
        FLAG_ENABLED = 0x1,
        FLAG_SPHERE = 0x2,
    };
    // 0.0 outside the edge shape, 1.0 inside the core shape.
    float GetVolumeWeighting(const Orvan_Vector_3& xPosition) const;
    // The position turned into the boxes' frame (about the edge box's centre).
    Orvan_Vector_3 ToBoxFrame(const Orvan_Vector_3& xPosition) const;
    // Outside the edge shape: the volume is left.
    bool HasLeft(const Orvan_Vector_3& xPosition) const;

    Orvan_String m_xFileName;
    u32 m_uNameHash = 0;
    f32 m_fLevel = 1.0f;
    Orvan_Bounding_Box m_xCoreBox = {0, 0, 0, 0, 0, 0};
    Orvan_Bounding_Box m_xEdgeBox = {0, 0, 0, 0, 0, 0};
    Orvan_Quat m_xOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 m_fCoreRadius = 5.0f;
    f32 m_fEdgeRadius = 20.0f;
    Orvan_Vector_3 m_xSphereCentre = {0.0f, 0.0f, 0.0f};
    u32 m_uMixerChannel = 0;
    u32 m_uFlags = FLAG_ENABLED;
    u32 m_uID = 0;
    u32 m_uExtraWord = 999;
};

struct Orvan_DefaultStreamingBackgroundSound
{
    Orvan_String m_xFileName;
    u32 m_uNameHash = 0;
    f32 m_fLevel = 1.0f;
    u32 m_uMixerChannel = 0;
};

class Orvan_StreamingBackgroundSound_System
{
public:
    static constexpr u16 MSG_FLAGS = 143;
    static constexpr u32 LEVEL_FLAG_FADE_FOR_MUSIC = 0x1;
    static constexpr u32 DEFAULT_MIXER_CHANNEL = 613406402;
    static constexpr int INDEX_EMPTY = -1;
    static constexpr int INDEX_DEFAULT = -2;
    static constexpr f32 FADE_TIME = 0.5f;
    static constexpr f32 RETEST_TIME = 0.25f;

    struct Slot
    {
        int iIndex = INDEX_EMPTY;
        u32 uNameHash = 0;
        int iStream = -1;
        f32 fGain = 0.0f;
        f32 fFadeInTimer = 0.0f;
        // Every stream was taken when the slot was filled (music crossfading
        // holds two): it takes the first that is freed.
        bool bWaitsForStream = false;
    };
    struct Candidate
    {
        int iIndex = INDEX_EMPTY;
        f32 fWeight = 0.0f;
        u32 uNameHash = 0;
    };

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Pause();
    static void Unpause();
    static void StopAll();
    static void Update();
    static void NotifyMusicStarting(bool bFading);
    static void HandleMessage(const Orvan_Message* pxMessage);
    static void TestVolumeTree();
    static bool VolumeTreeCallback(unsigned short usIndex);
    static void PlaySound(int iIndex);
    static const char* Platform_ConvertFilename(const char* pszName) { return pszName; }

    static int s_iNumberOfSounds;
    static Orvan_StreamingBackgroundSound* s_pxSounds;
    static Orvan_AABB_Tree* s_pxVolumeTree;
    static Orvan_DefaultStreamingBackgroundSound s_xDefaultSound;
    static u32 s_uFlags;
    static f32 s_fFadeTimer;
    static bool s_bFadeOut;
    static u32 s_uNextID;
    static Orvan_Vector_3 s_xTestPosition;
    static f32 s_fRetestTimer;
    static Slot s_axSlots[2];
    static Candidate s_axCandidates[2];
};

// Chunk "SBSN": the level's ambience volumes and their tree, versions 0 to
// 7; refused while volumes are loaded.
class Orvan_Chunk_StreamingBackgroundSound : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 24;
    u32 GetVolumeCount() const { return m_auExtra[0]; }
    u32 GetLevelFlags() const { return m_auExtra[1]; }
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "SBIG": the volumes' flags in a checkpoint.
class Orvan_Chunk_StreamingBackgroundSound_InGame : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x47494253;
    static int Create(Orvan_ProtoSaveBlock* pxBlock);
    int Process(const char* pcBody) const;
};
