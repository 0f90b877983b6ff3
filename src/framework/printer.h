#pragma once
// The program's printer: a set-up dialog to choose it, and a print operation
// that drives a printout page by page.
#include <QPrinter>
#include <memory>
#include <string>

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

    // Called once the device is ready; pageSize is in device units.
    virtual void setPrintParams(QPainter& painter, QSize pageSize) = 0;
    // The pages the print dialog offers, from 1.
    virtual int pageCount() const = 0;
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
    // The print dialog, then the pages. False when cancelled or failed.
    bool print(QWidget* parent, Printout& printout);
    QPrinter& device() { return *m_printer; }

    // Tests print to a PDF file without the print dialog.
    void setOutputFile(const std::string& path);

private:
    std::unique_ptr<QPrinter> m_printer;
    bool m_toFileWithoutDialog = false;
};
