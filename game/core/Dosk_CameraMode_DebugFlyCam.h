#pragma once
// The free debug camera ("Player.FlyCamera"): the look stick turns it, the
// movement stick flies it where it faces at "Player.FlySpeed". The mode list
// keeps it apart from the volumes' modes; while it exists it alone is shown.
#include "game/core/Dosk_CameraMode.h"

class Dosk_CameraMode_DebugFlyCam : public Dosk_CameraMode
{
public:
    // Starts where the game camera stands, looking where it looks.
    explicit Dosk_CameraMode_DebugFlyCam(const Dosk_GameCamera& rxCamera);

    // Without control data (no local player bound) it holds still.
    void Update() override;
};
