/*
 * Keeps the placement of a client entity and its membership in the list of renderable entities. A
 * new placement is compared with the stored one to get linear and angular velocity, then replaces
 * it, and SetEntityCurrentlyMoving hears of a change in the moving state. Orientation is stored as
 * a matrix but arrives as a quaternion, so the conversion helpers serve both the comparison and
 * the storing. Invisibility reasons gather in one byte, and the entity leaves or rejoins the list
 * as that byte turns non-zero or zero.
 */
#include "engine/entity/Orvan_Entity_Renderable.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>
#include <numbers>

// Statics in one source file are constructed from top to bottom, so this object is constructed
// before the lists below and destroyed after them.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Combined_List<Orvan_Entity_Renderable> Orvan_Entity_Renderable::s_xList(32);
Orvan_Classified_List<Orvan_Entity_Renderable> Orvan_Entity_Renderable::s_xRenderableList;

Orvan_Entity_Renderable::Orvan_Entity_Renderable()
{
    s_xList.Insert(this);
    s_xRenderableList.Insert(this);
}

Orvan_Entity_Renderable::~Orvan_Entity_Renderable()
{
    s_xList.Remove(this);
    // Absent while hidden by list. Toggling visibility by list while hidden
    // can file the entity twice: no entry may outlive it.
    while (s_xRenderableList.Remove(this))
    {
    }
}

void Orvan_Entity_Renderable::TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation)
{
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    // Cleared so that the jump does not count as movement.
    m_xVelocity = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
}

void Orvan_Entity_Renderable::SetInvisibleBit(u8 ucBit, bool bInvisible)
{
    const bool bWasInvisible = m_ucInvisibility != 0;
    if (bInvisible)
        m_ucInvisibility |= ucBit;
    else
        m_ucInvisibility &= static_cast<u8>(~ucBit);
    if (!(m_ucFlags & FLAG_VISIBILITY_BY_LIST))
        return;
    const bool bInvisibleNow = m_ucInvisibility != 0;
    // Only the first reason set and the last one cleared touch the list. With 0x40 and 0x20 both
    // set, clearing 0x40 leaves 0x20: still invisible, so nothing changes.
    if (bInvisibleNow == bWasInvisible)
        return;
    if (bInvisibleNow)
        s_xRenderableList.Remove(this);
    else
        s_xRenderableList.Insert(this);
    OnVisibilityChanged();
}

Orvan_Quat Orvan_Entity_Renderable::MatrixToQuat(const Orvan_Matrix_3x3& xMatrix)
{
    auto m = [&xMatrix](int r, int c) { return xMatrix.m[3 * r + c]; };
    float afQ[3];
    float fW;
    const float fTrace = m(0, 0) + m(1, 1) + m(2, 2);
    // The identity has trace 3, which gives fW = 1 and s = 0.25. A positive trace keeps fW above
    // 0.5, so the division is well-behaved.
    if (fTrace > 0.0f)
    {
        fW = std::sqrt(fTrace + 1.0f) / 2.0f;
        const float s = 1.0f / (4.0f * fW);
        return Orvan_Quat(s * (m(2, 1) - m(1, 2)), s * (m(0, 2) - m(2, 0)), s * (m(1, 0) - m(0, 1)), fW);
    }
    // Here w may be near 0, so the largest diagonal picks the component to divide by; for a
    // rotation r is then at least 1. A half turn about x has diagonal 1, -1, -1: i = 0, r = 2, x =
    // 1 and w = 0.
    int i = 0;
    if (m(1, 1) > m(0, 0))
        i = 1;
    if (m(2, 2) > m(i, i))
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float r = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
    const float s = 0.5f / r;
    afQ[i] = r / 2.0f;
    fW = s * (m(k, j) - m(j, k));
    afQ[j] = s * (m(j, i) + m(i, j));
    afQ[k] = s * (m(k, i) + m(i, k));
    return Orvan_Quat(afQ[0], afQ[1], afQ[2], fW);
}

// Expects a unit quaternion: nothing is normalised here, and another length would put scale into
// the matrix.
Orvan_Matrix_3x3 Orvan_Entity_Renderable::QuatToMatrix(const Orvan_Quat& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return Orvan_Matrix_3x3(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y),
                            2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x),
                            2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
}

Orvan_Vector_3 Orvan_Entity_Renderable::QuatToAngles(const Orvan_Quat& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float fHalfPi = std::numbers::pi_v<float> / 2.0f;
    const float fSin = 2.0f * (w * x - y * z);
    float fFirst;
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    if (fSin <= -1.0f)
        fFirst = -fHalfPi;
    else if (fSin >= 1.0f)
        fFirst = fHalfPi;
    else
        fFirst = std::asin(fSin);
    const float fSecond = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    const float fThird = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    return Orvan_Vector_3(fFirst, fSecond, fThird);
}

void Orvan_Entity_Renderable::ProcessNewPositionAndOrientationData(const Orvan_Vector_3& xPosition,
                                                                   const Orvan_Quat& xOrientation, float fTime)
{
    const Orvan_Quat c = MatrixToQuat(m_xOrientation);
    const Orvan_Quat& q = xOrientation;
    const float fDot = q.x * c.x + q.y * c.y + q.z * c.z + q.w * c.w;
    // The absolute value is taken because q and -q are the same rotation. The dot product is the
    // cosine of half the turn, so turns below about 0.16 degrees count as unchanged.
    const bool bOrientationChanged = std::fabs(fDot) < 0.999999f;
    const bool bPositionChanged = !(xPosition == m_xPosition);
    const bool bMoving = (m_ucFlags & FLAG_ALWAYS_MOVING) || bOrientationChanged || bPositionChanged;

    const Orvan_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    const float fDt = fTime - m_fTimeOfLastPlacement;
    // Velocities need time to have passed; a repeated or earlier time gives zero instead of a
    // division by zero or a reversed speed.
    if (fDt > 0.0f)
    {
        const Orvan_Vector_3 xMove = xPosition - m_xPosition;
        m_xVelocity = bPositionChanged ? Orvan_Vector_3(xMove.x / fDt, xMove.y / fDt, xMove.z / fDt) : xZero;
        if (bOrientationChanged)
        {
            const float fPi = std::numbers::pi_v<float>;
            const Orvan_Vector_3 xNew = QuatToAngles(q);
            const Orvan_Vector_3 xOld = QuatToAngles(c);
            float afDiff[3] = {xNew.x - xOld.x, xNew.y - xOld.y, xNew.z - xOld.z};
            for (float& f : afDiff)
            {
                // Takes the short way round: from 3.0 to -3.0 the difference is -6.0, which
                // becomes about 0.28 radians.
                if (f < -fPi)
                    f += 2.0f * fPi;
                else if (f > fPi)
                    f -= 2.0f * fPi;
            }
            m_xAngularVelocity = Orvan_Vector_3(afDiff[0] / fDt, afDiff[1] / fDt, afDiff[2] / fDt);
        }
        else
            m_xAngularVelocity = xZero;
    }
    else
    {
        m_xVelocity = xZero;
        m_xAngularVelocity = xZero;
    }

    // Stored only now, as the differences above need the previous placement.
    m_xPosition = xPosition;
    m_xOrientation = QuatToMatrix(q);
    m_fTimeOfLastPlacement = fTime;

    if (((m_ucFlags & FLAG_CURRENTLY_MOVING) != 0) != bMoving)
        SetEntityCurrentlyMoving(bMoving);
}
