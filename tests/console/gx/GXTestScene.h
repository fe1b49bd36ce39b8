#pragma once
// Helpers of the graphics tests: a flat-colour screen-space set-up and the
// quads and triangles they draw, and a report catcher.
#include <string>
#include <vector>

#include "console/gx/Console_GX.h"
#include "console/os/Console_OS.h"

namespace GXTest
{
// Reports printed while one of these lives.
class Reports
{
public:
    Reports()
    {
        Lines().clear();
        Console::OS::SetReportHook(&Catch);
    }
    ~Reports() { Console::OS::SetReportHook(nullptr); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_asLines;
        return s_asLines;
    }
    bool Saw(const std::string& sPart) const
    {
        for (const std::string& s : Lines())
        {
            if (s.find(sPart) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

private:
    static void Catch(const char* szText) { Lines().emplace_back(szText); }
};

// An orthographic projection in the console's convention: y down from the
// top, depth -near..-far to [-1, 0].
inline void Ortho(float fTop, float fBottom, float fLeft, float fRight, float fNear, float fFar, float (*m)[4])
{
    const float afM[4][4] = {
        {2.0f / (fRight - fLeft), 0, 0, -(fRight + fLeft) / (fRight - fLeft)},
        {0, 2.0f / (fTop - fBottom), 0, -(fTop + fBottom) / (fTop - fBottom)},
        {0, 0, -1.0f / (fFar - fNear), -fFar / (fFar - fNear)},
        {0, 0, 0, 1},
    };
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            m[i][j] = afM[i][j];
        }
    }
}

// Screen-space drawing of vertex colours on a size x size area: positions
// (x, y, -depth) in pixels, colour RGBA8 passed through one TEV stage.
inline void FlatColourSetUp(int iSize)
{
    using namespace Console::GX;
    float afProjection[4][4];
    Ortho(0, float(iSize), 0, float(iSize), 0, 1, afProjection);
    SetProjection(afProjection, PROJECTION_ORTHOGRAPHIC);
    const float afIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    LoadPosMtxImm(afIdentity, PNMTX0);
    SetCurrentMtx(PNMTX0);
    SetViewport(0, 0, float(iSize), float(iSize), 0, 1);
    SetScissor(0, 0, uint32_t(iSize), uint32_t(iSize));
    ClearVtxDesc();
    SetVtxDesc(VA_POS, ATTR_DIRECT);
    SetVtxDesc(VA_CLR0, ATTR_DIRECT);
    SetVtxAttrFmt(0, VA_POS, POS_XYZ, TYPE_F32, 0);
    SetVtxAttrFmt(0, VA_CLR0, CLR_RGBA, CLR_RGBA8, 0);
    SetNumChans(1);
    SetChanCtrl(CH_COLOR0A0, false, SRC_REG, SRC_VTX, 0, DF_NONE, AF_NONE);
    SetNumTexGens(0);
    SetNumTevStages(1);
    SetTevOrder(0, kTexCoordNull, kTexMapNull, CH_COLOR0A0);
    SetTevColorIn(0, CC_ZERO, CC_ZERO, CC_ZERO, CC_RASC);
    SetTevAlphaIn(0, CA_ZERO, CA_ZERO, CA_ZERO, CA_RASA);
    SetTevColorOp(0, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    SetTevAlphaOp(0, TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
    SetAlphaCompare(CMP_ALWAYS, 0, AOP_AND, CMP_ALWAYS, 0);
    SetBlendMode(BM_NONE, BL_ONE, BL_ZERO, LO_CLEAR);
    SetZMode(false, CMP_ALWAYS, false);
    SetCullMode(CULL_NONE);
    SetColorUpdate(true);
}

inline void Quad(float x0, float y0, float x1, float y1, float fDepth, uint32_t uRGBA)
{
    using namespace Console::GX;
    Begin(PRIM_QUADS, 0, 4);
    Position3f32(x0, y0, -fDepth);
    Color1u32(uRGBA);
    Position3f32(x1, y0, -fDepth);
    Color1u32(uRGBA);
    Position3f32(x1, y1, -fDepth);
    Color1u32(uRGBA);
    Position3f32(x0, y1, -fDepth);
    Color1u32(uRGBA);
    End();
}

inline void Triangle(const float (*afXY)[2], uint32_t uRGBA)
{
    using namespace Console::GX;
    Begin(PRIM_TRIANGLES, 0, 3);
    for (int i = 0; i < 3; ++i)
    {
        Position3f32(afXY[i][0], afXY[i][1], -0.5f);
        Color1u32(uRGBA);
    }
    End();
}

// Clears the size x size area to a colour and depth through a display copy.
inline void Clear(int iSize, Console::GX::Color xColour, uint32_t uZ24, void* pXfb)
{
    using namespace Console::GX;
    SetCopyClear(xColour, uZ24);
    SetDispCopySrc(0, 0, uint16_t(iSize), uint16_t(iSize));
    SetDispCopyDst(uint16_t(iSize), uint16_t(iSize));
    CopyDisp(pXfb, true);
}
} // namespace GXTest
