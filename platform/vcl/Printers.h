// The printer: one TPrinter object per print job, usable from any thread (each job paints on
// its own device). With an output file name the job is written as PDF.
#pragma once

#include <memory>
#include <string>

#include "platform/vcl/Classes.h"
#include "platform/vcl/graphics/Canvas.h"

class QPagedPaintDevice;
class QPainter;

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter : public TObject {
public:
    TPrinter();
    ~TPrinter() override;

    // EPrinter when a job is already running or the device cannot be opened.
    void BeginDoc();
    void EndDoc();
    void NewPage();
    // Ends the job and drops what was printed (the PDF file is removed).
    void Abort();
    bool Printing() const { return printing_; }
    bool Aborted() const { return aborted_; }
    int PageNumber() const { return page_; }
    // Bound to the job's device between BeginDoc and EndDoc.
    TCanvas* Canvas() { return canvas_.get(); }
    int PageWidth() const;
    int PageHeight() const;
    int Resolution() const { return dpi_; }
    void SetResolution(int dpi);
    TPrinterOrientation Orientation() const { return orientation_; }
    void SetOrientation(TPrinterOrientation o);
    std::string Title;
    int Copies = 1;
    // A PDF file instead of the system printer (tests, "print to file").
    std::string OutputFileName;
    // Printers known to the system (empty when there is none).
    TStrings* Printers();
    int PrinterIndex = -1;

private:
    std::unique_ptr<QPagedPaintDevice> device_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<TCanvas> canvas_;
    std::unique_ptr<TStringList> printers_;
    bool printing_ = false;
    bool aborted_ = false;
    int page_ = 0;
    int dpi_ = 300;
    TPrinterOrientation orientation_ = poPortrait;
};

// The calling thread's printer (one per thread, so worker jobs never share a device).
TPrinter* Printer();
