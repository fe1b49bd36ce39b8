#include "engine/core/Orvan_Quat.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Quat, MatrixRoundTripsThroughEveryBranch)
{
    const float h = std::sqrt(0.5f);
    // Trace positive, then each largest-diagonal branch (half turns about x, y, z).
    const Orvan_Quat axQuats[] = {{0, 0, 0, 1}, {0, h, 0, h}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                  {0.5f, 0.5f, -0.5f, 0.5f}};
    for (const Orvan_Quat& q : axQuats)
    {
        Orvan_Matrix_3x3 M;
        q.ToMatrix(M);
        Orvan_Quat r;
        r.FromMatrix(M);
        // q and -q are one rotation.
        const float fSign = (q.x * r.x + q.y * r.y + q.z * r.z + q.w * r.w) < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(r.x * fSign, q.x, 1e-6f);
        EXPECT_NEAR(r.y * fSign, q.y, 1e-6f);
        EXPECT_NEAR(r.z * fSign, q.z, 1e-6f);
        EXPECT_NEAR(r.w * fSign, q.w, 1e-6f);
    }
    // A quarter turn about y takes x to -z, as column vectors.
    Orvan_Matrix_3x3 M;
    Orvan_Quat(0, h, 0, h).ToMatrix(M);
    const Orvan_Vector_3 v = M * Orvan_Vector_3(1, 0, 0);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, -1.0f, 1e-6f);
}
