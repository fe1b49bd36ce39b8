#pragma once
// A colour as four floats.
class Orvan_RGBA
{
public:
    Orvan_RGBA() = default;
    constexpr Orvan_RGBA(float fR, float fG, float fB, float fA) : r(fR), g(fG), b(fB), a(fA) {}

    // Component by component, as curves blend their samples.
    Orvan_RGBA operator*(float f) const { return {r * f, g * f, b * f, a * f}; }
    Orvan_RGBA operator+(const Orvan_RGBA& x) const { return {r + x.r, g + x.g, b + x.b, a + x.a}; }
    bool operator==(const Orvan_RGBA& x) const { return r == x.r && g == x.g && b == x.b && a == x.a; }

    float r, g, b, a;
};
