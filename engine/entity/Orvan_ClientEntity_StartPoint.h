#pragma once
// The client half of a start point: the same pose and enabled flag as its
// server half, kept in step by the forwarded enable and disable messages.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_ClientEntity_StartPoint : public Orvan_Entity_Client
{
public:
    static constexpr u16 CLASSIFICATION = 41;
    static constexpr u32 FLAG_ENABLED = 0x80000000u;

    explicit Orvan_ClientEntity_StartPoint(unsigned int uGUID);
    ~Orvan_ClientEntity_StartPoint() override;

    // Makes the client half from the start point record; null when the
    // record was refused.
    static Orvan_ClientEntity_StartPoint* Create(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The server half's record; the server part is dropped and the whole
    // flags word taken.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    const Orvan_Matrix_3x3& GetOrientation() const { return m_xOrientation; }
    u32 GetStartFlags() const { return m_uStartFlags; }
    bool IsEnabled() const { return (m_uStartFlags & FLAG_ENABLED) != 0; }

    static Orvan_Hashed_List<Orvan_ClientEntity_StartPoint> s_xList;

protected:
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_uStartFlags = FLAG_ENABLED;
};
