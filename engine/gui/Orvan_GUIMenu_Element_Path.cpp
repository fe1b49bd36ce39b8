/*
 * Turns a path value into an offset on a sampled curve and adds it to the element's own position,
 * which carries the children along. The curve comes from the stream or from SetSamples, and
 * PointAt looks it up for the other methods, answering zero when there is nothing to sample.
 * Setting the value recalculates the children's world positions; the nearest-position search goes
 * the other way, from a 2D position to a path value.
 */
#include "engine/gui/Orvan_GUIMenu_Element_Path.h"

#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"

#include <new>

bool Orvan_GUIMenu_Element_Path::ReadCurve(Orvan_Chunk_Stream& rxStream, Orvan_Graph<Orvan_Vector_3>& rxCurve)
{
    constexpr u32 POINT_BYTES = 16;
    rxCurve.Clear();
    u32 uFormat = 0;
    rxStream >> uFormat;
    u64 uSkip = 0;
    // The points ahead of the samples are skipped, not used. A format below 10000 is itself their
    // count, so 4 skips 64 bytes. Formats 10000 and 10001 are followed by a count, and 10001 has
    // 12 bytes more, so 4 points there skip 76.
    if (uFormat < 10000)
        uSkip = static_cast<u64>(uFormat) * POINT_BYTES;
    else if (uFormat <= 10001)
    {
        u32 uPoints = 0;
        rxStream >> uPoints;
        uSkip = static_cast<u64>(uPoints) * POINT_BYTES + (uFormat == 10001 ? 12 : 0);
    }
    else
    {
        u32 uIgnored = 0;
        rxStream >> uIgnored;
    }
    // The skip is worked out in 64 bits, so a huge point count cannot wrap to a small number and
    // pass this test.
    if (uSkip > rxStream.GetBytesLeft())
        return false;
    if (uSkip)
        rxStream.Skip(static_cast<u32>(uSkip));
    u32 uCount = 0;
    rxStream >> uCount;
    // A sample is three coordinates, 12 bytes, and the count is checked before it sizes the
    // allocation.
    if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, 12, Orvan_GUIMenu_Reader::MAX_KEYS, "too many path samples"))
        return false;
    if (uCount == 0)
        return true;
    Orvan_Vector_3* pxSamples = new (std::nothrow) Orvan_Vector_3[uCount];
    if (!pxSamples)
        return false;
    for (u32 i = 0; i < uCount; ++i)
        rxStream >> pxSamples[i].x >> pxSamples[i].y >> pxSamples[i].z;
    return rxCurve.TakeSamples(pxSamples, uCount);
}

void Orvan_GUIMenu_Element_Path::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                     u32 uVersion)
{
    Orvan_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    delete m_pxCurve;
    m_pxCurve = new (std::nothrow) Orvan_Graph<Orvan_Vector_3>;
    if (!m_pxCurve || !ReadCurve(rxStream, *m_pxCurve))
    {
        // The children are not read after a failure, because the stream is then not known to stand
        // at their start. The curve may be null or empty here, and PointAt accepts both.
        Orvan_GUIMenu_Reader::Fail("a path's curve does not fit the chunk", 0);
        return;
    }
    ReadAllChildObjects(rxStream, this);
}

void Orvan_GUIMenu_Element_Path::SetSamples(const Orvan_Vector_3* pxSamples, u32 uCount)
{
    if (!m_pxCurve)
        m_pxCurve = new (std::nothrow) Orvan_Graph<Orvan_Vector_3>;
    if (!m_pxCurve)
        return;
    // Copied before the curve is touched, so running out of memory leaves the old samples in
    // place.
    Orvan_Vector_3* pxCopy = uCount ? new (std::nothrow) Orvan_Vector_3[uCount] : nullptr;
    if (uCount && !pxCopy)
        return;
    for (u32 i = 0; i < uCount; ++i)
        pxCopy[i] = pxSamples[i];
    m_pxCurve->TakeSamples(pxCopy, uCount);
}

Orvan_Vector_3 Orvan_GUIMenu_Element_Path::PointAt(float fValue) const
{
    // A curve without samples leaves the children at the path's own place.
    if (!m_pxCurve || m_pxCurve->GetSampleCount() == 0)
        return Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    return m_pxCurve->SampleAt(fValue);
}

Orvan_Vector_3 Orvan_GUIMenu_Element_Path::GetLocalPos() const
{
    const Orvan_Vector_3 xPoint = PointAt(m_fPathValue);
    return Orvan_Vector_3(m_xLocalPos.x + xPoint.x, m_xLocalPos.y + xPoint.y, m_xLocalPos.z + xPoint.z);
}

void Orvan_GUIMenu_Element_Path::SetCurrentPathValue(float fValue)
{
    m_fPathValue = fValue;
    // The children's places depend on GetLocalPos, which has just changed, so they are
    // recalculated at once. The value is not clamped here.
    for (u32 i = 0; i < m_uChildCount; ++i)
        m_ppxChildren[i]->CalculateWorldPos();
}

float Orvan_GUIMenu_Element_Path::GetPathValueNearestPosition(const Orvan_Vector_2& xPos) const
{
    if (!m_pxCurve || m_pxCurve->GetSampleCount() == 0)
        return 0.0f;
    // This base leaves out the curve's offset, so the answer does not depend on the current path
    // value. The position is taken at world z 0, hence -xBase.z.
    const Orvan_Vector_3 xBase = GetNonAnimatedWorldPos();
    const Orvan_Vector_3 q(xPos.x - xBase.x, xPos.y - xBase.y, -xBase.z);
    auto Distance2 = [&q](const Orvan_Vector_3& p) {
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        return dx * dx + dy * dy + dz * dz;
    };
    if (m_pxCurve->GetSampleCount() >= 3)
    {
        float fBest = 0.0f;
        float fBestDistance = 1.0e30f;
        // Tries 101 values in steps of 0.01, so the answer is no finer than that; on a tie the
        // lowest value stays.
        for (int i = 0; i <= 100; ++i)
        {
            const float t = static_cast<float>(i) / 100.0f;
            const float d = Distance2(PointAt(t));
            if (d < fBestDistance)
            {
                fBestDistance = d;
                fBest = t;
            }
        }
        return fBest;
    }
    const Orvan_Vector_3 a = PointAt(0.0f), b = PointAt(1.0f);
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float fLength2 = dx * dx + dy * dy + dz * dz;
    // Ends that coincide give no direction, and dividing by their zero length must be avoided.
    if (!(fLength2 > 0.0f))
        return 0.0f;
    // Projects q onto the line from a to b: with a at the origin, b at (100, 0, 0) and q at (25,
    // 40, 0), t is 2500 / 10000 = 0.25.
    const float t = ((q.x - a.x) * dx + (q.y - a.y) * dy + (q.z - a.z) * dz) / fLength2;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

bool Orvan_GUIMenu_Element_Path::ContainsPos(const Orvan_Vector_2& xPos) const
{
    // The rectangle stays where the path is without its curve offset, and its edges count as
    // inside.
    const Orvan_Vector_3 x = GetNonAnimatedWorldPos();
    return xPos.x >= x.x && xPos.x <= x.x + m_fWidth && xPos.y >= x.y && xPos.y <= x.y + m_fHeight;
}

void Orvan_GUIMenu_Element_Path::Update(float fFrameTime)
{
    for (u32 i = 0; i < m_uChildCount; ++i)
        m_ppxChildren[i]->Update(fFrameTime);
}

void Orvan_GUIMenu_Element_Path::Render(u32 uMode)
{
    for (u32 i = 0; i < m_uChildCount; ++i)
        m_ppxChildren[i]->Render(uMode);
}

void Orvan_GUIMenu_Element_Path::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Element_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Element_Path>(pxSource);
    if (!px)
        return;
    // The samples are duplicated because each path deletes its own curve. A source without a curve
    // leaves this one's samples alone.
    if (px->m_pxCurve)
        SetSamples(px->m_pxCurve->GetSamples(), px->m_pxCurve->GetSampleCount());
    m_fPathValue = px->m_fPathValue;
}
