// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "MonthPrint.h"

#include "MonthPage.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <exception>

void PlannerPrintMonth(QWidget *parent, const QDate *month, const ui::TPrintHost *host)
{
    const QString title = QStringLiteral("%1年%2月").arg(month->year()).arg(month->month());
    auto *printer = new QPrinter(QPrinter::HighResolution);
#ifdef Q_OS_WIN
    // Without a printer Qt's printer writes PDF, for which Windows' print dialog does not open at all.
    if (printer->outputFormat() != QPrinter::NativeFormat) {
        delete printer;
        host->showMessage(QStringLiteral("印刷できません: プリンターがありません"));
        return;
    }
#endif
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setDocName(title);
    auto *dialog = new QPrintDialog(printer, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    // The plans are read once the user has chosen the printer: as they are when the page is printed.
    QObject::connect(dialog, &QDialog::accepted, dialog, [printer, first = *month, host = *host]() noexcept {
        try {
            const planexport::TMonthPlans plans = planexport::ReadMonth(host.folder, first);
            if (!plans.read.Complete()) {
                host.showMessage(planexport::FailureText(planexport::ReadFailure(plans.read, host.folder), {}));
                return;
            }
            QPainter painter;
            if (!painter.begin(printer)) {
                host.showMessage(QStringLiteral("印刷できません"));
                return;
            }
            // The painter's origin is the printable area's corner.
            const QRect printable = printer->pageLayout().paintRectPixels(printer->resolution());
            planexport::DrawMonthPage(painter, QRectF(0, 0, printable.width(), printable.height()), plans);
        } catch (const std::exception &error) {
            host.showMessage(QString::fromLocal8Bit(error.what()));
        }
    });
    dialog->open();
}
