// math: the plotter's numerical helpers over plain arrays: the cubic spline
// with end-chord slopes (its second derivatives, its value, one interpolated
// value), its first derivative, the 1-5-10 smoothing kernel and the sort of
// points by increasing X. Arrays are 0-based pointers of n values; the
// routines keep nothing between calls.
#pragma once
#include <vector>

namespace vexmira::math {

// y2 = the second derivatives of the spline through (x, y) whose end slopes
// are the end chords' slopes. x must increase strictly (n >= 2); otherwise
// y2 is left as it was.
void derivee_seconde(const float* x, const float* y, int n, float* y2);
// y = the spline value at x (the end cubics extrapolate). When the
// bracketing interval is 1.0E-6 wide or less, y keeps what the caller put there.
void splint(const float* xa, const float* ya, int n, const float* y2a, float x, float& y);
// The spline built and evaluated once at xv.
void interpolation_cubic_spline(const float* x, const float* y, int n, float xv, float& yv);
// dy(i) = (s(x(i) + h/2) - s(x(i) - h/2)) / h, h = x(i+1) - x(i) (the last
// point keeps the h before it), s the spline of (x, y, y2) searched over the
// first n points; y2 may come from a longer table.
void derivee_premiere(const float* x, const float* y, int n, float* dy, const float* y2);
// niter passes of the 1-5-10-0-10-5-1 kernel (ends with the cut weights) in
// place; fewer than 6 points, or niter <= 0, change nothing.
void smoothing_proc(float* y, int n, int niter);

// The order of the exchange sort by increasing x: order[k] is the index
// (0-based) of the point that ends at position k. Without equal (or NaN)
// keys a sort of n log n gives it; with them the exchanges themselves run,
// so that equal keys end as the exchange sort leaves them.
std::vector<int> exchange_order(const float* x, int n);
// The exchange sort itself, O(n^2): the reference of exchange_order.
std::vector<int> literal_exchange_order(const float* x, int n);

// Sorts x by increasing value with y and every further array given (texts,
// integers or reals; a null pointer is skipped) carried along.
template <class... Carried>
void classement_par_ordre_croissant(float* x, float* y, int n, Carried*... carried) {
  if (n <= 1) return;
  const std::vector<int> order = exchange_order(x, n);
  auto apply = [&](auto* a) {
    if (a == nullptr) return;
    using T = std::remove_reference_t<decltype(*a)>;
    std::vector<T> copy(a, a + n);
    for (int k = 0; k < n; ++k) a[k] = copy[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
  };
  apply(x);
  apply(y);
  (apply(carried), ...);
}

}  // namespace vexmira::math
