// The level's environment and sky: the module list (EMOD) and the store of
// environments, fog (FOG ), weather (WTHR), render settings (REND) and the
// skybox (SKYB) with its objects and the turn of its corners.
#include "engine/core/Orvan_GetHashID.h"
#include "engine/effects/Orvan_Environment_System.h"
#include "engine/effects/Orvan_Corona_System.h"
#include "engine/effects/Orvan_Fog.h"
#include "engine/effects/Orvan_StaticCorona_System.h"
#include "engine/effects/Orvan_Skybox.h"
#include "engine/effects/Orvan_SpecialFX_System.h"
#include "engine/effects/Orvan_Weather_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_Module_System.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/render/Orvan_Render.h"
#include "tests/support/ConsoleCapture.h"
#include "tools/CollisionWriter.h"
#include "tools/WorldWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using WorldWriter::AddFog;
using WorldWriter::AddModuleList;
using WorldWriter::AddRenderSettings;
using WorldWriter::AddSkybox;
using WorldWriter::AddWeather;
using WorldWriter::Fog;
using WorldWriter::Module;
using WorldWriter::Weather;

// Writes the chunk out, reads T's header from the first uHeaderLength bytes and runs T on a stream
// over the rest. The result is the chunk's own: 1 when it was accepted, 0 when it was refused.
// uHeaderLength has to be T's real header size, or the body would start at the wrong byte.
template <class T> int Process(ChunkFileWriter& rxWriter, u32 uHeaderLength)
{
    const std::vector<u8> xContent = rxWriter.Finish(false);
    T xChunk = ChunkHeaderOf<T>(xContent, uHeaderLength);
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xContent.data() + uHeaderLength),
                                      static_cast<u32>(xContent.size() - uHeaderLength));
    return xChunk.Process(xStream);
}

// Looks for the text anywhere within a line, so a test need not know what the console puts before
// or after it.
bool Printed(const std::string& xText)
{
    for (const std::string& x : NewConsoleLines())
    {
        if (x.find(xText) != std::string::npos)
            return true;
    }
    return false;
}

// One triangle in the plane y = 0. The bounds are fitted before the record is made, so they follow
// the vertices: a size of 4 gives the fMaxX of 4 that the module test reads back.
std::vector<u8> TriangleMesh(float fSize)
{
    CollisionWriter::CollisionMesh xMesh;
    xMesh.xVertices = {{0, 0, 0}, {fSize, 0, 0}, {0, 0, fSize}};
    xMesh.xPolys = {{0, 1, 2, 0xFFFF}};
    CollisionWriter::FitBounds(xMesh);
    return CollisionWriter::CollisionMeshRecord(xMesh);
}

// The module and environment systems are static, so each test has to leave them empty. An
// environment left over would make the next module list be refused.
class Environment : public ::testing::Test
{
protected:
    void SetUp() override { NewConsoleLines(); }
    void TearDown() override
    {
        Orvan_Module_System::Reset();
        Orvan_Environment_System::Reset();
    }
    // uCount writes a count that differs from the modules given, for lists that lie about their
    // length. Left out, the count matches the vector.
    static int ModuleList(const std::vector<Module>& xModules, std::optional<u32> uCount = std::nullopt,
                          const char* pszName = "level")
    {
        ChunkFileWriter w;
        AddModuleList(w, pszName, xModules, uCount);
        return Process<Orvan_Chunk_Environment_ModuleList>(w, Orvan_Chunk_Environment_ModuleList::HEADER_LENGTH);
    }
};

class Skybox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_Skybox::Initialise();
        NewConsoleLines();
    }
    void TearDown() override { Orvan_Skybox::Shutdown(); }
    static int Load(const WorldWriter::Sky& s)
    {
        ChunkFileWriter w;
        AddSkybox(w, s);
        return Process<Orvan_Chunk_SkyBox>(w, Orvan_Chunk_SkyBox::HEADER_LENGTH);
    }
    // An emptied slot may have no text at all; turning null into "" lets it be compared with the
    // "" in the expected tables.
    static std::string Name(int i)
    {
        const char* p = Orvan_Skybox::s_axTextureName[i].GetText();
        return p ? p : "";
    }
};
} // namespace

TEST_F(Environment, TheModuleListMakesTheLevelsEnvironmentAndModules)
{
    Module a;
    a.xName = "hall";
    a.xOffset = {1, 2, 3};
    a.uGroup = 5;
    a.uMask = 0x30;
    a.uFlags = Orvan_Environment_Module::FLAG_EXTERIOR;
    a.xCollision = TriangleMesh(4.0f);
    Module b;
    b.uFlags = Orvan_Environment_Module::FLAG_SCENERY;
    // The first module carries a collision mesh and the second does not, so one list covers both
    // paths. Later checks follow pointers into what was loaded, hence the ASSERT.
    ASSERT_EQ(ModuleList({a, b}, std::nullopt, "castle"), 1);
    Orvan_Environment* pxEnvironment = Orvan_Environment_System::s_pxCurrentEnvironment;
    ASSERT_NE(pxEnvironment, nullptr);
    EXPECT_STREQ(pxEnvironment->m_xName.GetText(), "castle");
    // The store is keyed by the hash of the name, so the lookup must lead to the same object that
    // was made current, not to a copy.
    EXPECT_EQ(Orvan_Environment_System::s_xEnvironmentTree.GetDataByHash(Orvan_GetHashID("castle"), false),
              pxEnvironment);
    ASSERT_EQ(pxEnvironment->m_uModuleCount, 2u);
    EXPECT_TRUE(pxEnvironment->m_bOwnsModules);
    EXPECT_EQ(pxEnvironment->m_pxModules[0].m_uGroup, 5u);
    EXPECT_EQ(pxEnvironment->m_pxModules[0].m_uMask, 0x30u);
    EXPECT_EQ(pxEnvironment->m_pxModules[1].m_uFlags, Orvan_Environment_Module::FLAG_SCENERY);
    Orvan_Module_Handler& h = Orvan_Module_System::s_xHandler;
    ASSERT_EQ(h.GetModuleCount(), 2);
    EXPECT_EQ(h.GetModuleData(0).m_xOffset.z, 3.0f);
    ASSERT_NE(h.GetModuleData(0).m_pxCollisionMesh, nullptr);
    EXPECT_EQ(h.GetModuleData(0).m_pxCollisionMesh->m_xLocalBB.fMaxX, 4.0f);
    EXPECT_EQ(h.GetModuleData(1).m_pxCollisionMesh, nullptr) << "no collision bytes, no mesh";
    // The exterior flag was written into the environment's module 0; the handler is asked about it
    // only after PreLoad.
    h.PreLoad();
    EXPECT_TRUE(h.IsExteriorModule(0)) << "once the handler takes the environment";

    // One environment a level: a second list is refused until the reset.
    EXPECT_EQ(ModuleList({b}), 0);
    EXPECT_EQ(Orvan_Environment_System::s_pxCurrentEnvironment->m_uModuleCount, 2u);
    Orvan_Module_System::Reset();
    Orvan_Environment_System::Reset();
    EXPECT_EQ(Orvan_Environment_System::s_pxCurrentEnvironment, nullptr);
    EXPECT_EQ(ModuleList({b}), 1);
    EXPECT_EQ(Orvan_Environment_System::s_pxCurrentEnvironment->m_uModuleCount, 1u);
}

TEST_F(Environment, ModuleListsThatDoNotFitTheirChunkAreRefused)
{
    Module a;
    a.xCollision = TriangleMesh(1.0f);
    struct Case
    {
        const char* pszName;
        std::vector<Module> xModules;
        std::optional<u32> uCount;
        std::vector<u8> xCut; // bytes dropped from the end
    };
    std::vector<u8> xBrokenMesh = TriangleMesh(1.0f);
    // The record is shortened before it goes into the module, so it is the mesh's own data that
    // ends early and not the chunk around it.
    xBrokenMesh.resize(12);
    Module xBroken;
    xBroken.xCollision = xBrokenMesh;
    // The first two cases have a sound module and a wrong count, one absurdly large and one off by
    // a single module. The third has the right count, so the refusal has to come from reading the
    // mesh.
    const Case axCases[] = {
        {"a count beyond the chunk", {a}, 0x10000000u, {}},
        {"a count of one more than there are", {a}, 2u, {}},
        {"a collision mesh it cannot read", {xBroken}, std::nullopt, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(ModuleList(c.xModules, c.uCount), 0);
        // The console is asked in every round, so each refusal has to print a line of its own.
        EXPECT_FALSE(NewConsoleLines().empty()) << "a refusal is reported";
        // Each case must start without an environment. Otherwise a list could be refused because a
        // level is already loaded, and the case would pass for the wrong reason.
        Orvan_Module_System::Reset();
        Orvan_Environment_System::Reset();
    }
    // A collision size larger than what follows.
    ChunkFileWriter w;
    Orvan_Chunk_Stream& rxBody = w.BeginChunk(Orvan_ChunkID("EMOD"), 0, 0, {1});
    // The body is written by hand to get a size that disagrees with the data: the list's name,
    // then one module with its name, three floats, three words and a collision size of 4096. The
    // loop after it supplies only 8 * 4 = 32 bytes.
    rxBody << Orvan_String("level") << Orvan_String("m") << 0.0f << 0.0f << 0.0f << 0u << 0u << 0u << 4096u;
    for (int i = 0; i < 8; ++i)
        rxBody << 0u;
    w.EndChunk();
    EXPECT_EQ(Process<Orvan_Chunk_Environment_ModuleList>(w, Orvan_Chunk_Environment_ModuleList::HEADER_LENGTH), 0);
    EXPECT_TRUE(Printed("module 0 is cut"));
}

TEST_F(Environment, EnvironmentsAreKeptByNameAndOwnTheirModulesOnlyWhenTheySaySo)
{
    Orvan_Environment* pxFirst = Orvan_Environment_System::CreateEnvironment("one");
    ASSERT_NE(pxFirst, nullptr);
    EXPECT_EQ(Orvan_Environment_System::s_pxCurrentEnvironment, pxFirst) << "the first becomes current";
    Orvan_Environment* pxSecond = Orvan_Environment_System::CreateEnvironment("two");
    EXPECT_NE(pxSecond, pxFirst);
    EXPECT_EQ(Orvan_Environment_System::s_pxCurrentEnvironment, pxFirst);
    // Asking for a name that is already stored returns the existing environment, so pointers held
    // from the first call stay good and no duplicate is made.
    EXPECT_EQ(Orvan_Environment_System::CreateEnvironment("one"), pxFirst);

    // The per-frame masks start again every frame.
    pxFirst->m_uModuleMask = 7;
    pxFirst->m_uGroupMask = 9;
    Orvan_Environment_System::Update();
    EXPECT_EQ(pxFirst->m_uModuleMask, 0u);
    EXPECT_EQ(pxFirst->m_uGroupMask, 0u);

    // An environment that does not own its modules leaves them alone.
    Orvan_Environment_Module axModules[2];
    pxSecond->m_pxModules = axModules;
    pxSecond->m_uModuleCount = 2;
    // Reset has to run inside the test, while axModules still exists; the fixture's later reset
    // then finds no environment that points to it.
    Orvan_Environment_System::Reset();
    EXPECT_EQ(Orvan_Environment_System::s_xEnvironmentTree.GetCount(), 0u);
}

TEST(Fog, TheFogChunkSetsItsFlagsAndVersionOneItsValues)
{
    // Flags of 3 set both switches. The alpha of 0.7 and the blend of 1.5 are chosen to come out
    // changed, as 0 and 1. The colour and the planes checked below are the writer's defaults.
    Fog f;
    f.uFlags = 3;
    f.afColour[3] = 0.7f;
    f.fSkyboxBlend = 1.5f;
    ChunkFileWriter w;
    AddFog(w, f);
    ASSERT_EQ(Process<Orvan_Chunk_Fog>(w, Orvan_Chunk_Fog::HEADER_LENGTH), 1);
    EXPECT_TRUE(Orvan_Fog::s_bFogIsEnabled);
    EXPECT_TRUE(Orvan_Fog::s_bGraphFogEnabled);
    EXPECT_EQ(Orvan_Fog::s_xFogColour.r, 0.5f);
    EXPECT_EQ(Orvan_Fog::s_xFogColour.a, 0.0f) << "the alpha is not kept";
    EXPECT_EQ(Orvan_Fog::s_fFogNearPlane, 10.0f);
    EXPECT_EQ(Orvan_Fog::s_fFogFarPlane, 100.0f);
    EXPECT_EQ(Orvan_Fog::s_fSkyboxFogBlendFactor, 1.0f);

    // Other versions set the flags only; a level reset keeps everything.
    Fog g;
    // This chunk clears both flags, while the far plane of 100 must survive from the first load.
    // The two parts of the test therefore depend on their order.
    g.uVersion = 2;
    g.uFlags = 0;
    ChunkFileWriter w2;
    AddFog(w2, g);
    ASSERT_EQ(Process<Orvan_Chunk_Fog>(w2, Orvan_Chunk_Fog::HEADER_LENGTH), 1);
    Orvan_Weather_System::Reset();
    EXPECT_FALSE(Orvan_Fog::s_bFogIsEnabled);
    EXPECT_FALSE(Orvan_Fog::s_bGraphFogEnabled);
    EXPECT_EQ(Orvan_Fog::s_fFogFarPlane, 100.0f);

    // One value above the range, one below and one inside it. Only the first pair is spelled out:
    // the list's type is deduced from it, and the bare braces take that type.
    for (const auto& [fIn, fOut] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}})
    {
        Orvan_Fog::SetSkyboxFogBlendFactor(fIn);
        EXPECT_EQ(Orvan_Fog::s_fSkyboxFogBlendFactor, fOut) << fIn;
    }
}

TEST(Weather, TheWeatherChunkSkipsOldRecordsAndUnpacksTheGlowTint)
{
    // Both versions have to give the same results with two old records in front of the values. If
    // the skip were off by even one word, the sun flags and everything after them would be read
    // from the wrong place.
    for (u32 uVersion : {9u, 10u})
    {
        SCOPED_TRACE(uVersion);
        Weather x;
        x.uVersion = uVersion;
        x.uLegacyCount = 2;
        x.uSunFlags = 5;
        x.afSun[1] = -50.0f;
        // The tint is packed as alpha, red, green, blue from the top byte down: 0x80 is 128 / 255
        // alpha, 0xFF is full red, 0x40 is 64 / 255 green and 0x00 is no blue.
        x.uGlowTint = 0x80FF4000u;
        x.fGlowLevel = 0.75f;
        x.fGlareUp = 3.0f;
        ChunkFileWriter w;
        AddWeather(w, x);
        ASSERT_EQ(Process<Orvan_Chunk_WeatherSystem>(w, 16), 1);
        EXPECT_EQ(Orvan_Weather_System::s_uSunFlags, 5u);
        EXPECT_EQ(Orvan_Weather_System::s_xSunPos.y, -50.0f);
        EXPECT_EQ(Orvan_Weather_System::s_xGlowTint.r, 1.0f);
        EXPECT_EQ(Orvan_Weather_System::s_xGlowTint.g, 64.0f / 255.0f);
        EXPECT_EQ(Orvan_Weather_System::s_xGlowTint.b, 0.0f);
        EXPECT_EQ(Orvan_Weather_System::s_xGlowTint.a, 128.0f / 255.0f);
        EXPECT_EQ(Orvan_Weather_System::s_fGlowLevel, 0.75f);
        EXPECT_EQ(Orvan_Weather_System::s_fHorizonGlareSizeUp, 3.0f);
    }
    // Sun flags 5: horizon glare and sun glare, no lens flare.
    u32 auBefore[3];
    std::copy(std::begin(Orvan_Weather_System::s_uSunEffectsRendered),
              std::end(Orvan_Weather_System::s_uSunEffectsRendered), auBefore);
    Orvan_Weather_System::Render();
    EXPECT_EQ(Orvan_Weather_System::s_uSunEffectsRendered[0], auBefore[0] + 1);
    EXPECT_EQ(Orvan_Weather_System::s_uSunEffectsRendered[1], auBefore[1]);
    EXPECT_EQ(Orvan_Weather_System::s_uSunEffectsRendered[2], auBefore[2] + 1);

    // Old records that do not fit are refused before anything is set.
    Weather y;
    y.uVersion = 3;
    y.uLegacyCount = 2;
    ChunkFileWriter w;
    AddWeather(w, y);
    std::vector<u8> xContent = w.Finish(false);
    // The first word after the 16-byte header is overwritten in the finished bytes, so the count
    // no longer agrees with the two records really written.
    Orvan_BE_WriteU32(&xContent[16], 0x7FFFFFFFu);
    Orvan_Chunk_WeatherSystem xChunk = ChunkHeaderOf<Orvan_Chunk_WeatherSystem>(xContent, 16);
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xContent.data() + 16),
                                      static_cast<u32>(xContent.size() - 16));
    EXPECT_EQ(xChunk.Process(xStream), 0);
    // The 5 is what the loop above left behind, so a chunk that is refused must not have touched
    // it.
    EXPECT_EQ(Orvan_Weather_System::s_uSunFlags, 5u);
}

TEST(RenderSettings, VersionZeroNamesTheReflectanceMapAndLaterOnesAreRefused)
{
    ChunkFileWriter w;
    // The refused version goes first, while the name is not yet set; after the accepted load its
    // check could no longer tell the two apart. The string macros also accept a null text, which
    // counts as different from any real one.
    AddRenderSettings(w, 1, "specialfx\\gold");
    EXPECT_EQ(Process<Orvan_Chunk_RenderSettings>(w, 16), 0);
    EXPECT_STRNE(Orvan_Render::s_xReflectanceMapTextureName.GetText(), "specialfx\\gold");
    ChunkFileWriter w0;
    AddRenderSettings(w0, 0, "specialfx\\gold");
    EXPECT_EQ(Process<Orvan_Chunk_RenderSettings>(w0, 16), 1);
    EXPECT_STREQ(Orvan_Render::s_xReflectanceMapTextureName.GetText(), "specialfx\\gold");
    // The name is static and would otherwise be carried into later tests.
    Orvan_Render::s_xReflectanceMapTextureName.Clear();
}

TEST_F(Skybox, NamesGoToTheirSlotsByVersion)
{
    // Each name holds its place in the file, so the expected slots below read as a map from file
    // order to slot.
    const std::vector<std::string> xNames = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"};
    struct Case
    {
        u32 uVersion;
        u32 uFlags;
        bool bCloudsBefore;
        std::vector<std::string> xSlots;
        bool bBackMirror, bRightMirror;
    };
    // From version 6 on the chunk's flags decide. Flags of 6 = 2 + 4 set both mirrors and leave
    // bit 0 clear, so the cloud slots are emptied even though clouds were on before. Flags of 1
    // fill them even though clouds were off. Version 2 leaves both cloud slots empty and version 3
    // leaves the last one empty, although the switch is on.
    const Case axCases[] = {
        // Before version 6 the third and fourth names change places.
        {2, 0, true, {"n0", "n1", "n3", "n2", "n4", "n5", "", ""}, false, false},
        {3, 0, true, {"n0", "n1", "n3", "n2", "n4", "n5", "n6", ""}, false, false},
        // Version 3 keeps the clouds switch; off, the cloud slots are emptied.
        {3, 0, false, {"n0", "n1", "n3", "n2", "n4", "n5", "", ""}, false, false},
        {5, 0, true, {"n0", "n1", "n3", "n2", "n4", "n5", "n6", "n7"}, false, false},
        {6, 6, true, {"n0", "n1", "n2", "n3", "n4", "n5", "", ""}, true, true},
        {10, 1, false, {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"}, false, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        // The switch has to be set before the load, because version 3 goes by the value it finds.
        Orvan_Skybox::s_bDrawClouds = c.bCloudsBefore;
        WorldWriter::Sky s;
        s.uVersion = c.uVersion;
        // All eight names are handed over whatever the version; the expected slots show which of
        // them arrive.
        s.xNames = xNames;
        s.uFlags = c.uFlags;
        s.uClouds = 1;
        s.fOrientation = 0.5f;
        ASSERT_EQ(Load(s), 1);
        for (int i = 0; i < Orvan_Skybox::TEXTURE_SLOTS; ++i)
            EXPECT_EQ(Name(i), c.xSlots[i]) << "slot " << i;
        EXPECT_EQ(Orvan_Skybox::s_bBackTextureIsFrontUpsideDown, c.bBackMirror);
        EXPECT_EQ(Orvan_Skybox::s_bRightTextureIsLeftUpsideDown, c.bRightMirror);
        EXPECT_EQ(Orvan_Skybox::s_fOrientationAroundYAxis, 0.5f);
    }
    // Version 1: no orientation, no names.
    WorldWriter::Sky s;
    // The loop has left an orientation of 0.5 and eight filled slots. The zero and the empty name
    // below show that a load replaces old values even where its version stores none.
    s.uVersion = 1;
    s.afColour[1] = 90.0f;
    ASSERT_EQ(Load(s), 1);
    EXPECT_EQ(Orvan_Skybox::s_fOrientationAroundYAxis, 0.0f);
    EXPECT_EQ(Name(0), "");
    EXPECT_EQ(Orvan_Skybox::s_fGreen, 90.0f);
}

TEST_F(Skybox, ObjectsAreKeptInReverseOrderWithTheirColour)
{
    WorldWriter::Sky s;
    s.uVersion = 9;
    const Orvan_Matrix_3x3 I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The middle object has hash 0 and is dropped; the others come out last first. Entry 0 is
    // therefore the object with hash 33, and entry 1 is the one with hash 11 and x = 1.
    s.xObjects = {{{1, 0, 0}, I, 11, 0, 0, 0}, {{2, 0, 0}, I, 0, 0, 0, 0}, {{3, 0, 0}, I, 33, 44, 7, 1u << 31}};
    s.afObjectColour[0] = 100.0f;
    ASSERT_EQ(Load(s), 1);
    ASSERT_EQ(Orvan_Skybox::s_xSkyboxObjects.size(), 2u) << "a hash of 0 is dropped";
    EXPECT_EQ(Orvan_Skybox::s_xSkyboxObjects[0]->m_uShapeOrSkinHash, 33u);
    EXPECT_EQ(Orvan_Skybox::s_xSkyboxObjects[0]->m_iAnimStart, 7);
    EXPECT_EQ(Orvan_Skybox::s_xSkyboxObjects[0]->m_uFlags, 1u << 31);
    EXPECT_EQ(Orvan_Skybox::s_xSkyboxObjects[1]->m_xOffset.x, 1.0f);
    EXPECT_EQ(Orvan_Skybox::s_fObjectRed, 100.0f);

    // Objects that cannot fit the chunk are refused.
    WorldWriter::Sky t;
    t.uVersion = 7;
    t.xObjects = {{{1, 0, 0}, I, 11, 0, 0, 0}};
    ChunkFileWriter w;
    AddSkybox(w, t);
    std::vector<u8> xContent = w.Finish(false);
    xContent.resize(xContent.size() - 8);
    // The word at offset 4 is set to the shortened size, so the header agrees with the bytes that
    // are there. The refusal then has to come from the object that no longer fits, not from a
    // wrong chunk length.
    Orvan_BE_WriteU32(&xContent[4], static_cast<u32>(xContent.size()));
    Orvan_Chunk_SkyBox xChunk = ChunkHeaderOf<Orvan_Chunk_SkyBox>(xContent, Orvan_Chunk_SkyBox::HEADER_LENGTH);
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xContent.data() + 28),
                                      static_cast<u32>(xContent.size() - 28));
    EXPECT_EQ(xChunk.Process(xStream), 0);

    // The expected values are half the input, with a half rounded up: 255 gives 127.5 and so 128,
    // and 1 gives 0.5 and so 1. A colour of 1 therefore does not fall to zero.
    for (const auto& [fIn, uOut] : {std::pair{255.0f, 128}, {100.0f, 50}, {1.0f, 1}, {0.0f, 0}})
        EXPECT_EQ(Orvan_Skybox::ObjectAmbient(fIn), uOut) << fIn;
}

TEST_F(Skybox, TheCornersTurnAboutYAtTheFirstDrawAfterAChange)
{
    Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_SKYBOX] = true;
    // A quarter turn in radians takes each corner of the cube to the place of another, so the
    // coordinates stay at 1 or -1 and y keeps its value. The tolerance is needed because the float
    // is not exactly half of pi.
    Orvan_Skybox::SetOrientationAroundYAxis(1.5707963f);
    // The setter only marks the set-up as due; the corners are turned in Render, which clears the
    // mark again.
    EXPECT_TRUE(Orvan_Skybox::s_bNeedToDoRenderSetup);
    Orvan_Skybox::Render();
    EXPECT_FALSE(Orvan_Skybox::s_bNeedToDoRenderSetup);
    EXPECT_NEAR(Orvan_Vela_Skybox::s_aafVertices[0][0], -1.0f, 1e-6f);
    EXPECT_NEAR(Orvan_Vela_Skybox::s_aafVertices[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(Orvan_Vela_Skybox::s_aafVertices[0][2], 1.0f, 1e-6f);
    // Object colours do not ask for a new set-up; the other setters do.
    Orvan_Skybox::SetObjectColours(1, 2, 3);
    EXPECT_FALSE(Orvan_Skybox::s_bNeedToDoRenderSetup);
    Orvan_Skybox::SetRightTextureIsLeftUpsideDown(true);
    EXPECT_TRUE(Orvan_Skybox::s_bNeedToDoRenderSetup);

    // Drawing the objects changes the fog only while they draw.
    Orvan_Fog::EnableFog(true);
    Orvan_Fog::SetFogFarPlane(80.0f);
    Orvan_Fog::SetSkyboxFogBlendFactor(0.5f);
    Orvan_Skybox::Render();
    EXPECT_TRUE(Orvan_Fog::s_bFogIsEnabled);
    EXPECT_EQ(Orvan_Fog::s_fFogFarPlane, 80.0f);
    // The fog is static and belongs to another system, so the test switches it off again itself.
    Orvan_Fog::EnableFog(false);
}

// ---- static coronas -------------------------------------------------------------

namespace
{
std::vector<WorldWriter::StaticCorona> TwoCoronas()
{
    WorldWriter::StaticCorona a, b;
    a.afColour[1] = 0.5f;
    a.fSize = 2.0f;
    a.afPosition[0] = 3.0f;
    a.uFlags = 0x40000000u | 0x10000000u; // no range limit, module culling
    a.fDepthScale = 0.75f;
    // A texture of -1 gives a record that is stored but has no corona of its own, so the count is
    // 2 while only the first has one.
    b.iTexture = -1;
    return {a, b};
}

// uCut drops bytes from the end after the chunk is finished, so the header still announces all the
// records while the last one is incomplete.
int ReadCoronas(u32 uVersion, const std::vector<WorldWriter::StaticCorona>& xRecords, size_t uCut = 0)
{
    ChunkFileWriter w;
    WorldWriter::AddCoronas(w, uVersion, xRecords);
    std::vector<u8> xContent = w.Finish(false);
    xContent.resize(xContent.size() - uCut);
    Orvan_Chunk_Corona xChunk = ChunkHeaderOf<Orvan_Chunk_Corona>(xContent, Orvan_Chunk_Corona::HEADER_LENGTH);
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xContent.data() + Orvan_Chunk_Corona::HEADER_LENGTH),
                                      static_cast<u32>(xContent.size() - Orvan_Chunk_Corona::HEADER_LENGTH));
    return xChunk.Process(xStream);
}
} // namespace

TEST(StaticCoronas, EveryVersionReadsItsRecordsAndMakesTheirCoronas)
{
    for (u32 v = 0; v <= 4; ++v)
    {
        ASSERT_EQ(ReadCoronas(v, TwoCoronas()), 1) << "version " << v;
        Orvan_StaticCorona_Handler& h = Orvan_StaticCorona_System::s_xHandler;
        ASSERT_EQ(h.GetCount(), 2);
        const Orvan_StaticCorona* a = h.GetCorona(0);
        const Orvan_StaticCorona* b = h.GetCorona(1);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->m_iCorona, -1) << "no texture, no corona";
        const Orvan_Corona* c = Orvan_Corona_System::s_xHandler.GetCorona(a->m_iCorona);
        ASSERT_NE(c, nullptr) << "version " << v;
        EXPECT_EQ(c->m_xPosition.x, 3.0f);
        EXPECT_EQ(c->m_fSize, 2.0f);
        EXPECT_EQ(c->m_afColour[1], 0.5f);
        // The file's two flag bits lie in the top four, which the mask removes. Copying them over
        // unchanged would leave zero here, so the check proves they were translated into the
        // corona's own flags.
        EXPECT_EQ(c->m_uFlags & 0x0FFFFFFFu, Orvan_Corona::FLAG_NO_RANGE_LIMIT | Orvan_Corona::FLAG_KEEPS_MODULE_LIST);
        // Only version 4 stores the depth scale. The writer is given 0.75 for every version, and
        // the older ones must come out as 0.
        EXPECT_EQ(c->m_fVolumetricDepthScale, v >= 4 ? 0.75f : 0.0f) << "version " << v;
        // The index is copied first, because the record that a points to belongs to the handler
        // and does not outlive the Reset.
        const int iCorona = a->m_iCorona;
        Orvan_StaticCorona_System::Reset();
        EXPECT_EQ(Orvan_Corona_System::s_xHandler.GetCorona(iCorona), nullptr) << "reset destroys the coronas";
    }
    EXPECT_EQ(ReadCoronas(5, TwoCoronas()), 0) << "an unknown version";
}

TEST(StaticCoronas, ASecondChunkAppendsAndBadChunksAreRefused)
{
    NewConsoleLines();
    Orvan_StaticCorona_Handler& h = Orvan_StaticCorona_System::s_xHandler;
    ASSERT_EQ(ReadCoronas(4, TwoCoronas()), 1);
    // The index is remembered across the second load: a handler that made every corona anew would
    // be likely to give the first record another one.
    const int iFirstCorona = h.GetCorona(0)->m_iCorona;
    ASSERT_EQ(ReadCoronas(4, TwoCoronas()), 1);
    EXPECT_EQ(h.GetCount(), 4);
    EXPECT_EQ(h.GetCorona(0)->m_iCorona, iFirstCorona) << "the first chunk's records keep their coronas";
    EXPECT_NE(h.GetCorona(2)->m_iCorona, -1);

    // Three bytes are missing from the second record only. The first is whole, yet it must not be
    // kept either, so the count stays at 4 and not at 5.
    EXPECT_EQ(ReadCoronas(4, TwoCoronas(), 3), 0) << "a cut record";
    EXPECT_TRUE(Printed("CRNA: a static corona is cut"));
    EXPECT_EQ(h.GetCount(), 4) << "nothing of a refused chunk is kept";
    ChunkFileWriter w;
    // The header is written by hand with a count of 2^28 and no records. Multiplied by any record
    // size that is a multiple of 16, it wraps to 0 in 32 bits, so a plain size product could seem
    // to fit an empty chunk.
    w.BeginChunk(Orvan_ChunkID("CRNA"), 0, 0, {0x10000000u});
    w.EndChunk();
    std::vector<u8> xContent = w.Finish(false);
    Orvan_Chunk_Corona xChunk = ChunkHeaderOf<Orvan_Chunk_Corona>(xContent, Orvan_Chunk_Corona::HEADER_LENGTH);
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xContent.data()), 0);
    EXPECT_EQ(xChunk.Process(xStream), 0) << "a count beyond the chunk";
    EXPECT_TRUE(Printed("CRNA: 268435456 static coronas do not fit the chunk"));
    // There is no fixture here to clean up, so the test empties the static handler itself.
    Orvan_StaticCorona_System::Reset();
    EXPECT_EQ(h.GetCount(), 0);
}
