// The target reticle and the health bars over objects: drawn straight into
// the player's view with the renderer's overlay quad, in pixels.
#include "engine/core/Orvan_Viewport.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Shape_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_Dynamic_Extents.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/objects/Dosk_ClientEntity_PhysicalObject.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"

#include <cmath>

namespace
{
constexpr u32 COLOUR_BAR_BACK = 0x80000000u;
constexpr u32 COLOUR_BAR_LOW = 0xFFFF0000u;
constexpr u32 COLOUR_BAR_MIDDLE = 0xFFFFFF00u;
constexpr u32 COLOUR_BAR_HIGH = 0xFF00FF00u;
constexpr u32 COLOUR_LOCKED = 0xFFFF0000u;
constexpr u32 COLOUR_SOFT = 0x80FF0000u;
constexpr u16 CLASS_BOSS_APE = 0x8020, CLASS_BOSS_BEVVY = 0x8023;
constexpr f32 DEFAULT_MAX_HEALTH = 100.0f;

// Works on the renderer's one shared overlay quad and restores nothing afterwards, so texture,
// colour, translucency and rectangle are all set again on every call. Position and size are in
// pixels.
void Rectangle(f32 x, f32 y, f32 fWidth, f32 fHeight, u32 uColour)
{
    Orvan_Overlay_Quad& q = Orvan_Render::Overlay;
    q.SetTexture(-1);
    q.SetColour(uColour);
    q.SetTranslucencyMode(1);
    q.SetRectXY(x, y, fWidth, fHeight);
    q.Render(true);
}

// Switches the renderer's widescreen drawing, flushing first when it changes.
void SetWidescreen(bool bOn)
{
    if (Orvan_Render::s_bRenderForWidescreen == bOn)
        return;
    // The flush has to come before the assignment, so that whatever is still pending is drawn
    // under the setting it was queued with.
    Orvan_GUIMenu_Draw::FlushDisplay();
    Orvan_Render::s_bRenderForWidescreen = bOn;
}

// The box the reticle frames: an actor's reticle box, else its shape's box.
bool FindBox(const Dosk_ClientEntity_PhysicalObject* pxObject, Orvan_Bounding_Box& rxBox)
{
    // An actor whose reticle collision object can't be found is not given up on: it drops through
    // to the shape's box below, like an object that is no actor.
    if (const auto* pxActor = dynamic_cast<const Dosk_ClientEntity_Actor*>(pxObject))
    {
        const int iBox = Dosk_Dynamic_Extents::GetReticleCollisionBoxFromBBType(static_cast<DOSK_BB_TYPE>(pxActor->GetBBType()));
        if (const Orvan_Collision_Object* pxBox =
                Dosk_Dynamic_Extents::GetCollisionObject_ExtentsHandler(iBox, 0, pxObject->GetGUID()))
        {
            rxBox = pxBox->GetBoundingBox();
            return true;
        }
    }
    // Needs a shape, its box flag and the box pointer together. On false rxBox is left untouched,
    // and RenderLockedHUD falls back to a frame sized by distance alone.
    const Orvan_Shape* pxShape = pxObject->GetShapeInstance().GetShape();
    if (!pxShape || !(pxShape->m_uFlags & Orvan_Shape::FLAG_HAS_BOX) || !pxShape->m_pxCollisionBox)
        return false;
    rxBox = pxShape->m_pxCollisionBox->GetBoundingBox();
    return true;
}

// Outside the current camera's view cone, with the box's radius as margin.
bool IsCulled(const Orvan_Bounding_Box& b, const Orvan_Vector_3& p)
{
    const Orvan_CameraData& c = *Orvan_Camera::s_pxCurrentCamera;
    const f32 dx = b.fMaxX - b.fMinX, dy = b.fMaxY - b.fMinY, dz = b.fMaxZ - b.fMinZ;
    const f32 r = 0.25f * std::sqrt(dx * dx + dy * dy + dz * dz);
    const Orvan_Matrix_3x3& e = c.m_xOrientation;
    // Takes the offset from the camera into camera space by dotting it with the columns of the
    // orientation, which undoes the camera's rotation. The third column is the viewing direction,
    // so z is the distance ahead.
    const f32 wx = p.x - c.m_xPosition.x, wy = p.y - c.m_xPosition.y, wz = p.z - c.m_xPosition.z;
    const f32 x = e[0] * wx + e[3] * wy + e[6] * wz;
    const f32 y = e[1] * wx + e[4] * wy + e[7] * wz;
    const f32 z = e[2] * wx + e[5] * wy + e[8] * wz;
    const f32 k1 = c.m_fTanHalfVerticalFOV, c1 = c.m_fSecHalfVerticalFOV;
    const f32 k2 = c.m_fTanHalfHorizontalFOV, c2 = c.m_fSecHalfHorizontalFOV;
    // The first test drops what lies wholly behind the camera. For the sides, y - z * tan is the
    // distance to the slanted plane times the secant, so r is scaled by the secant instead of
    // dividing. With tan 1, secant 1.414 and r 1, a point at y 3, z 1 gives 2 > 1.414 and is
    // culled.
    return z + r < 0.0f || y - z * k1 > r * c1 || -y - z * k1 > r * c1 || x - z * k2 > r * c2 || -x - z * k2 > r * c2;
}
} // namespace

void Dosk_Player_HUD::RenderTarget()
{
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    if (!pxPlayer)
        return;
    const u32 uTarget = pxPlayer->GetTargetGuid();
    const u32 uLocked = pxPlayer->GetLockedGuid();
    if (uTarget == NO_GUID)
        return;
    const Dosk_ClientEntity_PhysicalObject* pxObject = Dosk_ClientEntity_PhysicalObject::s_xList.FindLive(uTarget);
    if (!pxObject)
        return;
    // A target that is also the locked object gets the solid reticle and, where allowed, its
    // health bar. One that is not locked gets the thin soft reticle without a bar, and just while
    // ShouldShowSoftLock agrees.
    if (uLocked == uTarget)
        RenderLockedHUD(pxObject, true, true, false, false, false);
    else if (uLocked != 0 && ShouldShowSoftLock())
        RenderLockedHUD(pxObject, false, false, false, false, false);
}

void Dosk_Player_HUD::RenderLockedHUD(const Dosk_ClientEntity_PhysicalObject* pxObject, bool bLocked, bool bHard,
                                      bool bBarOnly, bool bInverted, bool)
{
    if (!pxObject)
        return;
    const bool bSoft = !bLocked && !bHard;
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayer();
    const Dosk_GameCamera* pxCamera = pxPlayer ? pxPlayer->GetGameCamera() : nullptr;
    // The camera has to be chosen and applied first: the culling, the projections and the viewing
    // area below all read the current camera.
    Orvan_Camera::SetCameraIndex(pxCamera ? pxCamera->GetCameraIndex() : 0);
    Orvan_Render::ApplyCameraSettings();

    const Dosk_ServerEntity_PhysicalObject* pxServer = Dosk_ServerEntity_PhysicalObject::FindEntity(pxObject->GetGUID());
    // The default maximum matters to bar-only calls alone, because the ordinary bar is not drawn
    // without a server entity.
    const f32 fMax = pxServer ? pxServer->GetMaxHealth() : DEFAULT_MAX_HEALTH;
    const u16 uClass = pxObject->GetClassification();
    const bool bBarAllowed = pxServer && pxServer->TakesDamage() && uClass != CLASS_BOSS_APE && uClass != CLASS_BOSS_BEVVY;
    f32 f = fMax != 0.0f ? pxObject->GetHealth() / fMax : 0.0f;
    if (!std::isfinite(f))
        f = 0.0f;
    // Comes after the finite check, so an object with a maximum health of zero counts as 0 and
    // shows a full bar when inverted.
    if (bInverted)
        f = 1.0f - f;

    Orvan_GUIMenu_Draw::AllowFullScreenRendering();
    Orvan_Vector_3 xAnchor = pxObject->GetCurrentPosition();
    // Y grows downwards, so this lifts the anchor two units above the object's position. It serves
    // as the top of the frame for objects without a box.
    xAnchor.y -= 2.0f;

    const Orvan_CameraData& c = *Orvan_Camera::s_pxCurrentCamera;
    const Orvan_ViewingArea& a = c.m_xViewingArea;
    Orvan_Bounding_Box xBox;
    const bool bBoxMode = FindBox(pxObject, xBox);
    f32 fMinX = 0.0f, fMaxX = 0.0f, fMinY = 0.0f, fMaxY = 0.0f;
    if (bBoxMode)
    {
        const Orvan_Vector_3& p = pxObject->GetCurrentPosition();
        if (IsCulled(xBox, p))
        {
            // Passes an empty rectangle with the last flag set instead of drawing. The widescreen
            // setting has not been touched yet, so this exit has nothing to restore.
            RenderPlayerSpecificTarget(0.0f, 0.0f, 0.0f, 0.0f, true);
            return;
        }
        const Orvan_Matrix_3x3& m = pxObject->GetCurrentOrientation();
        // Seeded beyond any screen place, so the first corner projected replaces all four limits.
        fMinX = fMinY = 1e30f;
        fMaxX = fMaxY = -1e30f;
        for (int i = 0; i < 8; ++i)
        {
            // The three low bits of i choose minimum or maximum on x, y and z, which visits all
            // eight corners. For example i = 5 (binary 101) takes maximum x, minimum y and maximum
            // z. The box is in the object's own space, hence the rotation and offset before
            // projecting.
            const f32 x = i & 1 ? xBox.fMaxX : xBox.fMinX;
            const f32 y = i & 2 ? xBox.fMaxY : xBox.fMinY;
            const f32 z = i & 4 ? xBox.fMaxZ : xBox.fMinZ;
            Orvan_Vector_3 v = m * Orvan_Vector_3(x, y, z) + p;
            Orvan_Camera::ProjectWorldCoordsToScreenSpace(v, false);
            fMinX = v.x < fMinX ? v.x : fMinX;
            fMaxX = v.x > fMaxX ? v.x : fMaxX;
            fMinY = v.y < fMinY ? v.y : fMinY;
            fMaxY = v.y > fMaxY ? v.y : fMaxY;
        }
        fMaxX = fMaxX > 0.99f ? 0.99f : fMaxX;
        fMinX = fMinX < 0.01f ? 0.01f : fMinX;
        fMaxY = fMaxY > 0.99f ? 0.99f : fMaxY;
        // The top limit is larger than the left one to leave room for the bar, which starts 0.0225
        // above the frame: 0.025 - 0.0225 still leaves 0.0025 of the view.
        fMinY = fMinY < 0.025f ? 0.025f : fMinY;
        fMinX += 2.0f * a.m_fLeft;
        fMaxX += 2.0f * a.m_fLeft;
        fMinY += a.m_fTop;
        fMaxY += a.m_fTop;
    }

    // From here on every exit must put this saved setting back.
    const bool bWidescreen = Orvan_Render::s_bRenderForWidescreen;
    SetWidescreen(false);
    Orvan_Vector_3 xCentre = xAnchor;
    Orvan_Camera::ProjectWorldCoordsToScreenSpace(xCentre, false);
    const f32 fDepth = xCentre.z;
    // An anchor behind the camera has no usable screen place, and the frame without a box divides
    // by this depth. Written as a negation so that a NaN depth leaves here as well.
    if (!(fDepth > 0.0f))
    {
        SetWidescreen(bWidescreen);
        return;
    }
    const f32 W = a.m_fWidth * static_cast<f32>(Orvan_Viewport::Width);
    const f32 H = a.m_fHeight * static_cast<f32>(Orvan_Viewport::Height);
    // Half the bar's width of 0.1 is taken off to centre it. In a view of 1280 by 720 the bar is
    // 128 pixels wide and starts 64 left of the centre; it is 10.8 high and starts 16.2 above the
    // frame, leaving a gap of 5.4.
    const f32 fBarX = bBoxMode ? W * ((fMinX + fMaxX) * 0.5f - 0.05f) : W * (xCentre.x - 0.05f);
    const f32 fBarY = bBoxMode ? H * (fMinY - 0.0225f) : H * (xCentre.y - 0.0225f);

    if ((bHard && bBarAllowed) || bBarOnly)
    {
        Rectangle(fBarX, fBarY, 0.1f * W, 0.015f * H, COLOUR_BAR_BACK);
        // The limits belong to the upper colour: exactly 0.25 is already middle and exactly 0.75
        // is high. A fraction of 0.6 in a view 1280 wide fills 76.8 of the 128 pixels.
        const u32 uFill = f < 0.25f ? COLOUR_BAR_LOW : (f < 0.75f ? COLOUR_BAR_MIDDLE : COLOUR_BAR_HIGH);
        const f32 fFill = f > 0.0f ? f : 0.0f;
        Rectangle(fBarX, fBarY, fFill * 0.1f * W, 0.015f * H, uFill);
        if (bBarOnly)
            Orvan_GUIMenu_Draw::FlushDisplay();
    }

    if ((bLocked || bSoft) && !bBarOnly)
    {
        const f32 t = bHard ? 0.005f * W : 0.0025f * W;
        f32 fLeft, fTop, fRight, fLower, l;
        if (bBoxMode)
        {
            fLeft = W * fMinX;
            fTop = H * fMinY;
            fRight = W * fMaxX;
            fLower = H * fMaxY;
            const f32 fW = fRight - fLeft, fH = fLower - fTop;
            // A quarter of the shorter side, so the arms of two corners never meet: a frame of 200
            // by 120 gets arms of 30 and leaves 60 open on its short sides.
            l = 0.25f * (fW < fH ? fW : fH);
        }
        else
        {
            // Size shrinks with distance: at depth 5 the frame is 0.2 of the view wide and 0.5 of
            // it high, at depth 10 half of both.
            fLeft = W * (xCentre.x - 0.5f / fDepth);
            fRight = W * (xCentre.x + 0.5f / fDepth);
            fTop = H * xCentre.y;
            fLower = H * (xCentre.y + 2.5f / fDepth);
            l = 0.025f * W;
        }
        const u32 uColour = bSoft ? COLOUR_SOFT : COLOUR_LOCKED;
        // Two rectangles make an L at each corner. Those on the right and lower edges are moved
        // back by their own length or thickness, so the whole reticle stays inside the frame.
        Rectangle(fLeft, fTop, l, t, uColour);
        Rectangle(fLeft, fTop, t, l, uColour);
        Rectangle(fRight - l, fTop, l, t, uColour);
        Rectangle(fRight - t, fTop, t, l, uColour);
        Rectangle(fLeft, fLower - t, l, t, uColour);
        Rectangle(fLeft, fLower - l, t, l, uColour);
        Rectangle(fRight - l, fLower - t, l, t, uColour);
        Rectangle(fRight - t, fLower - l, t, l, uColour);
        RenderPlayerSpecificTarget(fLeft, fRight, fTop, fLower, false);
    }
    // Flushed here in any case, as SetWidescreen skips its own flush when the setting does not
    // change.
    Orvan_GUIMenu_Draw::FlushDisplay();
    SetWidescreen(bWidescreen);
}
