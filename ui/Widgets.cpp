#include "Widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>

void TButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // A held key would repeat the command, such as a Delete, without the user meaning it again.
    if (!event->isAutoRepeat())
        click();
    event->accept();
}

QValidator::State TAsciiDigits::validate(QString &input, int & /*pos*/) const
{
    for (QChar &c : input) {
        if (c >= u'０' && c <= u'９')
            c = QChar(u'0' + (c.unicode() - u'０'));
    }
    return Acceptable;
}

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setValidator(new TAsciiDigits(this));
}

TStringGrid::TStringGrid(QWidget *parent) : QTableWidget(parent)
{
    setTabKeyNavigation(false);
}

void TStringGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex cell = indexAt(event->position().toPoint());
    QTableWidget::mousePressEvent(event);
    // Reported once the view is done with the press: the handler may show a modal message.
    if (cell.isValid() && event->button() == Qt::LeftButton)
        emit SelectCell(cell.column(), cell.row() + 1);
}

// Each press of a double click is a press of its own and has picked already; Qt's view would otherwise
// press again where the first press did not land on the same cell.
void TStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex before = currentIndex();
    QTableWidget::keyPressEvent(event);
    const QModelIndex after = currentIndex();
    if (after.isValid() && after != before)
        emit SelectCell(after.column(), after.row() + 1);
}
