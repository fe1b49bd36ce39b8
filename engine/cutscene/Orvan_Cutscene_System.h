#pragma once
// Cutscenes: the store of loaded cutscenes by name hash with the set that
// plays, the per-frame settling of starts and finishes, skipping, widescreen
// bars and subtitles, and the chunk readers that fill the store.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;
class Orvan_Cutscene;
class Orvan_Cutscene_Actor;

class Orvan_Cutscene_Handler
{
public:
    ~Orvan_Cutscene_Handler();

    // False when the name hash is loaded already or the store is walked.
    bool AddCutscene(Orvan_Cutscene* pxCutscene);
    Orvan_Cutscene* GetCutsceneByHash(unsigned int uHash) const;
    void CutsceneStarted(Orvan_Cutscene* pxCutscene);
    void CutsceneFinished(Orvan_Cutscene* pxCutscene);
    Orvan_Cutscene_Actor* FindCutsceneActor(unsigned int uGUID);
    // Moves pending starts into the current set and pending finishes out.
    void SettleQueues();
    // Finishes what plays and destroys everything loaded.
    void DestroyAll();
    bool IsCurrent(unsigned int uHash) const { return m_xCurrent.GetDataByHash(uHash, false) != nullptr; }
    u32 GetCount() const { return m_xAll.GetCount(); }
    u32 GetCurrentCount() const { return m_xCurrent.GetCount(); }

    static u32 s_uFindCutsceneActorGuid;

    Orvan_TemplateHashTree<Orvan_Cutscene*> m_xAll;
    Orvan_TemplateHashTree<Orvan_Cutscene*> m_xCurrent;
    Orvan_TemplateHashTree<Orvan_Cutscene*> m_xPendingAdditions;
    Orvan_TemplateHashTree<Orvan_Cutscene*> m_xPendingRemovals;
};

class Orvan_Cutscene_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update();

    static void TraverseCurrentCutscenes(void (*pfnCallback)(unsigned int, Orvan_Cutscene**), bool bUnused = false);
    static void RenderSubtitles_Callback(unsigned int uHash, Orvan_Cutscene** ppxCutscene);
    static bool ShouldRenderWidescreenBars();
    static float GetWidescreenBarHeight();
    static void RenderWidescreenBars();

    // True when every playing cutscene that holds the camera is skippable
    // and has run more than fTime past its start.
    static bool GetCanSkipCutscenes(float fTime);
    static void RequestSkipCutscenes();
    static bool CheckAndRequestSkipCutscenes(float fTime);

    static Orvan_Cutscene_Handler s_xHandler;
    static u32 s_uWidescreenBarColour;
    static float s_fWidescreenRatio;
    static float s_fCutsceneSkipTime;
    static u32 s_uSubtitleFontIndex;
    // Set while a cutscene plays its own sound track.
    static bool s_bPlayingSoundTrack;
};

// Chunk "CUTS": a cutscene. Starts the reading of its actors and events.
class Orvan_Chunk_Cutscene : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 36;
    int Process(int iFile);
    int Process(Orvan_Chunk_Stream& rxStream);

    // The reading state shared by the cutscene's chunks.
    static Orvan_Cutscene* CurrentCutscene;
    static u32 NextActorIndex;
    static u32 NextEventIndex;
    // Forgets the cutscene being read (at the store's reset and at the
    // start of each file, so no chunk reaches a cutscene of another file).
    static void ClearReadingState();
};

// Chunk "CTAC": a cutscene actor.
class Orvan_Chunk_Actor : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 24;
    int Process(int iFile);
    int Process(Orvan_Chunk_Stream& rxStream);

    static Orvan_Cutscene_Actor* CurrentActor;
    static u32 NextTrackIndex;
};

// Chunk "CTTR": a track of the current actor.
class Orvan_Chunk_CutsceneTrack : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile);
    int Process(Orvan_Chunk_Stream& rxStream);
};

// Chunk "CTAT": an attachment of the hierarchy actor just read, of the kind
// the header names.
class Orvan_Chunk_CutsceneAttachment : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile);
    int Process(Orvan_Chunk_Stream& rxStream);
};

// Chunk "CTEV": a cutscene event.
class Orvan_Chunk_CutsceneEvent : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 24;
    int Process(int iFile);
    int Process(Orvan_Chunk_Stream& rxStream);
};
