#pragma once
// The characters' model: the engine posable's hip and head angles applied
// by two fixed skeleton layouts chosen by the skin's bone count (the main
// characters' and the small one's). Posed bones turn in place, in table
// order, about the model's Y axis and then about a pitch axis.
#include "engine/animation/Orvan_Animation_Posable.h"

class Dosk_Animation_Posable : public Orvan_Animation_Posable
{
public:
    // A posed bone and its share of the angles; a share of -1 ends a table.
    struct PosingRecord
    {
        u32 uBone;
        f32 fShare;
    };
    static const bool abDOSK_BONES_NEEDTOMULTIPLY[16];
    static const PosingRecord s_axPosingData[4];
    static const bool abDOSK_BONES_WIBB_NEEDTOMULTIPLY[9];
    static const PosingRecord s_axWibbPosingData[2];

    explicit Dosk_Animation_Posable(unsigned int uSkinHash) : Orvan_Animation_Posable(uSkinHash) {}
    explicit Dosk_Animation_Posable(const char* pszSkinName) : Orvan_Animation_Posable(pszSkinName) {}
    ~Dosk_Animation_Posable() override = default;

    const u32* GetPosableBoneIndexArray() const override { return nullptr; }
    void UpdatePosableBones() override;
};
