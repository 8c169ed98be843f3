// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Style.h"

#include "Widgets.h"

#include <QHeaderView>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QProxyStyle>

#include <algorithm>
#include <array>
#include <chrono>
#include <future>

namespace ui {

QPixmap ReadPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

namespace {

// Whether the icon theme has the month arrows, "go-previous" and "go-next".
using TThemeArrows = std::array<bool, 2>;
constexpr std::array ThemeArrowNames{"go-previous", "go-next"};

TThemeArrows LookUpThemeArrows()
{
    return {!QIcon::fromTheme(QLatin1String(ThemeArrowNames[0])).isNull(),
            !QIcon::fromTheme(QLatin1String(ThemeArrowNames[1])).isNull()};
}

// One of the calendar's month arrows. The icon theme's, where it has one: whether it has is known only once
// the theme's index has been read (hicolor's alone names some 1,300 folders), several milliseconds of every
// start, so the answer may still be on its way, and is waited for when the arrow is first drawn. Else Qt's
// own arrow, in the sizes Qt ships, each read when a size is drawn that needs it (as an icon made of files,
// all three would be decoded at once, the 128-pixel one for large scale factors alone). A size is drawn from
// the smallest file at least as large, else the largest, as Qt picks among an icon's files.
class TArrowEngine : public QIconEngine {
public:
    TArrowEngine(std::shared_future<TThemeArrows> themeArrows, int which)
        : themeArrows_(std::move(themeArrows)), which_(which)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        Icon(rect.size() * ratio).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon(size).pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon(size).actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        if (FromTheme())
            return Icon({}).availableSizes(mode, state);
        QList<QSize> sizes;
        for (const int side : QtSizes)
            sizes.append(QSize(side, side));
        return sizes;
    }
    bool isNull() override { return false; } // an arrow either way
    QString key() const override { return QStringLiteral("TArrowEngine"); }
    QIconEngine *clone() const override { return new TArrowEngine(*this); }
    void virtual_hook(int id, void *data) override
    {
        if (id != ScaledPixmapHook) {
            QIconEngine::virtual_hook(id, data);
            return;
        }
        auto &request = *static_cast<ScaledPixmapArgument *>(data);
        request.pixmap =
            Icon(request.size).pixmap(request.size / request.scale, request.scale, request.mode, request.state);
    }

private:
    static constexpr std::array QtSizes{16, 32, 128};

    bool FromTheme() const { return themeArrows_.get()[which_]; }

    // The icon that draws the size: the theme's, or Qt's with the file for that size read.
    const QIcon &Icon(const QSize &size)
    {
        if (FromTheme()) {
            if (icon_.isNull())
                icon_ = QIcon::fromTheme(QLatin1String(ThemeArrowNames[which_]));
            return icon_;
        }
        const int wanted = qMax(size.width(), size.height());
        const auto fit = std::find_if(QtSizes.begin(), QtSizes.end(), [wanted](int side) { return side >= wanted; });
        const int side = fit == QtSizes.end() ? QtSizes.back() : *fit;
        if (!read_.contains(side)) {
            read_.append(side);
            icon_.addPixmap(ReadPng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                        .arg(QLatin1String(which_ == 0 ? "left" : "right"))
                                        .arg(side)));
        }
        return icon_;
    }

    std::shared_future<TThemeArrows> themeArrows_;
    int which_;
    QIcon icon_;
    QList<int> read_;
};

class TStyle : public QProxyStyle {
public:
    TStyle()
    {
        // The icon loader reads the desktop's settings (GTK's, on GNOME) when first used: here, on this thread.
        // After that, until the window is first drawn, nothing but the arrows' look-up reads the icon theme.
        QIcon::themeName();
    }
    ~TStyle() override
    {
        if (startArrows_.valid())
            startArrows_.wait(); // the theme's tables outlive the look-up
    }

    // Day labels such as "水 12/31" need the whole width of the strip's columns. A style sheet could take the
    // margin away too, but it brings the whole style sheet engine into every start.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_HeaderMargin && qobject_cast<const QHeaderView *>(widget)
            && qobject_cast<const TStringGrid *>(widget->parentWidget()))
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption *option, const QWidget *widget) const override
    {
        if (pixmap == SP_ArrowLeft || pixmap == SP_ArrowRight)
            return QIcon(new TArrowEngine(ThemeArrows(), pixmap == SP_ArrowLeft ? 0 : 1));
        if (startArrows_.valid())
            startArrows_.wait(); // the theme's tables are not to be read from two threads at once
        return QProxyStyle::standardIcon(pixmap, option, widget);
    }

private:
    // The theme is first looked into when the first arrow is made, as the month calendar is built: not when
    // the style is, where the look-up took the processor from the start's talks with the display and the bus.
    // The start's answer while it is on its way; once it is in, the theme is asked again each time, so that
    // arrows made later follow an icon theme changed meanwhile.
    std::shared_future<TThemeArrows> ThemeArrows() const
    {
        if (!startArrows_.valid())
            startArrows_ = std::async(std::launch::async, LookUpThemeArrows).share();
        if (startArrows_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return startArrows_;
        std::promise<TThemeArrows> now;
        now.set_value(LookUpThemeArrows());
        return now.get_future().share();
    }

    mutable std::shared_future<TThemeArrows> startArrows_;
};

} // namespace

QStyle *NewStyle()
{
    return new TStyle;
}

} // namespace ui
