// Printers of the geometry values, with enough digits to tell nearby floats apart.
#include "GeometryMatchers.h"

#include <iomanip>

namespace engine {
namespace {
// Sets the stream to 9 significant digits for its lifetime and puts the old precision back when
// destroyed, so later output on the stream is unaffected; 9 digits tell any two floats apart, e.g.
// 0.1f prints as 0.100000001 instead of the default 0.1.
struct Digits {
    explicit Digits(std::ostream* os) : os_(os), old_(os->precision(9)) {}
    ~Digits() { os_->precision(old_); }
    std::ostream* os_;
    std::streamsize old_;
};
}  // namespace

void PrintTo(const CCPoint& p, std::ostream* os) {
    // Made before any output, so every component is printed at the raised precision.
    Digits d(os);
    *os << "(" << p.x << ", " << p.y << ")";
}

void PrintTo(const CCSize& s, std::ostream* os) {
    Digits d(os);
    *os << "[" << s.width << " x " << s.height << "]";
}

void PrintTo(const CCRect& r, std::ostream* os) {
    Digits d(os);
    *os << "{origin (" << r.origin.x << ", " << r.origin.y << "), size [" << r.size.width << " x " << r.size.height
        << "]}";
}

void PrintTo(const CCAffineTransform& t, std::ostream* os) {
    Digits d(os);
    *os << "[a " << t.a << ", b " << t.b << ", c " << t.c << ", d " << t.d << ", tx " << t.tx << ", ty " << t.ty << "]";
}

}  // namespace engine
