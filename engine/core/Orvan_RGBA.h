#pragma once
// A colour as four floats.
class Orvan_RGBA
{
public:
    Orvan_RGBA() = default;
    constexpr Orvan_RGBA(float fR, float fG, float fB, float fA) : r(fR), g(fG), b(fB), a(fA) {}

    float r, g, b, a;
};
