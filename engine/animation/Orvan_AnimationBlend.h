#pragma once
// A blend fades a controller in over its predecessor in a group's chain.
// Only its ownership and copying exist so far: children join a group at
// full weight.

class Orvan_AnimationBlend
{
public:
    Orvan_AnimationBlend() = default;
    virtual ~Orvan_AnimationBlend() = default;
    Orvan_AnimationBlend(const Orvan_AnimationBlend&) = default;
    Orvan_AnimationBlend& operator=(const Orvan_AnimationBlend&) = delete;
    // A copy for a duplicated controller; null when memory is short.
    virtual Orvan_AnimationBlend* Clone() const;
};
