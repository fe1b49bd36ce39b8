/*
 * Writes small chunk files, loads them through the chunk loader and checks the materials that come
 * out. Load puts four texture names before the MTRL chunk, so the texture words of a record are
 * indices into those names. ConvertIndex then turns the file's material number into the index that
 * the getters take.
 */
#include "engine/render/Orvan_Material_System.h"

#include <gtest/gtest.h>

#include "engine/core/Orvan_GetHashID.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "tests/support/TextureTableFixture.h"
#include "tools/ChunkFileWriter.h"

using MS = Orvan_Material_System;
using TM = Orvan_Texture_Management;

namespace
{
class Materials : public TextureTableFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last, so the materials live only inside
        // its lifetime.
        TextureTableFixture::SetUp();
        MS::Initialise();
    }
    void TearDown() override
    {
        MS::Shutdown();
        TextureTableFixture::TearDown();
    }
    // Textures t0..t3, then one MTRL record of the version from the words.
    bool Load(u32 uVersion, const std::vector<u32>& xWords, u32 uCount = 1)
    {
        ChunkFileWriter xFile;
        Orvan_Chunk_Stream& t = xFile.BeginChunk(Orvan_ChunkID("TEXT"), 3, 0, {4});
        for (const char* szName : {"t0", "t1", "t2", "t3"})
            t << Orvan_String(szName);
        xFile.EndChunk();
        Orvan_Chunk_Stream& m = xFile.BeginChunk(Orvan_ChunkID("MTRL"), uVersion, 0, {uCount});
        for (u32 w : xWords)
            m << w;
        xFile.EndChunk();
        m_xDisc.Write("mat.orvBE", xFile.FinishPlainFile());
        return Orvan_ChunkLoading_System::LoadOrvanFile("mat.orvBE");
    }
    static int Slot(const char* szName) { return TM::GetIndexFromHashID(Orvan_GetHashID_IgnoreExtension(szName)); }
};
} // namespace

TEST_F(Materials, RecordLayoutsFollowTheVersion)
{
    struct Case
    {
        u32 uVersion;
        std::vector<u32> xWords;
        std::vector<const char*> xTextures; // positions 0..5, null for -1
        u32 uFlags, uProject, uAnimation;
    };
    // The versions differ in how many words they hold and in where the words go. In version 5 the
    // file order is not the position order: the second word, 1, lands in position 2 and the
    // fourth, 3, in position 1, while 0xFFFFFFFF reads back as -1.
    const Case axCases[] = {
        {0, {1, 0x2}, {"t1", nullptr, nullptr, nullptr, nullptr, nullptr}, 0x2, 0, 0},
        {2, {0, 3, 0x1000, 7}, {"t0", "t3", nullptr, nullptr, nullptr, nullptr}, 0x1000, 7, 0},
        {5, {0, 1, 2, 3, 0xFFFFFFFFu, 2, 0x80000, 0x100, 99},
         {"t0", "t3", "t1", nullptr, "t2", "t2"}, 0x80000, 0x100, 99},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uVersion);
        MS::Reset();
        ASSERT_TRUE(Load(c.uVersion, c.xWords));
        const int iMaterial = MS::ConvertIndex(0);
        const Orvan_Material* pxMaterial = MS::GetMaterial(iMaterial);
        ASSERT_NE(pxMaterial, nullptr);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(MS::GetTextureID(iMaterial, i), c.xTextures[i] ? Slot(c.xTextures[i]) : -1) << i;
        EXPECT_EQ(pxMaterial->m_uFlags, c.uFlags);
        EXPECT_EQ(MS::GetProjectFlags(iMaterial), c.uProject);
        EXPECT_EQ(pxMaterial->m_uTextureAnimationHash, c.uAnimation);
    }
    // Positions end at 5, and an index without a material gives -1 or null.
    EXPECT_EQ(MS::GetTextureID(MS::ConvertIndex(0), 6), -1);
    EXPECT_EQ(MS::GetTextureID(999, 0), -1);
    EXPECT_EQ(MS::GetMaterial(1500), nullptr);
}

TEST_F(Materials, CountsMustFitAndTheTableStopsAtFiveHundred)
{
    // The load's result is not looked at; what counts is that not even the one record that is
    // whole makes a material.
    Load(1, {0, 0}, 3); // three records in the bytes of one: refused
    EXPECT_EQ(MS::GetMaterial(MS::FIRST_MATERIAL_ID), nullptr);
    // This also shows that the refused chunk used no slot, since a slot taken there would make the
    // last creation fail.
    for (int i = 0; i < MS::MAX_MATERIALS; ++i)
        ASSERT_GE(MS::CreateMaterial(-1), MS::FIRST_MATERIAL_ID);
    EXPECT_EQ(MS::CreateMaterial(-1), -1);
}
