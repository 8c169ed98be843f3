#pragma once

#include "ui_Unit1.h"

#include "PlanFiles.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class TTrayIcon;
struct TChangedElsewhere;

// The planner's window: the controls of Unit1.ui (public, under their designer names), the week strip,
// and one handler per command.
//
// The form's own names (TForm1, Unit1, the controls such as Button5, RichEdit1 and SGToDo, the handlers
// such as ButtonViewClick and OnRefreshClicked, StartDate and FileName) are deliberate and fixed, as are the
// storage names the handlers call (PlanFileName, LoadPlanLines ...): leave them as they are, even where
// they differ from the naming used everywhere else.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    // The strip starts on the clock's today and moves on with it; the program passes the local date.
    explicit TForm1(std::function<QDate()> clock = QDate::currentDate, QWidget *parent = nullptr);
    // A strip that stays on one day.
    explicit TForm1(QDate today, QWidget *parent = nullptr);
    ~TForm1() override;

    TTrayIcon *TrayIcon1;
    QDate StartDate;     // the strip's first day: today, as the clock last told it
    QByteArray FileName; // the plan file a View found empty, to be written by the next Save; else empty

    void ButtonViewClick();
    void OnRefreshClicked();
    void ButtonDelClick();
    void SGToDoSelectCell(int column, int row);
    void OnQuitClick();

    // Opens a day as a pick on the strip does: the three inputs take its date and the editor its plan
    // (or stays empty, with the same message); nothing is written. Every way into a day goes through here.
    void OpenDay(QDate date);

    // The strip column (1 to 7) whose day's plan is the file name, if any.
    std::optional<int> StripColumnOfFile(const QByteArray &name) const;

    // When the clock has moved to another day, the strip moves there: its days, marks and watches, and the
    // calendar's today. The inputs and the editor stay as the user has them. Cheap when nothing changed.
    void FollowTheDate();
    // Asks the clock and the folder again: the strip's days, and each day's mark from its file as it is now.
    void RecheckStrip();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetUpLook();
    void FollowTheme();
    void SetUpTrayIcon();
    // What the first frame does not need, done once right after it.
    void AfterFirstFrame();
    void BuildStrip();
    void LabelStripDays();
    void LabelStripDay(int column, QDate day);
    void MarkCalendarHolidays();
    void FollowTheFolder();
    void ConnectHandlers();

    void ShowStripDays();
    void ShowStripMarks();
    void WatchStripFiles();

    TLoadResult ShowPlan(const QByteArray &name);
    void ShowConflictCopies(const QByteArray &name);
    void RefreshStripMark(const QByteArray &name);

    bool KeepsChangeMadeElsewhere(const QByteArray &name, const TChangedElsewhere &question);

    bool lookReady_ = false;     // the controls exist and have their fonts: the theme can be followed
    bool themeFollowed_ = false; // the colours of a theme were set before
    bool firstPainted_ = false;  // the first paint has come, and AfterFirstFrame is on its way
    QColor holidayColour_;       // Sundays' and holidays' numbers and labels, readable under the theme

    std::function<QDate()> clock_;
    // The plan file this window last read or wrote, and a hash of the bytes it saw there (empty: it saw the
    // file absent). A Save or Delete there checks that nobody changed it since.
    struct TSeenPlan {
        QByteArray name;
        QByteArray hash;
    };
    std::optional<TSeenPlan> seen_;

    // Another program (a sync tool, an editor) may change the plans at any time: the folder and the strip
    // days' files are watched, and the strip is checked again once their notifications have settled, at
    // every activation and every minute (a network share notifies nothing).
    QFileSystemWatcher *watcher_ = nullptr;
    QTimer *settle_ = nullptr;
};
