// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Fonts.h"

#include <algorithm>

#ifdef PLANNER_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace ui {

namespace {

// Whether a font of the family is installed under that name: fontconfig's list of fonts, which, unlike its
// match, applies no aliases (that "ＭＳ Ｐゴシック" may stand for IPAPGothic is its configuration's answer).
bool Installed(const QString &family)
{
#ifdef PLANNER_FONTCONFIG
    const QByteArray name = family.toUtf8();
    FcPattern *pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, name.constData(), nullptr);
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    const bool installed = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return installed;
#else
    Q_UNUSED(family);
    return true;
#endif
}

} // namespace

std::future<void> StartReadingFontConfiguration()
{
#ifdef PLANNER_FONTCONFIG
    // fontconfig reads its configuration once per process, for whichever thread asks first; Qt's font
    // database then finds it read.
    return std::async(std::launch::async, [] { FcInit(); });
#else
    std::promise<void> nothingToRead;
    nothingToRead.set_value();
    return nothingToRead.get_future();
#endif
}

QStringList InstalledFrom(const QStringList &families)
{
    const auto first = std::find_if(families.begin(), families.end(), Installed);
    return first == families.end() ? families : QStringList(first, families.end());
}

QFont JapaneseFont(const QStringList &families, int pixelSize)
{
    QFont font;
    font.setFamilies(InstalledFrom(families + QStringList{"IPAPGothic", "IPAGothic", "Noto Sans CJK JP"}));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace ui
