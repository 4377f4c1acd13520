/*
 * Runs a print job by binding the canvas to a QPainter that paints on either a PDF writer or a
 * QPrinter. Settings such as Title, Copies and the orientation are read in BeginDoc, so they must
 * be set before it. The job then goes through NewPage as needed and finishes with EndDoc or Abort.
 */
#include "platform/vcl/Printers.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdio>

TPrinter::TPrinter() : canvas_(std::make_unique<TCanvas>()) {}
TPrinter::~TPrinter() {
    if (printing_)
        EndDoc();
}

void TPrinter::BeginDoc() {
    if (printing_)
        throw EPrinter("Printing in progress");
    aborted_ = false;
    std::unique_ptr<QPagedPaintDevice> dev;
    if (!OutputFileName.empty()) {
        auto pdf = std::make_unique<QPdfWriter>(QString::fromStdString(OutputFileName));
        pdf->setResolution(dpi_);
        pdf->setTitle(QString::fromStdString(Title));
        pdf->setCreator("Folioport");
        // A file has no unprintable border: the page is the whole sheet.
        pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
        dev = std::move(pdf);
    } else {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setDocName(QString::fromStdString(Title));
        p->setCopyCount(Copies);
        // An index outside the list, such as the initial -1, names no printer and leaves QPrinter
        // on its default.
        if (PrinterIndex >= 0 && PrinterIndex < Printers()->Count())
            p->setPrinterName(QString::fromStdString((*Printers())[PrinterIndex]));
        dev = std::move(p);
    }
    dev->setPageSize(QPageSize(QPageSize::A4));
    dev->setPageOrientation(orientation_ == poLandscape ? QPageLayout::Landscape
                                                        : QPageLayout::Portrait);
    // Device and painter stay local until begin() succeeds, so a failure throws with no job marked
    // as running.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(dev.get()))
        throw EPrinter("Printer is not currently printing: the device cannot be opened");
    device_ = std::move(dev);
    painter_ = std::move(painter);
    canvas_->BindPainter(painter_.get());
    printing_ = true;
    page_ = 1;
}

void TPrinter::EndDoc() {
    if (!printing_)
        throw EPrinter("Printer is not currently printing");
    // The order matters: the canvas lets go of the painter first, and the painter must end before
    // its device is destroyed.
    canvas_->Unbind();
    painter_->end();
    painter_.reset();
    device_.reset();
    printing_ = false;
}

void TPrinter::NewPage() {
    if (!printing_)
        throw EPrinter("Printer is not currently printing");
    canvas_->Unbind();
    device_->newPage();
    canvas_->BindPainter(painter_.get());
    ++page_;
}

void TPrinter::Abort() {
    if (!printing_)
        return;
    // EndDoc closes the output before the file is removed. OutputFileName is read again here, so
    // it must still hold the name BeginDoc used.
    EndDoc();
    aborted_ = true;
    if (!OutputFileName.empty())
        std::remove(OutputFileName.c_str());
}

int TPrinter::PageWidth() const {
    if (device_)
        return device_->width();
    // With no job open the size is worked out from A4: 210 mm / 25.4 * 300 dpi gives 2480 after
    // truncation. Landscape swaps the sides.
    QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    double w = orientation_ == poLandscape ? mm.height() : mm.width();
    return static_cast<int>(w / 25.4 * dpi_);
}
int TPrinter::PageHeight() const {
    if (device_)
        return device_->height();
    QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    double h = orientation_ == poLandscape ? mm.width() : mm.height();
    return static_cast<int>(h / 25.4 * dpi_);
}
void TPrinter::SetResolution(int dpi) {
    if (printing_)
        throw EPrinter("Cannot change the resolution while printing");
    dpi_ = std::max(dpi, 72);
}
void TPrinter::SetOrientation(TPrinterOrientation o) {
    if (printing_)
        throw EPrinter("Cannot change the orientation while printing");
    orientation_ = o;
}
TStrings* TPrinter::Printers() {
    // The names are queried once per object; printers installed later do not show up in it.
    if (!printers_) {
        printers_ = std::make_unique<TStringList>();
        for (const QString& n : QPrinterInfo::availablePrinterNames())
            printers_->Add(n.toStdString());
    }
    return printers_.get();
}

TPrinter* Printer() {
    // Built on the thread's first call and destroyed when the thread exits, which ends a job still
    // running. The pointer must not outlive the thread.
    thread_local TPrinter printer;
    return &printer;
}
