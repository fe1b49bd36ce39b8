// GLSL 330 for a graphics state: the vertex stage (matrices, colour
// channels, texture coordinate generation) and the texture environment in
// 8-bit integer arithmetic, as the console's combiners compute it.
#include "console/gx/Console_GX_Internal.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>

namespace Console::GX
{
namespace
{
// Turns a graphics State into the GLSL source of a vertex and a fragment program. The generators
// walk the state and append text to a string: choices such as stage count, operands and formats
// are baked into the source, while matrices, colours and reference values stay uniforms.
// ProgramKey packs those baked-in choices into bytes, so a field that starts to affect the
// generated text has to enter the key as well. The two stages meet in vC0, vC1 and vT, which the
// vertex source writes whatever the counts are. MapReads settles how a map is sampled, and its
// declarations and its reads must follow the same bits.
void Put(std::string& rs, const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
void Put(std::string& rs, const char* szFormat, ...)
{
    // One call adds at most 511 characters, because vsnprintf cuts longer output and still
    // terminates it. Long fixed text is therefore appended with += instead.
    char acLine[512];
    va_list xArgs;
    va_start(xArgs, szFormat);
    std::vsnprintf(acLine, sizeof(acLine), szFormat, xArgs);
    va_end(xArgs);
    rs += acLine;
}

// Indexed by aeColorIn, which ApplyState masks to four bits to match the sixteen entries. In the
// first eight, index 2k is register k's colour and 2k + 1 its alpha repeated, so 5 gives r1.aaa.
const char* const s_aszColorArgs[16] = {
    "prev.rgb",          "prev.aaa",          "r0.rgb",           "r0.aaa",  "r1.rgb",   "r1.aaa",
    "r2.rgb",            "r2.aaa",            "tex.rgb",          "tex.aaa", "ras.rgb",  "ras.aaa",
    "ivec3(255)",        "ivec3(128)",        "konst.rgb",        "ivec3(0)",
};
// Indexed by aeAlphaIn, which ApplyState masks to three bits. These entries are scalars, since the
// alpha half of a stage works on int.
const char* const s_aszAlphaArgs[8] = {"prev.a", "r0.a", "r1.a", "r2.a", "tex.a", "ras.a", "konst.a", "0"};
// The order must agree with the start of the generated main, where prev takes uReg[0] and r0 to r2
// take uReg[1] to uReg[3].
const char* const s_aszRegs[4] = {"prev", "r0", "r1", "r2"};
// The first and last entries are complete conditions and the rest are operators, so the lambda in
// FragmentShaderSource returns those two without operands.
const char* const s_aszCompare[8] = {"false", "<", "==", "<=", ">", "!=", ">=", "true"};

// The konstant colour a selection picks, as an ivec4 expression.
std::string Konst(uint8_t eColorSel, uint8_t eAlphaSel)
{
    // Eighths of 255 rounded to the nearest integer, from 8/8 down to 1/8: index 1 is 255 * 7 / 8
    // = 223.1, stored as 223.
    static const int s_aiFractions[8] = {255, 223, 191, 159, 128, 96, 64, 32};
    static const char s_acChannels[4] = {'r', 'g', 'b', 'a'};
    std::string sColor;
    if (eColorSel < 8)
    {
        sColor = "ivec3(" + std::to_string(s_aiFractions[eColorSel]) + ")";
    }
    else if (eColorSel >= 0x0C && eColorSel <= 0x0F)
    {
        // Selections 0x0C to 0x0F take the whole colour of constants 0 to 3.
        sColor = "uK[" + std::to_string(eColorSel - 0x0C) + "].rgb";
    }
    else if (eColorSel >= 0x10)
    {
        // From 0x10 up, each run of four selections shares a channel and the low two bits pick the
        // constant. Selection 0x16 gives (22 - 16) / 4 = 1, so g, and 0x16 & 3 = 2: uK[2].g in all
        // three components. ApplyState masks selections to 31, which keeps iChannel at 3 or less.
        const int iChannel = (eColorSel - 0x10) / 4;
        sColor = "ivec3(uK[" + std::to_string(eColorSel & 3) + "]." + s_acChannels[iChannel] + ")";
    }
    else
    {
        sColor = "ivec3(0)";
    }
    std::string sAlpha;
    if (eAlphaSel < 8)
    {
        sAlpha = std::to_string(s_aiFractions[eAlphaSel]);
    }
    else if (eAlphaSel >= 0x10)
    {
        sAlpha = "uK[" + std::to_string(eAlphaSel & 3) + "]." + s_acChannels[(eAlphaSel - 0x10) / 4];
    }
    else
    {
        // Alpha has no counterpart to the whole-colour selections, so 8 to 0x0F give zero here,
        // while the colour side gives zero just for 8 to 0x0B.
        sAlpha = "0";
    }
    return "ivec4(" + sColor + ", " + sAlpha + ")";
}

// The combiner's operation on ivec3 (colour) or int (alpha) operands.
void Combine(std::string& rs, bool bAlpha, uint8_t eOp, uint8_t eBias, uint8_t eScale, bool bClamp,
             const char* szOut)
{
    const char* szType = bAlpha ? "int" : "ivec3";
    if (eOp <= TEV_SUB)
    {
        static const char* const s_aszBias[4] = {"0", "128", "-128", "0"};
        // The sign applies to the blend alone; the bias is added either way. Subtracting with d =
        // 10, a = 0, b = 255, c = 255 and bias 128 gives 10 - 255 + 128 = -117, which the final
        // clamp turns into 0 or keeps as a signed value.
        Put(rs, "    { %s v = d %s Lerp(a, b, c) + %s(%s);\n", szType, eOp == TEV_SUB ? "-" : "+", szType,
            s_aszBias[eBias]);
        // Scaling comes after the bias, so the bias is scaled too. The halving is an arithmetic
        // shift that rounds towards minus infinity: -3 becomes -2.
        static const char* const s_aszScale[4] = {"v", "v * 2", "v * 4", "v >> 1"};
        Put(rs, "      v = %s;\n", s_aszScale[eScale]);
    }
    else
    {
        // Comparisons add c where a compares true with b; alpha stages compare
        // the colour operands except in the A8 modes.
        const char* szA = bAlpha && eOp < TEV_COMP_A8_GT ? "ca" : "a";
        const char* szB = bAlpha && eOp < TEV_COMP_A8_GT ? "cb" : "b";
        // Comparison operations come in pairs whose low bit picks equality over greater-than. The
        // switch below drops that bit, so one case serves both.
        const char* szRel = (eOp & 1) ? "==" : ">";
        Put(rs, "    { %s v;\n", szType);
        switch (eOp & 0xE)
        {
        case TEV_COMP_R8_GT:
            Put(rs, "      bool t = %s.r %s %s.r;\n", szA, szRel, szB);
            break;
        case TEV_COMP_GR16_GT:
            // Green is the high byte and red the low one. With g = 1, r = 2 the value is 258,
            // which beats g = 0, r = 255. The operands were already masked to eight bits, so the
            // bytes cannot overlap.
            Put(rs, "      bool t = (%s.g * 256 + %s.r) %s (%s.g * 256 + %s.r);\n", szA, szA, szRel, szB, szB);
            break;
        case TEV_COMP_BGR24_GT:
            Put(rs, "      bool t = (%s.b * 65536 + %s.g * 256 + %s.r) %s (%s.b * 65536 + %s.g * 256 + %s.r);\n", szA,
                szA, szA, szRel, szB, szB, szB);
            break;
        default: // RGB8 per channel, or A8 for alpha
            if (bAlpha)
            {
                Put(rs, "      bool t = a %s b;\n", szRel);
            }
            else
            {
                // Colour operands give a separate result for each channel, so t is a bvec3 here
                // and a single bool in the other modes. The choice of v below has to match.
                Put(rs, "      bvec3 t = %s(a, b);\n", (eOp & 1) ? "equal" : "greaterThan");
            }
            break;
        }
        if (!bAlpha && (eOp & 0xE) == TEV_COMP_RGB8_GT)
        {
            rs += "      v = d + ivec3(t.x ? c.x : 0, t.y ? c.y : 0, t.z ? c.z : 0);\n";
        }
        else
        {
            // Bias and scale play no part in comparison modes: the result is d, or d + c.
            Put(rs, "      v = d + (t ? c : %s(0));\n", szType);
        }
    }
    // Ends the block that either branch opened, so v and t are local and szOut must be declared
    // outside it. Without the stage's clamp the result keeps the signed range -1024 to 1023, which
    // a later stage can still see through its d operand.
    Put(rs, "      %s = %s; }\n", szOut, bClamp ? "clamp(v, 0, 255)" : "clamp(v, -1024, 1023)");
}

// A program writes the depth when the scale and offset change it per fragment.
bool DepthAdjusted(const State& s)
{
    // Receives a value that is not needed here; what counts is whether the depth is constant,
    // because then the program leaves gl_FragDepth alone.
    float fDepth = 0.0f;
    return (s.fZScale != 1.0f || s.fZOffset != 0.0f) && !ConstantDepth(s, fDepth);
}

// A map's texel at coordinates szCoord (a format with one %d, the map) as
// an ivec4 expression.
std::string Read(const MapReads& rxReads, uint8_t uMap, const char* szCoord)
{
    char acCoord[96];
    // szCoord is itself the format, so the map number is filled in first and the finished
    // coordinate is then placed in the read.
    std::snprintf(acCoord, sizeof(acCoord), szCoord, uMap);
    char acOut[160];
    // The direct bit takes precedence, as it does where FragmentShaderSource declares the
    // samplers. Map 3 with coordinate "st * uTexScale[%d]" becomes Map3(st * uTexScale[3]) when
    // direct, and otherwise Texel(texture(uMap3, st * uTexScale[3])).
    if (rxReads.uDirect & (1u << uMap))
    {
        std::snprintf(acOut, sizeof(acOut), "Map%d(%s)", uMap, acCoord);
    }
    else
    {
        std::snprintf(acOut, sizeof(acOut), "Texel(texture(uMap%d, %s))", uMap, acCoord);
    }
    return acOut;
}

// Map m read from a copy's integer texels: the texel nearest st, wrapped
// as the texture object says, decoded as its format exactly as the CPU
// decoders (and the decoded views) do.
void DirectRead(std::string& f, int m, uint8_t eFormat, uint8_t eWrapS, uint8_t eWrapT)
{
    const bool bPalette = eFormat == TF_C8 || eFormat == TF_C14X2;
    Put(f, "uniform usampler2D uTexels%d;\n", m);
    if (bPalette)
    {
        Put(f, "uniform sampler2D uPalette%d;\n", m);
    }
    // p starts as the unwrapped texel position. Clamping continues from it, while repeat and
    // mirror compute their axis anew from st.
    Put(f, "ivec4 Map%d(vec2 st) {\n  ivec2 n = textureSize(uTexels%d, 0);\n  ivec2 p = ivec2(floor(st * vec2(n)));\n",
        m, m);
    const uint8_t aeWrap[2] = {eWrapS, eWrapT};
    for (int c = 0; c < 2; ++c)
    {
        // As GL wraps a normalised coordinate before it picks the texel.
        const char cAxis = "xy"[c];
        if (aeWrap[c] == REPEAT)
        {
            // With st = -0.25 and n = 8, fract gives 0.75 and the texel is 6. The min is needed
            // because fract of a tiny negative number can round to 1.0, which would address texel
            // n.
            Put(f, "  p.%c = min(int(floor(fract(st.%c) * float(n.%c))), n.%c - 1);\n", cAxis, cAxis, cAxis, cAxis);
        }
        else if (aeWrap[c] == MIRROR)
        {
            // u is st reduced to a period of two, and its upper half runs backwards. With st =
            // 1.25 and n = 8 it folds to 0.75, texel 6; u = 1.0 would give 8, which the clamp
            // brings back to 7.
            Put(f, "  { float u = st.%c - 2.0 * floor(st.%c * 0.5); u = u > 1.0 ? 2.0 - u : u;\n", cAxis, cAxis);
            Put(f, "    p.%c = clamp(int(floor(u * float(n.%c))), 0, n.%c - 1); }\n", cAxis, cAxis, cAxis);
        }
        else
        {
            // Wrap values other than REPEAT and MIRROR end up here.
            Put(f, "  p.%c = clamp(p.%c, 0, n.%c - 1);\n", cAxis, cAxis, cAxis);
        }
    }
    // Formats other than RGBA8 carry the packed texel in the red component, hence v; RGBA8 uses
    // the four components of t.
    Put(f, "  uvec4 t = texelFetch(uTexels%d, p, 0);\n  uint v = t.r;\n", m);
    switch (eFormat)
    {
    case TF_I8:
        // The intensity also serves as alpha.
        f += "  return ivec4(int(v));\n";
        break;
    case TF_IA4:
        // Multiplying by 17 spreads four bits over 0 to 255. For v = 0xA3 the colour is 3 * 17 =
        // 51 and the alpha 10 * 17 = 170.
        f += "  return ivec4(ivec3(int(v & 15u) * 17), int(v >> 4) * 17);\n";
        break;
    case TF_IA8:
        f += "  return ivec4(ivec3(int(v & 255u)), int(v >> 8));\n";
        break;
    case TF_RGB565:
        f += "  return ivec4(X5(v >> 11), X6((v >> 5) & 63u), X5(v & 31u), 255);\n";
        break;
    case TF_RGB5A3:
        // The top bit chooses the layout: set means 5 bits per colour and opaque, clear means 3
        // bits of alpha and 4 per colour. 0x7F00 has it clear and decodes to alpha 255, red 255,
        // green 0, blue 0.
        f += "  return (v & 0x8000u) != 0u ? ivec4(X5((v >> 10) & 31u), X5((v >> 5) & 31u), X5(v & 31u), 255)\n"
             "      : ivec4(int((v >> 8) & 15u) * 17, int((v >> 4) & 15u) * 17, int(v & 15u) * 17, X3((v >> 12) & 7u));\n";
        break;
    case TF_RGBA8:
        f += "  return ivec4(t);\n";
        break;
    default: // C8, C14X2: the palette's entry, none past its end
        // The index is the low byte for C8 and the low 14 bits for C14X2. texelFetch beyond a
        // texture's edge is undefined, so the next line tests the index against the palette's
        // width first.
        Put(f, "  int i = int(v & %su);\n", eFormat == TF_C8 ? "255" : "0x3FFF");
        Put(f, "  return i < textureSize(uPalette%d, 0).x ? Texel(texelFetch(uPalette%d, ivec2(i, 0), 0)) : ivec4(0);\n",
            m, m);
        break;
    }
    f += "}\n";
}

// A swap table as a swizzle ("rgba" for none).
std::string Swizzle(const State& s, uint8_t uTable)
{
    std::string sOut;
    for (uint8_t uChannel : s.aaeSwapTables[uTable & 3])
    {
        // Entries may repeat, so a table of 0, 0, 0, 3 becomes "rrra" and spreads red over the
        // colour.
        sOut += "rgba"[uChannel & 3];
    }
    return sOut;
}
} // namespace

// Decides from the functions alone and ignores the reference values, so false means "not known to
// pass" rather than "can fail". A comparison like >= 0 passes for any alpha but still gets its
// discard.
bool AlphaTestAlwaysPasses(const State& s)
{
    const bool b0 = s.eAlphaComp0 == CMP_ALWAYS, b1 = s.eAlphaComp1 == CMP_ALWAYS;
    const bool n0 = s.eAlphaComp0 == CMP_NEVER, n1 = s.eAlphaComp1 == CMP_NEVER;
    switch (s.eAlphaOp)
    {
    case AOP_AND:
        return b0 && b1;
    case AOP_OR:
        return b0 || b1;
    case AOP_XOR:
        // Exclusive-or is certain when one side always holds and the other never does; the default
        // case, its inverse, when both sides are equally certain.
        return (b0 && n1) || (n0 && b1);
    default:
        return (b0 && b1) || (n0 && n1);
    }
}

void DepthRange(const State& s, float& rfNear, float& rfFar)
{
    rfNear = std::clamp(s.afViewport[4], 0.0f, 1.0f);
    rfFar = std::clamp(s.afViewport[5], 0.0f, 1.0f);
}

// Leaves rfDepth untouched when it returns false, so callers must look at the result first. The
// adjustment is linear, which makes the two ends of the range its extremes, whichever is larger.
// Scale 0 with offset 1 yields 1.0; scale 0 with offset 0.5 returns false, and DepthAdjusted then
// has the program write the depth.
bool ConstantDepth(const State& s, float& rfDepth)
{
    // The adjusted depth is clamp(z * scale + offset, 0, 1) for z in the
    // depth range: one value when both ends clamp to the same side.
    float fNear = 0.0f, fFar = 0.0f;
    DepthRange(s, fNear, fFar);
    const float fA = fNear * s.fZScale + s.fZOffset, fB = fFar * s.fZScale + s.fZOffset;
    if (fA >= 1.0f && fB >= 1.0f)
    {
        rfDepth = 1.0f;
        return true;
    }
    if (fA <= 0.0f && fB <= 0.0f)
    {
        rfDepth = 0.0f;
        return true;
    }
    return false;
}

// Equal keys must mean equal source from both generators. Values passed as uniforms, such as the
// alpha references, stay out, so changing them does not call for another program.
void ProgramKey(const State& s, const MapReads& rxReads, std::string& k)
{
    k.clear();
    // Keeps just the low byte, so a value put this way has to fit in eight bits. ApplyState holds
    // the light mask to 0xFF for that range.
    auto put = [&](uint32_t u) { k.push_back(static_cast<char>(u)); };
    // Each variable-length run is preceded by its count, so states with different numbers of
    // stages cannot produce the same bytes by a shift of what follows.
    put(s.uNumTevStages);
    for (int i = 0; i < s.uNumTevStages; ++i)
    {
        const TevStage& x = s.axStages[i];
        const char* p = reinterpret_cast<const char*>(&x);
        k.append(p, sizeof(TevStage));
    }
    put(s.uNumTexGens);
    for (int i = 0; i < s.uNumTexGens; ++i)
    {
        const TexGen& x = s.axTexGens[i];
        put(x.eType);
        put(x.eSrc);
        put(x.bManualScale);
    }
    put(s.uNumChans);
    for (const ChanCtrl& x : s.axChans)
    {
        put(x.bEnable);
        put(x.eAmbSrc);
        put(x.eMatSrc);
        put(x.uLightMask);
        put(x.eDiffuse);
        put(x.eAttn);
    }
    put(s.eAlphaComp0);
    put(s.eAlphaOp);
    put(s.eAlphaComp1);
    // The flag alone matters to the source. Scale and offset reach the program through uZ, so
    // moving from one adjusted depth to another keeps the key.
    put(DepthAdjusted(s));
    put(s.uNumIndStages);
    for (const IndStage& x : s.axIndStages)
    {
        put(x.uCoord);
        put(x.uMap);
        put(x.eScaleS);
        put(x.eScaleT);
    }
    // Swaps become fixed swizzles.
    k.append(reinterpret_cast<const char*>(s.aaeSwapTables), sizeof(s.aaeSwapTables));
    // Formats and wrap modes shape the generated Map functions, and the bound bits decide which
    // stages sample at all.
    k.append(reinterpret_cast<const char*>(&rxReads), sizeof(rxReads));
}

std::string VertexShaderSource(const State& s)
{
    // Fixed part of the program. A matrix id is also its first row, so position id 3 reads rows 3,
    // 4 and 5 of uMtx and uNrm, and vertices of one draw can use different matrices. In Light,
    // attn 1 attenuates by angle and distance, attn 0 by the normal against the light's direction,
    // and other values leave the diffuse factor as it is. A light at the vertex itself gets a zero
    // direction instead of a division by zero.
    std::string v =
        "#version 330 core\n"
        "layout(location = 0) in vec3 aPos;\n"
        "layout(location = 1) in vec3 aNrm;\n"
        "layout(location = 2) in uvec4 aC0;\n"
        "layout(location = 3) in uvec4 aC1;\n"
        "layout(location = 4) in vec2 aTex[8];\n"
        "layout(location = 12) in uvec4 aMtxA;\n" // position matrix, tex0..2
        "layout(location = 13) in uvec4 aMtxB;\n" // tex3..6
        "layout(location = 14) in uint aMtxC;\n"  // tex7
        "uniform vec4 uMtx[64];\n"               // rows by matrix id: positions 0..29, textures 30..59
        "uniform vec4 uNrm[30];\n"
        "uniform mat4 uProj;\n"
        "uniform vec4 uMatColor[2];\n"
        "uniform vec4 uAmbColor[2];\n"
        "uniform vec4 uLightColor[8];\n"
        "uniform vec3 uLightPos[8];\n"
        "uniform vec3 uLightDir[8];\n"
        "uniform vec3 uLightAngle[8];\n"
        "uniform vec3 uLightDist[8];\n"
        "out vec4 vC0;\n"
        "out vec4 vC1;\n"
        "out vec3 vT[8];\n"
        "vec3 Row3(int r, vec4 p) { return vec3(dot(uMtx[r], p), dot(uMtx[r + 1], p), dot(uMtx[r + 2], p)); }\n"
        "float Light(int i, vec3 eye, vec3 n, int diffuse, int attn) {\n"
        "  vec3 l = uLightPos[i] - eye; float d = length(l); vec3 ln = d > 0.0 ? l / d : vec3(0.0);\n"
        "  float nl = dot(n, ln);\n"
        "  float f = diffuse == 0 ? 1.0 : diffuse == 1 ? nl : max(nl, 0.0);\n"
        "  if (attn == 1) {\n"
        "    float c = max(dot(ln, -uLightDir[i]), 0.0);\n"
        "    float a = max(uLightAngle[i].x + uLightAngle[i].y * c + uLightAngle[i].z * c * c, 0.0);\n"
        "    float k = uLightDist[i].x + uLightDist[i].y * d + uLightDist[i].z * d * d;\n"
        "    f *= k > 0.0 ? a / k : 0.0;\n"
        "  } else if (attn == 0) {\n"
        "    float c = max(dot(n, uLightDir[i]), 0.0);\n"
        "    f *= nl > 0.0 ? max(uLightAngle[i].x + uLightAngle[i].y * c + uLightAngle[i].z * c * c, 0.0) : 0.0;\n"
        "  }\n"
        "  return f;\n"
        "}\n"
        "void main() {\n"
        "  int r = int(aMtxA.x);\n"
        "  vec4 p = vec4(aPos, 1.0);\n"
        "  vec3 eye = Row3(r, p);\n"
        "  vec3 n = vec3(dot(uNrm[r].xyz, aNrm), dot(uNrm[r + 1].xyz, aNrm), dot(uNrm[r + 2].xyz, aNrm));\n"
        "  if (dot(n, n) > 0.0) n = normalize(n);\n"
        "  vec4 clip = uProj * vec4(eye, 1.0);\n"
        "  clip.z = 2.0 * clip.z + clip.w;\n" // depth in [-w, 0] to GL's [-w, w]
        "  gl_Position = clip;\n"
        "  vec4 v0 = vec4(aC0); vec4 v1 = vec4(aC1);\n";
    // Colour channels: 0 = COLOR0, 1 = COLOR1, 2 = ALPHA0, 3 = ALPHA1.
    for (int c = 0; c < 2; ++c)
    {
        const char* szOut = c == 0 ? "vC0" : "vC1";
        const char* szVtx = c == 0 ? "v0" : "v1";
        if (c >= s.uNumChans)
        {
            // The fragment program declares both colours, and a varying that is read without
            // having been written is undefined.
            Put(v, "  %s = vec4(0.0);\n", szOut);
            continue;
        }
        for (int h = 0; h < 2; ++h)
        {
            // Colour controls come first and alpha controls two places later: c = 1 with h = 1 is
            // entry 3, ALPHA1.
            const ChanCtrl& x = s.axChans[c + 2 * h];
            const char* szPart = h == 0 ? "rgb" : "a";
            const char* szType = h == 0 ? "vec3" : "float";
            Put(v, "  { %s mat = %s.%s;\n", szType, x.eMatSrc == SRC_VTX ? szVtx : (c == 0 ? "uMatColor[0]" : "uMatColor[1]"),
                szPart);
            if (!x.bEnable)
            {
                // An unlit channel passes its material through in the 0 to 255 range, the same
                // range that the lit path ends in.
                Put(v, "    %s.%s = mat; }\n", szOut, szPart);
                continue;
            }
            Put(v, "    %s light = %s.%s / 255.0;\n", szType,
                x.eAmbSrc == SRC_VTX ? szVtx : (c == 0 ? "uAmbColor[0]" : "uAmbColor[1]"), szPart);
            for (int l = 0; l < 8; ++l)
            {
                if (x.uLightMask & (1u << l))
                {
                    Put(v, "    light += uLightColor[%d].%s / 255.0 * Light(%d, eye, n, %d, %d);\n", l, szPart, l,
                        x.eDiffuse, x.eAttn);
                }
            }
            // The sum is clamped once at the end, because the diffuse == 1 form can go negative
            // and take light away from the others. Material 200 with ambient 51 and a light adding
            // 0.5 gives 200 * (0.2 + 0.5) = 140.
            Put(v, "    %s.%s = mat * clamp(light, 0.0, 1.0); }\n", szOut, szPart);
        }
    }
    // The first attribute component is the position matrix, so texture coordinate 0 starts at
    // aMtxA.y.
    v += "  uint mtx[8] = uint[8](aMtxA.y, aMtxA.z, aMtxA.w, aMtxB.x, aMtxB.y, aMtxB.z, aMtxB.w, aMtxC);\n";
    for (int i = 0; i < kTexCoords; ++i)
    {
        if (i >= s.uNumTexGens)
        {
            // A third component of 1 makes the fragment program's divide leave the coordinate
            // unchanged.
            Put(v, "  vT[%d] = vec3(0.0, 0.0, 1.0);\n", i);
            continue;
        }
        const TexGen& x = s.axTexGens[i];
        std::string sSrc;
        if (x.eSrc == TG_POS)
        {
            sSrc = "vec4(aPos, 1.0)";
        }
        else if (x.eSrc == TG_NRM)
        {
            sSrc = "vec4(aNrm, 1.0)";
        }
        else if (x.eSrc >= TG_TEX0 && x.eSrc <= TG_TEX0 + 7)
        {
            sSrc = "vec4(aTex[" + std::to_string(x.eSrc - TG_TEX0) + "], 1.0, 1.0)";
        }
        else if (x.eSrc == TG_COLOR0 || x.eSrc == TG_COLOR1)
        {
            // Reads the finished channel outputs, so the channel loop must come before this one in
            // the generated main.
            sSrc = std::string("vec4(") + (x.eSrc == TG_COLOR0 ? "vC0" : "vC1") + ".rg / 255.0, 1.0, 1.0)";
        }
        else
        {
            sSrc = "vec4(0.0, 0.0, 1.0, 1.0)";
        }
        Put(v, "  { vec4 src = %s; int m = int(mtx[%d]);\n", sSrc.c_str(), i);
        // Ids of 60 and above pass the source through unchanged; lower ones read rows from uMtx,
        // which holds position matrices as well as texture ones. The 2x4 type sets the third
        // component to 1, so no projection follows.
        Put(v, "    vec3 t = m >= 60 ? src.xyz : vec3(dot(uMtx[m], src), dot(uMtx[m + 1], src), %s);\n",
            x.eType == TG_MTX2x4 ? "1.0" : "dot(uMtx[m + 2], src)");
        Put(v, "    vT[%d] = %s; }\n", i, x.eType == TG_MTX2x4 || x.eType == TG_MTX3x4 ? "t" : "vec3(src.xy, 1.0)");
    }
    v += "}\n";
    return v;
}

std::string FragmentShaderSource(const State& s, const MapReads& rxReads)
{
    const uint8_t uBoundMaps = rxReads.uBound;
    // In Lerp, c + (c >> 7) stretches 255 to 256 so that full weight returns b exactly: a = 0, b =
    // 200, c = 255 gives 200 * 256 >> 8 = 200. The X functions widen by repeating the high bits,
    // so X3(5) is 182 and X5(31) is 255.
    std::string f =
        "#version 330 core\n"
        "in vec4 vC0;\n"
        "in vec4 vC1;\n"
        "in vec3 vT[8];\n"
        "uniform vec2 uTexScale[8];\n" // 1 / size for coordinates given in texels, else 1
        "uniform vec2 uTexSize[8];\n"
        "uniform ivec4 uReg[4];\n"
        "uniform ivec4 uK[4];\n"
        "uniform ivec2 uAlphaRef;\n"
        "uniform vec2 uZ;\n"
        "uniform vec3 uIndMtx[6];\n"
        "out vec4 oColor;\n"
        "int X3(uint v) { return int((v << 5) | (v << 2) | (v >> 1)); }\n"
        "int X5(uint v) { return int((v << 3) | (v >> 2)); }\n"
        "int X6(uint v) { return int((v << 2) | (v >> 4)); }\n"
        "ivec3 Lerp(ivec3 a, ivec3 b, ivec3 c) { ivec3 k = c + (c >> 7); return (a * (256 - k) + b * k) >> 8; }\n"
        "int Lerp(int a, int b, int c) { int k = c + (c >> 7); return (a * (256 - k) + b * k) >> 8; }\n"
        // Interpolated colours round half up, so a flat 23 never becomes 22.
        "ivec4 Ras(vec4 v) { return clamp(ivec4(floor(v + 0.5)), 0, 255); }\n"
        "ivec4 Texel(vec4 v) { return ivec4(floor(v * 255.0 + 0.5)); }\n";
    // One sampler per map read, each on the map's own unit.
    for (int m = 0; m < kTexMaps; ++m)
    {
        // Uses the same order of tests as Read; if the two differed, a stage would name a function
        // or sampler that was never declared.
        if (rxReads.uDirect & (1u << m))
        {
            DirectRead(f, m, rxReads.aeFormat[m], rxReads.aeWrapS[m], rxReads.aeWrapT[m]);
        }
        else if (rxReads.uBound & (1u << m))
        {
            Put(f, "uniform sampler2D uMap%d;\n", m);
        }
    }
    f += "void main() {\n"
         "  ivec4 prev = uReg[0]; ivec4 r0 = uReg[1]; ivec4 r1 = uReg[2]; ivec4 r2 = uReg[3];\n"
         "  ivec4 ras; ivec4 tex; ivec4 konst;\n";
    for (int i = 0; i < s.uNumTevStages; ++i)
    {
        const TevStage& x = s.axStages[i];
        Put(f, "  // stage %d\n", i);
        if (x.eChannel == CH_COLOR0A0 || x.eChannel == CH_COLOR0 || x.eChannel == CH_ALPHA0)
        {
            // Rounding to integers comes before the swizzle, and the swap table is fixed in the
            // text.
            Put(f, "  ras = Ras(vC0).%s;\n", Swizzle(s, x.uRasSwap).c_str());
        }
        else if (x.eChannel == CH_COLOR1A1 || x.eChannel == CH_COLOR1 || x.eChannel == CH_ALPHA1)
        {
            Put(f, "  ras = Ras(vC1).%s;\n", Swizzle(s, x.uRasSwap).c_str());
        }
        else
        {
            f += "  ras = ivec4(0);\n";
        }
        // The indirect stage must be within the active count and its map bound; if not, the stage
        // falls back to the plain lookup below.
        const bool bIndirect = x.eIndMtx >= ITM_0 && x.eIndMtx <= ITM_2 && x.uIndStage < s.uNumIndStages &&
                               (uBoundMaps & (1u << s.axIndStages[x.uIndStage].uMap));
        if (bIndirect && x.uMap < kTexMaps && (uBoundMaps & (1u << x.uMap)))
        {
            // The indirect texel offsets this stage's coordinate (0 without
            // one, so the offset alone addresses the map), in texels of its
            // map: s from the texel's intensity (red), t from its alpha.
            const IndStage& xInd = s.axIndStages[x.uIndStage];
            Put(f, "  { vec2 ist = vT[%d].xy / (vT[%d].z != 0.0 ? vT[%d].z : 1.0) / vec2(%d.0, %d.0);\n", xInd.uCoord,
                xInd.uCoord, xInd.uCoord, 1 << (xInd.eScaleS & 3), 1 << (xInd.eScaleT & 3));
            Put(f, "    ivec4 it = %s;\n", Read(rxReads, xInd.uMap, "ist * uTexScale[%d]").c_str());
            // Each bias bit recentres one component, turning 0..255 into -128..127, so that the
            // texel can push the coordinate either way.
            Put(f, "    vec3 stu = vec3(it.r, it.a, it.b) - vec3(%s, %s, %s);\n", (x.eIndBias & 1) ? "128.0" : "0.0",
                (x.eIndBias & 2) ? "128.0" : "0.0", (x.eIndBias & 4) ? "128.0" : "0.0");
            // Each matrix takes two rows of uIndMtx: ITM_1 uses rows 2 and 3.
            Put(f, "    vec2 off = vec2(dot(uIndMtx[%d], stu), dot(uIndMtx[%d], stu));\n", 2 * (x.eIndMtx - ITM_0),
                2 * (x.eIndMtx - ITM_0) + 1);
            if (x.uCoord < kTexCoords)
                Put(f, "    vec2 st = vT[%d].xy / (vT[%d].z != 0.0 ? vT[%d].z : 1.0) * uTexScale[%d] * uTexSize[%d];\n",
                    x.uCoord, x.uCoord, x.uCoord, x.uMap, x.uMap);
            else
                f += "    vec2 st = vec2(0.0);\n";
            // Entries are formats for the coordinate's name. The last has no placeholder and drops
            // the coordinate, leaving the offset alone, and std::min sends the 3-bit value 7 there
            // too.
            static const char* const s_aszWrap[7] = {"%s", "mod(%s, 256.0)", "mod(%s, 128.0)", "mod(%s, 64.0)",
                                                     "mod(%s, 32.0)", "mod(%s, 16.0)", "0.0"};
            char acS[64], acT[64];
            std::snprintf(acS, sizeof(acS), s_aszWrap[std::min<int>(x.eIndWrapS, 6)], "st.x");
            std::snprintf(acT, sizeof(acT), s_aszWrap[std::min<int>(x.eIndWrapT, 6)], "st.y");
            Put(f, "    vec2 at = vec2(%s, %s) + off;\n", acS, acT);
            // Addresses the centre of the chosen texel: at = 10.7 on a map 64 wide samples 10.5 /
            // 64. Halfway points would otherwise blend neighbours under a filtering sampler.
            Put(f, "    tex = %s.%s; }\n", Read(rxReads, x.uMap, "(floor(at) + 0.5) / uTexSize[%d]").c_str(),
                Swizzle(s, x.uTexSwap).c_str());
        }
        else if (x.uMap < kTexMaps && x.uCoord < kTexCoords && (uBoundMaps & (1u << x.uMap)))
        {
            Put(f, "  { vec2 st = vT[%d].xy / (vT[%d].z != 0.0 ? vT[%d].z : 1.0);\n", x.uCoord, x.uCoord, x.uCoord);
            Put(f, "    tex = %s.%s; }\n", Read(rxReads, x.uMap, "st * uTexScale[%d]").c_str(),
                Swizzle(s, x.uTexSwap).c_str());
        }
        else
        {
            // A stage without a usable map sees full white, so scaling another input by tex leaves
            // that input as it was.
            f += "  tex = ivec4(255);\n";
        }
        Put(f, "  konst = %s;\n", Konst(x.eKColorSel, x.eKAlphaSel).c_str());
        // Operands a, b and c use their low eight bits; d keeps its sign and range.
        Put(f, "  { ivec3 a = %s & 255; ivec3 b = %s & 255; ivec3 c = %s & 255; ivec3 d = %s;\n",
            s_aszColorArgs[x.aeColorIn[0]], s_aszColorArgs[x.aeColorIn[1]], s_aszColorArgs[x.aeColorIn[2]],
            s_aszColorArgs[x.aeColorIn[3]]);
        // The alpha block declares its own a and b, which hide the colour ones, yet most alpha
        // comparisons need the colour operands. These copies keep them reachable.
        Put(f, "    ivec3 ca = a; ivec3 cb = b;\n");
        Put(f, "    ivec3 colour;\n");
        Combine(f, false, x.eColorOp, x.eColorBias, x.eColorScale, x.bColorClamp, "colour");
        Put(f, "    { int a = (%s) & 255; int b = (%s) & 255; int c = (%s) & 255; int d = %s; int alpha;\n",
            s_aszAlphaArgs[x.aeAlphaIn[0]], s_aszAlphaArgs[x.aeAlphaIn[1]], s_aszAlphaArgs[x.aeAlphaIn[2]],
            s_aszAlphaArgs[x.aeAlphaIn[3]]);
        Combine(f, true, x.eAlphaOp, x.eAlphaBias, x.eAlphaScale, x.bAlphaClamp, "alpha");
        // Both halves are computed before either is stored, so they work from the registers as the
        // stage found them. They may go to different registers. The two braces close the alpha
        // block and the stage block.
        Put(f, "      %s.rgb = colour; %s.a = alpha; } }\n", s_aszRegs[x.eColorOut], s_aszRegs[x.eAlphaOut]);
    }
    // The pixel is whatever prev holds after the last stage. Clamping here covers stages that left
    // it in the signed range.
    f += "  ivec4 outc = clamp(prev, 0, 255);\n";
    if (!AlphaTestAlwaysPasses(s))
    {
        auto cmp = [&](uint8_t eFunc, const char* szRef) -> std::string {
            if (eFunc == CMP_NEVER || eFunc == CMP_ALWAYS)
            {
                return s_aszCompare[eFunc];
            }
            return std::string("(outc.a ") + s_aszCompare[eFunc] + " " + szRef + ")";
        };
        // On booleans != is exclusive-or and == its inverse, so the four operations need no
        // further code.
        static const char* const s_aszOps[4] = {"&&", "||", "!=", "=="};
        Put(f, "  if (!(%s %s %s)) discard;\n", cmp(s.eAlphaComp0, "uAlphaRef.x").c_str(), s_aszOps[s.eAlphaOp],
            cmp(s.eAlphaComp1, "uAlphaRef.y").c_str());
    }
    if (DepthAdjusted(s))
    {
        // Adjusts the window depth, after the viewport's depth range has been applied, which is
        // the same range that ConstantDepth tests.
        f += "  gl_FragDepth = clamp(gl_FragCoord.z * uZ.x + uZ.y, 0.0, 1.0);\n";
    }
    f += "  oColor = vec4(outc) / 255.0;\n}\n";
    return f;
}
} // namespace Console::GX
