#pragma once
// Dorb's four costumes, told apart by the skin of his model: the skins of
// his ball and alternate bodies, the balloon's attachments and texture, and
// the costume pieces that two of them hang on the ball and the balloon.
#include "engine/core/Orvan_Types.h"

class Orvan_Animation;

struct Dosk_Dorb_Costume
{
    enum Kind : u32
    {
        PLAIN = 0,
        GI = 1,
        JAPAN = 2,
        TARN = 3,
    };
    static constexpr u32 COUNT = 4;
    static constexpr u32 ATTACHMENTS = 3;
    static constexpr u32 NO_TEXTURE = 0;
    static constexpr u32 GUMMI_TEXTURE = 0xB2094059u;
    static constexpr u32 GI_BALL_TEXTURE = 0x849EF039u;

    struct Piece
    {
        u32 uSkin;
        u32 uMarker;
        int iID;
    };
    struct Link
    {
        u32 uMarker;
        int iID;
    };

    // Any skin but the three costumes' is the plain costume.
    static Kind OfModelSkin(u32 uSkinHash);
    // The skin of the ball and of both alternate bodies.
    static u32 BodySkin(Kind eKind);
    // The skin of attachment i of the balloon or of the gummi form.
    static u32 HeliumAttachmentSkin(Kind eKind, u32 i);
    static u32 GummiAttachmentSkin(u32 i);
    // NO_TEXTURE for none.
    static u32 HeliumTexture(Kind eKind);
    // The costume's pieces; the count through ruCount (0 for none).
    static const Piece* Pieces(Kind eKind, u32& ruCount);
    // Where attachment i hangs on the balloon and on the gummi form.
    static const Link& HeliumLink(u32 i);
    static const Link& GummiLink(u32 i);
    // The model's texture override: -1 for NO_TEXTURE, left alone for a
    // texture the texture table does not know.
    static void ApplyTexture(Orvan_Animation* pxModel, u32 uTexture);
};
