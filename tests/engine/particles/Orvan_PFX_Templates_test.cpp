// Particle template chunks: curve records of every format, the records of
// each template kind by version, the store with its drawing order, refused
// chunks, and texture-frame selection.
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "tests/engine/particles/PfxTestSupport.h"

using namespace PfxChunkWriter;
using namespace PfxTest;

namespace
{
// Writes template chunks with the chunk writers, loads them through the engine's readers and
// checks what reaches the store, or fills the store and a template directly where no chunk is
// needed. The version number decides which fields a record holds, so the tables pair each version
// with the values expected after loading, including defaults for fields it lacks. A refused chunk
// must leave the store unchanged and not stop the chunks behind it. Hashes and counts carry over
// within a test, so later steps depend on the templates loaded earlier.
class Templates : public Fixture
{
};

typedef Orvan_PFX_Particle_Template PT;

// The curve record followed by a marker word, read as the template
// readers read it; false when refused. The marker shows where the read
// stopped.
template <typename T> bool ReadCurve(const Curve<T>& c, Orvan_Graph<T>& rxGraph, u32* puNext = nullptr)
{
    Orvan_Chunk_Memory_Stream xOut;
    WriteCurve(xOut, c);
    xOut << 0x600DF00Du;
    Orvan_Chunk_Memory_Stream xIn(static_cast<const void*>(xOut.GetBuffer()), xOut.GetPosition());
    // The bound covers the curve and the marker, so a reader that takes too much runs into the
    // marker instead of off the end, and the value returned in puNext shows it.
    Orvan_Chunk_Bounded_Stream xBody(xIn, xOut.GetPosition());
    const bool bRead = Orvan_PFX_ReadCurve(xBody, rxGraph);
    if (puNext)
        xBody >> *puNext;
    return bRead;
}
} // namespace

TEST_F(Templates, CurveRecordsOfEveryFormatAndTheirSamples)
{
    struct Case
    {
        u32 uFormat;
        u32 uLegacyPoints;
    };
    // The same samples behind each format: the legacy points are stepped over.
    for (const Case& c : {Case{0, 0}, Case{3, 0}, Case{10000, 2}, Case{10001, 2}, Case{10002, 0}, Case{20000, 0}})
    {
        SCOPED_TRACE(c.uFormat);
        Curve<f32> xCurve{c.uFormat, c.uLegacyPoints, {0, 10, 20, 30, 40}};
        Orvan_Graph<f32> xGraph;
        u32 uNext = 0;
        ASSERT_TRUE(ReadCurve(xCurve, xGraph, &uNext));
        EXPECT_EQ(uNext, 0x600DF00Du) << "the whole record and no more";
        ASSERT_EQ(xGraph.GetSampleCount(), 5u);
        // Five samples span four steps, so 0.3 falls at 0.3 * 4 = 1.2, a fifth of the way from 10
        // to 20, which is 12.
        EXPECT_FLOAT_EQ(xGraph.SampleAt(0.3f), 12.0f);
        EXPECT_EQ(xGraph.SampleAt(1.0f), 40.0f);
        // Times past the end hold the last sample.
        EXPECT_EQ(xGraph.SampleAt(1.7f), 40.0f);
    }
    // Vectors and colours skip legacy points of their own size.
    Orvan_Graph<Orvan_RGBA> xColour;
    u32 uNext = 0;
    ASSERT_TRUE(ReadCurve(Curve<Orvan_RGBA>{2, 0, {{1, 0, 0, 1}, {0, 0, 1, 0}}}, xColour, &uNext));
    EXPECT_EQ(uNext, 0x600DF00Du);
    // Halfway between two samples each channel is blended separately, alpha included.
    EXPECT_EQ(xColour.SampleAt(0.5f), Orvan_RGBA(0.5f, 0, 0.5f, 0.5f));
    Orvan_Graph<Orvan_Vector_3> xVector;
    ASSERT_TRUE(ReadCurve(Curve<Orvan_Vector_3>{10001, 1, {{1, 2, 3}}}, xVector, &uNext));
    // The marker is found only if the one legacy point was skipped at the size of a vector, not of
    // a float.
    EXPECT_EQ(uNext, 0x600DF00Du);
    EXPECT_EQ(xVector.SampleAt(0.9f), Orvan_Vector_3(1, 2, 3)) << "one sample is constant";
    // A curve without samples, or whose counts overrun it, is refused.
    Orvan_Graph<f32> xEmpty;
    EXPECT_FALSE(ReadCurve(Curve<f32>{10002, 0, {}}, xEmpty));
    // These are raw words instead of written curves, so that the counts can promise more data than
    // follows. The first word is the format, which the failure message prints.
    for (const std::vector<u32>& xWords : {std::vector<u32>{10002, 0, 1000, 0}, std::vector<u32>{10000, 0x20000000, 1, 0},
                                            std::vector<u32>{9999, 1, 0}})
    {
        Orvan_Chunk_Memory_Stream xOut;
        for (u32 u : xWords)
            xOut << u;
        Orvan_Chunk_Memory_Stream xIn(static_cast<const void*>(xOut.GetBuffer()), xOut.GetPosition());
        Orvan_Chunk_Bounded_Stream xBody(xIn, xOut.GetPosition());
        EXPECT_FALSE(Orvan_PFX_ReadCurve(xBody, xEmpty)) << xWords[0];
    }
    // A refused read must leave the graph without samples.
    EXPECT_EQ(xEmpty.GetSampleCount(), 0u);
}

TEST_F(Templates, ParticleRecordsByVersion)
{
    struct Case
    {
        u32 uVersion;
        f32 fFarBegin, fFarZero, fRate;
        bool bKeepsRateBits;
    };
    // The written record is the same each time and only the version differs. Far fade distances
    // are taken from version 10 on, and version 9 gets 100 and 200 in place of the written 5 and
    // 6. The frame rate is taken from version 11 on; before that it is 1 and the rate bits are
    // dropped, while the lit flag stays.
    const Case axCases[] = {{9, 100, 200, 1, false}, {10, 5, 6, 1, false}, {11, 5, 6, 4, true}, {12, 5, 6, 4, true},
                            {13, 5, 6, 4, true}};
    u32 uHash = 100;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        ParticleTemplate p;
        p.uVersion = c.uVersion;
        p.fFarFadeBegin = 5;
        p.fFarFadeZero = 6;
        p.fFrameRate = 4;
        p.uFlags = PT::FLAG_FRAMES_BY_RATE | PT::FLAG_FRAMES_REPEAT | PT::FLAG_LIT;
        p.fLifetime = 2.5f;
        p.xFrames = {PfxChunkWriter::Frame{}, PfxChunkWriter::Frame{{0.5f, 0, 1, 0.5f}, 1.0f}};
        ChunkFileWriter w;
        // The hashes run from 101 to 105, and 101 is used again below for the duplicate.
        AddParticleTemplate(w, ++uHash, p);
        LoadChunks(w.Finish());
        const PT* pxTemplate = Orvan_PFX_System::GetParticleTempByHash(uHash);
        ASSERT_NE(pxTemplate, nullptr);
        EXPECT_EQ(pxTemplate->m_fFarFadeBegin, c.fFarBegin);
        EXPECT_EQ(pxTemplate->m_fFarFadeZero, c.fFarZero);
        EXPECT_EQ(pxTemplate->m_fFrameRate, c.fRate);
        EXPECT_EQ((pxTemplate->m_uFlags & PT::FLAG_FRAMES_BY_RATE) != 0, c.bKeepsRateBits);
        EXPECT_TRUE(pxTemplate->m_uFlags & PT::FLAG_LIT);
        EXPECT_EQ(pxTemplate->m_fLifetime, 2.5f);
        ASSERT_EQ(pxTemplate->m_uFrameCount, 2u);
        // The second frame's left edge differs from the default frame, which shows that the frames
        // were read in order and at the right offset.
        EXPECT_EQ(pxTemplate->m_pxFrames[1].fX0, 0.5f);
        EXPECT_EQ(pxTemplate->m_iTexture, -1) << "no texture table yet";
    }
    EXPECT_EQ(Orvan_PFX_System::s_uNumParticleTemps, 5u);

    // Refused: a newer version, no frames, a record cut short, a second
    // template under a hash; the first stays.
    ParticleTemplate p;
    ChunkFileWriter w;
    p.uVersion = 14;
    AddParticleTemplate(w, 200, p);
    p.uVersion = 13;
    p.xFrames.clear();
    AddParticleTemplate(w, 201, p);
    p.xFrames = {PfxChunkWriter::Frame{}};
    p.fLifetime = 7;
    // The lifetime of 7 tells this template from the one already stored under 101, whose lifetime
    // of 2.5 must survive.
    AddParticleTemplate(w, 101, p);
    // LoadChunks also expects each chunk to be reported as processed, so a refused template is
    // dropped without ending the load.
    LoadChunks(w.Finish());
    EXPECT_EQ(Orvan_PFX_System::GetParticleTempByHash(200), nullptr);
    EXPECT_EQ(Orvan_PFX_System::GetParticleTempByHash(201), nullptr);
    EXPECT_EQ(Orvan_PFX_System::GetParticleTempByHash(101)->m_fLifetime, 2.5f);
    EXPECT_EQ(Orvan_PFX_System::s_uNumParticleTemps, 5u);
    ChunkFileWriter xShort;
    // The template is the valid version 13 record from above under an unused hash, so only the
    // missing bytes can cause the refusal.
    AddParticleTemplate(xShort, 202, p);
    std::vector<u8> xBytes = xShort.Finish(false);
    // The size word still claims the whole body: the stream ends first.
    xBytes.resize(xBytes.size() - 4);
    LoadChunks(xBytes);
    EXPECT_EQ(Orvan_PFX_System::GetParticleTempByHash(202), nullptr);
}

TEST_F(Templates, SourceAndEffectRecordsByVersion)
{
    SourceTemplate s;
    // The linked source belongs to version 5 and later, so a version 4 record gets -1 although 3
    // is set here.
    s.uVersion = 4;
    s.iLinkedSource = 3;
    s.uFlags = Orvan_PFX_Source_Template::FLAG_BURST;
    s.uParticleCount = 12;
    s.afFloats[0] = 2.0f;
    ChunkFileWriter w;
    AddSourceTemplate(w, 1, s);
    s.uVersion = 5;
    AddSourceTemplate(w, 2, s);
    // The same record goes one over the limit, so the count alone decides the refusal.
    s.uParticleCount = Orvan_PFX_Source_Template::MAX_PARTICLES + 1;
    AddSourceTemplate(w, 3, s);
    LoadChunks(w.Finish());
    const Orvan_PFX_Source_Template* pxOld = Orvan_PFX_System::GetSourceTempByHash(1);
    ASSERT_NE(pxOld, nullptr);
    EXPECT_EQ(pxOld->m_iLinkedSource, -1);
    EXPECT_EQ(pxOld->m_uFlags, Orvan_PFX_Source_Template::FLAG_BURST) << "the flags follow the count directly";
    // The duration comes after the count and flags, so it is right only if the reader expected no
    // linked source in the old record.
    EXPECT_EQ(pxOld->m_fDuration, 2.0f);
    EXPECT_EQ(Orvan_PFX_System::GetSourceTempByHash(2)->m_iLinkedSource, 3);
    EXPECT_FALSE(Orvan_PFX_System::DoesSourceHashExist(3)) << "more particles than a source may hold";

    typedef Orvan_PFX_Effect_Template ET;
    struct Case
    {
        u32 uVersion;
        std::vector<std::string> xNames;
        bool bSound;
        u32 uKeptFlags;
        i32 iLightSource;
        u32 uSoundEvent;
    };
    const u32 uAll = ET::FLAG_SOUND | ET::FLAG_RENDER_TYPE_1 | ET::FLAG_LIGHT_PER_PARTICLE | ET::FLAG_LOOPING;
    // Each row gives the flags and fields that must survive for its version. Up to version 7 only
    // the looping flag is kept; from 9 on the render type and light flags stay too. The sound flag
    // stays only where sound names are written. The light source is taken from version 13 on, and
    // the sound event in version 14; older records get -1 and 0.
    const Case axCases[] = {
        {2, {}, false, ET::FLAG_LOOPING, -1, 0},
        {6, {}, false, ET::FLAG_LOOPING, -1, 0},
        {7, {}, false, ET::FLAG_LOOPING, -1, 0},
        {9, {}, false, ET::FLAG_LOOPING | ET::FLAG_RENDER_TYPE_1 | ET::FLAG_LIGHT_PER_PARTICLE, -1, 0},
        {10, {}, false, uAll & ~ET::FLAG_SOUND, -1, 0},
        {11, {"a", "b"}, true, uAll, -1, 0},
        {12, {}, false, uAll & ~ET::FLAG_SOUND, -1, 0},
        {13, {"hiss"}, true, uAll, 1, 0},
        {14, {"hiss"}, true, uAll, 1, 77},
    };
    u32 uHash = 10;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        EffectTemplate e;
        e.uVersion = c.uVersion;
        // Two sources are written so that the checks on the second one also prove the size read
        // for the first. The light source index 1 set below is valid because of it.
        e.xSources.resize(2);
        e.xSources[0].uSourceTemplate = 2;
        e.xSources[1].xVolume = {Orvan_PFX_Volume::KIND_ELLIPSOID, Orvan_PFX_Volume::FLAG_ORIENTED, {1, 2, 3}};
        e.xSources[1].uGroup = 2;
        e.iLightSource = 1;
        e.xSoundNames = c.xNames;
        e.afSound[5] = 0.5f;
        e.uFlags = uAll;
        // These records lie before the duration, so the duration check below fails if the reader
        // steps over the wrong number of them.
        e.uSkippedRecords = 3;
        e.uSoundEvent = 77;
        e.fDuration = 4.0f;
        ChunkFileWriter x;
        AddEffectTemplate(x, ++uHash, e);
        LoadChunks(x.Finish());
        const ET* t = Orvan_PFX_System::GetEffectTempByHash(uHash);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->m_uFlags, c.uKeptFlags);
        EXPECT_EQ(t->m_pxSound != nullptr, c.bSound);
        EXPECT_EQ(t->m_iLightSource, c.iLightSource);
        EXPECT_EQ(t->m_uSoundEvent, c.uSoundEvent);
        EXPECT_EQ(t->m_fDuration, 4.0f) << "read past the sources";
        ASSERT_EQ(t->m_uSourceCount, 2u);
        EXPECT_EQ(t->m_pxSources[1].xVolume.m_iKind, Orvan_PFX_Volume::KIND_ELLIPSOID);
        EXPECT_EQ(t->m_pxSources[1].xVolume.m_afData[2], 3.0f);
        EXPECT_EQ(t->m_pxSources[1].uGroup, 2u);
        if (t->m_pxSound)
        {
            EXPECT_EQ(t->m_pxSound->uNameCount, c.xNames.size());
            EXPECT_EQ(t->m_pxSound->puNames[0], Orvan_GetHashID(c.xNames[0].c_str()));
            // The names alone are read from version 11, so the delay is 0 there, while versions 13
            // and 14 give the 0.5 written in afSound[5].
            EXPECT_EQ(t->m_pxSound->fDelayMin, c.uVersion >= 12 ? 0.5f : 0.0f);
        }
    }
    // A light source beyond the sources carries no lights alone.
    EffectTemplate e;
    e.iLightSource = 5;
    ChunkFileWriter x;
    AddEffectTemplate(x, 99, e);
    LoadChunks(x.Finish());
    EXPECT_EQ(Orvan_PFX_System::GetEffectTempByHash(99)->m_iLightSource, -1);
}

TEST_F(Templates, TheStoreKeepsTheFirstAndSortsForDrawing)
{
    struct Add
    {
        u32 uMode;
        i32 iTexture;
    };
    // Opaque 7, translucent 7, opaque 3, opaque 7 (textures set by hand:
    // there is no texture table).
    std::vector<PT*> axTemplates;
    for (const Add& a : {Add{0, 7}, Add{1, 7}, Add{0, 3}, Add{0, 7}})
    {
        PT* p = new PT;
        p->m_uTranslucencyMode = a.uMode;
        p->m_iTexture = a.iTexture;
        // The return value is the storage index, counting up from 0, and it does not change when
        // the drawing order is sorted.
        ASSERT_EQ(Orvan_PFX_System::AddParticleTemplate(1000 + static_cast<u32>(axTemplates.size()), p),
                  static_cast<int>(axTemplates.size()));
        axTemplates.push_back(p);
    }
    PT** pp = Orvan_PFX_System::s_ppxParticleTempStorageSorted;
    // Opaque templates come first, then by texture from high to low, and among equals the one
    // added later goes in front. The additions 0 to 3 therefore sort as 3, 0, 2, 1, and the
    // translucent part starts at position 3.
    EXPECT_EQ(pp[0], axTemplates[3]);
    EXPECT_EQ(pp[1], axTemplates[0]);
    EXPECT_EQ(pp[2], axTemplates[2]);
    EXPECT_EQ(pp[3], axTemplates[1]);
    EXPECT_EQ(Orvan_PFX_System::s_uFirstSortedTranslucentTemp, 3u);
    PT xSecond;
    // A refused template is not kept by the store and stays with the caller, which is why a local
    // object can be passed here.
    EXPECT_EQ(Orvan_PFX_System::AddParticleTemplate(1000, &xSecond), -1);
    EXPECT_EQ(Orvan_PFX_System::GetParticleTempByHash(1000), axTemplates[0]);

    // Capacities: the 1025th particle template and the 513th effect template are refused.
    for (u32 i = 4; i < Orvan_PFX_System::MAX_PARTICLE_TEMPLATES; ++i)
        ASSERT_GE(Orvan_PFX_System::AddParticleTemplate(2000 + i, new PT), 0);
    PT xOver;
    EXPECT_EQ(Orvan_PFX_System::AddParticleTemplate(9999, &xOver), -1);
    for (u32 i = 0; i < Orvan_PFX_System::MAX_EFFECT_TEMPLATES; ++i)
        ASSERT_GE(Orvan_PFX_System::AddEffectTemplate(i, new Orvan_PFX_Effect_Template), 0);
    Orvan_PFX_Effect_Template xOverEffect;
    EXPECT_EQ(Orvan_PFX_System::AddEffectTemplate(9999, &xOverEffect), -1);
    // Both stores are emptied, so the pointers in axTemplates must not be used after this.
    Orvan_PFX_System::Reset();
    EXPECT_EQ(Orvan_PFX_System::GetParticleTempByHash(1000), nullptr);
    EXPECT_EQ(Orvan_PFX_System::s_uNumEffectTemps, 0u);
}

TEST_F(Templates, TextureFramesByKeyTimeAndByRate)
{
    PT t;
    t.m_uFrameCount = 3;
    // Four frames with key times 0, 0.5, 1 and 1.5. The cases by key time use the first three, and
    // those by rate use all four and ignore the key times.
    t.m_pxFrames = new Orvan_PFX_TextureFrame[4];
    for (u32 i = 0; i < 4; ++i)
        t.m_pxFrames[i] = {0, 0, 1, 1, 0.5f * static_cast<float>(i)};
    struct Case
    {
        u32 uFlags;
        u32 uFrames;
        float fTime;
        u32 uA, uB;
        float fBlend;
    };
    const u32 R = PT::FLAG_FRAMES_BY_RATE, L = PT::FLAG_FRAMES_REPEAT;
    // By key time, 0.75 lies halfway between frame 1 at 0.5 and frame 2 at 1.0; at 1.0 the last
    // frame is used for both. By rate, 0.25 of 2 seconds at 10 a second is frame 5, which repeats
    // as 5 - 4 = 1, or stays on frame 3 without the repeat flag. At 0.27 the position is 5.4, so
    // frame 1 weighs 1 - 0.4 = 0.6: in this mode the blend is the first frame's share.
    const Case axCases[] = {
        {0, 3, 0.75f, 1, 2, 0.5f}, {0, 3, 1.0f, 2, 2, 0.0f}, {0, 3, 0.0f, 0, 0, 1.0f}, {0, 3, 0.25f, 0, 1, 0.5f},
        // Lifetime 2 s at 10 frames a second over 4 frames.
        {R | L, 4, 0.25f, 1, 2, 1.0f}, {R, 4, 0.25f, 3, 3, 1.0f}, {R | L, 4, 0.27f, 1, 2, 0.6f},
    };
    t.m_fLifetime = 2.0f;
    t.m_fFrameRate = 10.0f;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(::testing::Message() << c.uFlags << " at " << c.fTime);
        t.m_uFlags = c.uFlags;
        t.m_uFrameCount = c.uFrames;
        const Orvan_PFX_TextureFrame *pA = nullptr, *pB = nullptr;
        // Neither the null pointers nor -1 is a possible result, so the checks fail if the call
        // leaves an output unwritten.
        float fBlend = -1;
        t.GetTextureFramesForCrossfadeAtTime(c.fTime, pA, pB, fBlend);
        EXPECT_EQ(pA - t.m_pxFrames, c.uA);
        EXPECT_EQ(pB - t.m_pxFrames, c.uB);
        // The position by rate is a float product, so 0.6 is reached only approximately.
        EXPECT_NEAR(fBlend, c.fBlend, 1e-5f);
    }
}
