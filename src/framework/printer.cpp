/*
 * Holds one QPrinter and drives a Printout through it, page by page. print measures the printout
 * before the print dialog and again after it, then opens a painter and loops over the pages,
 * looking at an abort flag between them. Both dialogs work on the same QPrinter, so what the user
 * sets in one is still in force for the next print.
 */
#include "framework/printer.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrintDialog>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/busy_dialog.h"
#include "framework/focus_return.h"
#include "framework/mdi_frame.h"
#include "framework/message_box.h"
#include "framework/text_codec.h"

namespace {

Printer* g_programPrinter = nullptr;

// Why a file cannot be written, asked of the file system itself: the PDF
// engine only says that it failed. A file this probe made is removed again.
std::string whyNotWritable(const std::string& path)
{
    struct stat before { };
    const bool existed = ::stat(path.c_str(), &before) == 0;
    // Without O_TRUNC an existing file keeps its content; O_CREAT makes the probe cover a missing
    // file and its directory too.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    if (!existed)
        ::unlink(path.c_str());
    // The file system had no objection, so only this general reason is left.
    return "the printer could not use it";
}

} // namespace

Printer* programPrinter()
{
    return g_programPrinter;
}

void setProgramPrinter(Printer* printer)
{
    g_programPrinter = printer;
}

Printer::Printer()
    : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // The printouts place their own margins, measured from the paper's edge.
    m_printer->setFullPage(true);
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

void Printer::reportCannotStart(QWidget* parent) const
{
    // The output file name is empty when printing to a real printer; then the printer's name is
    // given, if there is one.
    const std::string file = bytesFromDisplay(m_printer->outputFileName());
    std::string text = "Unable to start printing";
    if (!file.empty())
        text = "Unable to print to \"" + file + "\": " + whyNotWritable(file);
    else if (!m_printer->printerName().isEmpty())
        text += " on " + bytesFromDisplay(m_printer->printerName());
    messageBox(parent, text, "Print", MB::Ok | MB::IconExclamation);
}

bool Printer::print(QWidget* parent, Printout& printout)
{
    m_printer->setDocName(displayText(printout.title()));
    // Asked anew at each call, because the dialog may change the paper or resolution in between.
    const auto pageSize = [this] { return m_printer->pageRect(QPrinter::DevicePixel).size().toSize(); };
    printout.setPrintParams(*m_printer, pageSize());
    int first = 1, last = printout.pageCount();
    if (!m_toFileWithoutDialog) {
        FocusReturn focusBack;
        QPrintDialog dialog(m_printer.get(), parent);
        // A printout that counts no pages still gets the range 1 to 1.
        dialog.setMinMax(1, last > 0 ? last : 1);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        printout.setPrintParams(*m_printer, pageSize());
        last = printout.pageCount();
        if (m_printer->printRange() == QPrinter::PageRange) {
            first = m_printer->fromPage();
            last = m_printer->toPage();
        }
    }
    QPainter painter;
    if (!painter.begin(m_printer.get())) {
        reportCannotStart(parent);
        return false;
    }
    // The abort dialog: the pages are drawn one at a time with the events
    // run between them, so its Cancel button is seen.
    bool aborted = false;
    // Null when there is no parent or its top-level window is not an MdiFrame.
    auto* frame = parent ? dynamic_cast<MdiFrame*>(parent->window()) : nullptr;
    BusyDialog abortDialog(frame, "busyabort_dlg", "Printing", [&aborted] { aborted = true; });
    bool firstPage = true, pageFailed = false;
    for (int page = first; page <= last && printout.hasPage(page); ++page) {
        abortDialog.setText("Printing \"" + printout.title() + "\" page " + std::to_string(page));
        // Running the events lets Cancel set the flag, so it is tested right after, before another
        // page is begun.
        QCoreApplication::processEvents();
        if (aborted)
            break;
        // begin has already opened the first sheet, so newPage comes only between pages: for pages
        // 3 to 5 it runs before 4 and before 5.
        if (!firstPage && !m_printer->newPage()) {
            pageFailed = true;
            break;
        }
        firstPage = false;
        printout.printPage(page, painter);
    }
    if (aborted) {
        m_printer->abort();
        painter.end();
        return false;
    }
    // end stands first in the condition so that it runs even when a page has failed.
    if (!painter.end() || pageFailed) {
        messageBox(parent, "Error printing \"" + printout.title() + "\"", "Print", MB::Ok | MB::IconExclamation);
        return false;
    }
    return true;
}
