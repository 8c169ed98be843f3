// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The three date inputs, a year, a month chosen from "01" to "12" and a two-digit day, as the commands read
// them: the plan file they name once a command's checks pass, or the day they name.

#include <QByteArray>
#include <QDate>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;

// How a command checks the date inputs before it names a file. The day is checked only where badDay is set;
// a refused day always takes the focus to the day input.
struct TInputCheck {
    const char *noMonth; // the message when no month is chosen
    bool focusMonth;     // whether that refusal takes the focus to the month choice
    const char *badDay;  // the message when the day text cannot name a file; nullptr: not checked
};
// View, Save and Delete check the inputs each in their own way, side by side here.
constexpr TInputCheck ViewCheck{"月を選択してください", true, "入力した日が間違っています"};
constexpr TInputCheck SaveCheck{"月を入力してください", false, "入力した日が間違っています"};
constexpr TInputCheck DeleteCheck{"月が選択されていません", true, nullptr};

class TDateInputs {
public:
    TDateInputs(QLineEdit *year, QComboBox *month, QLineEdit *day);

    // The months to choose from, none chosen, and the year of today.
    void Start(QDate today);
    // The year, the month and the two-digit day of the date.
    void Fill(QDate date);

    // The plan file's name the inputs give, or nullopt after telling the user why they give none.
    std::optional<QByteArray> CheckedName(const TInputCheck &check) const;
    // The day whose plan file the inputs name as they stand, or an invalid date when they name none.
    QDate Day() const;
    // Runs changed whenever any input changes, key by key, by the user or the program.
    void OnChanged(const std::function<void()> &changed);

private:
    QLineEdit *year_;
    QComboBox *month_;
    QLineEdit *day_;
};
