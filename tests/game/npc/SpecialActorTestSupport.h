#pragma once
// Support of the special actors' tests: names with a given hash (for
// animations the game names only by hash), client halves with a model and
// its markers, and server actors that keep the projectile requests they
// send themselves.
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "game/objects/Dosk_ServerEntity_Projectile.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <string>
#include <vector>

namespace SpecialActorTest
{
// A name whose hash is uHash: "n", then seven characters from 'a' to 127
// that are the base-31 digits of what is left (31^7 exceeds 2^32).
inline std::string NameWithHash(u32 uHash)
{
    const u32 uPrefix = Orvan_GetHashID("n");
    u32 uScale = 1, uOffset = 0;
    for (int i = 0; i < 7; ++i)
    {
        uScale *= 31u;
        uOffset = uOffset * 31u + 'a';
    }
    u64 uRest = static_cast<u32>(uHash - uPrefix * uScale - uOffset);
    std::string sTail(7, 'a');
    for (int i = 6; i >= 0; --i)
    {
        sTail[i] = static_cast<char>('a' + uRest % 31u);
        uRest /= 31u;
    }
    return "n" + sTail;
}

// A one-bone animation of the hash that lasts fDuration.
inline void AddAnimation(u32 uHash, float fDuration)
{
    HierarchyWriter::Anim a;
    a.xName = NameWithHash(uHash);
    a.uBones = 1;
    a.fDuration = fDuration;
    a.xTracks = {{{{Orvan_Quat(0, 0, 0, 1), 0.0f}}, false, {{0, 0, 0}}}};
    ASSERT_EQ(AddAnimChunk(a), 1);
}

// A skin of the name with markers at the places, in the model frame.
inline void AddSkinWithMarkers(const char* pszName, const std::vector<std::pair<u32, Orvan_Vector_3>>& xMarkers)
{
    Orvan_Hierarchy_Skin* pxSkin = nullptr;
    ASSERT_TRUE(Orvan_Animation_System::s_xHandler.NewSkin(pszName, pxSkin));
    pxSkin->m_uNumMarkers = static_cast<u32>(xMarkers.size());
    pxSkin->m_pxMarkers = new Orvan_Hierarchy_Marker_Point[xMarkers.size()];
    for (size_t i = 0; i < xMarkers.size(); ++i)
    {
        pxSkin->m_pxMarkers[i].m_uNameHash = xMarkers[i].first;
        pxSkin->m_pxMarkers[i].m_xPosition = xMarkers[i].second;
    }
}

// A server actor of class T that keeps the projectile requests it sends itself.
template <class T> class Shooter : public T
{
public:
    explicit Shooter(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), T(uGUID) {}
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        if (pxMessage != nullptr && pxMessage->uType == Dosk_Msg_ProjectileRequest::TYPE &&
            pxMessage->HasData(Dosk_Msg_ProjectileRequest::SIZE))
        {
            Dosk_Msg_ProjectileRequest x;
            x.Read(pxMessage->GetData());
            m_axShots.push_back(x);
        }
        return T::HandleMessage(pxMessage);
    }
    std::vector<Dosk_Msg_ProjectileRequest> m_axShots;
};
} // namespace SpecialActorTest
