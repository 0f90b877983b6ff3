#include "framework/printer.h"

#include <QPainter>
#include <QPrintDialog>

#include "framework/focus_return.h"
#include "framework/message_box.h"
#include "framework/text_codec.h"

Printer::Printer()
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
}

bool Printer::setup(QWidget* parent)
{
    FocusReturn focusBack;
    QPrintDialog dialog(m_printer.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}

void Printer::setOutputFile(const std::string& path)
{
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(QString::fromStdString(path));
    m_toFileWithoutDialog = true;
}

bool Printer::print(QWidget* parent, Printout& printout)
{
    m_printer->setDocName(displayText(printout.title()));
    int first = 1, last = printout.pageCount();
    if (!m_toFileWithoutDialog) {
        FocusReturn focusBack;
        QPrintDialog dialog(m_printer.get(), parent);
        dialog.setMinMax(1, last > 0 ? last : 1);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (m_printer->printRange() == QPrinter::PageRange) {
            first = m_printer->fromPage();
            last = m_printer->toPage();
        }
    }
    QPainter painter;
    if (!painter.begin(m_printer.get())) {
        messageBox(parent, "Unable to start printing", "Print", MB::Ok | MB::IconExclamation);
        return false;
    }
    printout.setPrintParams(painter, m_printer->pageRect(QPrinter::DevicePixel).size().toSize());
    bool firstPage = true;
    for (int page = first; page <= last && printout.hasPage(page); ++page) {
        if (!firstPage)
            m_printer->newPage();
        firstPage = false;
        printout.printPage(page, painter);
    }
    return painter.end();
}
