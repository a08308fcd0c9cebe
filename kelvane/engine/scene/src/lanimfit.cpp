// Fitting key-frame tracks with Catmull-Rom segments: each of translation, rotation and scale gets
// the fewest segments that stay within the tolerance, by recursive least squares.
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lanimtrack.h"
#include "lanimtrack_internal.h"

#include <cmath>

namespace Kelvane_lib {

namespace {

// A small f64 matrix stored column by column, for the least-squares solve only.
class lmMatrixD {
public:
    // The zero fill is relied on: Inverse sets only the diagonal of its identity matrix and
    // returns a fresh matrix as its zero result.
    lmMatrixD(int rows, int cols) : m_iRows(rows), m_iCols(cols)
    {
        m_values.AddDefault(rows * cols);
        for (double& v : m_values)
            v = 0.0;
    }
    // With 4 rows, element (1, 2) is value 1 + 2 * 4 = 9.
    double& At(int i, int j) { return m_values[i + j * m_iRows]; }
    double At(int i, int j) const { return m_values[i + j * m_iRows]; }
    int Rows() const { return m_iRows; }
    int Cols() const { return m_iCols; }

    lmMatrixD Transposed() const
    {
        lmMatrixD out(m_iCols, m_iRows);
        for (int i = 0; i < m_iRows; ++i)
            for (int j = 0; j < m_iCols; ++j)
                out.At(j, i) = At(i, j);
        return out;
    }
    // Needs as many columns in a as b has rows; this is not checked.
    static lmMatrixD Product(const lmMatrixD& a, const lmMatrixD& b)
    {
        lmMatrixD out(a.m_iRows, b.m_iCols);
        for (int i = 0; i < a.m_iRows; ++i)
            for (int j = 0; j < b.m_iCols; ++j) {
                double sum = 0.0;
                for (int k = 0; k < a.m_iCols; ++k)
                    sum += a.At(i, k) * b.At(k, j);
                out.At(i, j) = sum;
            }
        return out;
    }
    // Gauss-Jordan with partial pivoting. A determinant below 1e-12 in size gives the zero matrix.
    lmMatrixD Inverse(double& det) const
    {
        const int n = m_iRows;
        // The matrix must be square. Every row step done on a is repeated on inv, so when a has
        // become the identity, inv holds the inverse.
        lmMatrixD a = *this, inv(n, n);
        for (int i = 0; i < n; ++i)
            inv.At(i, i) = 1.0;
        det = 1.0;
        for (int k = 0; k < n && det != 0.0; ++k) {
            int pivot = k;
            for (int i = k + 1; i < n; ++i) {
                if (std::fabs(a.At(i, k)) > std::fabs(a.At(pivot, k)))
                    pivot = i;
            }
            // Written as a negated comparison so that a pivot that is not a number is also treated
            // as singular.
            if (!(std::fabs(a.At(pivot, k)) > 0.0)) {
                det = 0.0;
                break;
            }
            if (pivot != k) {
                a.SwapRows(pivot, k);
                inv.SwapRows(pivot, k);
                det = -det;
            }
            // Kept before the row is scaled, since scaling turns this element into 1 and the
            // determinant still needs the old value.
            const double p = a.At(k, k);
            a.ScaleRow(k, 1.0 / p);
            inv.ScaleRow(k, 1.0 / p);
            det *= p;
            for (int i = k + 1; i < n; ++i) {
                // Read before the subtraction, which makes this element zero.
                const double f = a.At(i, k);
                a.SubRow(i, k, f);
                inv.SubRow(i, k, f);
            }
        }
        if (det != 0.0) {
            // The first pass left ones on the diagonal and zeros below it; this one clears what is
            // above, starting from the last column.
            for (int k = n - 1; k > 0; --k)
                for (int i = 0; i < k; ++i) {
                    const double f = a.At(i, k);
                    a.SubRow(i, k, f);
                    inv.SubRow(i, k, f);
                }
        }
        // The negated form also sends a determinant that is not a number to the zero result.
        if (!(std::fabs(det) >= 1e-12))
            return lmMatrixD(n, n);
        return inv;
    }

private:
    void SwapRows(int r, int s)
    {
        for (int j = 0; j < m_iCols; ++j) {
            const double t = At(r, j);
            At(r, j) = At(s, j);
            At(s, j) = t;
        }
    }
    void ScaleRow(int r, double f)
    {
        for (int j = 0; j < m_iCols; ++j)
            At(r, j) *= f;
    }
    // row r -= f x row s
    void SubRow(int r, int s, double f)
    {
        for (int j = 0; j < m_iCols; ++j)
            At(r, j) -= f * At(s, j);
    }

    int m_iRows;
    int m_iCols;
    lArray<double> m_values;
};

// Samples of one signal, N floats each, sample 0 at time 0 and the last at the duration.
template <int N>
class SignalFit {
public:
    SignalFit(const float* samples, int count, float tolerance, lArray<lAnimSpline<N>>& out)
        : m_pSamples(samples), m_iLast(count - 1), m_fTolerance(tolerance), m_out(out)
    {
    }

    // Fits one segment to samples a to b over the times c to d, keeps it if it is close enough,
    // and otherwise splits and fits both parts. b must lie beyond a, since the interval count A is
    // a divisor. FitSignal starts with at least 3 intervals and the splits below never leave fewer
    // than 2.
    void Range(int a, int b, float c, float d)
    {
        const int A = b - a;
        int lo = a, hi = b;
        double start = 0.0, end = 1.0;
        if (A < 3) {
            // Four samples at least, so the window is widened to three intervals.
            const int e = (3 - A) / 2;
            // For A = 2 the shift e is 0 and the window first grows to the right. With a = 4, b =
            // 6 and 6 as the last sample, 4 to 7 overshoots and is moved back to 3 to 6. At least
            // four samples in all guarantee that a window fits.
            lo = a - e;
            hi = a + 3 - e;
            if (lo < 0) {
                hi -= lo;
                lo = 0;
            }
            if (hi > m_iLast) {
                lo += m_iLast - hi;
                hi = m_iLast;
            }
            // Borrowed samples get parameters outside 0 to 1, so that 0 and 1 still fall on a and
            // b. In the example above, start is -0.5 and end is 1.
            start = double(lo - a) / A;
            end = double(hi - a) / A;
        }

        lAnimSpline<N> segment;
        segment.m_fT0 = c;
        segment.m_fT1 = d;
        Solve(lo, hi, start, end, segment);

        float largest = 0.0f;
        int h = -1;
        float u = 0.0f;
        const float du = 1.0f / float(A);
        for (int f = a; f <= b; ++f, u += du) {
            float value[N];
            segment.EvaluateAt(u, value);
            float error = 0.0f;
            for (int k = 0; k < N; ++k) {
                const float diff = value[k] - m_pSamples[f * N + k];
                error += diff * diff;
            }
            if (error > largest) {
                largest = error;
                h = f;
            }
        }

        // Both sides are squared, which saves the root; the error is the distance over all N
        // components together. Ranges of 3 intervals or fewer are kept whatever their error,
        // because four control values already have only four samples to meet.
        if (m_fTolerance * m_fTolerance < largest && A > 3) {
            const int mid = (a + b) / 2;
            // Splits at the worst sample unless it lies in the outer sixth of the range, where the
            // middle is used. For 0 to 12, a worst sample at 1 gives 6, while one at 2 is kept
            // here and then raised to 3 below.
            int split = (h < a + A / 6 || h > b - A / 6) ? mid : h;
            if (A > 5) {
                // Leaves each part 3 intervals, enough for a window of its own. With A = 6 both
                // limits meet in the middle.
                if (split < a + 3)
                    split = a + 3;
                if (split > b - 3)
                    split = b - 3;
            } else {
                // 4 intervals become 2 and 2, and 5 become 2 and 3, so these parts need the
                // widened window.
                split = mid;
            }
            // Samples are evenly spaced, so time divides in the same proportion: a split at 4 of
            // 10 intervals between 0 and 2 gives 0.8.
            const float T = c + (float(split - a) / float(A)) * (d - c);
            // The left part goes first, which keeps the segments in order of time. Both parts
            // include the split sample but are fitted separately, so their values there need not
            // be equal.
            Range(a, split, c, T);
            Range(split, b, T, d);
            return;
        }
        m_out.Append(segment);
    }

private:
    // Least squares over the window's samples at evenly spaced parameters from start to end.
    void Solve(int lo, int hi, double start, double end, lAnimSpline<N>& segment) const
    {
        const int count = hi - lo + 1;
        lmMatrixD X(count, 4);
        const double du = (end - start) / double(count - 1);
        double u = start;
        for (int j = 0; j < count; ++j, u += du) {
            double w[4];
            animtrack::BasisWeights(u, w);
            for (int i = 0; i < 4; ++i)
                X.At(j, i) = w[i];
        }
        // Solves the normal equations, P = inverse(Xt X) Xt s. X depends only on the parameters,
        // so a single 4 x 4 inverse serves all N components. If Inverse reports a singular matrix,
        // the control values all become 0.
        const lmMatrixD Xt = X.Transposed();
        double det = 0.0;
        const lmMatrixD inverse = lmMatrixD::Product(Xt, X).Inverse(det);
        for (int k = 0; k < N; ++k) {
            lmMatrixD s(count, 1);
            for (int j = 0; j < count; ++j)
                s.At(j, 0) = m_pSamples[(lo + j) * N + k];
            const lmMatrixD P = lmMatrixD::Product(inverse, lmMatrixD::Product(Xt, s));
            for (int i = 0; i < 4; ++i)
                segment.m_p[k][i] = float(P.At(i, 0));
        }
    }

    const float* m_pSamples;
    int m_iLast;
    float m_fTolerance;
    lArray<lAnimSpline<N>>& m_out;
};

// Fewer than four samples cannot hold a window: one segment that stays at the first sample.
template <int N>
void FitSignal(const float* samples, int count, float duration, float tolerance, lArray<lAnimSpline<N>>& out)
{
    // Cleared first, so without samples the result is an empty list.
    out.Reset();
    if (count <= 0)
        return;
    if (count < 4) {
        lAnimSpline<N> segment;
        segment.m_fT0 = 0.0f;
        segment.m_fT1 = duration;
        for (int k = 0; k < N; ++k)
            for (int i = 0; i < 4; ++i)
                segment.m_p[k][i] = samples[k];
        out.Append(segment);
        return;
    }
    SignalFit<N>(samples, count, tolerance, out).Range(0, count - 1, 0.0f, duration);
}

// The segment arrays hold the derived segment types, which add nothing to the layout.
template <class Segment, int N>
lArray<Segment> ToSegments(const lArray<lAnimSpline<N>>& fitted)
{
    lArray<Segment> out;
    for (const lAnimSpline<N>& s : fitted) {
        Segment segment;
        // Assigns through the base type because the fitted value is only a base object.
        static_cast<lAnimSpline<N>&>(segment) = s;
        out.Append(segment);
    }
    return out;
}

// A vector has no fourth component; the 0 fills the array in FitSamples and is never copied out
// with N = 3.
float FourthComponent(const lmVector3&) { return 0.0f; }
float FourthComponent(const lmQuaternion& q) { return q.w; }

// The samples' first N components side by side, fitted and handed back as segments.
template <class Segment, int N, class Sample>
lArray<Segment> FitSamples(const lArray<Sample>& samples, float duration, float tolerance)
{
    lArray<float> flat;
    for (const Sample& sample : samples) {
        const float components[4] = {sample.x, sample.y, sample.z, FourthComponent(sample)};
        for (int k = 0; k < N; ++k)
            flat.Append(components[k]);
    }
    lArray<lAnimSpline<N>> fitted;
    FitSignal<N>(flat.Data(), samples.Size(), duration, tolerance, fitted);
    return ToSegments<Segment>(fitted);
}

} // namespace

lArray<lVector3Spline> lSplineAnimation::FitVector3(const lArray<lmVector3>& samples, float duration, float tolerance)
{
    return FitSamples<lVector3Spline, 3>(samples, duration, tolerance);
}

// The four components are fitted as plain numbers and are not normalised here, so the tolerance is
// a distance between component values, not an angle.
lArray<lQuatSpline> lSplineAnimation::FitQuat(const lArray<lmQuaternion>& samples, float duration, float tolerance)
{
    return FitSamples<lQuatSpline, 4>(samples, duration, tolerance);
}

void lSplineAnimation::Fit(const lSimpleAnimation& source, float rate, float tolerance)
{
    // Emptied before the early return, so a source that cannot be sampled leaves no segments from
    // an earlier fit.
    m_translation.Reset();
    m_rotation.Reset();
    m_scale.Reset();
    const float duration = source.GetDuration();
    const int m = animtrack::SampleIntervals(duration, rate);
    if (m < 0)
        return;

    lArray<lmVector3> translations, scales;
    lArray<lmQuaternion> rotations;
    // With no interval to step over, the one sample is the start.
    const float step = m > 0 ? duration / float(m) : 0.0f;
    float t = 0.0f;
    // m intervals give m + 1 samples, both ends included: a duration of 2 with m = 60 means 61
    // samples, 1/30 apart.
    for (int i = 0; i <= m; ++i, t += step) {
        lmMatrix4 M;
        source.SampleMatrix(t, M);
        lmAffineParts parts;
        animtrack::Decompose(M, parts);
        translations.Append(lmVector3(parts.t.x, parts.t.y, parts.t.z));
        rotations.Append(parts.q);
        // The factor f has no track of its own, so it is multiplied into the scales; otherwise it
        // would be lost.
        scales.Append(lmVector3(parts.k.x * parts.f, parts.k.y * parts.f, parts.k.z * parts.f));
    }
    m_translation = FitVector3(translations, duration, tolerance);
    m_scale = FitVector3(scales, duration, tolerance);
    m_rotation = FitQuat(rotations, duration, tolerance);

    // A segment is two times and four floats per component: (2 + 3 * 4) * 4 = 56 bytes for vectors
    // and (2 + 4 * 4) * 4 = 72 for rotations.
    const uint32_t sizeT = 56u * uint32_t(m_translation.Size());
    const uint32_t sizeR = 72u * uint32_t(m_rotation.Size());
    const uint32_t sizeS = 56u * uint32_t(m_scale.Size());
    const uint32_t original = source.GetDataSize();
    lPrintf("%d translation splines, %d rotation splines, %d scale splines\n", m_translation.Size(), m_rotation.Size(),
            m_scale.Size());
    lPrintf("%d bytes in translation, %d bytes in rotation, %d bytes in scale - total %d bytes - originally %d bytes "
            "(%.2f%%)\n",
            int(sizeT), int(sizeR), int(sizeS), int(GetDataSize()), int(original),
            original ? 100.0 * double(GetDataSize()) / double(original) : 0.0);
}

} // namespace Kelvane_lib
