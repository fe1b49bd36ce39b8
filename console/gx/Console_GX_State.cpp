// The state model: what each state record changes.
#include "console/gx/Console_GX_Internal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Console::GX
{
namespace
{
// Slot of a matrix id (0, 3, ..., 27 or 30, ..., 57); -1 when out of range.
int PosSlot(uint32_t uId) { return uId < 30 && uId % 3 == 0 ? int(uId / 3) : -1; }
// Texture ids count from 30 in steps of three, one step per row: 36 is slot 2, and 37 is refused
// because it would start inside a matrix.
int TexSlot(uint32_t uId) { return uId >= 30 && uId < 60 && uId % 3 == 0 ? int((uId - 30) / 3) : -1; }

// Listed in the order of the Op enumeration, since OpName uses the record's value as the index.
// Some names differ from their enumerators, as LoadPosMtxImm does from Op::LoadPosMtx.
const char* const s_aszOpNames[] = {
    "SetCopyClear",     "SetCopyFilter",   "SetDispCopySrc",    "SetDispCopyDst",      "SetDispCopyYScale",
    "SetDispCopyGamma", "SetTexCopySrc",   "SetTexCopyDst",     "SetViewport",         "SetScissor",
    "SetZMode",         "SetZCompLoc",     "SetZScaleOffset",   "SetBlendMode",        "SetAlphaCompare",
    "SetCullMode",      "SetColorUpdate",  "SetAlphaUpdate",    "SetDither",           "SetVtxAttrFmt",
    "ClearVtxDesc",     "SetVtxDesc",      "SetArray",          "SetProjection",       "LoadPosMtxImm",
    "LoadNrmMtxImm",    "SetCurrentMtx",   "LoadTexMtxImm",     "SetNumTexGens",       "SetTexCoordGen",
    "SetTexCoordScaleManually", "SetTexCoordBias", "LoadLightObjImm", "SetNumChans", "SetChanCtrl",
    "SetChanAmbColor",  "SetChanMatColor", "SetNumTevStages",   "SetTevOrder",         "SetTevColorIn",
    "SetTevAlphaIn",    "SetTevColorOp",   "SetTevAlphaOp",     "SetTevColor",         "SetTevKColor",
    "SetTevKColorSel",  "SetTevKAlphaSel", "SetTevSwapMode",    "SetTevSwapModeTable", "SetTevIndirect",
    "SetNumIndStages",  "SetIndTexOrder",  "SetIndTexCoordScale", "SetIndTexMtx",      "LoadTexObj",
    "LoadTlut",         "InvalidateVtxCache", "InvalidateTexAll", "Draw",              "CallDisplayList",
    "CopyDisp",         "CopyTex",         "SetDrawSync",       "PixModeSync",         "HostCall",
    "PresentXfb",       "SkipDraws",
};
// Catches a missing or surplus name, but not two names in the wrong order.
static_assert(sizeof(s_aszOpNames) / sizeof(s_aszOpNames[0]) == size_t(Op::Count), "a name per record");

} // namespace

// Values from Op::Count upwards have no name and give "?", so a damaged record can still be
// printed.
const char* OpName(Op eOp) { return eOp < Op::Count ? s_aszOpNames[size_t(eOp)] : "?"; }

// Compares raw bytes in three ranges, so the order of State's members is part of how it works: a
// new member counts or is ignored according to where it is declared. Floats compare by bit
// pattern, so 0.0 and -0.0 are reported as different.
bool SameDrawState(const State& rxA, const State& rxB)
{
    // offsetof needs a standard layout, and comparing bytes needs a type without hidden pointers
    // or copy logic. A member such as std::string would stop the build here.
    static_assert(std::is_standard_layout_v<State> && std::is_trivially_copyable_v<State>);
    // The copies' settings and the vertex description lie between bDither
    // and afProjection; the current matrix is written into each vertex.
    const auto Same = [&](size_t uFrom, size_t uTo) {
        // Covers the half-open range from uFrom up to but not including uTo.
        return std::memcmp(reinterpret_cast<const char*>(&rxA) + uFrom, reinterpret_cast<const char*>(&rxB) + uFrom,
                           uTo - uFrom) == 0;
    };
    // First byte behind uCurrentMtx, where the third range resumes.
    constexpr size_t uAfterMtx = offsetof(State, uCurrentMtx) + sizeof(State::uCurrentMtx);
    return Same(0, offsetof(State, xCopyClear)) && Same(offsetof(State, afProjection), offsetof(State, uCurrentMtx)) &&
           Same(uAfterMtx, sizeof(State));
}

// Gives a new State usable defaults for the fields where plain zeros would not do: matching
// coordinates and maps per stage, identity matrices and float vertex formats.
State::State()
{
    for (int i = 0; i < kTevStages; ++i)
    {
        TevStage& x = axStages[i];
        // Stage i starts with coordinate i and map i. Stages beyond the available ones get the
        // null ids, which the shader generator's range tests turn into "no texture".
        x.uCoord = i < kTexCoords ? uint8_t(i) : kTexCoordNull;
        x.uMap = i < kTexMaps ? uint8_t(i) : kTexMapNull;
    }
    for (int i = 0; i < kTexCoords; ++i)
    {
        // Relies on the TG_TEX values being consecutive, as the shader generator does when it
        // subtracts TG_TEX0.
        axTexGens[i].eSrc = static_cast<uint8_t>(TG_TEX0 + i);
    }
    for (int i = 0; i < kMatrixSlots; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Ones on the diagonal of the first three columns make each matrix an identity.
            aafPosMtx[i][j][j] = 1.0f;
            aafNrmMtx[i][j][j] = 1.0f;
            aafTexMtx[i][j][j] = 1.0f;
        }
    }
    // Each format starts with three-component float positions and normals, RGBA8 colours and
    // two-component float texture coordinates, with no fraction bits.
    for (auto& axFormat : aaxVat)
    {
        axFormat[VA_POS] = {POS_XYZ, TYPE_F32, 0};
        axFormat[VA_NRM] = {NRM_XYZ, TYPE_F32, 0};
        axFormat[VA_CLR0] = {CLR_RGBA, CLR_RGBA8, 0};
        axFormat[VA_CLR1] = {CLR_RGBA, CLR_RGBA8, 0};
        for (int t = 0; t < kTexCoords; ++t)
        {
            axFormat[VA_TEX0 + t] = {TEX_ST, TYPE_F32, 0};
        }
    }
}

// Adds up the bytes one vertex takes in a draw's data. Zero means that no vertex can be read,
// because the format is out of range or no position is described, so callers must test for it
// before dividing by the size. A matrix index, a 16-bit position index and an 8-bit normal index
// make 1 + 2 + 1 = 4.
uint32_t VertexSize(const State& rxState, uint32_t uFormat)
{
    if (uFormat >= kVertexFormats || rxState.aeVcd[VA_POS] == ATTR_NONE)
    {
        return 0;
    }
    uint32_t uSize = 0;
    for (uint32_t a = 0; a < VA_MAX_ATTR; ++a)
    {
        const uint8_t eDesc = rxState.aeVcd[a];
        if (eDesc == ATTR_NONE)
        {
            continue;
        }
        // Tested before the index kinds, so an enabled matrix index takes one byte whatever its
        // descriptor says.
        if (a <= VA_TEX0MTXIDX + 7)
        {
            uSize += 1; // matrix indices are always direct bytes
            continue;
        }
        // An indexed attribute stores the index alone; the size of what it points to does not
        // count here, and the format table is not consulted.
        if (eDesc == ATTR_INDEX8)
        {
            uSize += 1;
            continue;
        }
        if (eDesc == ATTR_INDEX16)
        {
            uSize += 2;
            continue;
        }
        // From here on the attribute is stored directly in the vertex, so its format decides the
        // size.
        const VtxAttrFmt& x = rxState.aaxVat[uFormat][a];
        if (a == VA_POS)
        {
            uSize += ComponentBytes(x.uType) * (x.uCount == POS_XY ? 2 : 3);
        }
        else if (a == VA_NRM)
        {
            // Counts other than NRM_XYZ are taken as three vectors of three components.
            uSize += ComponentBytes(x.uType) * (x.uCount == NRM_XYZ ? 3 : 9);
        }
        else if (a == VA_CLR0 || a == VA_CLR1)
        {
            uSize += ColourBytes(x.uType);
        }
        else
        {
            uSize += ComponentBytes(x.uType) * (x.uCount == TEX_S ? 1 : 2);
        }
    }
    return uSize;
}

// Decodes one record's operands from r and stores them in s. The reads must follow the order in
// which the record was written, because r has no field names. Out-of-range targets are read and
// then dropped, and small fields are masked as they arrive so that other code can index tables
// with them. True means the record belongs here, even if it changed nothing; false leaves s as it
// was.
bool ApplyState(State& s, Op eOp, Reader r)
{
    switch (eOp)
    {
    case Op::SetCopyClear:
        s.xCopyClear = r.Get<Color>();
        // The clear depth has 24 bits; the upper byte is dropped.
        s.uCopyClearZ = r.Get<uint32_t>() & 0xFFFFFF;
        return true;
    case Op::SetCopyFilter:
        s.bCopyAA = r.Get<bool>();
        s.bCopyVFilter = r.Get<bool>();
        for (uint8_t& u : s.auCopyVFilter)
        {
            u = r.Get<uint8_t>();
        }
        return true;
    case Op::SetDispCopySrc:
        for (uint16_t& u : s.auDispCopySrc)
        {
            u = r.Get<uint16_t>();
        }
        return true;
    case Op::SetDispCopyDst:
        s.auDispCopyDst[0] = r.Get<uint16_t>();
        s.auDispCopyDst[1] = r.Get<uint16_t>();
        return true;
    case Op::SetDispCopyYScale:
        s.fDispCopyYScale = r.Get<float>();
        return true;
    case Op::SetDispCopyGamma:
        s.eDispCopyGamma = r.Get<uint8_t>();
        return true;
    case Op::SetTexCopySrc:
        for (uint16_t& u : s.auTexCopySrc)
        {
            u = r.Get<uint16_t>();
        }
        return true;
    case Op::SetTexCopyDst:
        s.auTexCopyDst[0] = r.Get<uint16_t>();
        s.auTexCopyDst[1] = r.Get<uint16_t>();
        s.eTexCopyFormat = r.Get<uint32_t>();
        s.bTexCopyMipmap = r.Get<bool>();
        return true;
    case Op::SetViewport:
        // Fills the whole array in order. DepthRange later takes entries 4 and 5 as near and far.
        for (float& f : s.afViewport)
        {
            f = r.Get<float>();
        }
        s.uJitterField = r.Get<uint32_t>();
        return true;
    case Op::SetScissor:
        for (uint32_t& u : s.auScissor)
        {
            u = r.Get<uint32_t>();
        }
        return true;
    case Op::SetZMode:
        s.bZCompare = r.Get<bool>();
        // Three bits leave the eight comparison functions, so a stray value cannot lead outside a
        // table.
        s.eZFunc = r.Get<uint8_t>() & 7;
        s.bZUpdate = r.Get<bool>();
        return true;
    case Op::SetZCompLoc:
        s.bZCompBeforeTex = r.Get<bool>();
        return true;
    case Op::SetZScaleOffset:
        s.fZScale = r.Get<float>();
        s.fZOffset = r.Get<float>();
        return true;
    case Op::SetBlendMode:
        s.eBlendType = r.Get<uint8_t>() & 3;
        s.eBlendSrc = r.Get<uint8_t>() & 7;
        s.eBlendDst = r.Get<uint8_t>() & 7;
        s.eLogicOp = r.Get<uint8_t>() & 15;
        return true;
    case Op::SetAlphaCompare:
        s.eAlphaComp0 = r.Get<uint8_t>() & 7;
        s.uAlphaRef0 = r.Get<uint8_t>();
        // The mask matches the four entries of the operator table in FragmentShaderSource, and the
        // two 3-bit functions its eight comparison names.
        s.eAlphaOp = r.Get<uint8_t>() & 3;
        s.eAlphaComp1 = r.Get<uint8_t>() & 7;
        s.uAlphaRef1 = r.Get<uint8_t>();
        return true;
    case Op::SetCullMode:
        s.eCull = r.Get<uint8_t>() & 3;
        return true;
    case Op::SetColorUpdate:
        s.bColorUpdate = r.Get<bool>();
        return true;
    case Op::SetAlphaUpdate:
        s.bAlphaUpdate = r.Get<bool>();
        return true;
    case Op::SetDither:
        s.bDither = r.Get<bool>();
        return true;
    case Op::SetVtxAttrFmt:
    {
        const uint32_t uFormat = r.Get<uint32_t>();
        const uint32_t uAttr = r.Get<uint32_t>();
        const uint32_t uCount = r.Get<uint32_t>();
        const uint32_t uType = r.Get<uint32_t>();
        const uint8_t uFrac = r.Get<uint8_t>();
        // Both ids index aaxVat, so both are checked before the store.
        if (uFormat < kVertexFormats && uAttr < VA_MAX_ATTR)
        {
            s.aaxVat[uFormat][uAttr] = {uint8_t(uCount), uint8_t(uType), uint8_t(uFrac & 31)};
        }
        return true;
    }
    case Op::ClearVtxDesc:
        std::memset(s.aeVcd, 0, sizeof(s.aeVcd));
        return true;
    case Op::SetVtxDesc:
    {
        const uint32_t uAttr = r.Get<uint32_t>();
        const uint32_t uType = r.Get<uint32_t>();
        if (uAttr < VA_MAX_ATTR)
        {
            // Two bits cover the attribute kinds that VertexSize tells apart.
            s.aeVcd[uAttr] = static_cast<uint8_t>(uType & 3);
        }
        return true;
    }
    case Op::SetArray:
    {
        const uint32_t uAttr = r.Get<uint32_t>();
        ArrayDesc x;
        // Just the address is kept. The array's contents are not copied here, so they have to stay
        // in place for as long as draws read through this entry.
        x.pData = static_cast<const uint8_t*>(r.Get<const void*>());
        x.uSize = r.Get<uint32_t>();
        x.uStride = r.Get<uint32_t>() & 0xFF;
        x.eOrder = r.Get<uint8_t>();
        if (uAttr < VA_MAX_ATTR)
        {
            s.axArrays[uAttr] = x;
        }
        return true;
    }
    case Op::SetProjection:
    {
        // Matrix and type are separate statements because their order in the record matters, and
        // C++ does not fix the order in which function arguments are evaluated.
        const Matrix44 x = r.Get<Matrix44>();
        std::memcpy(s.afProjection, x.af, sizeof(x.af));
        s.eProjectionType = r.Get<uint8_t>() & 1;
        return true;
    }
    case Op::LoadPosMtx:
    {
        const Matrix34 x = r.Get<Matrix34>();
        // The id follows the matrix in the record. Id 6 goes to slot 2; 7 gives -1 and the load is
        // ignored.
        const int i = PosSlot(r.Get<uint32_t>());
        if (i >= 0)
        {
            std::memcpy(s.aafPosMtx[i], x.af, sizeof(x.af));
        }
        return true;
    }
    case Op::LoadNrmMtx:
    {
        const Matrix33 x = r.Get<Matrix33>();
        // Normal matrices share the position ids, so loading both with id 3 fills slot 1 in each
        // table and the vertex program finds them under one index.
        const int i = PosSlot(r.Get<uint32_t>());
        if (i >= 0)
        {
            std::memcpy(s.aafNrmMtx[i], x.af, sizeof(x.af));
        }
        return true;
    }
    case Op::SetCurrentMtx:
    {
        const uint32_t uId = r.Get<uint32_t>();
        if (PosSlot(uId) >= 0)
        {
            // Keeps the id rather than the slot. An invalid id leaves the previous matrix current.
            s.uCurrentMtx = uId;
        }
        return true;
    }
    case Op::LoadTexMtx:
    {
        const Matrix34 x = r.Get<Matrix34>();
        const uint32_t uId = r.Get<uint32_t>();
        const uint8_t eType = r.Get<uint8_t>();
        int i = TexSlot(uId);
        if (i < 0)
        {
            i = PosSlot(uId); // position slots also serve as texture matrices
        }
        if (i >= 0)
        {
            // The slot number alone does not say which table it belongs to, so the id is tested
            // again. Id 33 and id 3 are both slot 1, in aafTexMtx and aafPosMtx.
            float (*pDest)[4] = TexSlot(uId) >= 0 ? s.aafTexMtx[i] : s.aafPosMtx[i];
            std::memcpy(pDest, x.af, sizeof(x.af));
            if (TexSlot(uId) >= 0)
            {
                // Position slots have no type entry, so the type is dropped for them.
                s.aeTexMtxType[i] = eType;
            }
        }
        return true;
    }
    case Op::SetNumTexGens:
        // More generators than there are coordinates would run past axTexGens in the loops that
        // use this count.
        s.uNumTexGens = std::min<uint8_t>(r.Get<uint8_t>(), kTexCoords);
        return true;
    case Op::SetTexCoordGen:
    {
        const uint8_t uCoord = r.Get<uint8_t>();
        // Starts from the current entry, so the scale and bias that the two records below set
        // survive. A bad coordinate works on a temporary that is thrown away.
        TexGen x = uCoord < kTexCoords ? s.axTexGens[uCoord] : TexGen();
        x.eType = r.Get<uint8_t>();
        x.eSrc = r.Get<uint8_t>();
        x.uMtx = r.Get<uint32_t>();
        x.bNormalise = r.Get<bool>();
        x.uPostMtx = r.Get<uint32_t>();
        if (uCoord < kTexCoords)
        {
            s.axTexGens[uCoord] = x;
        }
        return true;
    }
    case Op::SetTexCoordScale:
    {
        const uint8_t uCoord = r.Get<uint8_t>();
        const bool bEnable = r.Get<bool>();
        const uint16_t uS = r.Get<uint16_t>();
        const uint16_t uT = r.Get<uint16_t>();
        if (uCoord < kTexCoords)
        {
            s.axTexGens[uCoord].bManualScale = bEnable;
            s.axTexGens[uCoord].uScaleS = uS;
            s.axTexGens[uCoord].uScaleT = uT;
        }
        return true;
    }
    case Op::SetTexCoordBias:
    {
        const uint8_t uCoord = r.Get<uint8_t>();
        const bool bS = r.Get<bool>();
        const bool bT = r.Get<bool>();
        if (uCoord < kTexCoords)
        {
            s.axTexGens[uCoord].bBiasS = bS;
            s.axTexGens[uCoord].bBiasT = bT;
        }
        return true;
    }
    case Op::LoadLight:
    {
        const LightObj x = r.Get<LightObj>();
        const uint32_t uMask = r.Get<uint32_t>();
        for (int i = 0; i < 8; ++i)
        {
            // The mask must name exactly one light: 4 stores light 2, while 0 or 3 stores nothing.
            if (uMask == (1u << i))
            {
                s.axLights[i] = x;
            }
        }
        return true;
    }
    case Op::SetNumChans:
        // Two colour channels exist, so a higher count is cut to 2.
        s.uNumChans = std::min<uint8_t>(r.Get<uint8_t>(), 2);
        return true;
    case Op::SetChanCtrl:
    {
        const uint8_t eChan = r.Get<uint8_t>();
        // Begins from a fresh control and sets it completely, so nothing of the previous one
        // remains.
        ChanCtrl x;
        x.bEnable = r.Get<bool>();
        x.eAmbSrc = r.Get<uint8_t>() & 1;
        x.eMatSrc = r.Get<uint8_t>() & 1;
        // One bit for each of the eight lights; ProgramKey also depends on the mask fitting in a
        // byte.
        x.uLightMask = r.Get<uint32_t>() & 0xFF;
        x.eDiffuse = r.Get<uint8_t>();
        x.eAttn = r.Get<uint8_t>();
        // COLOR0A0 and COLOR1A1 set both halves.
        switch (eChan)
        {
        case CH_COLOR0:
        case CH_COLOR1:
        case CH_ALPHA0:
        case CH_ALPHA1:
            // The channel value is itself the index, in the order that VertexShaderSource reads:
            // two colours, then two alphas.
            s.axChans[eChan] = x;
            break;
        case CH_COLOR0A0:
            s.axChans[CH_COLOR0] = s.axChans[CH_ALPHA0] = x;
            break;
        case CH_COLOR1A1:
            s.axChans[CH_COLOR1] = s.axChans[CH_ALPHA1] = x;
            break;
        default:
            break;
        }
        return true;
    }
    case Op::SetChanAmbColor:
    case Op::SetChanMatColor:
    {
        const uint8_t eChan = r.Get<uint8_t>();
        const Color x = r.Get<Color>();
        // Both records have the same layout and differ just in the table they write.
        Color* axTarget = eOp == Op::SetChanAmbColor ? s.axAmbColor : s.axMatColor;
        // Colour channels set RGB, alpha channels A, the pairs all four.
        const int i = (eChan == CH_COLOR1 || eChan == CH_ALPHA1 || eChan == CH_COLOR1A1) ? 1 : 0;
        if (eChan == CH_COLOR0 || eChan == CH_COLOR1)
        {
            // The entry's own alpha is put back, so a colour channel and its alpha can be set in
            // either order.
            axTarget[i] = {x.r, x.g, x.b, axTarget[i].a};
        }
        else if (eChan == CH_ALPHA0 || eChan == CH_ALPHA1)
        {
            axTarget[i].a = x.a;
        }
        else if (eChan == CH_COLOR0A0 || eChan == CH_COLOR1A1)
        {
            axTarget[i] = x;
        }
        return true;
    }
    case Op::SetNumTevStages:
        // At least one stage stays active, so the fragment program has one to run even if the
        // record says 0.
        s.uNumTevStages = std::clamp<uint8_t>(r.Get<uint8_t>(), 1, kTevStages);
        return true;
    case Op::SetTevOrder:
    {
        const uint8_t uStage = r.Get<uint8_t>();
        const uint8_t uCoord = r.Get<uint8_t>();
        const uint32_t uMap = r.Get<uint32_t>();
        const uint8_t eChan = r.Get<uint8_t>();
        if (uStage < kTevStages)
        {
            s.axStages[uStage].uCoord = uCoord < kTexCoords ? uCoord : kTexCoordNull;
            // The low byte alone is tested and stored, so 0x103 selects map 3. Anything that is no
            // map becomes the null id.
            s.axStages[uStage].uMap = (uMap & 0xFF) < kTexMaps ? uint8_t(uMap) : kTexMapNull;
            s.axStages[uStage].eChannel = eChan;
        }
        return true;
    }
    case Op::SetTevColorIn:
    case Op::SetTevAlphaIn:
    {
        const uint8_t uStage = r.Get<uint8_t>();
        uint8_t aeIn[4];
        for (uint8_t& u : aeIn)
        {
            // Colour inputs choose among sixteen operands and alpha inputs among eight, the sizes
            // of the two operand tables in the shader generator, which does not check the index
            // again.
            u = r.Get<uint8_t>() & (eOp == Op::SetTevColorIn ? 15 : 7);
        }
        if (uStage < kTevStages)
        {
            std::memcpy(eOp == Op::SetTevColorIn ? s.axStages[uStage].aeColorIn : s.axStages[uStage].aeAlphaIn, aeIn,
                        4);
        }
        return true;
    }
    case Op::SetTevColorOp:
    case Op::SetTevAlphaOp:
    {
        const uint8_t uStage = r.Get<uint8_t>();
        // Four bits hold the blend operations and the comparisons; bias, scale and output register
        // take two bits each and index four-entry tables.
        const uint8_t eTevOp = r.Get<uint8_t>() & 15;
        const uint8_t eBias = r.Get<uint8_t>() & 3;
        const uint8_t eScale = r.Get<uint8_t>() & 3;
        const bool bClamp = r.Get<bool>();
        const uint8_t eOut = r.Get<uint8_t>() & 3;
        if (uStage < kTevStages)
        {
            TevStage& x = s.axStages[uStage];
            if (eOp == Op::SetTevColorOp)
            {
                // Colour and alpha settings of a stage are independent, so each record touches its
                // own half.
                x.eColorOp = eTevOp, x.eColorBias = eBias, x.eColorScale = eScale, x.bColorClamp = bClamp;
                x.eColorOut = eOut;
            }
            else
            {
                x.eAlphaOp = eTevOp, x.eAlphaBias = eBias, x.eAlphaScale = eScale, x.bAlphaClamp = bClamp;
                x.eAlphaOut = eOut;
            }
        }
        return true;
    }
    case Op::SetTevColor:
    {
        const uint8_t eReg = r.Get<uint8_t>() & 3;
        // Read in its own statement after the id, which keeps the two reads in record order.
        s.axTevRegs[eReg] = r.Get<ColorS10>();
        return true;
    }
    case Op::SetTevKColor:
    {
        const uint8_t uId = r.Get<uint8_t>() & 3;
        s.axKColors[uId] = r.Get<Color>();
        return true;
    }
    case Op::SetTevKColorSel:
    case Op::SetTevKAlphaSel:
    {
        const uint8_t uStage = r.Get<uint8_t>();
        // Five bits reach the last selection, 31, which is the fourth channel of the fourth
        // constant in Konst.
        const uint8_t eSel = r.Get<uint8_t>() & 31;
        if (uStage < kTevStages)
        {
            (eOp == Op::SetTevKColorSel ? s.axStages[uStage].eKColorSel : s.axStages[uStage].eKAlphaSel) = eSel;
        }
        return true;
    }
    case Op::SetTevSwapMode:
    {
        const uint8_t uStage = r.Get<uint8_t>();
        const uint8_t uRas = r.Get<uint8_t>() & 3;
        const uint8_t uTex = r.Get<uint8_t>() & 3;
        if (uStage < kTevStages)
        {
            s.axStages[uStage].uRasSwap = uRas;
            s.axStages[uStage].uTexSwap = uTex;
        }
        return true;
    }
    case Op::SetTevSwapModeTable:
    {
        const uint8_t uTable = r.Get<uint8_t>() & 3;
        for (uint8_t& u : s.aaeSwapTables[uTable])
        {
            // Each entry names a source channel from 0 to 3, which Swizzle turns into a letter of
            // "rgba".
            u = r.Get<uint8_t>() & 3;
        }
        return true;
    }
    case Op::SetTevIndirect:
    {
        const uint8_t uStage = r.Get<uint8_t>();
        // Edits a copy of the stage so that its order, inputs and operations are kept. For a stage
        // out of range the operands are still read, into a temporary.
        TevStage x = uStage < kTevStages ? s.axStages[uStage] : TevStage();
        x.uIndStage = r.Get<uint8_t>() & 3;
        x.eIndFormat = r.Get<uint8_t>() & 3;
        x.eIndBias = r.Get<uint8_t>() & 7;
        x.eIndMtx = r.Get<uint8_t>() & 15;
        x.eIndWrapS = r.Get<uint8_t>() & 7;
        x.eIndWrapT = r.Get<uint8_t>() & 7;
        x.bIndAddPrev = r.Get<bool>();
        x.bIndUtcLod = r.Get<bool>();
        x.eIndAlpha = r.Get<uint8_t>() & 3;
        if (uStage < kTevStages)
        {
            s.axStages[uStage] = x;
        }
        return true;
    }
    case Op::SetNumIndStages:
        // Four matches the two-bit stage ids used by the records below and by SetTevIndirect.
        s.uNumIndStages = std::min<uint8_t>(r.Get<uint8_t>(), 4);
        return true;
    case Op::SetIndTexOrder:
    {
        const uint8_t uStage = r.Get<uint8_t>() & 3;
        // Ids wrap to three bits here instead of being refused: coordinate 9 becomes 1. Both stay
        // usable as shift counts and indices without a null value.
        s.axIndStages[uStage].uCoord = r.Get<uint8_t>() & 7;
        s.axIndStages[uStage].uMap = r.Get<uint32_t>() & 7;
        return true;
    }
    case Op::SetIndTexCoordScale:
    {
        const uint8_t uStage = r.Get<uint8_t>() & 3;
        s.axIndStages[uStage].eScaleS = r.Get<uint8_t>() & 15;
        s.axIndStages[uStage].eScaleT = r.Get<uint8_t>() & 15;
        return true;
    }
    case Op::SetIndTexMtx:
    {
        const uint8_t uMtx = r.Get<uint8_t>();
        const Matrix23 x = r.Get<Matrix23>();
        const int8_t iExp = r.Get<int8_t>();
        // ITM_0..2 are ids 1..3.
        if (uMtx >= ITM_0 && uMtx <= ITM_2)
        {
            // Ids start at 1, so ITM_1 goes to entry 1 of axIndMtx. The exponent is stored beside
            // the elements and not applied to them here; other ids change nothing.
            std::memcpy(s.axIndMtx[uMtx - ITM_0].afM, x.af, sizeof(x.af));
            s.axIndMtx[uMtx - ITM_0].iScaleExp = iExp;
        }
        return true;
    }
    case Op::LoadTexObj:
    {
        const TexObj x = r.Get<TexObj>();
        const uint32_t uMap = r.Get<uint32_t>();
        if (uMap < kTexMaps)
        {
            s.axTexMaps[uMap] = x;
            // Marks the slot as holding a real object; no record handled here clears the mark
            // again.
            s.abTexMapLoaded[uMap] = true;
        }
        return true;
    }
    case Op::InvalidateTexAll:
        // A count rather than a flag: whoever depends on it can compare it with the number last
        // seen, and nobody has to reset it.
        ++s.uTexInvalidations;
        return true;
    case Op::InvalidateVtxCache:
        // Accepted without any change to the state, so the caller does not take it for an unknown
        // record.
        return true;
    default:
        // Draws, copies, display lists and the remaining records are not settings, and s has not
        // been touched.
        return false;
    }
}
} // namespace Console::GX
