// Polar decomposition by the scaled Newton iteration X <- (g X + X^-T / g) / 2 on the transposed
// matrix, Householder completion of rank-deficient matrices, Jacobi eigenvectors, and the choice of
// the canonical stretch frame.
#include "lmpolar.h"

#include <cmath>
#include <initializer_list>

namespace Kelvane_lib::lmPolar {

namespace {

constexpr double kConvergence = 1.0e-6;
constexpr int kMaxSweeps = 20;

struct Vec3 {
    double v[3];
};

Vec3 Row(const Mat3& M, int i)
{
    return {{M.m[i][0], M.m[i][1], M.m[i][2]}};
}

Vec3 Column(const Mat3& M, int j)
{
    return {{M.m[0][j], M.m[1][j], M.m[2][j]}};
}

double Dot(const Vec3& a, const Vec3& b)
{
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2], a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
}

Mat3 Identity()
{
    return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

Mat3 Transpose(const Mat3& M)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = M.m[j][i];
    return r;
}

Mat3 Multiply(const Mat3& a, const Mat3& b)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// The transpose of the adjugate: its rows are cross products of M's rows.
Mat3 AdjointTranspose(const Mat3& M)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i) {
        const Vec3 c = Cross(Row(M, (i + 1) % 3), Row(M, (i + 2) % 3));
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = c.v[j];
    }
    return r;
}

// Largest absolute row sum (transposed: column sum).
double Norm(const Mat3& M, bool columns)
{
    double best = 0.0;
    for (int i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j)
            sum += std::fabs(columns ? M.m[j][i] : M.m[i][j]);
        if (sum > best)
            best = sum;
    }
    return best;
}
double NormOne(const Mat3& M) { return Norm(M, true); }
double NormInf(const Mat3& M) { return Norm(M, false); }

double Determinant(const Mat3& M)
{
    return Dot(Row(M, 0), Cross(Row(M, 1), Row(M, 2)));
}

// Column of the element of largest magnitude; -1 for the zero matrix.
int MaxColumn(const Mat3& M)
{
    double best = 0.0;
    int column = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(M.m[i][j]) > best) {
                best = std::fabs(M.m[i][j]);
                column = j;
            }
    return column;
}

// u with H = I - u u^T the reflection that takes v onto the z axis; u = 0 (H = I) for v = 0.
Vec3 Reflector(const Vec3& v)
{
    const double length = std::sqrt(Dot(v, v));
    Vec3 u = v;
    u.v[2] += v.v[2] < 0.0 ? -length : length;
    const double uu = Dot(u, u);
    if (uu == 0.0)
        return {{0, 0, 0}};
    const double s = std::sqrt(2.0 / uu);
    for (double& c : u.v)
        c *= s;
    return u;
}

// H M: each column reflected.
void ReflectColumns(Mat3& M, const Vec3& u)
{
    for (int j = 0; j < 3; ++j) {
        const double s = Dot(u, Column(M, j));
        for (int i = 0; i < 3; ++i)
            M.m[i][j] -= u.v[i] * s;
    }
}

// M H: each row reflected.
void ReflectRows(Mat3& M, const Vec3& u)
{
    for (int i = 0; i < 3; ++i) {
        const double s = Dot(u, Row(M, i));
        for (int j = 0; j < 3; ++j)
            M.m[i][j] -= u.v[j] * s;
    }
}

// Orthogonal factor of a matrix of rank 1 or 0: reflect its column onto z, then its row onto z,
// leaving only the corner, whose sign the factor keeps.
Mat3 OrthogonalFactorRank1(Mat3 M)
{
    Mat3 Q = Identity();
    const int column = MaxColumn(M);
    if (column < 0)
        return Q;
    const Vec3 u1 = Reflector(Column(M, column));
    ReflectColumns(M, u1);
    const Vec3 u2 = Reflector(Row(M, 2));
    ReflectRows(M, u2);
    if (M.m[2][2] < 0.0)
        Q.m[2][2] = -1.0;
    ReflectColumns(Q, u1);
    ReflectRows(Q, u2);
    return Q;
}

// Orthogonal factor of a matrix of rank 2 (adjT its adjoint transpose, rank 1 or 0): two reflections
// leave a 2x2 block in the corner, whose own orthogonal factor is exact.
Mat3 OrthogonalFactorRank2(Mat3 M, const Mat3& adjT)
{
    const int column = MaxColumn(adjT);
    if (column < 0)
        return OrthogonalFactorRank1(M);
    const Vec3 u1 = Reflector(Column(adjT, column));
    ReflectColumns(M, u1);
    const Vec3 u2 = Reflector(Cross(Row(M, 0), Row(M, 1)));
    ReflectRows(M, u2);
    const double w = M.m[0][0], x = M.m[0][1], y = M.m[1][0], z = M.m[1][1];
    Mat3 Q = Identity();
    const bool proper = w * z > x * y;
    const double c = proper ? z + w : z - w;
    const double s = proper ? y - x : y + x;
    const double d = std::sqrt(c * c + s * s);
    if (d > 0.0) {
        if (proper) {
            Q.m[0][0] = Q.m[1][1] = c / d;
            Q.m[0][1] = -s / d;
            Q.m[1][0] = s / d;
        } else {
            Q.m[0][0] = -c / d;
            Q.m[1][1] = c / d;
            Q.m[0][1] = Q.m[1][0] = s / d;
        }
    }
    ReflectColumns(Q, u1);
    ReflectRows(Q, u2);
    return Q;
}

Quat Conjugate(const Quat& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

Quat Multiply(const Quat& p, const Quat& q)
{
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
            p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

double Dot(const Quat& a, const Quat& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

double& Component(Quat& q, int axis)
{
    return axis == 0 ? q.x : axis == 1 ? q.y : q.z;
}

// The 24 rotations that map the coordinate axes onto each other, one quaternion each.
struct CubeGroup {
    CubeGroup()
    {
        const double h = 0.5;
        const double r = std::sqrt(0.5);
        Add({0, 0, 0, 1});
        Add({1, 0, 0, 0});
        Add({0, 1, 0, 0});
        Add({0, 0, 1, 0});
        for (int signs = 0; signs < 8; ++signs)
            Add({signs & 1 ? -h : h, signs & 2 ? -h : h, signs & 4 ? -h : h, h});
        for (int axis = 0; axis < 3; ++axis)
            for (double sign : {r, -r}) {
                Quat quarter{0, 0, 0, r};
                Component(quarter, axis) = sign;
                Add(quarter);
                Quat half{0, 0, 0, 0};
                Component(half, (axis + 1) % 3) = r;
                Component(half, (axis + 2) % 3) = sign;
                Add(half);
            }
    }
    void Add(const Quat& q) { m_q[m_n++] = q; }

    Quat m_q[24];
    int m_n = 0;
};

} // namespace

double PolarDecompose(const Mat3& M, Mat3& Q, Mat3& S)
{
    Mat3 Mk = Transpose(M);
    double mOne = NormOne(Mk);
    double mInf = NormInf(Mk);
    for (;;) {
        const Mat3 adjT = AdjointTranspose(Mk);
        const double det = Dot(Row(Mk, 0), Row(adjT, 0));
        if (det == 0.0) {
            Mk = OrthogonalFactorRank2(Mk, adjT);
            break;
        }
        const double gamma = std::sqrt(std::sqrt((NormOne(adjT) * NormInf(adjT)) / (mOne * mInf)) / std::fabs(det));
        const double g1 = gamma * 0.5;
        const double g2 = 0.5 / (gamma * det);
        double change = 0.0;
        Mat3 E;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double next = g1 * Mk.m[i][j] + g2 * adjT.m[i][j];
                E.m[i][j] = Mk.m[i][j] - next;
                Mk.m[i][j] = next;
            }
        change = NormOne(E);
        mOne = NormOne(Mk);
        mInf = NormInf(Mk);
        if (!(change > mOne * kConvergence))
            break;
    }
    Q = Transpose(Mk);
    S = Multiply(Mk, M);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j)
            S.m[i][j] = S.m[j][i] = 0.5 * (S.m[i][j] + S.m[j][i]);
    return Determinant(Q) < 0.0 ? -1.0 : 1.0;
}

void SpectralDecompose(const Mat3& S, Mat3& U, double k[3])
{
    static const int kNext[3] = {1, 2, 0};
    U = Identity();
    double diag[3] = {S.m[0][0], S.m[1][1], S.m[2][2]};
    // offDiag[i] couples the two axes other than i.
    double offDiag[3] = {S.m[1][2], S.m[2][0], S.m[0][1]};
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        if (std::fabs(offDiag[0]) + std::fabs(offDiag[1]) + std::fabs(offDiag[2]) == 0.0)
            break;
        for (int i = 2; i >= 0; --i) {
            const int p = kNext[i];
            const int q = kNext[p];
            const double a = std::fabs(offDiag[i]);
            if (!(a > 0.0))
                continue;
            const double h = diag[q] - diag[p];
            const double absH = std::fabs(h);
            double t;
            if (absH + 100.0 * a == absH) {
                t = offDiag[i] / h;
            } else {
                const double theta = 0.5 * h / offDiag[i];
                t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                if (theta < 0.0)
                    t = -t;
            }
            const double c = 1.0 / std::sqrt(t * t + 1.0);
            const double s = t * c;
            const double tau = s / (c + 1.0);
            const double ta = t * offDiag[i];
            offDiag[i] = 0.0;
            diag[p] -= ta;
            diag[q] += ta;
            const double offQ = offDiag[q];
            offDiag[q] -= s * (offDiag[p] + tau * offDiag[q]);
            offDiag[p] += s * (offQ - tau * offDiag[p]);
            for (int j = 0; j < 3; ++j) {
                const double up = U.m[j][p];
                const double uq = U.m[j][q];
                U.m[j][p] -= s * (uq + tau * up);
                U.m[j][q] += s * (up - tau * uq);
            }
        }
    }
    for (int i = 0; i < 3; ++i)
        k[i] = diag[i];
}

Quat QuatFromMatrix(const Mat3& R)
{
    const double trace = R.m[0][0] + R.m[1][1] + R.m[2][2];
    Quat q;
    if (trace >= 0.0) {
        const double s = std::sqrt(trace + 1.0);
        const double f = 0.5 / s;
        q = {(R.m[2][1] - R.m[1][2]) * f, (R.m[0][2] - R.m[2][0]) * f, (R.m[1][0] - R.m[0][1]) * f, s * 0.5};
    } else {
        int i = 0;
        if (R.m[1][1] > R.m[0][0])
            i = 1;
        if (R.m[2][2] > R.m[i][i])
            i = 2;
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const double s = std::sqrt(R.m[i][i] - R.m[j][j] - R.m[k][k] + 1.0);
        const double f = 0.5 / s;
        Component(q, i) = s * 0.5;
        Component(q, j) = (R.m[i][j] + R.m[j][i]) * f;
        Component(q, k) = (R.m[i][k] + R.m[k][i]) * f;
        q.w = (R.m[k][j] - R.m[j][k]) * f;
    }
    return q;
}

Mat3 MatrixFromQuat(const Quat& q)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

void Snuggle(Quat& u, float k[3])
{
    if (k[0] == k[1] && k[0] == k[2]) {
        u = {0, 0, 0, 1};
        return;
    }
    // With two factors equal, any turn about the third axis leaves the stretch unchanged.
    const int twistAxis = k[0] == k[1] ? 2 : k[0] == k[2] ? 1 : k[1] == k[2] ? 0 : -1;
    static const CubeGroup cube;
    // The new frame is u g; its closeness to the identity is |w(u g)| = |<conj(u), g>|.
    const Quat v = Conjugate(u);
    double best = -1.0;
    Quat bestG{0, 0, 0, 1};
    int bestCube = 0;
    for (int n = 0; n < cube.m_n; ++n) {
        const Quat& c = cube.m_q[n];
        Quat g = c;
        double score = std::fabs(Dot(v, c));
        if (twistAxis >= 0) {
            // g = twist c; <v, twist c> = <v conj(c), twist>, largest for the twist along that product.
            Quat m = Multiply(v, Conjugate(c));
            const double ma = Component(m, twistAxis);
            const double norm = std::sqrt(ma * ma + m.w * m.w);
            if (norm > 0.0) {
                Quat twist{0, 0, 0, m.w / norm};
                Component(twist, twistAxis) = ma / norm;
                g = Multiply(twist, c);
            }
            score = norm;
        }
        if (score > best) {
            best = score;
            bestG = g;
            bestCube = n;
        }
    }
    u = Multiply(u, bestG);
    if (u.w < 0.0)
        u = {-u.x, -u.y, -u.z, -u.w};
    // The stretch in the new frame is C^T K C: axis j takes the factor of the axis C maps it onto.
    const Mat3 C = MatrixFromQuat(cube.m_q[bestCube]);
    const float old[3] = {k[0], k[1], k[2]};
    for (int j = 0; j < 3; ++j) {
        int from = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(C.m[i][j]) > std::fabs(C.m[from][j]))
                from = i;
        k[j] = old[from];
    }
}

} // namespace Kelvane_lib::lmPolar
