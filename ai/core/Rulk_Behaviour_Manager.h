#pragma once
// The composite behaviours: they run other behaviours, chosen from a list of
// type ids, one after another (sequential, 1), the best-scoring one (one-of,
// 2), at random (random, 3) or all at once (concurrent, 4). Every child is
// made and released through the owning brain's factory. A composite takes
// its list from the configuration message 41 it is made with:
//
//   offset  0  u32  not read
//           4  u32  composite type 1 to 4 (read by the brain)
//           8  u32  n, the number of child type ids
//          12  u32  not read
//          16  i32  loop count (sequential and random; 0 without end)
//          20  u8   random only: shuffle the list into a sequence
//          24  n × u32 the child type ids
//
// The ids travel in the payload itself, so a message can never hand the
// composite memory to read.
#include "ai/core/Rulk_Behaviour.h"

class Rulk_Brain;

class Rulk_Behaviour_Manager : public Rulk_Behaviour
{
public:
    static constexpr u16 MSG_CONFIGURE = 41;
    static constexpr u32 CONFIG_HEADER_BYTES = 24;

    Rulk_Behaviour_Manager(Rulk_Brain* pxBrain, u32 uType);
    ~Rulk_Behaviour_Manager() override;

    // Takes message 41 with at least one id that the payload holds whole.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    u32 GetTypeCount() const { return m_uCount; }
    const u32* GetTypes() const { return m_puTypes; }

protected:
    // A new child of the type from the brain's factory, not linked yet; null
    // when the factory made none.
    Rulk_Behaviour* MakeChild(u32 uType);
    // Unlinks the child, deactivates it and hands it back to the brain.
    void ReleaseChild(Rulk_Behaviour* pxChild);
    void ReleaseAllChildren();
    // The configuration's own parts after the list was taken.
    virtual void Configure(const u8* pucPayload) {}

    Rulk_Brain* m_pxBrain;
    u32 m_uCount = 0;
    u32* m_puTypes = nullptr;
};

class Rulk_Behaviour_Manager_Sequential : public Rulk_Behaviour_Manager
{
public:
    static constexpr u32 TYPE = 1;
    explicit Rulk_Behaviour_Manager_Sequential(Rulk_Brain* pxBrain) : Rulk_Behaviour_Manager(pxBrain, TYPE) {}

    bool Activate() override;
    void Deactivate() override;
    // A finished child gives way to the next id; a failed one is kept.
    void Update(float fDt) override;

protected:
    void Configure(const u8* pucPayload) override;

private:
    i32 m_iLoopCount = 0;
    i32 m_iCurrentIndex = 0;
    i32 m_iLoopsDone = 0;
};

class Rulk_Behaviour_Manager_OneOf : public Rulk_Behaviour_Manager
{
public:
    static constexpr u32 TYPE = 2;
    explicit Rulk_Behaviour_Manager_OneOf(Rulk_Brain* pxBrain) : Rulk_Behaviour_Manager(pxBrain, TYPE) {}

    bool Activate() override;
    void Deactivate() override;
    // Runs the best-scoring id; never finishes by itself.
    void Update(float fDt) override;

    u32 GetCurrentChoice() const { return m_uCurrentChoice; }

private:
    // The first id whose score is strictly above every earlier one and 0.
    u32 ChooseType() const;

    u32 m_uCurrentChoice = 0;
};

class Rulk_Behaviour_Manager_Random : public Rulk_Behaviour_Manager
{
public:
    static constexpr u32 TYPE = 3;
    explicit Rulk_Behaviour_Manager_Random(Rulk_Brain* pxBrain) : Rulk_Behaviour_Manager(pxBrain, TYPE) {}

    bool Activate() override;
    void Deactivate() override;
    void Update(float fDt) override;

    // Every element moves, in one cycle through all positions.
    void Shuffle();

protected:
    void Configure(const u8* pucPayload) override;

private:
    i32 m_iLoopCount = 0;
    i32 m_iCurrentIndex = 0;
    i32 m_iLoopsDone = 0;
    bool m_bShuffled = false;
};

class Rulk_Behaviour_Manager_Concurrent : public Rulk_Behaviour_Manager
{
public:
    static constexpr u32 TYPE = 4;
    explicit Rulk_Behaviour_Manager_Concurrent(Rulk_Brain* pxBrain) : Rulk_Behaviour_Manager(pxBrain, TYPE) {}

    bool Activate() override;
    void Deactivate() override;
    // Finished as soon as any child finishes.
    void Update(float fDt) override;
};
