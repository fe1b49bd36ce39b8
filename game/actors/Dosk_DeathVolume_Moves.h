#pragma once
// Two moves forced on a character from outside. The death-volume move
// plays a death by the volume's type while the player's view fades out,
// then puts the character at the respawn pose and fades back in (a
// character back without health lies down dazed). The flung move is the
// flight of a character a shover has thrown: the launch animation spans the
// expected flight, the player steers (or the flight is steered onto a
// point), and it ends on landing or when the player pulls back.
#include "game/actors/Dosk_Moves.h"

class Dosk_ClientEntity_Player;


class Dosk_Move_DeathVolume : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0x540F6026;
    // Volume types: 0 ends once the character has risen, 1 is a fall; 2 and
    // 3 (and any other) end with their animation.
    static constexpr u32 TYPE_RISING = 0;
    static constexpr u32 TYPE_FALL = 1;
    static constexpr u32 NUM_TYPES = 4;
    static constexpr u32 MESSAGE_SIZE = 56;
    static constexpr u32 OFFSET_TYPE = 36;
    static constexpr u32 OFFSET_RESPAWN_POSITION = 40;
    static constexpr u32 OFFSET_RESPAWN_HEADING = 52;
    // A fall fades out here and ends here.
    static constexpr float FALL_FADE_TIME = 1.8f;
    static constexpr float FALL_TIME = 2.0f;
    static constexpr float FADE_BEFORE_END = 0.2f;
    static constexpr float RISE_TO_END = 0.1f;
    static constexpr u32 ANIM_FALL_LOOP = 25;
    // The camera pitch biases of a player taken by a volume (radians).
    static const float s_fCameraPitchBias;
    static const float s_fFallCameraPitchBias;

    explicit Dosk_Move_DeathVolume(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void Abort() override;
    void SendStartMsg() override;
    bool HasFinished() const override;
    void Finish() override;

    // The owner was teleported while the move ran: respawn there, now.
    void TakeTeleport(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);
    u32 GetType() const { return m_eDeathVolumeType; }
    u32 GetAnim() const { return m_uAnim; }
    const Orvan_Vector_3& GetRespawnPosition() const { return m_xRespawnPosition; }
    float GetRespawnHeading() const { return m_fRespawnHeading; }

private:
    Dosk_ClientEntity_Player* GetClientPlayer() const;

    u32 m_eDeathVolumeType = 2;
    Orvan_Vector_3 m_xRespawnPosition{0.0f, 0.0f, 0.0f};
    f32 m_fRespawnHeading = 0.0f;
    bool m_bEndReached = false;
};

class Dosk_Move_Flung : public Dosk_Move
{
public:
    static constexpr u32 HASH = 0xE366DA00;
    static constexpr u32 MESSAGE_SIZE = 52;
    static constexpr u32 OFFSET_FLIGHT_FLAGS = 36;
    static constexpr u32 OFFSET_TARGET = 40;
    static constexpr u32 FLIGHT_STEER_ONTO_TARGET = 0x80000000u;
    static constexpr u32 FLIGHT_OWN_ORIENTATION_OFF = 0x40000000u;
    static constexpr u32 ANIM_LAUNCH = 16;
    static constexpr u32 ANIM_FALLING = 23;
    static constexpr float MIN_LAUNCH_TIME = 0.5f;
    static constexpr float MAX_LAUNCH_TIME = 1.2f;
    static constexpr float SETTLE_TIME = 0.2f;
    static constexpr float DEFAULT_TURN_RATE = 360.0f;

    explicit Dosk_Move_Flung(Dosk_Movement_System* pxSystem);
    Dosk_Move* Update() override;
    bool Start(const Dosk_Msg_Move_Start* pxMsg) override;
    void SendStartMsg() override;
    void GetOrient(Orvan_Matrix_3x3& rxOut) const override;
    bool HasFinished() const override;

    // The launch animation's length for an upward speed (negative y) and a
    // gravity: the time back to the launch height, within 0.5 to 1.2 s.
    static float GetLaunchTime(float fUpwardVelocity, float fGravity);
    float GetAnimDuration() const { return m_fAnimDuration; }
    u32 GetAnim() const { return m_uAnim; }

private:
    bool m_bSteerOntoTarget = false;
    Orvan_Vector_3 m_xSteerTarget{0.0f, 0.0f, 0.0f};
};
