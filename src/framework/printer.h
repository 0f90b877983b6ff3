#pragma once
// The program's printer: a set-up dialog to choose it, and a print operation
// that drives a printout page by page under an abort dialog.
#include <QPrinter>
#include <memory>
#include <string>

class QPaintDevice;
class QPainter;
class QWidget;

class Printout {
public:
    explicit Printout(std::string title)
        : m_title(std::move(title))
    {
    }
    virtual ~Printout() = default;
    const std::string& title() const { return m_title; }

    // The device and its page size in device units. Called before the print
    // dialog (for the page count it offers) and again once the dialog has
    // ended, as the user may have chosen another printer or paper there.
    virtual void setPrintParams(QPaintDevice& device, QSize pageSize) = 0;
    // The pages the print dialog offers, from 1.
    virtual int pageCount() const = 0;
    // Whether page `page` (from 1) exists.
    virtual bool hasPage(int page) const = 0;
    virtual void printPage(int page, QPainter& painter) = 0;

private:
    std::string m_title;
};

class Printer {
public:
    Printer();
    // The printer set-up dialog; true when the user chose Ok.
    bool setup(QWidget* parent);
    // The print dialog, then the pages with the abort dialog "Printing" up.
    // False when cancelled, aborted or failed; failures are reported here.
    bool print(QWidget* parent, Printout& printout);
    QPrinter& device() { return *m_printer; }

    // Prints to a PDF file without the print dialog (tests, and printing to
    // a file the caller chose).
    void setOutputFile(const std::string& path);

private:
    void reportCannotStart(QWidget* parent) const;

    std::unique_ptr<QPrinter> m_printer;
    bool m_toFileWithoutDialog = false;
};

// The program's one printer, made by the main frame; null while there is
// none. The frame clears it before the printer goes.
Printer* programPrinter();
void setProgramPrinter(Printer* printer);
