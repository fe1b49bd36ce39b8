// The bytes of each entity record class's newest layout, spelled out: the
// classes' descriptions write them, the tools' writers go through the same
// descriptions, and these bytes are what saves and levels already hold.
#include "tools/EntityChunkWriter.h"
#include "tools/LevelLogicWriter.h"
#include "tools/NodeChunkWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace LevelLogicWriter;

// Takes two hex digits per byte, so "0007ffff" gives 00, 07, ff, ff. The test on i + 1 stops
// before a digit left without a partner, and an empty text gives no bytes.
std::vector<u8> FromHex(const std::string& s)
{
    std::vector<u8> x;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        x.push_back(static_cast<u8>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return x;
}

// Serves two versions with the same values. The events show in the version 1 bytes as 0003 0004
// 0005 ffff and are missing from the version 0 bytes, while position and links (0a, 0b, 0c) are in
// both.
NodeChunkWriter::Node Node(i32 iVersion)
{
    NodeChunkWriter::Node x;
    x.iVersion = iVersion;
    x.xEvents = {{3, 4}, {5, 65535}};
    x.xPosition = {1, 2, 3};
    x.xLinks = {10, 11, 12};
    return x;
}
} // namespace

TEST(EntityRecordLayouts, NewestLayoutOfEachClass)
{
    // The numbers in the box all differ, so two swapped fields would change the bytes. They are
    // also exact as floats: 0.5 is 3f000000 and 0.25 is 3e800000. One volume takes ten floats, 40
    // bytes.
    const Volume A = {{0, 1, 2, 3, 4, 5}, {0.5f, 0, 0.25f, 1}};
    // The same six bounds as in A. The damage volume stores these alone, without the four floats
    // that follow them in a Volume.
    const f32 BOX[6] = {0, 1, 2, 3, 4, 5};
    NodeChunkWriter::LiftNode xLiftNode;
    // These three have no exact float, so the expected bytes hold the nearest ones: 3dcccccd,
    // 3e4ccccd and 3e99999a.
    xLiftNode.xOrientedNode = {0, Node(0), {0.1f, 0.2f, 0.3f}};
    xLiftNode.uFlags = 0x80000000u;
    NodeChunkWriter::StartPoint xStart;
    xStart.xEvents = {{7, 9}};
    xStart.xPosition = {5, 6, 7};
    // The flags close the record. The nine floats before them are not set here: the default comes
    // out as an identity matrix, with 3f800000 on the diagonal.
    xStart.uFlags = 0x80000042u;
    NodeChunkWriter::LiftSpline xLiftSpline;
    // The five points lie on the x axis at -10, 0, 10, 20 and 30, found in the bytes as c1200000,
    // 00000000, 41200000, 41a00000 and 41f00000.
    xLiftSpline.xSpline = NodeChunkWriter::StraightSpline(5);
    xLiftSpline.uFlags = 0x10000000u;
    // The graph ends the record: the sample count 3, the samples 1, 2 and 3, then the duration 4
    // (40800000) and the second time 1 (3f800000).
    xLiftSpline.xGraph.xSamples = {1, 2, 3};
    xLiftSpline.fDuration = 4;
    xLiftSpline.fSecondTime = 1;
    struct Case
    {
        const char* pszClass;
        std::vector<u8> xWritten;
        // Written as adjacent literals that the compiler joins, so where a line breaks has no
        // meaning for the layout.
        std::string sExpected;
    };
    // Numbers are stored with the high byte first, and derived classes start with the bytes of
    // their base. The trigger is the 16 bytes of the activatable, whose last word is the active
    // flag, then its own version 4 and five 16-bit blocks, with two zero bytes to fill the word.
    // Names are padded too: "fuzzed" has length 7 with its terminator and takes 8 bytes.
    const Case axCases[] = {
        {"activatable", EntityChunkWriter::ActivatablePart(true),
         "00000003000000000000000000000001"},
        {"trigger", EntityChunkWriter::TriggerBuffer(true, 1, 2, 3, 4, 5),
         "0000000300000000000000000000000100000004000100020003000400050000"},
        {"time trigger", EntityChunkWriter::TimeTriggerBuffer(false, 7, 8, 2.5f, 3),
         "00000003000000000000000000000000000000040007ffff0008ffffffff000000000004402000004020000000000003"},
        {"volume trigger", VolumeTriggerBuffer(true, {1, 2, 3, 4, 5}, 7, 0xE0000001, 1234, {A, A}),
         "00000003000000000000000000000001000000040001000200030004000500000000000400000007e0000001000004d2"
         "00000002000000003f80000040000000404000004080000040a000003f000000000000003e8000003f80000000000000"
         "3f80000040000000404000004080000040a000003f000000000000003e8000003f800000"},
        {"client volume trigger", ClientVolumeTriggerBuffer(true, {1, 2, 3, 4, 5}, 0x60000000, {A}),
         "0000000300000000000000000000000100000004000100020003000400050000000000040000000060000000000003e7"
         "00000001000000003f80000040000000404000004080000040a000003f000000000000003e8000003f80000000000000"},
        {"camera volume", CameraVolumeBuffer(true, {A, A}, 60),
         "000000030000000000000000000000010000000200000002000000003f80000040000000404000004080000040a00000"
         "3f000000000000003e8000003f800000000000003f80000040000000404000004080000040a000003f00000000000000"
         "3e8000003f8000000000003c"},
        {"counted trigger", CountedTriggerBuffer(true, {1, 2, 3, 4, 5}, 3, {{1, 2, 3, 0xC000}, {9, -4, 65535, 0}}),
         "000000030000000000000000000000010000000400010002000300040005000000000002000000030000000200000001"
         "000000020003c00000000009fffffffcffff000000000000"},
        {"logic trigger", LogicTriggerBuffer(false, 2, 1, 2, 1, {{5001, 0x80000000u}, {5002, 0}}),
         "00000003000000000000000000000000000000020000000200000002000100020000000100001389800000000000138a"
         "0000000000000000"},
        {"proxy trigger", ProxyTriggerBuffer(1, 7, {5001, 5002, 999}),
         "000000010000000000000000000000010000000700000003000013890000138a000003e7"},
        {"timeline trigger", TimelineTriggerBuffer(true, 0.5f, {{1, 0.5f, 3, 0x8000}, {2, 1.5f, 4, 0}}, 1),
         "00000003000000000000000000000001000000013f00000000000002000000013f00000000038000000000023fc00000"
         "000400000000000100000000"},
        {"template", TemplateBuffer(true, {{1, 2}, {3, 4}}, {{5, 6}}),
         "000000070000000100000002000000010002000000000003000400000000000100000005000600000000000000000000"
         "00000000"},
        {"timed splitter", SplitterBuffer(true, 0xF, {{1, 0x8000, 2}, {2, 0x8000, 1}}, 0.5f, 1.0f),
         "00000003000000000000000000000001000000060000000f000000020001800000000002000000000002800000000001"
         "000000003f0000003f8000000000000000000000"},
        {"damage volume", DamageVolumeBuffer(BOX, 2.5f, 0xE0000000, 6, 8),
         "000000040000000000000000000000003f80000040000000404000004080000040a0000040200000e000000000000006"
         "00000008"},
        {"console variable", ConsoleVarBuffer(1, "fuzzed", 5001, 1),
         "000000010000000000000000000000010000000766757a7a656400000000138900000001"},
        {"node, version 1", NodeChunkWriter::NodeBuffer(Node(1)),
         "000000010000000000000002000300040005ffff803400003f80000040000000404000000000000a0000000b0000000c"},
        {"lift node, version 0", NodeChunkWriter::LiftNodeBuffer(xLiftNode),
         "000000000000000000000000803400003f80000040000000404000000000000a0000000b0000000c3dcccccd3e4ccccd"
         "3e99999a80000000"},
        {"start point, version 1", NodeChunkWriter::StartPointBuffer(xStart),
         "0000000100000000000000010007000940a0000040c0000040e000003f8000000000000000000000000000003f800000"
         "0000000000000000000000003f80000080000042"},
        {"lift spline, version 1", NodeChunkWriter::LiftSplineBuffer(xLiftSpline),
         "00000001000000000000000100000000000000008004000000000000000000000000000000000000000003e7000003e7"
         "000003e700000000000000050000000000000000000000003f8000000000000000000000000000003f80000000000000"
         "00000000000000003f800000c12000000000000000000000000000000000000000000000412000000000000000000000"
         "41a00000000000000000000041f000000000000000000000000000004120000041a0000041f000001000000000002713"
         "00000001000000033f8000004000000040400000408000003f800000"},
    };
    // Comparing the vectors also compares their lengths, so a missing or extra byte at the end
    // fails as well. EXPECT lets the remaining classes run after a failure, and the class name
    // tells which layout differs.
    for (const Case& c : axCases)
        EXPECT_EQ(c.xWritten, FromHex(c.sExpected)) << c.pszClass;
}
