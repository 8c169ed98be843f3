// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// Steady typing into one day's draft: a key every 100 ms for 10 s (faster than most people type, so that the
// pause never comes), through the writer at its own pace and a draft store in a scratch folder, then the
// keys stop and the last change is left to the writer's timer.
//
// Usage: draft-writes   prints "<draft writes> <seconds from the last key to the last write>". Exits 1 when
// the draft does not hold every key typed, or anything was written into the plans folder.

#include "DraftStore.h"
#include "DraftWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir plans, home;
    if (!plans.isValid() || !home.isValid())
        return 1;
    TDraftStore store(plans.path(), home.path() + QStringLiteral("/drafts"));
    TDraftWriter writer(store);
    const QDate day(2003, 4, 4);

    QString text;
    QElapsedTimer sinceLastKey;
    qint64 lastWriteAfterKeys = -1;
    QObject::connect(&writer, &TDraftWriter::Stored, [&] {
        if (sinceLastKey.isValid())
            lastWriteAfterKeys = sinceLastKey.elapsed();
    });
    QTimer keys;
    keys.setInterval(100);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        text += QChar(static_cast<char16_t>(u'あ' + text.size() % 80));
        writer.Changed(day, [&text] { return text; });
    });
    QTimer::singleShot(10000, [&] {
        keys.stop();
        sinceLastKey.start();
    });
    // Long past the writer's interval after the last key.
    QTimer::singleShot(14000, &application, &QCoreApplication::quit);
    keys.start();
    application.exec();

    const bool kept = store.Load(day) == text && !writer.Pending();
    const bool plansUntouched = QDir(plans.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (!kept || !plansUntouched) {
        std::fprintf(stderr, "draft-writes: %s\n",
                     kept ? "something was written into the plans folder" : "the draft does not hold what was typed");
        return 1;
    }
    std::printf("%d %.3f\n", writer.WriteCount(), static_cast<double>(lastWriteAfterKeys) / 1000);
    return 0;
}
