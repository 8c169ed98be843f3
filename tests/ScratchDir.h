// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// Makes the current directory a fresh, empty one for the lifetime of the object: plan files live in the
// current directory, and no test may see another's files or leave any behind.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Stops the whole test program when a fixture cannot set itself up: a QVERIFY there would only return from
// the fixture's constructor, and the test would run on, possibly in the wrong directory.
inline void RequireForFixture(bool ok, const QString &what)
{
    if (!ok)
        qFatal("test fixture: %s", qPrintable(what));
}

class TScratchDir {
public:
    TScratchDir() : previous_(QDir::currentPath())
    {
        RequireForFixture(dir_.isValid(), "no scratch directory: " + dir_.errorString());
        RequireForFixture(QDir::setCurrent(dir_.path()), "cannot enter " + dir_.path());
    }
    ~TScratchDir() { QDir::setCurrent(previous_); }
    TScratchDir(const TScratchDir &) = delete;
    TScratchDir &operator=(const TScratchDir &) = delete;

    QString Path() const { return dir_.path(); }

    // Every entry of the directory, hidden ones included, sorted.
    QStringList Entries() const
    {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    static QByteArray Read(const QString &name)
    {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll();
    }

    static void Write(const QString &name, const QByteArray &bytes)
    {
        QFile f(name);
        RequireForFixture(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
                          "cannot write " + name + ": " + f.errorString());
    }

private:
    QString previous_;
    QTemporaryDir dir_;
};
