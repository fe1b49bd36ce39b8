#pragma once
// An invisible, server-only column of rising air. It pushes nothing itself:
// characters that ride air ask how strong the rising air is where they are.
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

class Dosk_ServerEntity_Updraft : public Dosk_ServerEntity_PhysicalObject
{
public:
    static constexpr i32 CHUNK_VERSION = 0;
    static constexpr u16 CLASS_ID = 0x8010;
    static constexpr u32 FLAG_ACTIVE = 0x80000000u;

    struct Own
    {
        u32 uFlags = FLAG_ACTIVE;
        f32 fHeight = 10.0f;
        f32 fRadius = 2.0f;
        f32 fStrength = 10.0f;
    };
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Dosk_ServerEntity_PhysicalObject::Record xObject;
        Own xOwn;
    };

    // A static body; never updates a client.
    explicit Dosk_ServerEntity_Updraft(unsigned int uGUID);
    ~Dosk_ServerEntity_Updraft() override;
    // Null when the record was refused; the body never collides.
    static Dosk_ServerEntity_Updraft* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // Version, the game physical object, then the own part for version 0 only.
    static void DescribeUpdraft(Orvan_RecordCodec& rxRecord, Record& rxUpdraft);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    // The summed rising air of the active updrafts at a world position:
    // full strength at a column's foot, falling linearly to 0 at its top
    // (smaller y), inside its radius (the radius itself counts).
    static float GetTotalInfluence(const Orvan_Vector_3& xPosition);

    // 3 switches it on, 4 off.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void MakeClientUpdateMessage() override {}

    bool IsActive() const { return (m_xOwn.uFlags & FLAG_ACTIVE) != 0; }
    const Own& GetOwn() const { return m_xOwn; }

    static Orvan_Hashed_List<Dosk_ServerEntity_Updraft> s_xList;

private:
    Own m_xOwn;
};
