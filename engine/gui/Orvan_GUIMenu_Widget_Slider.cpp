/*
 * Turns pointer, button and message input into numbers, keeps them in step with console variables
 * and shows them through child elements. In both widgets, loading finds the child parts by ID,
 * OnInit takes a starting value from the bound variable and then asks the game for data, and input
 * handling changes m_fValue and writes it to the variable straight away. Update advances the
 * widget state, saves the frame time that input handling later feeds to its repeat timer, and
 * refreshes the track or the text. Messages carry whole numbers, so fractional values are scaled
 * up and rounded before they are posted.
 */
#include "engine/gui/Orvan_GUIMenu_Widget_Slider.h"

#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Element_Path.h"
#include "engine/gui/Orvan_GUIMenu_Element_Text.h"
#include "engine/gui/Orvan_GUIMenu_MessagePump.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/sound/Orvan_Sound_Event_System.h"

#include <cfloat>
#include <cmath>

namespace
{
using Pump = Orvan_GUIMenu_MessagePump;
using Repo = Orvan_CommandConsole_VarRepository;

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. A negative result wraps in the
// unsigned return type, and casting it back to a signed int restores it.
u32 Nearest(float f)
{
    // Written as a negated comparison so that NaN is caught together with large magnitudes; either
    // would make the cast to i32 below undefined.
    if (!(std::fabs(f) < 2.0e9f))
        return 0;
    return static_cast<u32>(static_cast<i32>(f > 0.0f ? f + 0.5f : f - 0.5f));
}

float Clamp01(float f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}
} // namespace

// ---------------------------------------------------------------------------
// Slider

Orvan_GUIMenu_Widget_Slider::~Orvan_GUIMenu_Widget_Slider()
{
    // A continuous sound can still be held if the widget is destroyed in the middle of an edit; -1
    // means none is.
    if (m_iSoundHandle != -1)
        Orvan_Sound_Event_System::Stop(m_iSoundHandle);
}

void Orvan_GUIMenu_Widget_Slider::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                      u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    // The children must be loaded before the track ID is looked up, because the track is one of
    // them.
    ReadAllChildObjects(rxStream, this);
    u32 uTrack = 0;
    rxStream >> uTrack;
    // The first child with both the right ID and the path type wins. The type test is what makes
    // the static_cast valid, and without a match the track stays null.
    for (u32 i = 0; i < m_uChildCount && !m_pxTrack; ++i)
        if (m_ppxChildren[i]->GetID() == uTrack && m_ppxChildren[i]->GetType() == TYPE_ELEMENT_PATH)
            m_pxTrack = static_cast<Orvan_GUIMenu_Element_Path*>(m_ppxChildren[i]);
    // Fields are read in the order they lie in the stream, and each version adds to the end. Data
    // from an older version leaves the later members at their defaults.
    if (uVersion >= 1)
        rxStream >> m_fStep >> m_uEditingSound >> m_uSliderFlags;
    if (uVersion >= 2)
        m_xVar.ReadFromChunkStream(rxStream);
}

void Orvan_GUIMenu_Widget_Slider::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Widget_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Widget_Slider>(pxSource);
    if (!px)
        return;
    m_uEditingSound = px->m_uEditingSound;
    m_uSliderFlags = px->m_uSliderFlags;
    m_fStep = px->m_fStep;
    m_xVar.Copy(&px->m_xVar);
}

void Orvan_GUIMenu_Widget_Slider::WriteVariable() const
{
    // Maps the 0 to 1 position onto the variable's range: with limits 20 and 120, a position of
    // 0.25 writes 45.
    m_xVar.SetFloatValue(m_fRangeMinimum + m_fValue * (m_fRangeMaximum - m_fRangeMinimum));
}

// Works in two modes. One-shot sounds use a local handle that is given up at once, so
// m_iSoundHandle stays untouched; continuous sounds keep their handle in the member so that Update
// can adjust them and EndEditing can stop them.
void Orvan_GUIMenu_Widget_Slider::PlayEditingAudio()
{
    if (m_uEditingSound == 0)
        return;
    const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(m_uEditingSound, false);
    if (!pxEvent)
        return;
    const Orvan_Vector_3 xPosition = Orvan_Camera::GetPosition();
    if (!(m_uSliderFlags & SLIDER_CONTINUOUS_SOUND))
    {
        int iHandle = -1;
        Orvan_Sound_Event_System::PlayEvent(pxEvent, &iHandle, &xPosition, 1.0f);
        if (iHandle != -1)
        {
            // The handle is needed just long enough to set the volume from the slider position,
            // and is released right after.
            if (m_uSliderFlags & SLIDER_VOLUME_FOLLOWS)
                Orvan_Sound_Event_System::SetVolumeScale(iHandle, m_fValue);
            Orvan_Sound_Event_System::FinishedWithHandle(iHandle);
        }
        return;
    }
    // A handle already held means the continuous sound has been started, so a second one is not
    // layered on top. Callers that want a restart must first reset the handle to -1.
    if (m_iSoundHandle != -1)
        return;
    Orvan_Sound_Event_System::PlayEvent(pxEvent, &m_iSoundHandle, &xPosition, 1.0f);
    if (m_iSoundHandle != -1 && (m_uSliderFlags & SLIDER_VOLUME_FOLLOWS))
        Orvan_Sound_Event_System::SetVolumeScale(m_iSoundHandle, m_fValue);
}

void Orvan_GUIMenu_Widget_Slider::StartEditing()
{
    m_uState = WIDGET_EDITING;
    Orvan_GUIMenu_Audio::Play(GUIAUDIO_ACCEPT);
    // Only the continuous sound begins with the edit; one-shot sounds are played per step in
    // ProcessInputActivity.
    if (m_uSliderFlags & SLIDER_CONTINUOUS_SOUND)
        PlayEditingAudio();
}

void Orvan_GUIMenu_Widget_Slider::EndEditing()
{
    m_uState = WIDGET_FOCUSED;
    // Input handling already writes each change, so this stores the final position once more as
    // the edit closes.
    WriteVariable();
    if (m_iSoundHandle != -1)
        Orvan_Sound_Event_System::Stop(m_iSoundHandle);
    // Must follow the stop: a stale handle would make PlayEditingAudio return early on the next
    // edit.
    m_iSoundHandle = -1;
    m_bDragging = false;
}

void Orvan_GUIMenu_Widget_Slider::Update(float fFrameTime)
{
    Orvan_GUIMenu_Root::Update(fFrameTime);
    m_fFrameTime = fFrameTime;
    // The chain allows one state change per update. With SLIDER_EDIT_ON_FOCUS, rolling in leads
    // directly to editing unless a drag is in progress; the other transient states settle to
    // focused or normal. The last branch tends a held, non-looping sound when both sound flags are
    // set.
    if (m_uState == WIDGET_ROLLING_IN)
        m_uState = ((m_uSliderFlags & SLIDER_EDIT_ON_FOCUS) && !m_bDragging) ? WIDGET_EDITING : WIDGET_FOCUSED;
    else if (m_uState == WIDGET_CLICKED)
        m_uState = WIDGET_FOCUSED;
    else if (m_uState == WIDGET_ROLLING_OUT)
        m_uState = WIDGET_NORMAL;
    else if (m_uState == WIDGET_EDITING && m_iSoundHandle != -1 &&
             (m_uSliderFlags & (SLIDER_VOLUME_FOLLOWS | SLIDER_CONTINUOUS_SOUND)) ==
                 (SLIDER_VOLUME_FOLLOWS | SLIDER_CONTINUOUS_SOUND) &&
             !Orvan_Sound_Event_System::IsLooping(m_iSoundHandle))
    {
        if (Orvan_Sound_Event_System::IsPlaying(m_iSoundHandle))
            Orvan_Sound_Event_System::SetVolumeScale(m_iSoundHandle, m_fValue);
        else
        {
            // A sound that has run out is replaced by a new one. The handle is cleared in between
            // because PlayEditingAudio starts nothing while one is held.
            Orvan_Sound_Event_System::Stop(m_iSoundHandle);
            m_iSoundHandle = -1;
            PlayEditingAudio();
        }
    }
    for (u32 i = 0; i < m_uChildCount; ++i)
        m_ppxChildren[i]->Update(fFrameTime);
    if (m_pxTrack)
    {
        m_pxTrack->SetCurrentPathValue(m_fValue);
        // Compares with the value seen at the previous update, so several changes between two
        // updates produce one message. The position is sent as a percentage: 0.42 is posted as 42.
        if (m_fValue != m_fReportedValue && GetFlag(FLAG_REPORT_CHANGES))
            Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_DATA_CHANGE, m_uType, Nearest(m_fValue * 100.0f));
        // Updated even when reporting is off, so switching the flag on later does not announce an
        // old change.
        m_fReportedValue = m_fValue;
    }
}

// Returns the button bits this widget reacted to. Outside editing it handles navigation and the
// start of an edit; during editing a drag takes priority over the left and right buttons, and
// those take priority over leaving the edit.
u32 Orvan_GUIMenu_Widget_Slider::ProcessInputActivity(const Orvan_GUIMenu_Input& xInput)
{
    const u32 uButtons = xInput.uButtons;
    const bool bOnTrack = xInput.bPointerValid && m_pxTrack && m_pxTrack->ContainsPos(xInput.xPointer);
    if (m_uState != WIDGET_EDITING)
    {
        u32 uResult = ProcessNavigationInput(uButtons);
        if (uButtons & GUIINPUT_SELECT)
        {
            if (m_uState == WIDGET_DISABLED)
                return uResult;
            // An edit begun with the select button is steered by left and right, so the drag path
            // must be off.
            m_bDragging = false;
            uResult |= GUIINPUT_SELECT;
            StartEditing();
        }
        else if ((uButtons & GUIINPUT_POINTER_PRESS) && bOnTrack)
        {
            m_bDragging = true;
            uResult |= GUIINPUT_POINTER_PRESS;
            // The position is set before StartEditing because a continuous sound may take its
            // starting volume from it.
            m_fValue = Clamp01(m_pxTrack->GetPathValueNearestPosition(xInput.xPointer));
            WriteVariable();
            StartEditing();
        }
        return uResult;
    }
    u32 uResult = 0;
    const bool bOnFocus = (m_uSliderFlags & SLIDER_EDIT_ON_FOCUS) != 0;
    // A slider that edits on focus is already in the editing state when the pointer goes down, so
    // the drag has to be started here rather than in the branch above.
    if (bOnFocus && (uButtons & GUIINPUT_POINTER_PRESS) && bOnTrack)
    {
        m_bDragging = true;
        uResult |= GUIINPUT_POINTER_PRESS;
    }
    if (m_bDragging)
    {
        // While the button is held the value follows the nearest point of the track, even when the
        // pointer has left it. On release, an edit-on-focus slider only drops the drag and goes on
        // editing; any other slider ends the edit.
        if (xInput.bPointerValid && (uButtons & GUIINPUT_POINTER_HELD) && m_pxTrack)
        {
            m_fValue = Clamp01(m_pxTrack->GetPathValueNearestPosition(xInput.xPointer));
            WriteVariable();
        }
        else if (bOnFocus)
            m_bDragging = false;
        else
            EndEditing();
        return uResult;
    }
    const bool bLeft = (uButtons & GUIINPUT_LEFT_HELD) != 0;
    const bool bRight = (uButtons & GUIINPUT_RIGHT_HELD) != 0;
    uResult |= uButtons & (GUIINPUT_LEFT_HELD | GUIINPUT_RIGHT_HELD);
    bool bActed = false;
    // Called even with neither button down, so the timer also gets to see the release. The time
    // passed in is the one saved by the latest Update.
    if (m_xRepeat.Step(bLeft || bRight, m_fFrameTime))
    {
        // A configured step of 0 means the last frame time is used as the distance, so a 0.02
        // second frame moves the value by 0.02. If both buttons are held, left wins.
        const float fStep = m_fStep != 0.0f ? m_fStep : m_fFrameTime;
        float fNew = bLeft ? m_fValue - fStep : m_fValue + fStep;
        const bool bClamped = fNew < 0.0f || fNew > 1.0f;
        m_fValue = Clamp01(fNew);
        WriteVariable();
        // A step that would overshoot is silent: 0.95 plus 0.1 is cut to 1 without a sound,
        // whereas 0.75 plus 0.25 lands exactly on 1 and plays.
        if (!(m_uSliderFlags & SLIDER_CONTINUOUS_SOUND) && m_fStep != 0.0f && !bClamped)
            PlayEditingAudio();
        bActed = true;
    }
    // Select and back are looked at only when no step was made in this call, and they do not end
    // the edit of a slider that edits on focus.
    if (!bActed && !bOnFocus)
    {
        if (uButtons & GUIINPUT_SELECT)
        {
            uResult |= GUIINPUT_SELECT;
            Orvan_GUIMenu_Audio::Play(GUIAUDIO_ACCEPT);
            EndEditing();
        }
        else if (uButtons & GUIINPUT_BACK)
        {
            uResult |= GUIINPUT_BACK;
            Orvan_GUIMenu_Audio::Play(GUIAUDIO_BACK);
            EndEditing();
        }
    }
    // Such a slider stays in editing while focused, so up and down are passed on to let the user
    // move away. Left and right are masked out because they change the value.
    if (!bActed && bOnFocus)
        uResult |= ProcessNavigationInput(uButtons & (GUIINPUT_UP | GUIINPUT_DOWN));
    return uResult;
}

u32 Orvan_GUIMenu_Widget_Slider::OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    Orvan_GUIMenu_Widget_Base::OnInit(pxMessage);
    if (!m_xVar.IsBlank())
    {
        float fVariable = 0.0f;
        m_xVar.GetFloatValue(fVariable);
        // If the variable is not found, the range keeps its former limits, 0 to 1 by default.
        if (const Repo::Var* pxVar = Repo::Find(m_xVar.m_uHash))
        {
            m_fRangeMinimum = pxVar->m_xData.xMin.f;
            m_fRangeMaximum = pxVar->m_xData.xMax.f;
        }
        // A range of no width leaves the value as it was.
        const float fRange = m_fRangeMaximum - m_fRangeMinimum;
        // The inverse of WriteVariable: a variable of 50 in the range 0 to 200 gives 0.25. The
        // finite test rejects limits whose difference overflows.
        if (fRange != 0.0f && std::isfinite(fRange))
            m_fValue = Clamp01((fVariable - m_fRangeMinimum) / fRange);
    }
    // Posted after the variable has been read, so a value sent in answer replaces the one taken
    // from the variable.
    Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_DATA_REQUEST, m_uType, 0);
    return 1;
}

u32 Orvan_GUIMenu_Widget_Slider::OnDeInit(const Orvan_Message_GUIMenu_Notify*)
{
    if (GetFlag(FLAG_REPORT_ON_DEINIT))
    {
        Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_DATA_CHANGE, m_uType, Nearest(m_fValue * 100.0f));
        WriteVariable();
    }
    return 1;
}

u32 Orvan_GUIMenu_Widget_Slider::OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    // Drops the widget's own messages, told apart by the 0 result. Senders of another widget type
    // are acknowledged but leave the value alone; otherwise 75 sets the slider to 0.75.
    if (pxMessage->uSenderID == m_uID)
        return 0;
    if (pxMessage->uSenderType != m_uType)
        return 1;
    // Values above 100 would leave the slider's range.
    m_fValue = Clamp01(static_cast<float>(pxMessage->uValue) / 100.0f);
    WriteVariable();
    return 1;
}

u32 Orvan_GUIMenu_Widget_Slider::OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uSenderID == m_uID)
        return 0;
    // Answers the sender directly, in the same percentage scale that OnDataChange reads.
    Pump::PostMessage(pxMessage->uSenderID, m_uID, GUIMSG_DATA_CHANGE, m_uType, Nearest(m_fValue * 100.0f));
    return 1;
}

// ---------------------------------------------------------------------------
// Numeric field

Orvan_GUIMenu_Root* Orvan_GUIMenu_Widget_Numeric::DirectChild(u32 uID) const
{
    // Looks at immediate children only, without descending into them, and returns the first with a
    // matching ID.
    for (u32 i = 0; i < m_uChildCount; ++i)
        if (m_ppxChildren[i]->GetID() == uID)
            return m_ppxChildren[i];
    return nullptr;
}

// Accepts the limits in either order, so 5 and -5 become -5 to 5. A step wider than the range is
// ignored and the previous step stays, as with a step of 20 for 0 to 10; a limit at the float
// extreme counts as open and accepts any step.
void Orvan_GUIMenu_Widget_Numeric::SetRange(float fFirst, float fSecond, float fStep)
{
    m_fMinimum = fFirst < fSecond ? fFirst : fSecond;
    m_fMaximum = fFirst < fSecond ? fSecond : fFirst;
    if (m_fMaximum == FLT_MAX || m_fMinimum == -FLT_MAX || fStep <= m_fMaximum - m_fMinimum)
        m_fStep = fStep;
}

void Orvan_GUIMenu_Widget_Numeric::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer,
                                                       u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    ReadAllChildObjects(rxStream, this);
    float fFirst = 0.0f, fSecond = 0.0f, fStep = 0.0f;
    rxStream >> fFirst >> fSecond >> fStep;
    // The replacement happens before the limits are sorted: with a second limit of 10, the range
    // becomes 10 to 2147483648.
    if (fFirst == -2147483648.0f)
        fFirst = 2147483648.0f;
    SetRange(fFirst, fSecond, fStep);
    u32 uInteger = 0, uDecimals = 0, uDecrease = 0, uIncrease = 0, uText = 0;
    rxStream >> m_xFlashColour.r >> m_xFlashColour.g >> m_xFlashColour.b >> m_xFlashColour.a >> m_fFlashTime;
    rxStream >> uInteger >> uDecimals >> uDecrease >> uIncrease >> uText;
    m_bIntegerDisplay = uInteger == 1;
    // Limits the precision to a single digit from 0 to 5; a larger number leaves the default of 3
    // in place.
    if (uDecimals < 6)
        m_uDecimals = uDecimals;
    // These lookups rely on the children having been read above. An ID without a match gives null,
    // and later code tests for that before using a part.
    m_pxDecrease = DirectChild(uDecrease);
    m_pxIncrease = DirectChild(uIncrease);
    Orvan_GUIMenu_Root* pxText = DirectChild(uText);
    m_pxText = pxText && pxText->GetType() == TYPE_ELEMENT_TEXT ? static_cast<Orvan_GUIMenu_Element_Text*>(pxText)
                                                                 : nullptr;
    if (uVersion >= 1)
        m_xVar.ReadFromChunkStream(rxStream);
    if (uVersion >= 2)
        rxStream >> m_xRepeat.fFirstDelay >> m_xRepeat.fInterval;
    if (uVersion >= 3)
        rxStream >> m_uNumericFlags;
    // Data older than version 4 always takes its range from the variable, whatever flags were read
    // just before.
    if (uVersion < 4)
        m_uNumericFlags |= NUMERIC_RANGE_FROM_VARIABLE;
}

void Orvan_GUIMenu_Widget_Numeric::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    Orvan_GUIMenu_Widget_Base::Copy(pxSource);
    const auto* px = SameTypeSource<Orvan_GUIMenu_Widget_Numeric>(pxSource);
    if (!px)
        return;
    // Passing through SetRange applies the same ordering and step check as loading does.
    SetRange(px->m_fMinimum, px->m_fMaximum, px->m_fStep);
    if (px->m_uDecimals < 6)
        m_uDecimals = px->m_uDecimals;
    m_fFlashTime = px->m_fFlashTime;
    m_xVar.Copy(&px->m_xVar);
    m_uNumericFlags = px->m_uNumericFlags;
    // The parts are the copy's children at the source's places.
    auto Same = [&](const Orvan_GUIMenu_Root* pxPart) -> Orvan_GUIMenu_Root* {
        // Finds the part's index in the source by ID and takes the copy's child at that index, so
        // both must hold their children in the same order. A null part ends the loop at once and
        // gives null.
        for (u32 i = 0; pxPart && i < px->GetContainerCount() && i < m_uChildCount; ++i)
            if (px->GetContainerItem(i)->GetID() == pxPart->GetID())
                return m_ppxChildren[i];
        return nullptr;
    };
    m_pxDecrease = Same(px->m_pxDecrease);
    m_pxIncrease = Same(px->m_pxIncrease);
    Orvan_GUIMenu_Root* pxText = Same(px->m_pxText);
    m_pxText = pxText && pxText->GetType() == TYPE_ELEMENT_TEXT ? static_cast<Orvan_GUIMenu_Element_Text*>(pxText)
                                                                 : nullptr;
}

// Does nothing for a blank or unknown variable, or for one that is neither int nor float.
void Orvan_GUIMenu_Widget_Numeric::WriteVariable() const
{
    if (m_xVar.IsBlank())
        return;
    const Repo::Var* pxVar = Repo::Find(m_xVar.m_uHash);
    if (!pxVar)
        return;
    if (pxVar->m_eType == Repo::Var::TYPE_INT)
    {
        // The bound keeps the cast within the int range and also rejects NaN. The cast drops the
        // fraction, so 7.9 is stored as 7.
        if (std::fabs(m_fValue) < 2.1e9f)
            m_xVar.SetIntValue(static_cast<int>(m_fValue));
    }
    else if (pxVar->m_eType == Repo::Var::TYPE_FLOAT)
        m_xVar.SetFloatValue(m_fValue);
}

// Sets the range first if NUMERIC_RANGE_FROM_VARIABLE allows it, then the value. The current step
// is handed back to SetRange, so it is the same afterwards whether or not it fits the new range.
void Orvan_GUIMenu_Widget_Numeric::InitFromConsoleVar()
{
    if (m_xVar.IsBlank())
        return;
    const Repo::Var* pxVar = Repo::Find(m_xVar.m_uHash);
    if (!pxVar)
        return;
    const bool bRange = (m_uNumericFlags & NUMERIC_RANGE_FROM_VARIABLE) != 0;
    if (pxVar->m_eType == Repo::Var::TYPE_INT)
    {
        if (bRange)
        {
            const auto& xData = pxVar->m_xData;
            SetRange(static_cast<float>(xData.IntLimitValue(xData.xMin)),
                     static_cast<float>(xData.IntLimitValue(xData.xMax)), m_fStep);
        }
        int i = 0;
        m_xVar.GetIntValue(i);
        m_fValue = static_cast<float>(i);
    }
    else if (pxVar->m_eType == Repo::Var::TYPE_FLOAT)
    {
        if (bRange)
            SetRange(pxVar->m_xData.xMin.f, pxVar->m_xData.xMax.f, m_fStep);
        m_xVar.GetFloatValue(m_fValue);
    }
}

void Orvan_GUIMenu_Widget_Numeric::Update(float fFrameTime)
{
    Orvan_GUIMenu_Root::Update(fFrameTime);
    // Applied at each update, before the states are stepped, so a state set elsewhere does not
    // last past this point.
    if (m_uNumericFlags & NUMERIC_ALWAYS_EDITING)
        m_uState = WIDGET_EDITING;
    m_fFrameTime = fFrameTime;
    StepStates(true);
    for (u32 i = 0; i < m_uChildCount; ++i)
        m_ppxChildren[i]->Update(fFrameTime);
    // The timers may end slightly below zero, which Render treats as finished. A flash of 0.1
    // seconds with 0.04 second updates runs out on the third one.
    if (m_fDecreaseFlash > 0.0f)
        m_fDecreaseFlash -= fFrameTime;
    if (m_fIncreaseFlash > 0.0f)
        m_fIncreaseFlash -= fFrameTime;
    // Without a text child the update ends here, so the live refresh below is skipped as well.
    if (!m_pxText)
        return;
    Orvan_WChar awcText[256];
    if (m_bIntegerDisplay)
    {
        if (m_uNumericFlags & NUMERIC_LIVE)
        {
            // Starts from the present value, so if the call does not write to i, the whole part of
            // that value is kept.
            int i = static_cast<int>(m_fValue);
            m_xVar.GetIntValue(i);
            m_fValue = static_cast<float>(i);
        }
        // The cast back to int recovers the sign that Nearest wrapped, so -3 is shown as -3.
        Orvan_PrintfToBfr(awcText, u"%d", 64, true, static_cast<int>(Nearest(m_fValue)));
    }
    else
    {
        if (m_uNumericFlags & NUMERIC_LIVE)
            m_xVar.GetFloatValue(m_fValue);
        Orvan_WChar awcFormat[16];
        // Builds the format at run time: the percent sign goes in as a character and the precision
        // as a number, giving "%2.3f" for three decimals, which shows 2.5 as 2.500.
        Orvan_PrintfToBfr(awcFormat, u"%c2.%df", 16, true, static_cast<int>(u'%'), static_cast<int>(m_uDecimals));
        Orvan_PrintfToBfr(awcText, awcFormat, 256, true, static_cast<double>(m_fValue));
    }
    m_pxText->SetText(awcText);
}

// Collects a decrease or increase request from the buttons or the pointer, then applies at most
// one step through the shared repeat timer. The pointer part runs after the state branch, so its
// choice of direction overrides the buttons.
u32 Orvan_GUIMenu_Widget_Numeric::ProcessInputActivity(const Orvan_GUIMenu_Input& xInput)
{
    const u32 uButtons = xInput.uButtons;
    u32 uResult = 0;
    bool bDecrease = false, bIncrease = false;
    if (m_uState != WIDGET_EDITING)
    {
        uResult = ProcessNavigationInput(uButtons);
        if ((uButtons & GUIINPUT_SELECT) && m_uState != WIDGET_DISABLED)
        {
            m_uState = WIDGET_EDITING;
            uResult |= GUIINPUT_SELECT;
        }
    }
    else
    {
        bDecrease = (uButtons & GUIINPUT_LEFT_HELD) != 0;
        bIncrease = (uButtons & GUIINPUT_RIGHT_HELD) != 0;
        uResult |= uButtons & (GUIINPUT_LEFT_HELD | GUIINPUT_RIGHT_HELD);
        // Select or back leaves editing unless the field is always in it; with both pressed,
        // select is the one returned.
        if (!(m_uNumericFlags & NUMERIC_ALWAYS_EDITING) && (uButtons & (GUIINPUT_SELECT | GUIINPUT_BACK)))
        {
            m_uState = WIDGET_FOCUSED;
            uResult |= uButtons & GUIINPUT_SELECT ? GUIINPUT_SELECT : GUIINPUT_BACK;
        }
    }
    if (xInput.bPointerValid && (uButtons & GUIINPUT_POINTER_HELD))
    {
        // The latch remembers which arrow was pressed, so holding the button goes on stepping in
        // that direction even after the pointer slides off the arrow.
        if (m_uPointerLatch)
        {
            uResult |= GUIINPUT_POINTER_HELD;
            bDecrease = (m_uPointerLatch & GUIINPUT_POINTER_PRESS) != 0;
            bIncrease = !bDecrease;
        }
        else if ((uButtons & GUIINPUT_POINTER_PRESS) && m_pxDecrease && m_pxDecrease->ContainsPos(xInput.xPointer))
        {
            // The latch borrows two button constants as markers: the press bit stands for decrease
            // and the held bit for increase.
            m_uPointerLatch = GUIINPUT_POINTER_PRESS;
            uResult |= GUIINPUT_POINTER_PRESS;
            bDecrease = true;
            bIncrease = false;
        }
        else if ((uButtons & GUIINPUT_POINTER_PRESS) && m_pxIncrease && m_pxIncrease->ContainsPos(xInput.xPointer))
        {
            m_uPointerLatch = GUIINPUT_POINTER_HELD;
            uResult |= GUIINPUT_POINTER_PRESS;
            bIncrease = true;
            bDecrease = false;
        }
    }
    else
        m_uPointerLatch = 0;
    // Also called with no request, which lets the timer notice a release. Past this point a step
    // is due, and decrease wins if both directions are held.
    if (!m_xRepeat.Step(bDecrease || bIncrease, m_fFrameTime))
        return uResult;
    if (bDecrease)
    {
        // The last step is shortened to land on the limit: 0.2 less a step of 0.5 with a minimum
        // of 0 gives 0.
        m_fValue = m_fValue - m_fStep < m_fMinimum ? m_fMinimum : m_fValue - m_fStep;
        WriteVariable();
        m_fDecreaseFlash = m_fFlashTime;
    }
    else
    {
        m_fValue = m_fValue + m_fStep > m_fMaximum ? m_fMaximum : m_fValue + m_fStep;
        WriteVariable();
        m_fIncreaseFlash = m_fFlashTime;
    }
    return uResult;
}

void Orvan_GUIMenu_Widget_Numeric::Render(u32 uMode)
{
    // A flashing arrow is drawn in the flash colour for this frame.
    Orvan_GUIMenu_Root* apxFlashing[2] = {m_fDecreaseFlash > 0.0f ? m_pxDecrease : nullptr,
                                         m_fIncreaseFlash > 0.0f ? m_pxIncrease : nullptr};
    Orvan_RGBA axSaved[2];
    // The flash colour is written into the child itself, so the old colour must be saved before
    // the base class draws and put back afterwards, or the arrow would stay tinted.
    for (u32 i = 0; i < 2; ++i)
        if (apxFlashing[i])
        {
            axSaved[i] = apxFlashing[i]->GetColour();
            apxFlashing[i]->SetColour(m_xFlashColour);
        }
    Orvan_GUIMenu_Widget_Base::Render(uMode);
    for (u32 i = 0; i < 2; ++i)
        if (apxFlashing[i])
            apxFlashing[i]->SetColour(axSaved[i]);
}

u32 Orvan_GUIMenu_Widget_Numeric::OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    Orvan_GUIMenu_Widget_Base::OnInit(pxMessage);
    // The variable is read before the request is posted, so the field has its starting value and
    // range by then.
    InitFromConsoleVar();
    Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_DATA_REQUEST, m_uType, 0);
    return 1;
}

u32 Orvan_GUIMenu_Widget_Numeric::OnDeInit(const Orvan_Message_GUIMenu_Notify*)
{
    if (GetFlag(FLAG_REPORT_ON_DEINIT))
    {
        WriteVariable();
        // The value goes out in hundredths, rounded: 2.5 is posted as 250.
        Pump::PostMessage(GUIMENU_TARGET_GAME, m_uID, GUIMSG_DATA_CHANGE, m_uType, Nearest(m_fValue * 100.0f));
    }
    return 1;
}

u32 Orvan_GUIMenu_Widget_Numeric::OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uSenderID == m_uID)
        return 0;
    if (pxMessage->uSenderType != m_uType)
        return 1;
    // Only a message whose upper 16 type bits equal 1 sets the value, and it is taken unscaled, so
    // 250 becomes 250.0. Others from the same widget type are acknowledged without a change.
    if ((pxMessage->uType >> 16) == 1)
    {
        m_fValue = static_cast<float>(pxMessage->uValue);
        WriteVariable();
    }
    return 1;
}

u32 Orvan_GUIMenu_Widget_Numeric::OnDataRequest(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    if (pxMessage->uSenderID == m_uID)
        return 0;
    // The reply is in thousandths, so 2.5 is sent as 2500.
    Pump::PostMessage(pxMessage->uSenderID, m_uID, GUIMSG_DATA_CHANGE, m_uType, Nearest(m_fValue * 1000.0f));
    return 1;
}
