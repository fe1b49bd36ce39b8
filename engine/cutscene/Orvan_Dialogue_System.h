#pragma once
// Dialogue: two playbacks driven from the sound system's update, started on
// request or by message, the message blocks they fire and the one subtitle
// that shows.
#include "engine/cutscene/Orvan_Dialogue.h"
#include "engine/cutscene/Orvan_Dialogue_Playback.h"
#include "engine/files/Orvan_Chunk_Header.h"

struct Orvan_Message;
class Orvan_ProtoSaveBlock;
class Orvan_Tracking_Handle_List;

class Orvan_Dialogue_System
{
public:
    static constexpr u32 MAX_PLAYBACKS = 2;
    static constexpr u32 QUEUE_SIZE = 8;

    static Orvan_Dialogue_Handler s_xStorageHandler;
    static void Initialise();
    // Stops the playbacks nobody holds and drops the level's dialogue.
    static void Reset();
    static void Shutdown();
    static void Update();
    static Orvan_Dialogue_Event* FindEvent(unsigned int uHash) { return s_xStorageHandler.FindEvent(uHash); }
    // With a handle pointer the caller holds the playback and stops it;
    // without, it is released once it has finished.
    static void PlayEvent(const Orvan_Dialogue_Event* pxEvent, unsigned int uSpeaker, int* piHandle);
    static void Stop(int& riHandle);
    static bool IsPlaying(int iHandle);
    // Stops every playback without releasing handles.
    static void StopAll();
    // Messages 74, 75, 80 and 129.
    static void HandleMessage(const Orvan_Message* pxMessage);

    // "Dialogue.ShowLines": each line is logged as it starts, with its
    // subtitle (empty when it has none).
    static bool s_bShowLines;
    static void ShowLine(const Orvan_Dialogue_Line& rxLine, unsigned int uSpeaker);

    static void SetCurrentDialogueLine(const Orvan_Dialogue_Line* pxLine, unsigned int uSpeaker, float fDuration);
    // Only when the line is the current one.
    static void RemoveCurrentDialogueLine(const Orvan_Dialogue_Line* pxLine);
    static void RenderSubtitles();
    // The text shown at the subtitle timer's present value (null for none),
    // copied into the buffer for a text in pieces; the subtitle shown takes
    // a piece in SUBTITLE_PIECE_UNITS (the terminator's among them).
    static constexpr u32 SUBTITLE_PIECE_UNITS = 256;
    static const Orvan_WChar* GetSubtitleText(Orvan_WChar* pxBuffer, u32 uBufferUnits);
    static void TriggerAnimation(unsigned int uSpeaker, unsigned int uAnimation);
    static void QueueStaticMessage(const Orvan_Dialogue_Event* pxEvent, unsigned int uID, unsigned int uSpeaker,
                                   const Orvan_Dialogue_PlaybackObject* pxPlayback);
    static void DrainQueue();
    static u32 GetPlaybacksInUse();

    static Orvan_Dialogue_PlaybackObject* s_pxPlaybackObjectList;
    static Orvan_Tracking_Handle_List* s_pxPlaybackObjectHandleList;
    static const Orvan_Dialogue_Line* s_pxCurrentDialogueLine;
    static float s_fSubtitleDuration;
    static float s_fSubtitleTimer;
    static u32 s_iSubtitleLength;
    static bool s_bSplitSubtitle;
    // Set while all sound is paused.
    static bool s_bPaused;

    static void (*s_pfnProjectRenderSubtitles)(const Orvan_WChar* pszText);
    static void (*s_pfnProjectTriggerAnimation)(unsigned int uSpeaker, unsigned int uAnimation);
    static void (*s_pfnProjectPostSetCurrentDialogueLine)(const Orvan_Dialogue_Line* pxLine, unsigned int uSpeaker);
    static void (*s_pfnProjectPostRemoveCurrentDialogueLine)(const Orvan_Dialogue_Line* pxLine, unsigned int uSpeaker);

    struct QueuedMessage
    {
        const Orvan_Dialogue_Event* pxEvent;
        u32 uID;
        u32 uSpeaker;
        u16 uBlock;
    };
    static QueuedMessage s_axStaticMessageQueue[QUEUE_SIZE];
    static u32 s_uStaticMessageQueue_FirstEntry;
    static u32 s_uStaticMessageQueue_NumEntries;

private:
    static void StopAndRelease(bool bOnlyAutoRelease);
    static Orvan_Dialogue_PlaybackObject* TakePlayback(int& riHandle);
};

// Chunk "DLIG": the dialogue's state in a checkpoint: the last index of
// every cycling event, by name hash. Nothing is written when none cycles.
class Orvan_Chunk_Dialogue_InGame : public Orvan_Chunk_Header
{
public:
    static constexpr u32 ID = 0x47494C44;
    static int Create(Orvan_ProtoSaveBlock* pxBlock);
    int Process(const char* pcBody) const;
};
