/*
 * Builds a z rotation for row vectors: a quarter turn takes (1,0,0) to (0,1,0).
 */
#include "scene_test_util.h"

#include <cmath>

namespace Kelvane_lib::test {

lmMatrix4 RotationZ(float angle)
{
    lmMatrix4 M = Identity();
    const float c = std::cos(angle), s = std::sin(angle);
    M[0][0] = c;
    M[0][1] = s;
    M[1][0] = -s;
    M[1][1] = c;
    return M;
}

} // namespace Kelvane_lib::test
