/*
 * Declares a menu widget that stores its level as a fraction of a range, so a reader gets the
 * value by scaling that fraction back through the minimum and maximum. Each overlay slot pairs an
 * image element's ID with a fill axis, flags, and both a base and a current copy of its rectangle
 * and UVs. Clicks are acknowledged without effect, while roll and enable messages go to the base
 * class's standard handlers.
 */
#pragma once
// A bar that shows a value between a minimum and a maximum by filling up to
// four of its image children along one of four directions; set and read
// through GUI data messages.
#include "engine/gui/Orvan_GUIMenu_Widget.h"

enum Orvan_GUIMenu_ProgressBar_Axis_Movement : u32
{
    PROGRESS_AXIS_NONE = 0,
    PROGRESS_AXIS_UP = 1,
    PROGRESS_AXIS_RIGHT = 2,
    PROGRESS_AXIS_DOWN = 3,
    PROGRESS_AXIS_LEFT = 4,
};

class Orvan_GUIMenu_Widget_ProgressBar : public Orvan_GUIMenu_Widget_Base
{
public:
    static constexpr u32 NUM_OVERLAYS = 4;
    static constexpr u32 OVERLAY_CROP = 1;

    struct Overlay
    {
        u32 uElementID = 0;
        // Takes a value of Orvan_GUIMenu_ProgressBar_Axis_Movement; the default 0 equals
        // PROGRESS_AXIS_NONE.
        u32 uAxis = 0;
        float afBaseRect[4] = {};
        float afRect[4] = {};
        float afBaseUV[4] = {};
        float afUV[4] = {};
        u32 uFlags = 0;
    };

    Orvan_GUIMenu_Widget_ProgressBar() { m_uType = TYPE_WIDGET_PROGRESSBAR; }

    void Render(u32 uMode) override;
    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    u32 OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnClicked(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnRollIn(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollIn(); }
    u32 OnRollOut(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollOut(); }
    u32 OnEnable(const Orvan_Message_GUIMenu_Notify* pxMessage) override { return StandardEnable(pxMessage); }

    void SetActiveOverlayImageData(u32 uIndex, u32 uElementID, u32 eAxis, u32 uFlags);
    void UpdateProgressBarElementInfo();
    void RenderImageOverlay(u32 uIndex);
    void CopyOverlayInfo(const Orvan_GUIMenu_Widget_ProgressBar* pxSource);

    void SetRange(float fMinimum, float fMaximum, float fStep);
    float GetFraction() const { return m_fFraction; }
    // With limits 10 and 30 and a fraction of 0.25 this gives 15.
    float GetValue() const { return m_fMinimum + (m_fMaximum - m_fMinimum) * m_fFraction; }
    // An index past the last slot yields slot 0 instead of reading outside the array, so index 4
    // returns the same overlay as index 0.
    const Overlay& GetOverlay(u32 uIndex) const { return m_axOverlays[uIndex < NUM_OVERLAYS ? uIndex : 0]; }

private:
    void SetValue(float fValue);

    // Kept relative to the limits, so moving a limit can change what GetValue returns even though
    // this stays the same.
    float m_fFraction = 0.0f;
    float m_fMinimum = 0.0f;
    float m_fMaximum = 1.0f;
    float m_fStep = 0.0f;
    Overlay m_axOverlays[NUM_OVERLAYS];
};
