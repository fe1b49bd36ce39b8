/*
 * Declares two editing widgets that share one pattern: input changes m_fValue, which is then
 * written through m_xVar, while messages can set or query it. Both save the frame time in Update
 * because input handling receives none and needs it for the repeat timer. They differ in what they
 * store: the slider keeps a position and converts it when writing, the numeric field keeps the
 * number itself.
 */
#pragma once
// Widgets that edit a number bound to a console variable: the slider (a
// value from 0 to 1 shown on a path, mapped onto a float variable's range)
// and the numeric field (a number in a range with a step, shown as text).
#include "engine/gui/Orvan_GUIMenu_Widget.h"

class Orvan_GUIMenu_Element_Path;
class Orvan_GUIMenu_Element_Text;

class Orvan_GUIMenu_Widget_Slider : public Orvan_GUIMenu_Widget_Base
{
public:
    enum : u32
    {
        // Bit flags. The first ties the sound volume to the position, the second keeps one sound
        // going through an edit instead of playing one per step, and the third enters editing as
        // soon as the slider gains focus.
        SLIDER_VOLUME_FOLLOWS = 1,
        SLIDER_CONTINUOUS_SOUND = 2,
        SLIDER_EDIT_ON_FOCUS = 4,
    };

    Orvan_GUIMenu_Widget_Slider()
    {
        m_uType = TYPE_WIDGET_SLIDER;
        // The first repeat comes later than the following ones, so a short press makes a single
        // step.
        m_xRepeat.fFirstDelay = 0.3f;
        m_xRepeat.fInterval = 0.1f;
    }
    ~Orvan_GUIMenu_Widget_Slider() override;

    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    u32 ProcessInputActivity(const Orvan_GUIMenu_Input& xInput) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    u32 OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnClicked(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnRollIn(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollIn(); }
    u32 OnRollOut(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollOut(); }
    u32 OnEnable(const Orvan_Message_GUIMenu_Notify* pxMessage) override { return StandardEnable(pxMessage); }

    void PlayEditingAudio();
    float GetValue() const { return m_fValue; }
    Orvan_GUIMenu_Element_Path* GetTrack() const { return m_pxTrack; }

private:
    void WriteVariable() const;
    void StartEditing();
    void EndEditing();

    // Points at one of the widget's own children, so the destructor leaves it alone; null if no
    // path child matched.
    Orvan_GUIMenu_Element_Path* m_pxTrack = nullptr;
    float m_fValue = 0.0f;
    // The value at the latest update with a track, used to detect changes worth posting.
    float m_fReportedValue = 0.0f;
    float m_fFrameTime = 0.0f;
    // A distance in slider positions, where 1 is the whole track; 0 makes a step as large as the
    // frame time.
    float m_fStep = 0.0f;
    u32 m_uEditingSound = 0;
    u32 m_uSliderFlags = 0;
    // Holds a continuous sound only; -1 means none.
    int m_iSoundHandle = -1;
    // Filled from the variable in OnInit; until then positions map onto themselves.
    float m_fRangeMinimum = 0.0f;
    float m_fRangeMaximum = 1.0f;
    Orvan_GUIMenu_ConsoleVar m_xVar;
    bool m_bDragging = false;
    AutoRepeat m_xRepeat;
};

class Orvan_GUIMenu_Widget_Numeric : public Orvan_GUIMenu_Widget_Base
{
public:
    enum : u32
    {
        // The first flag rereads the variable at each update, the second holds the field in
        // editing, and the third lets the variable's limits replace the loaded ones.
        NUMERIC_LIVE = 1,
        NUMERIC_ALWAYS_EDITING = 2,
        NUMERIC_RANGE_FROM_VARIABLE = 4,
    };

    Orvan_GUIMenu_Widget_Numeric() { m_uType = TYPE_WIDGET_NUMERIC; }

    void Render(u32 uMode) override;
    void Update(float fFrameTime) override;
    void Copy(const Orvan_GUIMenu_Root* pxSource) override;
    u32 ProcessInputActivity(const Orvan_GUIMenu_Input& xInput) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    u32 OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnClicked(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnRollIn(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollIn(); }
    u32 OnRollOut(const Orvan_Message_GUIMenu_Notify*) override { return StandardRollOut(); }
    u32 OnEnable(const Orvan_Message_GUIMenu_Notify* pxMessage) override { return StandardEnable(pxMessage); }

    void InitFromConsoleVar();
    float GetValue() const { return m_fValue; }
    // Sets the number alone: it is neither limited to the range nor written to the variable.
    void SetValue(float f) { m_fValue = f; }

private:
    void WriteVariable() const;
    void SetRange(float fFirst, float fSecond, float fStep);
    Orvan_GUIMenu_Root* DirectChild(u32 uID) const;

    float m_fFrameTime = 0.0f;
    AutoRepeat m_xRepeat;
    float m_fValue = 0.0f;
    float m_fMinimum = 0.0f;
    float m_fMaximum = 1.0f;
    float m_fStep = 0.0f;
    Orvan_RGBA m_xFlashColour = {1, 1, 1, 1};
    // Seconds of flash left for each arrow, restarted from m_fFlashTime at every step.
    float m_fDecreaseFlash = 0.0f;
    float m_fIncreaseFlash = 0.0f;
    float m_fFlashTime = 0.1f;
    Orvan_GUIMenu_Root* m_pxDecrease = nullptr;
    Orvan_GUIMenu_Root* m_pxIncrease = nullptr;
    Orvan_GUIMenu_Element_Text* m_pxText = nullptr;
    bool m_bIntegerDisplay = false;
    u32 m_uDecimals = 3;
    // The default 4 is NUMERIC_RANGE_FROM_VARIABLE.
    u32 m_uNumericFlags = 4;
    Orvan_GUIMenu_ConsoleVar m_xVar;
    // Zero when no arrow is held; otherwise it marks the arrow on which the press began.
    u32 m_uPointerLatch = 0;
};
