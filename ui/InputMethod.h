// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

#include <QObject>
#include <QPointer>

namespace ui {

// Whether an input method is composing text anywhere in the application: from a non-empty preedit until the
// commit or cancel that ends it, or until the composing widget loses the focus. Keys that act on the
// window wait while it composes, as the text being composed is the user's.
class TComposeWatch : public QObject {
    Q_OBJECT

public:
    explicit TComposeWatch(QObject *parent = nullptr);
    bool Composing() const { return !composer_.isNull(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QObject> composer_;
};

} // namespace ui
