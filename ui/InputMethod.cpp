// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "InputMethod.h"

#include <QCoreApplication>
#include <QInputMethodEvent>

namespace ui {

TComposeWatch::TComposeWatch(QObject *parent) : QObject(parent)
{
    // Filtering the application object lets the watch see every object's events first, so
    // composing in any widget is noticed.
    QCoreApplication::instance()->installEventFilter(this);
}

bool TComposeWatch::eventFilter(QObject *watched, QEvent *event)
{
    // An empty preedit is the commit or cancel that ends composing; QPointer also clears composer_
    // if the composing object is destroyed.
    if (event->type() == QEvent::InputMethod)
        composer_ = static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty() ? nullptr : watched;
    else if (event->type() == QEvent::FocusOut && watched == composer_)
        composer_ = nullptr;
    return QObject::eventFilter(watched, event);
}

} // namespace ui
