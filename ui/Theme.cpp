// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Theme.h"

#include <algorithm>

namespace ui {

namespace {

// x to the power 2.4, as x² times the fifth root of x², the root by Newton's method from above, where it
// falls to the root in a few steps. Ours rather than std::pow: the window's colours are worked out before
// its first frame, and pow's tables alone page 240 kB of libm in.
double Power2_4(double x)
{
    const double square = x * x;
    if (square <= 0)
        return 0;
    double root = std::max(1.0, square); // at or above the root
    for (int step = 0; step < 100; ++step) {
        const double fourth = root * root * root * root;
        const double next = root - (fourth * root - square) / (5 * fourth);
        if (next >= root)
            break;
        root = next;
    }
    return square * root;
}

double Channel(float value)
{
    return value <= 0.03928f ? value / 12.92 : Power2_4((value + 0.055) / 1.055);
}

double Luminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) + 0.0722 * Channel(rgb.blueF());
}

double WorstContrast(const QColor &colour, const QList<QColor> &backgrounds)
{
    double worst = 21;
    for (const QColor &background : backgrounds)
        worst = std::min(worst, ContrastRatio(colour, background));
    return worst;
}

QColor Mix(const QColor &from, const QColor &to, double t)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    auto blend = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(blend(a.redF(), b.redF()), blend(a.greenF(), b.greenF()), blend(a.blueF(), b.blueF()));
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(const QColor &wanted, const QList<QColor> &backgrounds)
{
    if (WorstContrast(wanted, backgrounds) >= MinimumContrast)
        return wanted;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor towards = WorstContrast(black, backgrounds) >= WorstContrast(white, backgrounds) ? black : white;
    // Fine steps, so that the colour moves no further than it must.
    for (int step = 1; step < 64; ++step) {
        const QColor mixed = Mix(wanted, towards, step / 64.0);
        if (WorstContrast(mixed, backgrounds) >= MinimumContrast)
            return mixed;
    }
    return towards;
}

} // namespace ui
