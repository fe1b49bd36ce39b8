/*
 * Animates a chain of three bubbles and places the menu elements that show it. SetRender or
 * SetState starts a phase, Update advances its timer and moves the chain from the source outwards,
 * and Render then copies the result to the page. The normal course is growing, shown, closing,
 * off. Picture index and visible count are static per player slot, because the page reads them
 * through console variables, while position, size and state belong to the object.
 * InitialiseImageDimensions has to run before the first Render, which resizes the very elements it
 * measures.
 */
#include "game/frontend/Dosk_ThoughtBubble.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/gui/Orvan_GUIMenu_Element.h"
#include "engine/gui/Orvan_GUIMenu_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

int Dosk_ThoughtBubble::s_iBubbleTextureIndices[2] = {0, 0};
int Dosk_ThoughtBubble::s_iBubbleCount[2] = {0, 0};
bool Dosk_ThoughtBubble::s_bHidden = false;
Orvan_Vector_2 Dosk_ThoughtBubble::s_xThoughtBubble_Image_Sizes[PICTURES] = {};
bool Dosk_ThoughtBubble::s_bImageDimensionsSet = false;

namespace
{
// From the bubble nearest the character to the one that holds the picture.
const Orvan_Vector_2 s_axFullSizes[Dosk_ThoughtBubble::BUBBLES] = {{10.0f, 10.0f}, {20.0f, 20.0f}, {100.0f, 100.0f}};

f32 Length(f32 x, f32 y) { return std::sqrt(x * x + y * y); }

// Moves and sizes an element of the thought-bubble page; an ID that no
// element has (or 0) places nothing.
void PlaceElement(u32 uID, const Orvan_Vector_2& xPosition, const Orvan_Vector_2& xSize)
{
    Orvan_GUIMenu_Root* px = uID != 0 ? Orvan_GUIMenu_System::FindRootObjectByID(uID) : nullptr;
    if (!px)
        return;
    px->SetLocalPos(xPosition.x, xPosition.y, 0.0f);
    // An object that is no element base has no dimensions to set, so it is moved but not resized.
    if (auto* pxElement = dynamic_cast<Orvan_GUIMenu_Element_Base*>(px))
        pxElement->SetDims(xSize.x, xSize.y);
}
} // namespace

Dosk_ThoughtBubble::Dosk_ThoughtBubble()
{
    for (u32 i = 0; i < BUBBLES; ++i)
    {
        Dosk_Bubble& b = m_axBubbles[i];
        b.xFullSize = s_axFullSizes[i];
        if (i > 0)
        {
            const Orvan_Vector_2& xBefore = s_axFullSizes[i - 1];
            // Up is negative y. The rest place is half the previous bubble's width to the right
            // and one and a half of its heights up: (5, -15) for the second bubble, about 15.8
            // away, and (10, -30) for the third, about 31.6 away. The first keeps zeros, as it
            // sits on the source itself.
            b.xRestOffset = {0.5f * xBefore.x, -1.5f * xBefore.y};
            b.fRestDistance = Length(b.xRestOffset.x, b.xRestOffset.y);
        }
    }
    s_iBubbleCount[0] = s_iBubbleCount[1] = 0;
}

// Puts the chain back to its start for a new growth. Positions restart at the screen origin; the
// distance limit in UpdateBubblePositions draws the bubbles to the source on the first update.
void Dosk_ThoughtBubble::ResetLayout(unsigned int uPlayerGUID)
{
    for (Dosk_Bubble& b : m_axBubbles)
    {
        b.xPosition = {0.0f, 0.0f};
        b.xSize = {0.0f, 0.0f};
        b.bVisible = true;
    }
    s_iBubbleCount[Slot(uPlayerGUID)] = 0;
    m_fStateTimer = 0.0f;
}

// Can be called each frame with the same wish: showing acts only from off, and hiding only while
// growing or shown. A wish to show during closing therefore has no effect until the bubbles are
// off.
void Dosk_ThoughtBubble::SetRender(bool bShow, unsigned int uPlayerGUID)
{
    if (bShow && m_eState == STATE_OFF)
    {
        ResetLayout(uPlayerGUID);
        m_eState = STATE_GROWING;
    }
    else if (!bShow && (m_eState == STATE_GROWING || m_eState == STATE_SHOWN))
    {
        m_eState = STATE_CLOSING;
        m_fStateTimer = 0.0f;
    }
}

// Forces a state whatever the current one, unlike SetRender. Asking for the present state returns
// early, so a growth under way is not restarted.
void Dosk_ThoughtBubble::SetState(Dosk_ThoughtBubble_State eState, unsigned int uPlayerGUID)
{
    if (eState == m_eState)
        return;
    m_eState = eState;
    if (eState == STATE_OFF)
        s_iBubbleCount[Slot(uPlayerGUID)] = 0;
    else if (eState == STATE_GROWING)
        ResetLayout(uPlayerGUID);
    else if (eState == STATE_CLOSING)
        m_fStateTimer = 0.0f;
}

void Dosk_ThoughtBubble::Update(const Orvan_Vector_2& xSource, unsigned int uPlayerGUID, f32 fDt)
{
    m_xSource = xSource;
    if (m_eState == STATE_GROWING)
    {
        m_fStateTimer += fDt;
        // The factor is 1 / GROW_TIME, so s runs from 0 to 1 in half a second: after 0.25 s it is
        // 0.5 and the largest bubble measures 50 by 50.
        const f32 s = 2.0f * m_fStateTimer;
        if (s <= 1.0f)
        {
            for (Dosk_Bubble& b : m_axBubbles)
                b.xSize = {s * b.xFullSize.x, s * b.xFullSize.y};
            UpdateBubblePositions(xSource, fDt);
        }
        else
        {
            // The sizes stop at the last step below or at full; Render uses the full size from
            // this state on.
            m_eState = STATE_SHOWN;
        }
    }
    else if (m_eState == STATE_CLOSING)
    {
        m_fStateTimer += fDt;
        const f32 s = m_fStateTimer / CLOSE_TIME;
        if (s <= 1.0f)
        {
            // Bubbles vanish from the smallest up, at thirds of CLOSE_TIME: 0.2 s, 0.4 s and 0.6
            // s. They stay hidden until ResetLayout makes them visible again.
            for (u32 k = 0; k < BUBBLES; ++k)
                if (s >= static_cast<f32>(k + 1) / 3.0f)
                    m_axBubbles[k].bVisible = false;
            UpdateBubblePositions(xSource, fDt);
        }
        else
        {
            s_iBubbleCount[Slot(uPlayerGUID)] = 0;
            m_eState = STATE_OFF;
        }
    }
    else if (m_eState == STATE_SHOWN)
    {
        UpdateBubblePositions(xSource, fDt);
    }
}

// Works outwards from the source, so each bubble follows a predecessor that has already moved this
// frame.
void Dosk_ThoughtBubble::UpdateBubblePositions(const Orvan_Vector_2& xSource, f32 fDt)
{
    m_axBubbles[0].xPosition = xSource;
    for (u32 i = 1; i < BUBBLES; ++i)
    {
        const Dosk_Bubble& p = m_axBubbles[i - 1];
        Dosk_Bubble& c = m_axBubbles[i];
        const f32 dx = c.xPosition.x - p.xPosition.x, dy = c.xPosition.y - p.xPosition.y;
        const f32 fDistance = Length(dx, dy);
        if (fDistance > c.fRestDistance)
        {
            // Pulls a bubble that lags too far back onto the circle of its rest distance, keeping
            // its direction: at twice that distance k is 0.5.
            const f32 k = c.fRestDistance / fDistance;
            c.xPosition = {p.xPosition.x + dx * k, p.xPosition.y + dy * k};
        }
        // Keeps the bubble at least the predecessor's full height above it, even while that one is
        // still drawn smaller. With the predecessor at y 200 and 20 high, y is at most 180.
        if (c.xPosition.y > p.xPosition.y - p.xFullSize.y)
            c.xPosition.y = p.xPosition.y - p.xFullSize.y;
        m_fStepTimer += fDt;
        const f32 tx = p.xPosition.x + c.xRestOffset.x - c.xPosition.x;
        const f32 ty = p.xPosition.y + c.xRestOffset.y - c.xPosition.y;
        const f32 fToTarget = Length(tx, ty);
        // Drifts towards the rest place by steps one unit long. Requiring more than one unit to go
        // prevents overshooting and jitter, and keeps the division away from zero.
        if (m_fStepTimer >= STEP_TIME && fToTarget > 1.0f)
        {
            c.xPosition = {c.xPosition.x + tx / fToTarget, c.xPosition.y + ty / fToTarget};
            m_fStepTimer = 0.0f;
        }
    }
}

// A larger picture shrinks in proportion; a smaller one is not enlarged. xAt is the bubble's lower
// left corner and the result the picture's upper left: 200 by 100 in a 100 by 100 bubble becomes
// 100 by 50, then 80 by 40, placed at (x + 10, y - 70).
void Dosk_ThoughtBubble::FitPicture(const Orvan_Vector_2& xPicture, const Orvan_Vector_2& xBubble, const Orvan_Vector_2& xAt,
                                    Orvan_Vector_2& rxSize, Orvan_Vector_2& rxPosition)
{
    f32 w = xPicture.x, h = xPicture.y;
    const f32 W = xBubble.x, H = xBubble.y;
    if (w > W)
    {
        h = h * W / w;
        w = W;
    }
    if (h > H)
    {
        w = w * H / h;
        h = H;
    }
    w *= PICTURE_SCALE;
    h *= PICTURE_SCALE;
    rxSize = {w, h};
    rxPosition = {xAt.x + (W - w) * 0.5f, xAt.y - (H - h) * 0.5f - h};
}

void Dosk_ThoughtBubble::Render(unsigned int uPlayerGUID) const
{
    const u32 uSlot = Slot(uPlayerGUID);
    int& riCount = s_iBubbleCount[uSlot];
    // Cleared before the early return, so the page reads 0 bubbles when the state is off or the
    // bubbles are hidden.
    riCount = 0;
    if (m_eState == STATE_OFF || s_bHidden)
        return;
    for (u32 i = 0; i < BUBBLES; ++i)
    {
        const Dosk_Bubble& b = m_axBubbles[i];
        if (!b.bVisible)
            continue;
        ++riCount;
        const Orvan_Vector_2 xSize = m_eState == STATE_SHOWN ? b.xFullSize : b.xSize;
        // A bubble's position is its lower edge, while the element is placed by its upper one,
        // hence the height taken off. Bubbles thus grow upwards from a fixed base.
        PlaceElement(BUBBLE_IDS[uSlot][i], {b.xPosition.x, b.xPosition.y - xSize.y}, xSize);
    }
    const Dosk_Bubble& rxLast = m_axBubbles[BUBBLES - 1];
    const int iPicture = s_iBubbleTextureIndices[uSlot];
    // The picture goes with the largest bubble. The range check is needed because the console
    // variables accept up to 38, but the tables end at 18.
    if (!rxLast.bVisible || iPicture < 0 || iPicture >= static_cast<int>(PICTURES))
        return;
    Orvan_Vector_2 xSize, xPosition;
    FitPicture(s_xThoughtBubble_Image_Sizes[iPicture], m_eState == STATE_SHOWN ? rxLast.xFullSize : rxLast.xSize,
               rxLast.xPosition, xSize, xPosition);
    PlaceElement(IMAGE_IDS[uSlot][iPicture], xPosition, xSize);
}

void Dosk_ThoughtBubble::SetupStatics()
{
    const auto R = Orvan_CommandConsole::REMOVE_AT_SHUTDOWN;
    Orvan_CommandConsole::AddVar(u"HUD.ThoughtBubble.TextureID", &s_iBubbleTextureIndices[0], 0, 38, R, 0);
    Orvan_CommandConsole::AddVar(u"HUD.ThoughtBubble.VisibleBubbles", &s_iBubbleCount[0], 0, 3, R, 0);
    Orvan_CommandConsole::AddVar(u"HUD.ThoughtBubble.TextureIDPlayer2", &s_iBubbleTextureIndices[1], 0, 38, R, 0);
    Orvan_CommandConsole::AddVar(u"HUD.ThoughtBubble.VisibleBubblesPlayer2", &s_iBubbleCount[1], 0, 3, R, 0);
}

void Dosk_ThoughtBubble::InitialiseImageDimensions()
{
    if (s_bImageDimensionsSet)
        return;
    for (u32 i = 0; i < PICTURES; ++i)
    {
        Orvan_GUIMenu_Root* px = IMAGE_IDS[0][i] != 0 ? Orvan_GUIMenu_System::FindRootObjectByID(IMAGE_IDS[0][i]) : nullptr;
        // Picture 0 has no ID, so the cast of null gives null and its size becomes (0, 0).
        const auto* pxElement = dynamic_cast<const Orvan_GUIMenu_Element_Base*>(px);
        s_xThoughtBubble_Image_Sizes[i] = pxElement ? Orvan_Vector_2(pxElement->GetDims().fWidth, pxElement->GetDims().fHeight)
                                                    : Orvan_Vector_2(0.0f, 0.0f);
    }
    // Set even if elements were not found, so the page has to be loaded before the first call;
    // later calls do not measure again.
    s_bImageDimensionsSet = true;
}
