#pragma once

#include "ui_Unit1.h"

#include "PlanFiles.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QWidget>

#include <optional>

class TTrayIcon;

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
    // today is the first day of the week strip; the program passes the local date.
    explicit TForm1(QDate today = QDate::currentDate(), QWidget *parent = nullptr);
    ~TForm1() override;

    TTrayIcon *TrayIcon1;
    const QDate StartDate; // the strip's first day
    QByteArray FileName;   // the plan file a View found empty, to be written by the next Save; else empty

    void ButtonViewClick();
    void OnRefreshClicked();
    void ButtonDelClick();
    void SGToDoSelectCell(int column, int row);
    void OnQuitClick();

    // The strip column (1 to 7) whose day's plan is the file name, if any.
    std::optional<int> StripColumnOfFile(const QByteArray &name) const;

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetUpLook();
    void FollowTheme();
    void SetUpTrayIcon();
    void BuildStrip();
    void LabelStripDay(int column, QDate day);
    void MarkCalendarHolidays();
    void ConnectHandlers();

    TLoadResult ShowPlan(const QByteArray &name);
    void RefreshStripMark(const QByteArray &name);

    bool lookReady_ = false; // the controls exist and have their fonts: the theme can be followed
    bool themeFollowed_ = false; // the colours of a theme were set before
    QColor holidayColour_;   // Sundays' and holidays' numbers and labels, readable under the theme
};
