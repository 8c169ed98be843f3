// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
// The notice as the desktop's Notifications service receives it, on a bus of the test's own with a server
// the test plays: what is sent (the name, the icon, the day, the plan with or without markup, the actions),
// what a click or 開く asks for, and a bus without a server.
#include "DesktopNotices.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using notify::TDesktopNotices;
using notify::TNotice;

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString AppId = QStringLiteral("io.github.dayplanner.DayPlanner");

// One Notify call as the server received it.
struct TCall {
    QString appName;
    uint replaces = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

} // namespace

// The server's side, as a desktop's notification daemon serves it.
class TNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList capabilities;
    QList<TCall> calls;
    uint nextId = 41;

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities() { return capabilities; }
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replaces, const QString &icon, const QString &summary,
                             const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        calls.append({appName, replaces, icon, summary, body, actions, hints, timeout});
        return replaces ? replaces : ++nextId;
    }
};

class TestDesktopNotices : public QObject {
    Q_OBJECT

private:
    std::optional<TPrivateBus> bus_;
    TNotificationServer server_;

    QDBusConnection Client() { return QDBusConnection::connectToBus(bus_->Address(), QStringLiteral("client")); }
    QDBusConnection ServerSide() { return QDBusConnection::connectToBus(bus_->Address(), QStringLiteral("server")); }

    void Emit(const QString &name, const QVariantList &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(Path, Service, name);
        signal.setArguments(arguments);
        QVERIFY(ServerSide().send(signal));
    }

    // Sends a notice and waits until the server has it.
    uint Send(TDesktopNotices &notices, const TNotice &notice)
    {
        QSignalSpy shown(&notices, &TDesktopNotices::Shown);
        const qsizetype before = server_.calls.size();
        notices.Send(notice);
        if (!QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000))
            qFatal("the notice never reached the server");
        if (server_.calls.size() != before + 1)
            qFatal("the server received %d calls", int(server_.calls.size() - before));
        return shown[0][0].toUInt();
    }

private slots:
    void init()
    {
        bus_.emplace();
        server_.calls.clear();
        QVERIFY(ServerSide().registerObject(Path, &server_, QDBusConnection::ExportScriptableSlots));
        QVERIFY(ServerSide().registerService(Service));
    }
    void cleanup()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        bus_.reset();
    }

    // The day in the summary, the plan in the body: escaped for a server that reads markup, as it is for one
    // that shows text; the application's name and icon, the desktop entry, the two actions.
    void whatTheServerReceives_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        const QString plan = u"<b>A & B</b>\n会議"_qs;
        QTest::newRow("text") << QStringList{u"actions"_qs, u"body"_qs} << plan;
        QTest::newRow("markup") << QStringList{u"actions"_qs, u"body"_qs, u"body-markup"_qs}
                                << u"&lt;b&gt;A &amp; B&lt;/b&gt;\n会議"_qs;
    }
    void whatTheServerReceives()
    {
        QFETCH(QStringList, capabilities);
        server_.capabilities = capabilities;
        TDesktopNotices notices(u"カレンダー"_qs, AppId, Client());
        Send(notices, {QDate(2003, 4, 29), u"平成15年4月29日 火曜日 みどりの日"_qs, u"<b>A & B</b>\n会議"_qs});
        const TCall &call = server_.calls.last();
        QCOMPARE(call.appName, u"カレンダー"_qs);
        QCOMPARE(call.replaces, 0u);
        QCOMPARE(call.icon, AppId);
        QCOMPARE(call.summary, u"平成15年4月29日 火曜日 みどりの日"_qs);
        QTEST(call.body, "body");
        QCOMPARE(call.actions, (QStringList{u"default"_qs, u"開く"_qs, u"open"_qs, u"開く"_qs}));
        QCOMPARE(call.hints.value(u"desktop-entry"_qs).toString(), AppId);
        QCOMPARE(call.timeout, -1);
    }

    // A click on the notice and its 開く ask for its day; another program's notice, and an action of ours
    // we do not offer, ask for nothing.
    void actionsOpenTheDay_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("opens");
        QTest::newRow("a click") << true << u"default"_qs << true;
        QTest::newRow("開く") << true << u"open"_qs << true;
        QTest::newRow("an action we never offered") << true << u"snooze"_qs << false;
        QTest::newRow("another program's notice") << false << u"default"_qs << false;
    }
    void actionsOpenTheDay()
    {
        QFETCH(bool, ours);
        QFETCH(QString, action);
        QFETCH(bool, opens);
        TDesktopNotices notices(u"カレンダー"_qs, AppId, Client());
        QSignalSpy opened(&notices, &TDesktopNotices::Opened);
        const uint id = Send(notices, {QDate(2026, 5, 12), u"day"_qs, u"plan"_qs});
        Emit(u"ActionInvoked"_qs, {ours ? id : id + 100, action});
        if (!opens) {
            QTest::qWait(500);
            QCOMPARE(opened.size(), 0);
            return;
        }
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toDate(), QDate(2026, 5, 12));
    }

    // The next day's notice takes the place of the one still shown; one the user closed is not replaced, and
    // its actions are forgotten.
    void aNoticeReplacesTheOneStillShown()
    {
        TDesktopNotices notices(u"カレンダー"_qs, AppId, Client());
        QSignalSpy opened(&notices, &TDesktopNotices::Opened);
        const uint first = Send(notices, {QDate(2026, 5, 12), u"day"_qs, u"plan"_qs});
        QCOMPARE(server_.calls.last().replaces, 0u);
        const uint second = Send(notices, {QDate(2026, 5, 13), u"day"_qs, u"plan"_qs});
        QCOMPARE(server_.calls.last().replaces, first);
        QCOMPARE(second, first);
        Emit(u"ActionInvoked"_qs, {second, u"default"_qs});
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].toDate(), QDate(2026, 5, 13));
        Emit(u"NotificationClosed"_qs, {second, 2u});
        Emit(u"ActionInvoked"_qs, {second, u"default"_qs});
        QTest::qWait(500);
        QCOMPARE(opened.size(), 1);
        Send(notices, {QDate(2026, 5, 14), u"day"_qs, u"plan"_qs});
        QCOMPARE(server_.calls.last().replaces, 0u);
    }

    // No server on the bus (and none to start): the notice is not told, and nothing else happens.
    void noServerOnTheBus()
    {
        QVERIFY(ServerSide().unregisterService(Service));
        TDesktopNotices notices(u"カレンダー"_qs, AppId, Client());
        QSignalSpy failed(&notices, &TDesktopNotices::Failed);
        QSignalSpy shown(&notices, &TDesktopNotices::Shown);
        notices.Send({QDate(2026, 5, 12), u"day"_qs, u"plan"_qs});
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 30000);
        QCOMPARE(shown.size(), 0);
        QVERIFY(server_.calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotices)
#include "tst_desktopnotices.moc"
