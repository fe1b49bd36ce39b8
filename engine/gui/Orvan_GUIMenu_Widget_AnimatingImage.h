#pragma once
// A flip-book on a menu page: up to 8 frames cut from its child images'
// textures, stepped by up to 4 sequences once, in a loop or back and forth,
// as data change messages from the game ask.
#include "engine/gui/Orvan_GUIMenu_Widget.h"

class Orvan_GUIMenu_Widget_AnimatingImage : public Orvan_GUIMenu_Widget_Base
{
public:
    static constexpr u32 MAX_FRAMES = 8;
    static constexpr u32 MAX_SEQUENCES = 4;
    static constexpr u16 ENDLESS = 65535;
    enum : u16
    {
        PLAY_STOPPED = 0,
        PLAY_ONCE = 1,
        PLAY_LOOP = 2,
        PLAY_PING_PONG = 3,
    };

    struct ANIMIMAGE_FRAME
    {
        u32 uTextureNameHash = 0;
        Orvan_String xTextureName;
        u32 uTexture = 0xFFFFFFFF;
        Orvan_Bounding_Rectangle xRect = {};  // x, y, width, height
        float afUV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    };

    Orvan_GUIMenu_Widget_AnimatingImage() { m_uType = TYPE_WIDGET_ANIMIMAGE; }
    ~Orvan_GUIMenu_Widget_AnimatingImage() override;

    void Render(u32 uMode) override;
    void Update(float fFrameTime) override;
    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32 uVersion) override;
    u32 AddToThisContainer(Orvan_GUIMenu_Root* pxChild) override;
    u32 OnInit(const Orvan_Message_GUIMenu_Notify* pxMessage) override
    {
        Orvan_GUIMenu_Widget_Base::OnInit(pxMessage);
        return 1;
    }
    u32 OnDeInit(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnDataChange(const Orvan_Message_GUIMenu_Notify* pxMessage) override;
    u32 OnDataRequest(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnClicked(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnRollIn(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnRollOut(const Orvan_Message_GUIMenu_Notify*) override { return 1; }
    u32 OnEnable(const Orvan_Message_GUIMenu_Notify*) override { return 1; }

    // The frame's number, or 65535 when it was not added.
    u32 AddFrame(u32 uTexture, float u0, float v0, float u1, float v1, const Orvan_Bounding_Rectangle& xRect);
    // The slot, or 0xFFFFFFFF when all four are in use.
    u32 CreateSequence(u16 uCapacity, float fRate);
    bool AppendToSequence(u32 uSlot, u32 uFrame);

    u32 GetPosition() const { return m_uPosition; }
    u16 GetPlayMode() const { return m_uPlayMode; }
    u32 GetFrameCount() const { return m_uFrameCount; }

private:
    struct Sequence
    {
        u16 uCapacity = 0;
        u16 uCount = 0;
        u32* puFrames = nullptr;
        float fRate = 0.0f;
    };
    void Step(const Sequence& rxSequence);
    const Sequence* Current() const;

    float m_fSpeed = 1.0f;
    float m_fFrameTimer = 0.0f;
    ANIMIMAGE_FRAME m_axFrames[MAX_FRAMES];
    u32 m_uFrameCount = 0;
    Sequence m_axSequences[MAX_SEQUENCES];
    u32 m_uPosition = 0;
    u16 m_uPlayMode = PLAY_STOPPED;
    i16 m_iPingPongDirection = 0;
    u16 m_uLoopCount = 0;
    u16 m_uLoopsRemaining = 0;
    i16 m_iStep = 1;
    i16 m_iCurrentSequence = -1;
};
