/*
 * Holds one typed value in a heap block and applies no change itself: a modifier is filled from a
 * chunk record, by Copy or by a setter, and read back through the getters. AllocateDataSpace is
 * the common step behind these: it frees the old block, sets the data type and sizes the new
 * block. The modify type says which value is changed and the data type says what the block holds,
 * and HoldsDataForItsType checks that the two agree. The free functions at the top build and alter
 * packed colour words.
 */
#include "engine/gui/Orvan_GUIMenu_Modifier.h"

#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace
{
i32 RoundAway(float f)
{
    const float r = f > 0.0f ? f + 0.5f : f - 0.5f;
    // Past the range, and NaN, convert as the console's conversion saturates.
    if (!(r > -2147483648.0f))
        return INT32_MIN;
    if (r >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<i32>(r);
}

u32 Channel(float c)
{
    return static_cast<u32>(RoundAway(c * 255.0f));
}

// Byte size of the fixed-size kinds, by MODIFIER_TYPE number: one word for the integers, float and
// texture index, four for a colour or UV set, three for a vector. Strings give 0 because their
// size depends on the text.
u32 DataBytes(u32 eType)
{
    switch (eType)
    {
    case 1:
    case 2:
    case 3:
    case 9:
        return 4;
    case 4:
    case 8:
        return 16;
    case 5:
        return 12;
    default:
        return 0;
    }
}

// The data kind each modify type reads (0: none).
u32 KindForModifyType(u32 uModify)
{
    switch (uModify)
    {
    case GUIMODIFY_POSITION:
        return Orvan_GUIMenu_Modifier::MODIFIER_VECTOR3;
    case GUIMODIFY_COLOUR:
        return Orvan_GUIMenu_Modifier::MODIFIER_COLOUR;
    case GUIMODIFY_TRANSLUCENCY:
    case GUIMODIFY_TEXT_FLAGS:
    case GUIMODIFY_TEXT_ID:
        return Orvan_GUIMenu_Modifier::MODIFIER_INT;
    case GUIMODIFY_TEXTURE:
        return Orvan_GUIMenu_Modifier::MODIFIER_TEXTURE_INDEX;
    case GUIMODIFY_TEXT:
        return Orvan_GUIMenu_Modifier::MODIFIER_WIDE_STRING;
    case GUIMODIFY_FONT:
        return Orvan_GUIMenu_Modifier::MODIFIER_STRING;
    case GUIMODIFY_UV_SET:
        return Orvan_GUIMenu_Modifier::MODIFIER_UV_SET;
    case GUIMODIFY_WIDTH:
    case GUIMODIFY_HEIGHT:
    case GUIMODIFY_TEXT_X_OFFSET:
    case GUIMODIFY_TEXT_Y_OFFSET:
    case GUIMODIFY_TEXT_SCALE:
    case GUIMODIFY_ALPHA:
    case GUIMODIFY_SCROLL_SPEED:
        return Orvan_GUIMenu_Modifier::MODIFIER_FLOAT;
    // The width and height scale types also end here, so a modifier with one of them fails
    // HoldsDataForItsType.
    default:
        return 0;
    }
}

// These three kinds are each stored as one 32-bit word, so HoldsDataForItsType accepts one in
// place of another.
bool IsIntegerKind(u32 u)
{
    return u == Orvan_GUIMenu_Modifier::MODIFIER_UINT || u == Orvan_GUIMenu_Modifier::MODIFIER_INT ||
           u == Orvan_GUIMenu_Modifier::MODIFIER_TEXTURE_INDEX;
}
} // namespace

// Colour (1, 0.5, 0) with alpha 1 gives channels 255, 128 and 0 under alpha 255, so the word is
// 0xFFFF8000.
u32 Orvan_GUIMenu_PackColour(const Orvan_RGBA& x)
{
    return ((Channel(x.a) * 256 + Channel(x.r)) * 256 + Channel(x.g)) * 256 + Channel(x.b);
}

// Alpha 0x80 scaled by 0.5 is 64, so the top byte becomes 0x40. The shift drops bits above the
// eighth: 255 scaled by 2 is 510 and leaves 0xFE.
u32 Orvan_GUIMenu_ScaleAlpha(u32 uColour, float fScale)
{
    const u32 a = uColour >> 24;
    const u32 n = static_cast<u32>(RoundAway(static_cast<float>(a) * fScale));
    return (n << 24) | (uColour & 0x00FFFFFFu);
}

u32 Orvan_GUIMenu_ReplaceRGB(u32 uColour, const Orvan_RGBA& x)
{
    const Orvan_RGBA xOpaque(x.r, x.g, x.b, 0.0f);
    // The mask also removes whatever an over-range red carried into the top byte, so alpha comes
    // from uColour alone.
    return (Orvan_GUIMenu_PackColour(xOpaque) & 0x00FFFFFFu) | (uColour & 0xFF000000u);
}

i32 Orvan_GUIMenu_Modifier::AddGUITexture(const char* pszName)
{
    const int iIndex =
        Orvan_Texture_Management::AddTextureWithResetGroup(pszName, Orvan_Texture_Management::s_uCurResetGroup, nullptr);
    if (iIndex < 0)
        return -1;
    // An index past the flag table is still returned to the caller; it just gets no flag word.
    if (static_cast<u32>(iIndex) < Orvan_Texture_Management::MAX_TEXTURES)
        Orvan_Texture_Management::TextureFlags[iIndex] = TEXTURE_FLAGS;
    return iIndex;
}

// Leaves m_uDataType as it was, so a caller that drops the data for good sets the type itself, as
// the default case of the stream reader does.
void Orvan_GUIMenu_Modifier::ReleaseExistingData()
{
    ::operator delete(m_pData, std::nothrow);
    m_pData = nullptr;
    m_uDataBytes = 0;
}

// On a failed allocation the type is set but the block is null and its size 0. The setters test
// the pointer before writing, and the numeric getters fall back to their defaults.
void Orvan_GUIMenu_Modifier::AllocateDataSpace(MODIFIER_TYPE eType, u32 uChars)
{
    ReleaseExistingData();
    u32 uBytes = DataBytes(eType);
    if (eType == MODIFIER_WIDE_STRING)
        uBytes = uChars * 2;
    else if (eType == MODIFIER_STRING)
        uBytes = uChars;
    m_uDataType = eType;
    if (uBytes == 0)
        return;
    m_pData = ::operator new(uBytes, std::nothrow);
    if (m_pData)
        m_uDataBytes = uBytes;
}

bool Orvan_GUIMenu_Modifier::HoldsDataForItsType() const
{
    const u32 uKind = KindForModifyType(m_uModifyType);
    if (!m_pData || uKind == 0)
        return false;
    if (IsIntegerKind(uKind))
        return IsIntegerKind(m_uDataType);
    return uKind == m_uDataType;
}

u32 Orvan_GUIMenu_Modifier::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    // Starts as a value that is refused, so a read that leaves it untouched does not pass for
    // version 0.
    u32 uVersion = 0xFFFFFFFF;
    rxStream >> uVersion;
    if (uVersion != 0)
    {
        Orvan_GUIMenu_Reader::Fail("a modifier record of an unknown version", uVersion);
        return 0;
    }
    u32 uDataType = 0;
    rxStream >> m_uStateFlags >> m_uModifyType >> uDataType;
    switch (uDataType)
    {
    case MODIFIER_UINT:
    case MODIFIER_INT:
    case MODIFIER_FLOAT:
    case MODIFIER_COLOUR:
    case MODIFIER_VECTOR3:
    case MODIFIER_UV_SET:
    {
        AllocateDataSpace(static_cast<MODIFIER_TYPE>(uDataType), 0);
        // Read into a local array first, so the stream moves on by the same number of words even
        // when the block could not be allocated.
        u32 auWords[4] = {};
        for (u32 i = 0; i < DataBytes(uDataType) / 4; ++i)
            rxStream >> auWords[i];
        if (m_pData)
            std::memcpy(m_pData, auWords, m_uDataBytes);
        break;
    }
    case MODIFIER_WIDE_STRING:
    case MODIFIER_STRING:
    {
        const bool bWide = uDataType == MODIFIER_WIDE_STRING;
        u32 uCount = 0;
        rxStream >> uCount;
        // The count comes from the stream, so it is checked against the chunk before the loop
        // reads that many characters.
        if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, bWide ? 2 : 1, 0xFFFFFFFFu, "a modifier text runs past the chunk"))
            return 0;
        // Kept up to the first zero character; all of them are read.
        std::vector<Orvan_WChar> xText;
        bool bEnded = false;
        for (u32 i = 0; i < uCount; ++i)
        {
            Orvan_WChar c = 0;
            if (bWide)
                rxStream >> c;
            else
            {
                u8 b = 0;
                rxStream >> b;
                c = b;
            }
            bEnded = bEnded || c == 0;
            if (!bEnded)
                xText.push_back(c);
        }
        // Terminates the text even when the record held no zero character; a count of 0 gives an
        // empty string.
        xText.push_back(0);
        if (bWide)
            SetWideString(xText.data());
        else
        {
            std::vector<char> xNarrow(xText.begin(), xText.end());
            SetString(xNarrow.data());
        }
        break;
    }
    case MODIFIER_TEXTURE_INDEX:
    {
        Orvan_String xName;
        Orvan_GUIMenu_Reader::ReadString(rxStream, xName, 256);
        SetInt(xName.GetLength() == 0 ? -1 : AddGUITexture(xName.GetText()));
        // SetInt marks the data as MODIFIER_INT, so the texture type has to be put back after it.
        m_uDataType = MODIFIER_TEXTURE_INDEX;
        break;
    }
    // A type with no known layout reads no further bytes and leaves the modifier without data, yet
    // the record still counts as read.
    default:
        ReleaseExistingData();
        m_uDataType = uDataType;
        break;
    }
    return 1;
}

void Orvan_GUIMenu_Modifier::Copy(const Orvan_GUIMenu_Modifier* pxOther)
{
    // Copying from itself must stop here, because AllocateDataSpace would free the source block
    // before it was copied.
    if (!pxOther || pxOther == this)
        return;
    m_uStateFlags = pxOther->m_uStateFlags;
    m_uModifyType = pxOther->m_uModifyType;
    if (!pxOther->m_pData)
        return;
    // AllocateDataSpace takes characters, not bytes, so a wide string's size is halved: "ab" with
    // its terminator is 6 bytes, passed on as 3.
    if (pxOther->m_uDataType == MODIFIER_WIDE_STRING || pxOther->m_uDataType == MODIFIER_STRING)
        AllocateDataSpace(static_cast<MODIFIER_TYPE>(pxOther->m_uDataType),
                          pxOther->m_uDataType == MODIFIER_WIDE_STRING ? pxOther->m_uDataBytes / 2
                                                                       : pxOther->m_uDataBytes);
    else if (DataBytes(pxOther->m_uDataType) != 0)
        AllocateDataSpace(static_cast<MODIFIER_TYPE>(pxOther->m_uDataType), 0);
    else
        return;
    if (m_pData && m_uDataBytes == pxOther->m_uDataBytes)
        std::memcpy(m_pData, pxOther->m_pData, m_uDataBytes);
}

// Copies the first four bytes out without looking at the data type; callers that need the right
// kind ask HoldsDataForItsType first. No data, or a block under four bytes, gives 0.
u32 Orvan_GUIMenu_Modifier::GetUIntData() const
{
    u32 u = 0;
    if (m_pData && m_uDataBytes >= 4)
        std::memcpy(&u, m_pData, 4);
    return u;
}

i32 Orvan_GUIMenu_Modifier::GetIntData() const
{
    return static_cast<i32>(GetUIntData());
}

f32 Orvan_GUIMenu_Modifier::GetFloatData() const
{
    f32 f = 0.0f;
    if (m_pData && m_uDataBytes >= 4)
        std::memcpy(&f, m_pData, 4);
    return f;
}

Orvan_RGBA Orvan_GUIMenu_Modifier::GetColourData() const
{
    // Opaque white is the result when there is no block of at least 16 bytes.
    f32 af[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (m_pData && m_uDataBytes >= 16)
        std::memcpy(af, m_pData, 16);
    return Orvan_RGBA(af[0], af[1], af[2], af[3]);
}

Orvan_Vector_3 Orvan_GUIMenu_Modifier::GetVector3Data() const
{
    f32 af[3] = {};
    if (m_pData && m_uDataBytes >= 12)
        std::memcpy(af, m_pData, 12);
    return Orvan_Vector_3(af[0], af[1], af[2]);
}

// Points into the modifier's own block, so the text lasts until the data is next set, copied over,
// released or destroyed. Data of another type gives null.
const Orvan_WChar* Orvan_GUIMenu_Modifier::GetUnicodeCharStringData() const
{
    return m_uDataType == MODIFIER_WIDE_STRING ? static_cast<const Orvan_WChar*>(m_pData) : nullptr;
}

const char* Orvan_GUIMenu_Modifier::GetCharStringData() const
{
    return m_uDataType == MODIFIER_STRING ? static_cast<const char*>(m_pData) : nullptr;
}

const f32* Orvan_GUIMenu_Modifier::GetUVSetData() const
{
    // Tested by size and not by type, so the caller can rely on four floats being there when the
    // result is not null.
    return m_uDataBytes >= 16 ? static_cast<const f32*>(m_pData) : nullptr;
}

void Orvan_GUIMenu_Modifier::SetFloat(f32 f)
{
    AllocateDataSpace(MODIFIER_FLOAT, 0);
    if (m_pData)
        std::memcpy(m_pData, &f, 4);
}

void Orvan_GUIMenu_Modifier::SetUInt(u32 u)
{
    AllocateDataSpace(MODIFIER_UINT, 0);
    if (m_pData)
        std::memcpy(m_pData, &u, 4);
}

void Orvan_GUIMenu_Modifier::SetInt(i32 i)
{
    AllocateDataSpace(MODIFIER_INT, 0);
    if (m_pData)
        std::memcpy(m_pData, &i, 4);
}

void Orvan_GUIMenu_Modifier::SetColour(const Orvan_RGBA& x)
{
    AllocateDataSpace(MODIFIER_COLOUR, 0);
    const f32 af[4] = {x.r, x.g, x.b, x.a};
    if (m_pData)
        std::memcpy(m_pData, af, 16);
}

void Orvan_GUIMenu_Modifier::SetVector3(const Orvan_Vector_3& x)
{
    AllocateDataSpace(MODIFIER_VECTOR3, 0);
    const f32 af[3] = {x.x, x.y, x.z};
    if (m_pData)
        std::memcpy(m_pData, af, 12);
}

void Orvan_GUIMenu_Modifier::SetUVSet(const f32 af[4])
{
    AllocateDataSpace(MODIFIER_UV_SET, 0);
    if (m_pData)
        std::memcpy(m_pData, af, 16);
}

// A null text is stored as an empty string. The text must not be the one this modifier already
// holds, since the old block is freed before the copy.
void Orvan_GUIMenu_Modifier::SetWideString(const Orvan_WChar* psz)
{
    u32 n = 0;
    while (psz && psz[n])
        ++n;
    AllocateDataSpace(MODIFIER_WIDE_STRING, n + 1);
    if (!m_pData)
        return;
    Orvan_WChar* pDest = static_cast<Orvan_WChar*>(m_pData);
    for (u32 i = 0; i < n; ++i)
        pDest[i] = psz[i];
    pDest[n] = 0;
}

void Orvan_GUIMenu_Modifier::SetString(const char* psz)
{
    const u32 n = psz ? static_cast<u32>(std::strlen(psz)) : 0;
    AllocateDataSpace(MODIFIER_STRING, n + 1);
    if (!m_pData)
        return;
    // For a null text n is 0, so memcpy is not called with a null source.
    if (n)
        std::memcpy(m_pData, psz, n);
    static_cast<char*>(m_pData)[n] = 0;
}
