#include "engine/physics/Orvan_LBAABB_Tree.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 STACK_SIZE = 32;
constexpr u32 OUTPUT_SIZE = 1024;
constexpr float STEP = 0.00787402f;

struct StackEntry
{
    u32 uNode;
    Orvan_Bounding_Box xBox;
};
StackEntry g_axStack[2][STACK_SIZE];
u32 g_auOutputList[2][OUTPUT_SIZE];

bool Overlaps(const Orvan_Bounding_Box& a, const Orvan_Bounding_Box& b)
{
    return a.fMaxX >= b.fMinX && a.fMinX <= b.fMaxX && a.fMaxY >= b.fMinY && a.fMinY <= b.fMaxY &&
           a.fMaxZ >= b.fMinZ && a.fMinZ <= b.fMaxZ;
}

// One axis of a child's box from its parent's and the axis byte.
void DecodeAxis(float fParentMin, float fParentMax, u8 ucByte, float& rfMin, float& rfMax)
{
    const float fExtent = fParentMax - fParentMin;
    rfMin = fParentMin;
    rfMax = fParentMax;
    if (ucByte & 0x80)
        rfMax = fParentMax + static_cast<float>(static_cast<i8>(ucByte)) * fExtent * STEP;
    else
        rfMin = fParentMin + static_cast<float>(ucByte) * fExtent * STEP;
}

Orvan_Bounding_Box DecodeChild(const Orvan_Bounding_Box& p, const u8* pucBytes)
{
    Orvan_Bounding_Box c;
    DecodeAxis(p.fMinX, p.fMaxX, pucBytes[0], c.fMinX, c.fMaxX);
    DecodeAxis(p.fMinY, p.fMaxY, pucBytes[1], c.fMinY, c.fMaxY);
    DecodeAxis(p.fMinZ, p.fMaxZ, pucBytes[2], c.fMinZ, c.fMaxZ);
    return c;
}
} // namespace

void Orvan_LBAABB_Tree::TestTreeWithBB(const Orvan_Bounding_Box& xBox, void (*pfnCallback)(unsigned int),
                                       unsigned int uStack) const
{
    if (!pfnCallback)
        return;
    const u32 n = m_uNodeCount;
    if (n == 0 || !m_pxNodes)
    {
        if (Overlaps(xBox, m_xRootBox))
            pfnCallback(0);
        return;
    }
    StackEntry* pxStack = g_axStack[uStack & 1];
    u32* puOutput = g_auOutputList[uStack & 1];
    u32 uDepth = 0;
    u32 uOutput = 0;
    auto Output = [&](u32 uItem) {
        if (uOutput == OUTPUT_SIZE)
        {
            while (uOutput)
                pfnCallback(puOutput[--uOutput]);
        }
        puOutput[uOutput++] = uItem;
    };
    pxStack[uDepth++] = {0, m_xRootBox};
    while (uDepth)
    {
        const StackEntry xEntry = pxStack[--uDepth];
        const u8* pucNode = m_pxNodes[xEntry.uNode >> 1].m_aucBytes + (xEntry.uNode & 1) * 6;
        const Orvan_Bounding_Box xA = DecodeChild(xEntry.xBox, pucNode);
        const Orvan_Bounding_Box xB = DecodeChild(xEntry.xBox, pucNode + 3);
        const bool a = Overlaps(xBox, xA);
        const bool b = Overlaps(xBox, xB);
        const u32 uA = 2 * xEntry.uNode + 1;
        const u32 uB = 2 * xEntry.uNode + 2;
        bool bAPending = a;
        if (b)
        {
            if (uB >= n)
                Output(uB - n);
            else
            {
                pxStack[uDepth++] = {uB, xB};
                if (a)
                    pxStack[uDepth++] = {uA, xA};
                bAPending = false;
            }
        }
        if (bAPending)
        {
            if (uA >= n)
                Output(uA - n);
            else
                pxStack[uDepth++] = {uA, xA};
        }
    }
    while (uOutput)
        pfnCallback(puOutput[--uOutput]);
}
