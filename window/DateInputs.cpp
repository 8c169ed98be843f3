// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "DateInputs.h"

#include "Controls.h"
#include "Dialogs.h"
#include "PlanFiles.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Reads and fills the year text, the month choice of "01" to "12" and the two-digit day text, and
// turns them into a plan file's name or a date. Start has to run before Fill, CheckedName and Day,
// because their month index points into the items Start adds. CheckedName turns down missing input
// with the message and focus its TInputCheck gives. Day takes a date only when the date names the
// same file that the raw texts name, so texts that parse to a valid date but name another file
// give no day.
QString TwoDigits(int n)
{
    // Pads to at least two digits but never cuts: 7 gives "07" and 12 stays "12".
    return QString::number(n).rightJustified(2, u'0');
}

// The only form of day text from which View can name a file: two bytes, not "00".
bool IsDayText(const QByteArray &day)
{
    return day.size() == 2 && day != "00";
}

} // namespace

TDateInputs::TDateInputs(QLineEdit *year, QComboBox *month, QLineEdit *day) : year_(year), month_(month), day_(day)
{}

void TDateInputs::Start(QDate today)
{
    for (int month = 1; month <= 12; ++month)
        month_->addItem(TwoDigits(month));
    // With index -1 no month is chosen, so CheckedName refuses with noMonth and Day gives an
    // invalid date until the user picks one.
    month_->setCurrentIndex(-1);
    year_->setText(QString::number(today.year()));
}

void TDateInputs::Fill(QDate date)
{
    year_->setText(QString::number(date.year()));
    // The items run "01" to "12" in order, so January is item 0.
    month_->setCurrentIndex(date.month() - 1);
    day_->setText(TwoDigits(date.day()));
}

void TDateInputs::OnChanged(const std::function<void()> &changed)
{
    // Each input is the context of its own connection, which ends when that input is destroyed.
    // Every call adds a further connection.
    QObject::connect(year_, &QLineEdit::textChanged, year_, changed);
    QObject::connect(month_, &QComboBox::currentIndexChanged, month_, changed);
    QObject::connect(day_, &QLineEdit::textChanged, day_, changed);
}

std::optional<QByteArray> TDateInputs::CheckedName(const TInputCheck &check) const
{
    const int month = month_->currentIndex();
    if (month < 0) {
        ui::ShowMessage(check.noMonth);
        if (check.focusMonth)
            month_->setFocus();
        return std::nullopt;
    }
    const QByteArray day = ui::TextOf(day_);
    // DeleteCheck has no badDay, so for it any day text goes on to InputFileName.
    if (check.badDay && !IsDayText(day)) {
        ui::ShowMessage(check.badDay);
        day_->setFocus();
        return std::nullopt;
    }
    return InputFileName(ui::TextOf(year_), ui::ItemText(month_, month), day);
}

QDate TDateInputs::Day() const
{
    const int month = month_->currentIndex();
    const QByteArray year = ui::TextOf(year_);
    const QByteArray day = ui::TextOf(day_);
    // Text that is not a number reads as 0, and no month reads as 0, so either gives an invalid
    // date. For example, "2025", February and "30" give 30 February, which is invalid.
    const QDate date(year.toInt(), month + 1, day.toInt());
    // ItemText runs only after month >= 0 has passed.
    if (month >= 0 && date.isValid() && PlanFileName(date) == InputFileName(year, ui::ItemText(month_, month), day))
        return date;
    return {};
}
