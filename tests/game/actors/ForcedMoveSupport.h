#pragma once
// Support of the tests of moves that other entities start: actors that
// really play the animations their moves ask for (a one-bone skin named
// "actor" and a table whose columns name still animations "column<N>" of a
// given length, the same on every page), a server half that logs what its
// client half sends it, and a player client half the test steers.
#include "engine/animation/Orvan_AnimTable.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "tests/engine/animation/AnimationTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace ActorTest
{
constexpr u32 COLUMN_ANIM_TABLE = 0x7AB2E;
constexpr u32 COLUMN_ANIM_COLUMNS = 128;

inline u32 ColumnAnimHash(u32 uColumn) { return Orvan_GetHashID(("column" + std::to_string(uColumn)).c_str()); }

// Call with the animation system initialised; null when a chunk is refused.
inline Orvan_AnimTable* AddColumnAnims(const std::vector<std::pair<u32, float>>& xColumns, u32 uPages = 1)
{
    const Orvan_Quat I(0, 0, 0, 1);
    HierarchyWriter::Skin k;
    k.xName = "actor";
    k.xParents = {0};
    k.xFrames = {{{0, 0, 0}, I}};
    if (AddSkinChunk(k) != 1)
        return nullptr;
    Orvan_AnimTable* pxTable =
        Orvan_AnimTable_System::s_xHandler.AddNewTable(COLUMN_ANIM_TABLE, uPages, COLUMN_ANIM_COLUMNS);
    if (pxTable == nullptr)
        return nullptr;
    pxTable->m_appuStates[0] = new u32*[uPages];
    for (u32 uPage = 0; uPage < uPages; ++uPage)
        pxTable->m_appuStates[0][uPage] = new u32[COLUMN_ANIM_COLUMNS]();
    pxTable->m_ppucStateFlags = new u8*[Orvan_AnimTable::MAX_STATES]();
    pxTable->m_ppucStateFlags[0] = new u8[uPages * COLUMN_ANIM_COLUMNS]();
    pxTable->m_uNumStates = 1;
    for (const auto& [uColumn, fLength] : xColumns)
    {
        HierarchyWriter::Anim a;
        a.xName = "column" + std::to_string(uColumn);
        a.uBones = 1;
        a.fDuration = fLength;
        a.xTracks = {{{{I, 0.0f}}, false, {{0, 0, 0}}}};
        if (AddAnimChunk(a) != 1)
            return nullptr;
        for (u32 uPage = 0; uPage < uPages; ++uPage)
            pxTable->m_appuStates[0][uPage][uColumn] = ColumnAnimHash(uColumn);
    }
    return pxTable;
}

// A server half that logs the messages it receives, with their payloads.
class LogServer : public Dosk_ServerEntity_Actor
{
public:
    struct Entry
    {
        u16 uType;
        u32 uSender;
        std::vector<u8> xPayload;
        // The big-endian word at a byte offset; 0 past the payload.
        u32 Word(u32 uOffset) const { return uOffset + 4 <= xPayload.size() ? Orvan_BE_ReadU32(&xPayload[uOffset]) : 0; }
        float Float(u32 uOffset) const { return uOffset + 4 <= xPayload.size() ? Orvan_BE_ReadF32(&xPayload[uOffset]) : 0.0f; }
    };
    explicit LogServer(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Actor(uGUID)
    {
        SetMaxHealth(100.0f);
    }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        if (pxMessage != nullptr)
            m_axLog.push_back({pxMessage->uType, pxMessage->uSender,
                               pxMessage->GetData() != nullptr
                                   ? std::vector<u8>(pxMessage->GetData(), pxMessage->GetData() + pxMessage->uDataSize)
                                   : std::vector<u8>()});
        return true;
    }
    int Count(u16 uType) const
    {
        int n = 0;
        for (const Entry& x : m_axLog)
            n += x.uType == uType ? 1 : 0;
        return n;
    }
    // The last message of the type, or null.
    const Entry* Last(u16 uType) const
    {
        for (auto it = m_axLog.rbegin(); it != m_axLog.rend(); ++it)
            if (it->uType == uType)
                return &*it;
        return nullptr;
    }
    std::vector<Entry> m_axLog;
};

// A player client half whose state the test sets.
class TestPlayer : public Dosk_ClientEntity_Player
{
public:
    // Made under the GUID, with a movement system.
    static TestPlayer* Make(u32 uGUID)
    {
        Orvan_Entity_System::NextClientGuid = uGUID;
        TestPlayer* pxPlayer = new TestPlayer();
        pxPlayer->m_pxMovementSystem = new Dosk_Movement_System(pxPlayer);
        return pxPlayer;
    }
    ~TestPlayer() override
    {
        if (m_pxPhysicsObject != nullptr)
            Orvan_Physics_Object::Destroy(m_pxPhysicsObject);
        m_pxPhysicsObject = nullptr;
    }
    void UpdateCommandData() override {}
    void SetType(u32 e) { m_eCharacterType = e; }
    void SetHealth(float f) { m_fHealth = f; }
    void SetPlace(const Orvan_Vector_3& p) { m_xPosition = p; }
    void GiveBody() { m_pxPhysicsObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR); }
};
} // namespace ActorTest
