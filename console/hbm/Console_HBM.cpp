/*
 * Keeps a small overlay menu's state and turns remote input into its result codes. Create stores
 * the caller's data and leaves the menu closed; Init then opens it, and has no effect before
 * Create. While it is open, Calc maps one frame's presses to a result and Draw paints the fixed
 * panel table. Both share one open flag, which a closing press clears, so Init must run again to
 * bring the menu back.
 */
#include "console/hbm/Console_HBM.h"

#include "console/gx/Console_GX.h"

namespace Console::HBM
{
namespace
{
DataInfo s_xInfo = {};
bool s_bCreated = false;
bool s_bOpen = false;
bool s_bAdjust = false;

// The menu's panels in the caller's projection (x across the menu's width,
// y up), drawn between its near and far planes.
constexpr uint32_t VERTEX_FORMAT = 7;
constexpr float PANEL_Z = 400.0f;

struct Panel
{
    float fLeft, fBottom, fRight, fTop;
    // Red in the top byte, alpha in the lowest: 0x2C4A80FF is red 2C, green 4A, blue 80, opaque.
    uint32_t uRGBA;
};

// The backdrop, the two bars, the system-menu (1) and restart (2) buttons
// with their number marks, and the close (HOME or B) button in the top bar.
constexpr Panel MENU_PANELS[] = {
    {-420.0f, -260.0f, 420.0f, 260.0f, 0x101828FFu},  {-420.0f, 160.0f, 420.0f, 260.0f, 0x2C4A80FFu},
    {-420.0f, -260.0f, 420.0f, -160.0f, 0x2C4A80FFu}, {-250.0f, -45.0f, -20.0f, 45.0f, 0xD8DEE8FFu},
    {20.0f, -45.0f, 250.0f, 45.0f, 0xD8DEE8FFu},      {-145.0f, -15.0f, -125.0f, 15.0f, 0x2C4A80FFu},
    {115.0f, -15.0f, 125.0f, 15.0f, 0x2C4A80FFu},     {135.0f, -15.0f, 145.0f, 15.0f, 0x2C4A80FFu},
    {200.0f, 180.0f, 280.0f, 240.0f, 0xD8DEE8FFu},
};

// The close button, the last panel.
constexpr const Panel& CLOSE_BOX = MENU_PANELS[sizeof(MENU_PANELS) / sizeof(MENU_PANELS[0]) - 1];

bool OnCloseBox(const ControllerEntry& rxEntry)
{
    // Validity is tested first, as the coordinates mean nothing without it. The edges count as
    // inside: x 200 to 280 and y 180 to 240, so (240, 210) hits. Calc has already ruled out a null
    // sample.
    return rxEntry.pxSample->bPointerValid && rxEntry.fPointerX >= CLOSE_BOX.fLeft &&
           rxEntry.fPointerX <= CLOSE_BOX.fRight && rxEntry.fPointerY >= CLOSE_BOX.fBottom &&
           rxEntry.fPointerY <= CLOSE_BOX.fTop;
}

void DrawPanel(const Panel& rxPanel)
{
    Console::GX::Begin(Console::GX::PRIM_QUADS, VERTEX_FORMAT, 4);
    const float afX[4] = {rxPanel.fLeft, rxPanel.fRight, rxPanel.fRight, rxPanel.fLeft};
    const float afY[4] = {rxPanel.fTop, rxPanel.fTop, rxPanel.fBottom, rxPanel.fBottom};
    // Position before colour for each corner, matching the two direct attributes Draw enables.
    for (int i = 0; i < 4; ++i)
    {
        Console::GX::Position3f32(afX[i], afY[i], PANEL_Z);
        Console::GX::Color1u32(rxPanel.uRGBA);
    }
    Console::GX::End();
}
} // namespace

bool Create(const DataInfo* pxInfo)
{
    if (pxInfo == nullptr)
        return false;
    s_xInfo = *pxInfo;
    s_bCreated = true;
    s_bOpen = false;
    return true;
}

void Delete()
{
    s_xInfo = DataInfo();
    s_bCreated = false;
    s_bOpen = false;
}

bool IsCreated() { return s_bCreated; }

void SetAdjustFlag(bool bAdjust) { s_bAdjust = bAdjust; }

void CreateMemorySound(void*, void*, std::uint32_t) {}

void Init() { s_bOpen = s_bCreated; }

int Calc(const ControllerData* pxData)
{
    // A closed menu also answers RESULT_RUNNING, so RESULT_CLOSE is seen just once, on the call
    // that closes it.
    if (!s_bOpen || pxData == nullptr)
        return RESULT_RUNNING;
    // The lowest channel with a menu press decides; later remotes are not looked at that frame.
    for (const ControllerEntry& rxEntry : pxData->axEntries)
    {
        if (rxEntry.pxSample == nullptr)
            continue;
        const std::uint32_t uPressed = rxEntry.pxSample->uTrigger;
        // Closing wins over 1 and 2 pressed together with it. A away from the box falls through to
        // those tests.
        if ((uPressed & (Console::PAD::BUTTON_HOME | Console::PAD::BUTTON_B)) ||
            ((uPressed & Console::PAD::BUTTON_A) && OnCloseBox(rxEntry)))
        {
            s_bOpen = false;
            return RESULT_CLOSE;
        }
        // Unlike closing, this and the restart leave the menu open.
        if (uPressed & Console::PAD::BUTTON_1)
            return RESULT_SYSTEM_MENU;
        if (uPressed & Console::PAD::BUTTON_2)
            return RESULT_RESTART;
    }
    return RESULT_RUNNING;
}

void UpdateSound() {}

void Draw()
{
    namespace GX = Console::GX;
    // Returning here also leaves the caller's GX state untouched; past this point it is changed
    // and not restored.
    if (!s_bOpen)
        return;
    // One colour channel passing the vertex colour, no texture, no blending.
    GX::SetZMode(false, GX::CMP_ALWAYS, false);
    GX::SetCullMode(GX::CULL_NONE);
    GX::SetAlphaCompare(GX::CMP_ALWAYS, 0, GX::AOP_AND, GX::CMP_ALWAYS, 0);
    GX::SetBlendMode(GX::BM_NONE, GX::BL_ONE, GX::BL_ZERO, GX::LO_COPY);
    GX::SetNumChans(1);
    GX::SetChanCtrl(GX::CH_COLOR0A0, false, GX::SRC_REG, GX::SRC_VTX, 0, GX::DF_NONE, GX::AF_NONE);
    GX::SetNumTexGens(0);
    GX::SetNumIndStages(0);
    GX::SetNumTevStages(1);
    GX::SetTevDirect(0);
    GX::SetTevSwapMode(0, 0, 0);
    GX::SetTevOrder(0, GX::kTexCoordNull, GX::kTexMapNull, GX::CH_COLOR0A0);
    // With the first three inputs zero, the stage outputs the last one, the rasterised vertex
    // colour.
    GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_RASC);
    GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_RASA);
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_CLR0, GX::ATTR_DIRECT);
    GX::SetVtxAttrFmt(VERTEX_FORMAT, GX::VA_POS, GX::POS_XYZ, GX::TYPE_F32, 0);
    GX::SetVtxAttrFmt(VERTEX_FORMAT, GX::VA_CLR0, GX::CLR_RGBA, GX::CLR_RGBA8, 0);
    // With no depth test, table order is paint order: the backdrop must stay first.
    for (const Panel& rxPanel : MENU_PANELS)
        DrawPanel(rxPanel);
}
} // namespace Console::HBM
