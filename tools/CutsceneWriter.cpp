/*
 * Turns the plain structs of a cutscene into chunks, one function per kind of record. AddCutscene
 * drives the run: the cutscene's own chunk, then AddActor for each actor, which passes its tracks
 * and attachments on, then AddEvent for each event. Each function opens a chunk, streams the
 * fields its version holds and closes the chunk before another begins, so field order is the
 * format. Stated counts come from the vectors unless an override is set. SampleCutscene and
 * HierarchyCutscene only fill structs; ControllerBuffer builds a separate record in memory.
 */
#include "tools/CutsceneWriter.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_String.h"

namespace CutsceneWriter
{
namespace
{
// An empty string is passed as a null pointer, not as a pointer to an empty text.
void Text(Orvan_Chunk_Stream& s, const std::string& x)
{
    s << Orvan_String(x.empty() ? nullptr : x.c_str());
}

// Highest key, not the number of entries: keys 0, 5 and 2 give 5. No entries give -1, and a key of
// 0x80000000 or more turns negative and is passed over.
i32 TopOf(const Table& t)
{
    i32 iTop = -1;
    for (const auto& e : t.xEntries)
        if (static_cast<i32>(e.first) > iTop)
            iTop = static_cast<i32>(e.first);
    return iTop;
}
} // namespace

void AddTrack(ChunkFileWriter& w, const Track& t, u32 uHeaderFlags)
{
    const u32 n = static_cast<u32>(t.xPoints.size());
    // An override changes only the stated count. With 2 points and uPointCount 5 the record says
    // 5, yet each per-point array still has 2 items.
    const u32 uCount = t.uPointCount.value_or(n);
    Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID("CTTR"), t.uVersion, uHeaderFlags, {uCount});
    if (t.uVersion >= 7)
        s << t.uVersion << uCount;
    Text(s, t.xName);
    for (const auto& p : t.xPoints)
        s << p[0] << p[1] << p[2];
    // Missing times fall back to the point's index: 3 points with the single time 0.5 give 0.5, 1,
    // 2. Times beyond the last point are dropped.
    for (u32 i = 0; i < n; ++i)
        s << (i < t.xTimes.size() ? t.xTimes[i] : static_cast<f32>(i));
    for (u32 i = 0; i < n; ++i)
        s << (i < t.xPointFlags.size() ? t.xPointFlags[i] : 0u);
    if (t.uVersion >= 7)
        s << t.uPauseCount.value_or(static_cast<u32>(t.xPauses.size()));
    // Below version 7 no pause count is written, and the pauses themselves go out only with header
    // flag 1. AddActor passes no header flags, so an older track written through it loses its
    // pauses.
    if (t.uVersion >= 7 || (uHeaderFlags & 1))
        for (f32 p : t.xPauses)
            s << p;
    s << t.uTrackFlags;
    for (u32 i = 0; i < n; ++i)
    {
        const std::array<f32, 4> q = i < t.xKeys.size() ? t.xKeys[i] : std::array<f32, 4>{0, 0, 0, 1};
        s << q[0] << q[1] << q[2] << q[3];
    }
    w.EndChunk();
}

void AddActor(ChunkFileWriter& w, const Actor& a)
{
    const u32 v = a.uVersion;
    Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID("CTAC"), v, 0,
                                         {a.uType, a.uTrackCount.value_or(static_cast<u32>(a.xTracks.size()))});
    Text(s, a.xName);
    if (v >= 5)
        s << a.uGUID;
    if (v >= 14)
        s << a.uHiddenGUID;
    if (v >= 12)
        s << a.uFlags;
    switch (a.uType)
    {
    case 0:
        if (v >= 12)
            Text(s, a.xTargetName);
        if (v >= 13)
            s << a.fFieldOfView;
        // The six tuning floats are written even when bShake is false; the record's length depends
        // on the version alone.
        if (v >= 15)
            s << (a.bShake ? 1u : 0u) << 4.0f << 0.1f << 0.05f << 0.1f << 1.0f << 0.2f;
        break;
    case 2:
        // iAttachments is written as given, not taken from xAttachments: two attachments with the
        // default still announce 0.
        s << a.iSkin << a.iAnimation << a.uAnimationFlags << a.fAnimationDelay << a.iAttachments << a.uRenderFlags;
        if (v >= 11)
            s << a.uTextureHash;
        break;
    case 3:
        s << a.uShapeHash;
        if (v >= 10)
            s << a.uShapeFlags;
        break;
    default: break;
    }
    // Closed before the tracks, which follow as chunks of their own, ahead of the attachments.
    w.EndChunk();
    for (const Track& t : a.xTracks)
        AddTrack(w, t);
    for (const Attachment& x : a.xAttachments)
        AddAttachment(w, x);
}

void AddAttachment(ChunkFileWriter& w, const Attachment& x)
{
    Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID("CTAT"), x.uVersion, 0, {x.uKind});
    Text(s, x.xMarker);
    if (x.uVersion >= 1)
    {
        Text(s, x.xSecondName);
        s << x.uID << x.uFlags;
    }
    switch (x.uKind)
    {
    case 0: s << x.iModel << x.iAnimation; break;
    case 2: Text(s, x.xText); break;
    case 4: s << x.afCorona[0] << x.afCorona[1] << x.afCorona[2] << x.afCorona[3] << x.uCoronaFlags << x.iTexture; break;
    // Kinds 1, 3 and 5, and unknown ones, carry a single word.
    default: s << x.uHash; break;
    }
    w.EndChunk();
}

void AddEvent(ChunkFileWriter& w, const Event& e)
{
    const u32 v = e.uVersion;
    u32 uTime;
    static_assert(sizeof uTime == sizeof e.fTime);
    // The chunk header takes words, so the time goes in as its bit pattern: 0.5 becomes
    // 0x3F000000, where a cast would give 0.
    __builtin_memcpy(&uTime, &e.fTime, 4);
    Orvan_Chunk_Stream& s = w.BeginChunk(Orvan_ChunkID("CTEV"), v, 0, {e.uType, uTime});
    Text(s, e.xActorName);
    if (v >= 4)
        s << e.iReserved;
    if (v >= 8)
    {
        Text(s, e.xTriggerActorName);
        s << e.uTriggerMask;
    }
    if (v >= 10)
        s << e.uFlags;
    if (v >= 11)
        s << e.iCondition;
    // Sits behind the fields of versions 10 and 11 although it starts at 9: the order here is the
    // record's, not that of the versions.
    if (v >= 9)
    {
        s << static_cast<u32>(e.xExtra.size());
        if (!e.xExtra.empty())
            s.Write(static_cast<u32>(e.xExtra.size()), e.xExtra.data());
    }
    switch (e.uType)
    {
    case 0:
    case 3:
        if (v >= 5)
        {
            s << e.u0 << e.f0 << e.i0;
            if (v >= 7)
                s << e.f1 << e.f2;
        }
        else
        {
            s << e.u0;
            Text(s, e.xText);
            if (v >= 2)
                s << e.f0;
            if (v >= 3)
                Text(s, e.xText2);
        }
        // Follows either layout above, for type 3 only.
        if (e.uType == 3)
            s << e.f3 << e.f4;
        break;
    case 14: s << e.i0 << e.f0 << e.u0; break;
    case 6:
    case 7:
    case 11: s << e.u0; break;
    case 19:
        s << static_cast<u32>(e.xPairs.size());
        for (const auto& [uID, uAction] : e.xPairs)
            s << uID << uAction;
        break;
    case 1: s << e.f0; break;
    case 2: s << e.f0 << e.f1; break;
    // The low 16 bits of u0 move to the upper half: 0x12 is written as 0x00120000, and higher bits
    // are lost.
    case 4: s << (e.u0 << 16); break;
    case 5:
        s << e.f0;
        if (v >= 6)
            s << e.i0;
        break;
    case 15: s << e.u0 << e.f0; break;
    case 16:
    case 18: Text(s, e.xText); break;
    case 10: s << e.f0 << e.f1 << e.f2 << e.f3 << e.u0; break;
    case 12: s << e.f0 << e.f1; break;
    case 9:
        for (u32 i = 0; i < 27; ++i)
        {
            // u0 goes between the sixth and seventh floats, making 28 words in all. Floats past
            // the 27th are ignored.
            if (i == 6)
                s << e.u0;
            s << (i < e.xFloats.size() ? e.xFloats[i] : 0.0f);
        }
        break;
    default: break;
    }
    w.EndChunk();
}

void AddCutsceneChunk(ChunkFileWriter& w, const Cutscene& c)
{
    const u32 v = c.uVersion;
    auto Bits = [](f32 f) {
        u32 u;
        __builtin_memcpy(&u, &f, 4);
        return u;
    };
    Orvan_Chunk_Stream& s = w.BeginChunk(
        Orvan_ChunkID("CUTS"), v, 0,
        {c.uActorCount.value_or(static_cast<u32>(c.xActors.size())),
         c.uEventCount.value_or(static_cast<u32>(c.xEvents.size())), Bits(c.afValues[0]), Bits(c.afValues[1]),
         Bits(c.afValues[2])});
    Text(s, c.xName);
    if (v >= 5)
        s << c.uType;
    if (v >= 6)
        s << 0u;
    Text(s, c.xFolder);
    Text(s, c.xSoundTrack);
    s << c.fEndTime;
    // All four tables are written; an empty one states 0 in use and top -1.
    for (const Table& t : c.axTables)
    {
        s << t.uInUse.value_or(static_cast<u32>(t.xEntries.size())) << t.iTop.value_or(TopOf(t));
        for (const auto& e : t.xEntries)
        {
            s << e.first;
            Text(s, e.second);
        }
    }
    s << c.uFlags << c.uMessageBlock;
    // Only versions 10 to 15 have this word; the default 16 does not.
    if (v >= 10 && v <= 15)
        s << 0u;
    s << c.uObsoleteCount;
    for (u32 i = 0; i < c.uObsoleteCount; ++i)
        s << 0u;
    s << c.fVolume;
    if (v >= 15)
        s << c.fStartTime;
    w.EndChunk();
}

void AddCutscene(ChunkFileWriter& w, const Cutscene& c)
{
    AddCutsceneChunk(w, c);
    for (const Actor& a : c.xActors)
        AddActor(w, a);
    for (const Event& e : c.xEvents)
        AddEvent(w, e);
}

std::vector<u8> ControllerBuffer(u32 uVersion, const std::string& xName, u32 uFlags, f32 fTime, u32 uMask)
{
    Orvan_Chunk_Memory_Stream s;
    s << uVersion;
    if (uVersion >= 7)
        s << 0u << 0u;
    Text(s, xName);
    if (uVersion >= 1)
        s << uFlags;
    if (uVersion >= 4)
        s << fTime;
    if (uVersion >= 5)
        s << uMask;
    // Copies just the bytes written, while the local stream still holds them.
    return std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition());
}

Cutscene HierarchyCutscene(const std::string& xName, i32 iSkin, const std::vector<std::string>& xSkins,
                           const std::vector<std::string>& xAnimations)
{
    const auto Entries = [](const std::vector<std::string>& xNames) {
        std::vector<std::pair<u32, std::string>> x;
        for (size_t i = 0; i < xNames.size(); ++i)
            x.push_back({static_cast<u32>(i), xNames[i]});
        return x;
    };
    Cutscene c;
    c.xName = xName;
    c.fEndTime = 10.0f;
    // The empty overrides let the counts be derived from the entries, whose keys are the names'
    // indices.
    c.axTables[0] = {Entries(xSkins), {}, {}};
    c.axTables[2] = {Entries(xAnimations), {}, {}};
    Actor a;
    a.uType = 2;
    a.xName = "hero";
    a.iSkin = iSkin;
    a.iAnimation = 0;
    Track t;
    t.xPoints = {{0, 0, 0}, {0, 0, 0}};
    // The last key matches fEndTime, so the track spans the whole cutscene.
    t.xTimes = {0.0f, 10.0f};
    a.xTracks = {t};
    c.xActors = {a};
    return c;
}

Cutscene SampleCutscene(const std::string& xName)
{
    Cutscene c;
    c.xName = xName;
    c.fEndTime = 2.0f;
    Actor xTarget;
    xTarget.uType = 1;
    xTarget.xName = "Target";
    Track t;
    // No times are given, so AddTrack writes 0 for the one point.
    t.xPoints = {{{0, 0, 10}}};
    xTarget.xTracks = {t};
    Actor xCamera;
    xCamera.uType = 0;
    xCamera.xName = "Camera";
    xCamera.xTargetName = "Target";
    Track u;
    u.xName = "path";
    u.xPoints = {{{0, 0, 0}}, {{4, 0, 0}}};
    u.xTimes = {0.0f, 2.0f};
    xCamera.xTracks = {u};
    c.xActors = {xTarget, xCamera};
    Event xSubtitle;
    xSubtitle.uType = 15;
    xSubtitle.fTime = 0.5f;
    xSubtitle.u0 = 0x1234;
    Event xMarker;
    xMarker.fTime = 1.0f;
    xMarker.xActorName = "camera";
    c.xEvents = {xSubtitle, xMarker};
    return c;
}
} // namespace CutsceneWriter
