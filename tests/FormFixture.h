// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// A planner window on a chosen day, in a scratch directory, with its dialogs captured: driven by tests
// through its controls as a user would.

#include "Dialogs.h"
#include "EditorDrafts.h"
#include "ScratchDir.h"
#include "Startup.h"
#include "Unit1.h"

#include <QDir>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using TFiles = QMap<QString, QByteArray>;
using TDialogs = QList<ui::TShownDialog>;

class TFormFixture {
public:
    explicit TFormFixture(QDate today, const TFiles &files = {}) : TFormFixture([today] { return today; }, files) {}
    // A window whose clock the test moves on.
    explicit TFormFixture(std::function<QDate()> clock, const TFiles &files = {}) : clock_(std::move(clock))
    {
        UseScratchConfiguration();
        // Drafts go to the user's data folder: one of the test's own, so that no test sees another's.
        RequireForFixture(dataHome.isValid(), "no data folder");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        for (auto it = files.begin(); it != files.end(); ++it)
            TScratchDir::Write(it.key(), it.value());
        ui::SetDialogSink([this](const ui::TShownDialog &d) { dialogs.append(d); });
        Start();
    }
    ~TFormFixture()
    {
        form.reset();
        ui::SetDialogSink(nullptr);
        qunsetenv("XDG_DATA_HOME");
    }

    // The user's settings are never read or written by a test: the program's configuration folder is one
    // of its own, empty at the start, so every window starts with the defaults. Once per program, before
    // the settings are first read; a test that changes a setting puts it back.
    static void UseScratchConfiguration()
    {
        static QTemporaryDir config;
        static const bool set = [] {
            RequireForFixture(config.isValid(), "no scratch configuration folder");
#ifndef Q_OS_LINUX
            // Elsewhere the folder is not named by the environment: Qt's test folders keep the user's apart.
            QStandardPaths::setTestModeEnabled(true);
#endif
            return qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        }();
        Q_UNUSED(set);
    }

    // Ends the window as the program ends (終了, SIGTERM, a logout: what the editor holds is kept first) or as
    // kill -9 ends it (nothing more is written), and starts a new one in the same folders.
    void Restart(bool keep)
    {
        if (keep)
            form->Drafts().Keep();
        form.reset();
        Start();
    }

    TFormFixture(const TFormFixture &) = delete;
    TFormFixture &operator=(const TFormFixture &) = delete;

    void SetInputs(const QString &year, int monthIndex, const QString &day)
    {
        form->EditYear->setText(year);
        form->ComboMonth->setCurrentIndex(monthIndex);
        form->EditDate->setText(day);
    }

    void Click(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Clicks a cell of the strip's day row.
    void PickColumn(int column)
    {
        QTableWidget *grid = form->SGToDo;
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // The texts of the strip's mark row, columns 1 to 7, "." for an empty cell.
    QString Marks() const
    {
        QString row;
        for (int k = 1; k <= 7; ++k) {
            const QTableWidgetItem *item = form->SGToDo->item(0, k);
            row += (item && !item->text().isEmpty()) ? item->text() : QStringLiteral(".");
        }
        return row;
    }

    void Start()
    {
        form = std::make_unique<TForm1>(clock_);
        form->show();
        form->activateWindow();
        RequireForFixture(QTest::qWaitForWindowActive(form.get()), "the window did not become active");
    }

    // The message texts shown so far, and forgets them.
    QStringList TakeMessages()
    {
        QStringList texts;
        for (const ui::TShownDialog &d : dialogs)
            texts.append(d.text);
        dialogs.clear();
        return texts;
    }

    // Every file of the current directory with its bytes.
    static TFiles Files()
    {
        TFiles all;
        for (const QString &name : QDir().entryList(QDir::Files | QDir::Hidden | QDir::System))
            all.insert(name, TScratchDir::Read(name));
        return all;
    }

    QTemporaryDir dataHome;
    TScratchDir dir;
    std::function<QDate()> clock_;
    TDialogs dialogs;
    std::unique_ptr<TForm1> form;
};
