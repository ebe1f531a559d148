#include "engine/physics/TriggerOverlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <algorithm>
#include <cmath>
#include <limits>

namespace iw {
namespace {

// Separating axes of two oriented boxes; touching faces do not count as overlapping.
bool boxesOverlap(const btBoxShape& a, const btTransform& ta, const btBoxShape& b, const btTransform& tb) {
    const btVector3 ea = a.getHalfExtentsWithMargin();
    const btVector3 eb = b.getHalfExtentsWithMargin();
    const btMatrix3x3& A = ta.getBasis();
    const btMatrix3x3& B = tb.getBasis();
    // B's axes and the centre offset in A's frame.
    float r[3][3], abs[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = A.getColumn(i).dot(B.getColumn(j));
            // The epsilon keeps near-parallel edges from making a zero cross axis decide.
            abs[i][j] = std::fabs(r[i][j]) + 1e-6f;
        }
    const btVector3 d = tb.getOrigin() - ta.getOrigin();
    const float t[3] = {A.getColumn(0).dot(d), A.getColumn(1).dot(d), A.getColumn(2).dot(d)};
    for (int i = 0; i < 3; ++i) {
        const float rb = eb[0] * abs[i][0] + eb[1] * abs[i][1] + eb[2] * abs[i][2];
        if (std::fabs(t[i]) >= ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * abs[0][j] + ea[1] * abs[1][j] + ea[2] * abs[2][j];
        const float dist = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(dist) >= ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = ea[i1] * abs[i2][j] + ea[i2] * abs[i1][j];
            const float rb = eb[j1] * abs[i][j2] + eb[j2] * abs[i][j1];
            const float dist = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(dist) >= ra + rb) return false;
        }
    }
    return true;
}

const btBoxShape* asBox(const btConvexShape& s) {
    return s.getShapeType() == BOX_SHAPE_PROXYTYPE ? static_cast<const btBoxShape*>(&s) : nullptr;
}

// A sphere or a capsule as Bullet sees it: a point or a segment grown by a radius (its margin).
struct Segment {
    btVector3 a, b;
    float radius;
};

bool asSegment(const btConvexShape& s, const btTransform& t, Segment& out) {
    if (s.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        out = {t.getOrigin(), t.getOrigin(), s.getMarginNonVirtual()};
        return true;
    }
    if (s.getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return false;
    const auto& c = static_cast<const btCapsuleShape&>(s);
    btVector3 tip(0, 0, 0);
    tip[c.getUpAxis()] = c.getHalfHeight();
    out = {t * tip, t * -tip, s.getMarginNonVirtual()};
    return true;
}

// Squared distance between two segments (either may be a point).
float segmentDistance2(const Segment& p, const Segment& q) {
    const btVector3 d1 = p.b - p.a, d2 = q.b - q.a, r = p.a - q.a;
    const float a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    constexpr float kTiny = 1e-12f;
    float s = 0, t = 0;
    if (a <= kTiny && e <= kTiny) return r.length2();
    if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = d1.dot(r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = d1.dot(d2), denom = a * e - b * b;
            s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return ((p.a + d1 * s) - (q.a + d2 * t)).length2();
}

// Squared distance from a segment to a box centred at the origin with half extents h, the
// segment given in the box's frame. Along the segment it is a convex piecewise quadratic whose
// pieces meet where the segment crosses a face plane; each piece's minimum is closed-form.
float segmentBoxDistance2(const btVector3& a, const btVector3& d, const btVector3& h) {
    float cuts[8];
    int n = 0;
    cuts[n++] = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) continue;
        for (float side : {-h[i], h[i]}) {
            const float t = (side - a[i]) / d[i];
            if (!(t > 0.0f && t < 1.0f)) continue;
            // Insertion into the sorted cuts: at most six.
            int j = n++;
            for (; cuts[j - 1] > t; --j) cuts[j] = cuts[j - 1];
            cuts[j] = t;
        }
    }
    cuts[n++] = 1.0f;
    float best = std::numeric_limits<float>::max();
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = cuts[k], t1 = cuts[k + 1];
        const float mid = 0.5f * (t0 + t1);
        // On this piece each axis is below, inside or above its slab: f(t) = A t^2 + B t + C.
        float A = 0, B = 0, C = 0;
        for (int i = 0; i < 3; ++i) {
            const float x = a[i] + d[i] * mid;
            if (x > h[i] || x < -h[i]) {
                const float o = a[i] - (x > h[i] ? h[i] : -h[i]);
                A += d[i] * d[i];
                B += 2.0f * d[i] * o;
                C += o * o;
            }
        }
        float t = A > 1e-12f ? std::clamp(-B / (2.0f * A), t0, t1) : (B > 0 ? t0 : t1);
        best = std::min(best, std::max(0.0f, (A * t + B) * t + C));
        if (best == 0.0f) break;
    }
    return best;
}

} // namespace

bool convexShapesOverlap(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
    if (const btBoxShape* ba = asBox(a))
        if (const btBoxShape* bb = asBox(b)) return boxesOverlap(*ba, ta, *bb, tb);
    Segment sa, sb;
    const bool segA = asSegment(a, ta, sa), segB = asSegment(b, tb, sb);
    if (segA && segB) {
        const float reach = sa.radius + sb.radius;
        return segmentDistance2(sa, sb) < reach * reach;
    }
    const btBoxShape* box = asBox(segA ? b : a);
    if ((segA || segB) && box) {
        // Bullet's sphere-box and convex-convex tests both see the box as its core plus margin.
        const Segment& seg = segA ? sa : sb;
        const btTransform& bt = segA ? tb : ta;
        const btVector3 core = box->getHalfExtentsWithoutMargin().absolute();
        const float reach = seg.radius + box->getMarginNonVirtual();
        const btVector3 from = bt.invXform(seg.a);
        return segmentBoxDistance2(from, bt.invXform(seg.b) - from, core) < reach * reach;
    }
    const float reach = a.getMarginNonVirtual() + b.getMarginNonVirtual();
    // The distance between the cores, margins left out: cores that meet need no penetration depth.
    btGjkEpaSolver2::sResults res;
    btVector3 guess = tb.getOrigin() - ta.getOrigin();
    if (guess.fuzzyZero()) guess.setValue(1, 0, 0);
    if (!btGjkEpaSolver2::Distance(&a, ta, &b, tb, guess, res)) return true;
    return res.distance < reach;
}

bool triggerTestable(const btCollisionShape& shape) {
    if (shape.isConvex()) return true;
    if (!shape.isCompound()) return false;
    const auto& c = static_cast<const btCompoundShape&>(shape);
    if (c.getNumChildShapes() > kMaxTriggerChildren) return false;
    for (int i = 0; i < c.getNumChildShapes(); ++i)
        if (!c.getChildShape(i)->isConvex()) return false;
    return true;
}

uint64_t overlappingChildren(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b, const btTransform& tb) {
    if (b.isCompound()) return overlappingChildren(b, tb, a, ta);
    const auto& other = static_cast<const btConvexShape&>(b);
    if (!a.isCompound()) return convexShapesOverlap(static_cast<const btConvexShape&>(a), ta, other, tb) ? 1u : 0u;
    const auto& c = static_cast<const btCompoundShape&>(a);
    btVector3 lo, hi;
    other.getAabb(tb, lo, hi);
    uint64_t mask = 0;
    for (int i = 0; i < c.getNumChildShapes(); ++i) {
        const btTransform child = ta * c.getChildTransform(i);
        const auto& shape = *static_cast<const btConvexShape*>(c.getChildShape(i));
        btVector3 clo, chi;
        shape.getAabb(child, clo, chi);
        if (!TestAabbAgainstAabb2(lo, hi, clo, chi)) continue;
        if (convexShapesOverlap(shape, child, other, tb)) mask |= uint64_t{1} << i;
    }
    return mask;
}

} // namespace iw
