/*
 * Plays a flip-book from frames that take their textures from the widget's child images. The order
 * of loading matters: AddFrame looks the texture up among the children, so children come first,
 * then frames, then sequences. OnDataChange picks a sequence, a play mode and a loop count; Update
 * then turns elapsed time into calls of Step, which moves m_uPosition, and Render draws the frame
 * at that position. m_uPlayMode ties them together: Step sets it to PLAY_STOPPED when a run is
 * over, after which further steps leave the position alone.
 */
#include "engine/gui/Orvan_GUIMenu_Widget_AnimatingImage.h"

#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Draw.h"
#include "engine/gui/Orvan_GUIMenu_Element.h"
#include "engine/gui/Orvan_GUIMenu_Modifier.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <new>

Orvan_GUIMenu_Widget_AnimatingImage::~Orvan_GUIMenu_Widget_AnimatingImage()
{
    for (Sequence& rx : m_axSequences)
        delete[] rx.puFrames;
}

u32 Orvan_GUIMenu_Widget_AnimatingImage::AddToThisContainer(Orvan_GUIMenu_Root* pxChild)
{
    if (!pxChild || pxChild->GetType() != TYPE_ELEMENT_IMAGE)
        return 0;
    return Orvan_GUIMenu_Root::AddToThisContainer(pxChild);
}

u32 Orvan_GUIMenu_Widget_AnimatingImage::AddFrame(u32 uTexture, float u0, float v0, float u1, float v1,
                                                  const Orvan_Bounding_Rectangle& xRect)
{
    if (m_uFrameCount >= MAX_FRAMES)
        return 65535;
    const Orvan_GUIMenu_Element_Image* pxImage = nullptr;
    // The comparison goes by texture index, and the first match wins. The child supplies the name
    // and the hash that are stored in the frame, so a texture that no child image holds cannot
    // become a frame.
    for (u32 i = 0; i < m_uChildCount && !pxImage; ++i)
        if (m_ppxChildren[i]->GetType() == TYPE_ELEMENT_IMAGE &&
            static_cast<u32>(static_cast<const Orvan_GUIMenu_Element_Image*>(m_ppxChildren[i])->GetTexture()) ==
                uTexture)
            pxImage = static_cast<const Orvan_GUIMenu_Element_Image*>(m_ppxChildren[i]);
    if (!pxImage)
        return 65535;
    ANIMIMAGE_FRAME& rx = m_axFrames[m_uFrameCount];
    rx.uTexture = uTexture;
    rx.uTextureNameHash = pxImage->GetTextureNameHash();
    rx.xTextureName = pxImage->GetTextureName();
    rx.afUV[0] = u0;
    rx.afUV[1] = v0;
    rx.afUV[2] = u1;
    rx.afUV[3] = v1;
    rx.xRect = xRect;
    return m_uFrameCount++;
}

u32 Orvan_GUIMenu_Widget_AnimatingImage::CreateSequence(u16 uCapacity, float fRate)
{
    // A null puFrames marks a free slot, and slots stay taken until the destructor frees the
    // lists. The answer 0xFFFFFFFF covers a failed allocation as well as a full table.
    for (u32 uSlot = 0; uSlot < MAX_SEQUENCES; ++uSlot)
    {
        Sequence& rx = m_axSequences[uSlot];
        if (rx.puFrames)
            continue;
        // A list of no entries still marks the sequence as made.
        rx.puFrames = new (std::nothrow) u32[uCapacity ? uCapacity : 1];
        if (!rx.puFrames)
            return 0xFFFFFFFF;
        for (u32 i = 0; i < (uCapacity ? uCapacity : 1u); ++i)
            rx.puFrames[i] = 0xFFFFFFFF;
        rx.fRate = fRate;
        rx.uCapacity = uCapacity;
        rx.uCount = 0;
        return uSlot;
    }
    return 0xFFFFFFFF;
}

bool Orvan_GUIMenu_Widget_AnimatingImage::AppendToSequence(u32 uSlot, u32 uFrame)
{
    if (uSlot >= MAX_SEQUENCES || !m_axSequences[uSlot].puFrames)
        return false;
    Sequence& rx = m_axSequences[uSlot];
    if (rx.uCount >= rx.uCapacity)
        return false;
    rx.puFrames[rx.uCount++] = uFrame;
    return true;
}

void Orvan_GUIMenu_Widget_AnimatingImage::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream,
                                                              Orvan_GUIMenu_Root* pxContainer, u32 uVersion)
{
    Orvan_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxContainer, uVersion);
    ReadAllChildObjects(rxStream, this);
    u32 uFrames = 0;
    rxStream >> uFrames;
    if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uFrames, 40, Orvan_GUIMenu_Reader::MAX_ENTRIES, "too many frames"))
        return;
    for (u32 i = 0; i < uFrames; ++i)
    {
        u32 uHash = 0;
        rxStream >> uHash;
        Orvan_String xIgnored;
        Orvan_GUIMenu_Reader::ReadString(rxStream, xIgnored, 256);
        Orvan_Bounding_Rectangle xRect = {};  // x, y, width, height
        float afUV[4] = {};
        rxStream >> xRect.m_fLeft >> xRect.m_fTop >> xRect.m_fRight >> xRect.m_fBottom;
        rxStream >> afUV[0] >> afUV[1] >> afUV[2] >> afUV[3];
        const int iTexture = Orvan_Texture_Management::GetIndexFromHashID(uHash);
        // The whole record has been read by now, so a frame that AddFrame refuses does not upset
        // the stream position. It leaves no gap either: the next accepted frame takes its number.
        AddFrame(static_cast<u32>(iTexture), afUV[0], afUV[1], afUV[2], afUV[3], xRect);
    }
    u32 uSequences = 0;
    rxStream >> uSequences;
    if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uSequences, 8, Orvan_GUIMenu_Reader::MAX_ENTRIES,
                                         "too many sequences"))
        return;
    for (u32 i = 0; i < uSequences; ++i)
    {
        float fRate = 0.0f;
        u16 uCapacity = 0, uNumbers = 0;
        rxStream >> fRate >> uCapacity >> uNumbers;
        if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uNumbers, 4, 0xFFFFu, "a sequence runs past the chunk"))
            return;
        const u32 uSlot = CreateSequence(uCapacity, fRate);
        // The loop runs over uNumbers, not the capacity, and reads even when no slot was given, so
        // the stream ends up at the next sequence. Numbers beyond uCapacity are read and then
        // dropped by AppendToSequence.
        for (u32 n = 0; n < uNumbers; ++n)
        {
            u32 uFrame = 0;
            rxStream >> uFrame;
            AppendToSequence(uSlot, uFrame);
        }
    }
}

const Orvan_GUIMenu_Widget_AnimatingImage::Sequence* Orvan_GUIMenu_Widget_AnimatingImage::Current() const
{
    if (m_iCurrentSequence < 0 || m_iCurrentSequence >= static_cast<i16>(MAX_SEQUENCES))
        return nullptr;
    const Sequence& rx = m_axSequences[m_iCurrentSequence];
    return rx.puFrames ? &rx : nullptr;
}

u32 Orvan_GUIMenu_Widget_AnimatingImage::OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage)
{
    // Answers 1 whether or not it acts. A message counts only if its sender has this widget's type
    // but another ID.
    if (pxMessage->uSenderID == m_uID || pxMessage->uSenderType != m_uType)
        return 1;
    // The value packs three things: 0x00030201 is sequence 1, mode 2 (PLAY_LOOP) and 3 loops. The
    // high half of the type says what to do: 1 plays with the step as it stands, 2 plays backwards
    // from the last frame, 3 stops.
    const u32 uSequence = pxMessage->uValue & 0xFF;
    const u16 uMode = static_cast<u16>((pxMessage->uValue >> 8) & 0xFF);
    const u16 uLoops = static_cast<u16>(pxMessage->uValue >> 16);
    const u32 uSub = pxMessage->uType >> 16;
    if (uSub == 1 || uSub == 2)
    {
        if (uSequence >= MAX_SEQUENCES || !m_axSequences[uSequence].puFrames)
            return 1;
        m_uPlayMode = uMode;
        m_uLoopCount = m_uLoopsRemaining = uLoops;
        if (uSub == 2)
        {
            m_iStep = -1;
            m_uPosition = m_uFrameCount ? m_uFrameCount - 1 : 0;
        }
        // The direction is 0 until set, which would hold the position still. It multiplies
        // m_iStep, so 1 means moving the way the step points.
        if (uMode == PLAY_PING_PONG)
            m_iPingPongDirection = 1;
        m_iCurrentSequence = static_cast<i16>(uSequence);
    }
    else if (uSub == 3)
    {
        m_uPlayMode = PLAY_STOPPED;
        m_uLoopCount = m_uLoopsRemaining = 0;
    }
    return 1;
}

void Orvan_GUIMenu_Widget_AnimatingImage::Step(const Sequence& rxSequence)
{
    const u32 c = rxSequence.uCount;
    bool bPassed = false;
    switch (m_uPlayMode)
    {
    case PLAY_ONCE:
        // The position is unsigned, so stepping back from 0 wraps to a huge value; the >= c tests
        // here and below catch that as well as running off the end.
        m_uPosition += static_cast<u32>(static_cast<i32>(m_iStep));
        if (m_iStep > 0)
        {
            if (m_uPosition >= c)
            {
                m_uPosition = c ? c - 1 : 0;
                m_uPlayMode = PLAY_STOPPED;
            }
        }
        else if (m_uPosition == 0 || m_uPosition >= c)
        {
            // Stepping back past the start stops there.
            m_uPosition = 0;
            m_uPlayMode = PLAY_STOPPED;
        }
        break;
    case PLAY_LOOP:
        if (m_uLoopsRemaining == 0)
            break;
        m_uPosition += static_cast<u32>(static_cast<i32>(m_iStep));
        bPassed = m_uPosition >= c;
        // An endless run is not counted down. With 3 entries, going forwards for 2 loops, the
        // positions are 0, 1, 2, 0, 1, 2, and the next step stops on 2 instead of wrapping.
        if (m_uLoopsRemaining != ENDLESS && bPassed && --m_uLoopsRemaining == 0)
        {
            m_uPlayMode = PLAY_STOPPED;
            m_uPosition = m_iStep > 0 && c ? c - 1 : 0;
            break;
        }
        if (bPassed)
            m_uPosition = m_iStep > 0 || c == 0 ? 0 : c - 1;
        break;
    case PLAY_PING_PONG:
        if (m_uLoopsRemaining == 0)
            break;
        m_uPosition += static_cast<u32>(static_cast<i32>(m_iPingPongDirection) * m_iStep);
        if (c <= 1 || m_uPosition >= c)
        {
            // Nothing to turn round in: stay at the start.
            m_uPosition = 0;
            m_uPlayMode = PLAY_STOPPED;
            break;
        }
        // Both ends turn the direction, but a loop is counted at one of them: the start for step
        // 1, the last entry for step -1. With 3 entries and step 1 the positions go 0, 1, 2, 1, 0,
        // and that return to 0 is one loop.
        if (m_uPosition == c - 1)
        {
            m_iPingPongDirection = static_cast<i16>(-m_iPingPongDirection);
            bPassed = m_iStep == -1;
        }
        if (m_uPosition == 0)
        {
            m_iPingPongDirection = static_cast<i16>(-m_iPingPongDirection);
            bPassed = m_iStep == 1;
        }
        if (m_uLoopsRemaining != ENDLESS && bPassed && --m_uLoopsRemaining == 0)
            m_uPlayMode = PLAY_STOPPED;
        break;
    default:
        break;
    }
}

void Orvan_GUIMenu_Widget_AnimatingImage::Update(float fFrameTime)
{
    Orvan_GUIMenu_Widget_Base::Update(fFrameTime);
    const Sequence* pxSequence = Current();
    // Written as !(x > 0) so that a NaN is refused along with zero and negative values; the period
    // below divides by the product of both.
    if (!(m_fSpeed > 0.0f) || !pxSequence || !(pxSequence->fRate > 0.0f))
        return;
    m_fFrameTimer += fFrameTime;
    const float fPeriod = 1.0f / (pxSequence->fRate * m_fSpeed);
    // One long frame may hold several steps. At rate 10 and speed 1 the period is 0.1, so a timer
    // of 0.25 steps twice and carries about 0.05 over.
    while (m_fFrameTimer > fPeriod)
    {
        m_fFrameTimer -= fPeriod;
        Step(*pxSequence);
    }
}

void Orvan_GUIMenu_Widget_AnimatingImage::Render(u32)
{
    // The base Render is not called, so the child images are not drawn from here; they only lend
    // their textures.
    const Sequence* pxSequence = Current();
    // Only positions inside the sequence and the frames are drawn.
    if (!pxSequence || m_uPosition >= m_uFrameCount || m_uPosition >= pxSequence->uCount)
        return;
    const ANIMIMAGE_FRAME& rx = m_axFrames[m_uPosition];
    float x = 0.0f, y = 0.0f;
    GetWorldPos(&x, &y, nullptr);
    Orvan_GUIMenu_Draw::Quad({x + rx.xRect.m_fLeft - 0.5f, y + rx.xRect.m_fTop - 0.5f, rx.xRect.m_fRight, rx.xRect.m_fBottom,
                              {rx.afUV[0], rx.afUV[1]}, {rx.afUV[2], rx.afUV[3]},
                              Orvan_GUIMenu_PackColour(GetColour()), static_cast<i32>(rx.uTexture),
                              GetTranslucencyMode()});
}
