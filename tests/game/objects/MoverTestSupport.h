#pragma once
// An actor of the game-object tests that notes the move starts reaching it,
// for the objects that throw, shove or flinch characters.
#include "game/actors/Dosk_Moves.h"
#include "tests/game/objects/GameObjectTestSupport.h"

namespace GameObjectTest
{
class Mover : public Actor
{
public:
    explicit Mover(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Actor(uGUID) {}
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        if (pxMessage && pxMessage->uType == Dosk_Msg_Move_Start::TYPE_START)
        {
            m_axStarts.emplace_back(pxMessage->GetData(), pxMessage->GetData() + pxMessage->uDataSize);
            m_abGuaranteed.push_back(pxMessage->IsGuaranteed());
            return true;
        }
        ++m_iOtherMessages;
        return Actor::HandleMessage(pxMessage);
    }
    void SetCharacterType(u32 uType) { m_eCharacterType = uType; }

    std::vector<std::vector<u8>> m_axStarts;
    std::vector<bool> m_abGuaranteed;
    int m_iOtherMessages = 0;
};
} // namespace GameObjectTest
