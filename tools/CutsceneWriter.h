#pragma once
// Writer of cutscene chunk runs: a "CUTS" chunk with its record, then each
// actor's "CTAC" chunk followed by its "CTTR" track chunks, then the "CTEV"
// event chunks. Every record is written field by field for the version
// given, so fixtures can hold old layouts and broken counts on purpose.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace CutsceneWriter
{
struct Track
{
    u32 uVersion = 7;
    std::string xName;
    std::vector<std::array<f32, 3>> xPoints;
    std::vector<f32> xTimes;      // default 0, 1, 2, ...
    std::vector<u32> xPointFlags; // default 0
    std::vector<f32> xPauses;     // empty: none
    u32 uTrackFlags = 0;
    std::vector<std::array<f32, 4>> xKeys; // default identity
    // Overrides of the counts the record states.
    std::optional<u32> uPointCount;
    std::optional<u32> uPauseCount;
};

struct Attachment
{
    u32 uKind = 5;
    u32 uVersion = 1;
    std::string xMarker;
    std::string xSecondName;
    u32 uID = 0;
    u32 uFlags = 1;
    // The kind's fields: model and animation index (0), shape hash (1),
    // actor name (2, in the text), entity GUID (3), colour, size, flags and
    // texture (4), effect hash (5).
    i32 iModel = -1, iAnimation = -1;
    u32 uHash = 0;
    std::string xText;
    std::array<f32, 4> afCorona = {0.5f, 0.5f, 0.5f, 0.25f};
    u32 uCoronaFlags = 1;
    i32 iTexture = -1;
};
void AddAttachment(ChunkFileWriter& rxWriter, const Attachment& rxAttachment);

struct Actor
{
    u32 uType = 1; // camera target
    u32 uVersion = 15;
    std::string xName;
    u32 uGUID = 999;
    u32 uHiddenGUID = 999;
    u32 uFlags = 0;
    // Camera part.
    std::string xTargetName;
    f32 fFieldOfView = 1.3089969f;
    bool bShake = false; // with the default frequency, amplitudes, scale and minimum
    // Hierarchy part.
    i32 iSkin = -1, iAnimation = -1;
    u32 uAnimationFlags = 0;
    f32 fAnimationDelay = 0.0f;
    i32 iAttachments = 0;
    u32 uRenderFlags = 1, uTextureHash = 0;
    // Shape part.
    u32 uShapeHash = 0, uShapeFlags = 1;
    std::vector<Track> xTracks;
    std::optional<u32> uTrackCount;
    // Written after the tracks; the record announces iAttachments.
    std::vector<Attachment> xAttachments;
};

struct Event
{
    u32 uType = 8; // marker
    u32 uVersion = 11;
    f32 fTime = 0.0f;
    std::string xActorName;
    i32 iReserved = -1;
    std::string xTriggerActorName;
    u32 uTriggerMask = 1;
    u32 uFlags = 0;
    i32 iCondition = 0;
    std::vector<u8> xExtra;
    // The kind's fields: floats, then words, then a text, as the type reads
    // them (time scale: f0; field of view: f0 f1; trigger: the block in u0;
    // loop-back: f0 then i0 (version 6 and up); subtitle: u0 f0; sound and
    // change of camera target: the text; animation change and secondary
    // animation: flags u0, blend f0, index i0, from f1 and to f2 (version 7
    // and up), below version 5 flags, the name in the text, blend (2 and up)
    // and file name (3 and up) in the second text, then for the secondary
    // animation weight f3 and duration f4; texture animation: sequence i0,
    // speed f0, mask u0).
    f32 f0 = 0.0f, f1 = 0.0f, f2 = 0.0f, f3 = 1.0f, f4 = 0.0f;
    u32 u0 = 0;
    i32 i0 = -1;
    std::string xText;
    std::string xText2;
    // Attachment events: the id in u0 (6, 7, 11); the (id, action) pairs of
    // the control (19), all written.
    std::vector<std::pair<u32, u32>> xPairs;
    // Fade (10): red f0, green f1, blue f2, duration f3, flags u0; depth of
    // field (12): near f0, far f1; beam (9): the two points in the first six
    // floats, the tile id in u0, then the radii, speeds, duration and the
    // four colours in the rest (27 floats in all, short ones written as 0).
    std::vector<f32> xFloats;
};

struct Table
{
    std::vector<std::pair<u32, std::string>> xEntries;
    std::optional<u32> uInUse;
    std::optional<i32> iTop;
};

struct Cutscene
{
    u32 uVersion = 16;
    std::string xName;
    u32 uType = 0;
    std::string xFolder;
    std::string xSoundTrack;
    f32 fEndTime = 0.0f;
    std::array<Table, 4> axTables;
    u32 uFlags = 0x204;
    u32 uMessageBlock = 0xFFFF;
    u32 uObsoleteCount = 0;
    f32 fVolume = 1.0f;
    f32 fStartTime = 0.0f;
    std::array<f32, 3> afValues = {0, 0, 0};
    std::vector<Actor> xActors;
    std::vector<Event> xEvents;
    std::optional<u32> uActorCount;
    std::optional<u32> uEventCount;
};

void AddTrack(ChunkFileWriter& rxWriter, const Track& rxTrack, u32 uHeaderFlags = 0);
void AddActor(ChunkFileWriter& rxWriter, const Actor& rxActor);
void AddEvent(ChunkFileWriter& rxWriter, const Event& rxEvent);
// The cutscene chunk alone.
void AddCutsceneChunk(ChunkFileWriter& rxWriter, const Cutscene& rxCutscene);
// The cutscene chunk, its actors with their tracks, then its events.
void AddCutscene(ChunkFileWriter& rxWriter, const Cutscene& rxCutscene);
// The record of a cutscene controller entity (class 3) as the level holds
// it, for the given version: flags from version 1, time from 4, a dropped
// word at 5 and the mask from 6; version 7 and up lead with an empty server
// part.
std::vector<u8> ControllerBuffer(u32 uVersion, const std::string& xName, u32 uFlags = 0x80000000, f32 fTime = 0.0f,
                                 u32 uMask = 0xFFFFFFFF);
// A small cutscene that plays: a camera on a straight two-point track and a
// camera target, end time 2 s, a subtitle and a marker event.
Cutscene SampleCutscene(const std::string& xName);
// A ten-second cutscene of one hierarchy actor "hero" standing still,
// wearing skin iSkin of the skin names and playing animation 0 of the
// animation names (table entries by their index).
Cutscene HierarchyCutscene(const std::string& xName, i32 iSkin, const std::vector<std::string>& xSkins,
                           const std::vector<std::string>& xAnimations);
} // namespace CutsceneWriter
