/*
 * Answers from constant tables which skins, texture, extra pieces and attachment points go with a
 * costume. OfModelSkin turns a model's skin into a Kind; the other look-ups take that Kind or an
 * attachment number and fall back to a valid answer when it is out of range. ApplyTexture is the
 * one function that changes anything, writing the model's texture override.
 */
#include "game/characters/Dosk_Dorb_Costume.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Texture_Management.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
struct Row
{
    u32 uModelSkin;
    u32 uBodySkin;
    u32 auHeliumSkins[Dosk_Dorb_Costume::ATTACHMENTS];
    // Passed to ApplyTexture, the NO_TEXTURE of the GI and TARN rows takes an earlier override off
    // again.
    u32 uHeliumTexture;
};
// By Kind; the plain row's model skin is never matched.
const Row s_axRows[Dosk_Dorb_Costume::COUNT] = {
    {0u, 0x7F44BBF2u, {0xF634C3E1u, 0xF631C791u, 0xF631C797u}, 0xD7CCF3B9u},
    {0xE312B12Eu, 0x5FACD84Fu, {0x18CA0D1Cu, 0x18C710CCu, 0x18C710D2u}, Dosk_Dorb_Costume::NO_TEXTURE},
    {0xBC60EC3Au, 0xD3506579u, {0x2CD147BAu, 0x2CCE4B6Au, 0x2CCE4B70u}, 0x7C3DC099u},
    {0x692D7146u, 0x27DA5427u, {0xBCE465A4u, 0xBCE16954u, 0xBCE1695Au}, Dosk_Dorb_Costume::NO_TEXTURE},
};
const u32 s_auGummiSkins[Dosk_Dorb_Costume::ATTACHMENTS] = {0x12D28CD0u, 0x12CF9080u, 0x12CF9086u};
// The IDs of pieces and links run from 0xC368 to 0xC372 without a repeat. The next one, 0xC373
// (50035), is already the first limb ID in Dosk_Dorb_Dorbball, so a new entry needs a number
// outside both.
const Dosk_Dorb_Costume::Piece s_axGIPieces[] = {
    {0x2BA37403u, 0x655004C6u, 0xC368}, {0x5A0EA481u, 0x55F42C1Eu, 0xC369}, {0x5A0EA487u, 0x55F42C24u, 0xC36A}};
const Dosk_Dorb_Costume::Piece s_axTarnPieces[] = {{0x343749CCu, 0x343749CCu, 0xC36B},
                                                   {0x4F764731u, 0x4F764731u, 0xC36C}};
const Dosk_Dorb_Costume::Link s_axHeliumLinks[Dosk_Dorb_Costume::ATTACHMENTS] = {
    {0x0030CDE0u, 0xC36D}, {0xF2BE565Du, 0xC36E}, {0xF2BE5663u, 0xC36F}};
const Dosk_Dorb_Costume::Link s_axGummiLinks[Dosk_Dorb_Costume::ATTACHMENTS] = {
    {0x8652F484u, 0xC370}, {0x864FF834u, 0xC371}, {0x864FF83Au, 0xC372}};

// Numbers past the end take the last entry, so 3 or 7 gives 2 and the tables are not read out of
// bounds.
u32 Index(u32 i) { return i < Dosk_Dorb_Costume::ATTACHMENTS ? i : Dosk_Dorb_Costume::ATTACHMENTS - 1; }
} // namespace

Dosk_Dorb_Costume::Kind Dosk_Dorb_Costume::OfModelSkin(u32 uSkinHash)
{
    for (u32 k = GI; k < COUNT; ++k)
        if (s_axRows[k].uModelSkin == uSkinHash)
            return static_cast<Kind>(k);
    return PLAIN;
}

u32 Dosk_Dorb_Costume::BodySkin(Kind eKind) { return s_axRows[eKind < COUNT ? eKind : PLAIN].uBodySkin; }

u32 Dosk_Dorb_Costume::HeliumAttachmentSkin(Kind eKind, u32 i)
{
    return s_axRows[eKind < COUNT ? eKind : PLAIN].auHeliumSkins[Index(i)];
}

u32 Dosk_Dorb_Costume::GummiAttachmentSkin(u32 i) { return s_auGummiSkins[Index(i)]; }

u32 Dosk_Dorb_Costume::HeliumTexture(Kind eKind) { return s_axRows[eKind < COUNT ? eKind : PLAIN].uHeliumTexture; }

const Dosk_Dorb_Costume::Piece* Dosk_Dorb_Costume::Pieces(Kind eKind, u32& ruCount)
{
    if (eKind == GI)
    {
        ruCount = sizeof(s_axGIPieces) / sizeof(s_axGIPieces[0]);
        return s_axGIPieces;
    }
    if (eKind == TARN)
    {
        ruCount = sizeof(s_axTarnPieces) / sizeof(s_axTarnPieces[0]);
        return s_axTarnPieces;
    }
    // PLAIN and JAPAN end here. The count is set as well, so a loop over the pieces runs zero
    // times and does not touch the null pointer.
    ruCount = 0;
    return nullptr;
}

const Dosk_Dorb_Costume::Link& Dosk_Dorb_Costume::HeliumLink(u32 i) { return s_axHeliumLinks[Index(i)]; }

const Dosk_Dorb_Costume::Link& Dosk_Dorb_Costume::GummiLink(u32 i) { return s_axGummiLinks[Index(i)]; }

// NO_TEXTURE is tested before the look-up, so that 0 resets the override and is not taken for an
// unknown texture, which would leave the old one on.
void Dosk_Dorb_Costume::ApplyTexture(Orvan_Animation* pxModel, u32 uTexture)
{
    if (pxModel == nullptr)
        return;
    if (uTexture == NO_TEXTURE)
    {
        pxModel->m_iTextureOverride = -1;
        return;
    }
    const int iIndex = Orvan_Texture_Management::GetIndexFromHashID(uTexture);
    if (iIndex >= 0)
        pxModel->m_iTextureOverride = iIndex;
}
