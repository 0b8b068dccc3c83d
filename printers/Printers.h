// The printer: one object for the run that keeps the current printer and its
// settings from job to job, draws through its canvas in device pixels of the
// printable area, and allows one open job at a time.
#pragma once

#include <QDeadlineTimer>
#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rtl/SysUtils.h"

class QPainter;
class QPrinter;
class TPrinter;

class EPrinter : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EPrinter"; }
};

enum TPrinterOrientation { poPortrait, poLandscape };

namespace printers {
// number * numerator / denominator in 64 bits, rounded to the nearest whole
// number with halves away from zero; -1 for a zero denominator.
int MulDiv(int number, int numerator, int denominator);
}  // namespace printers

// The canvas font. The height is in device pixels: negative selects the font
// by its character height (the em, without internal leading), positive by the
// whole cell (ascent + descent). The size in points is kept through the
// resolution: height = -MulDiv(size, PixelsPerInch, 72).
class TPrinterFont {
public:
    const std::string& Name() const { return name_; }
    void SetName(std::string name);
    int Height() const { return height_; }
    void SetHeight(int height);
    int Size() const;
    void SetSize(int points);
    int PixelsPerInch() const { return pixelsPerInch_; }
    // Changes the resolution and keeps the point size.
    void SetPixelsPerInch(int dpi);

    // The Qt font that draws it on a device (the mapping of Height above),
    // made once per change of the font.
    const QFont& ToQFont() const;
    // Counts the changes, so that what is made from the font knows when to
    // make it again.
    std::uint64_t Revision() const { return revision_; }

private:
    void Changed();

    std::string name_ = "Sans Serif";
    int pixelsPerInch_ = 96;
    int height_ = -11;  // 8 points at 96 dpi
    std::uint64_t revision_ = 0;
    mutable std::optional<QFont> qfont_;
};

// One drawing call as the printer carried it out; tests follow the layout
// through these instead of reading pixels.
struct TPrintCall {
    enum Kind { BeginDoc, NewPage, EndDoc, TextOut } kind;
    int x = 0;
    int y = 0;
    std::string text;
    int fontHeight = 0;
};

class TPrinterCanvas {
public:
    explicit TPrinterCanvas(TPrinter* printer) : printer_(printer) {}

    TPrinterFont& Font() { return font_; }
    // Width and cell height in device pixels of a text in the current font.
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    // One line, the top-left of its character cell at (x, y), over an opaque
    // white box as wide as the text, from the top of the glyphs (below the
    // cell's internal leading) to the bottom of the cell; cut by the edge of
    // the printable area.
    void TextOut(int x, int y, const std::string& text);

private:
    friend class TPrinter;
    // What drawing in the current font needs, measured once per job and per
    // change of the font rather than for every text.
    struct Face {
        QFontMetrics metrics;
        int ascent = 0;
        int cell = 0;     // ascent + descent
        int leading = 0;  // the cell's internal leading, above the glyphs
    };
    const Face& CurrentFace() const;
    // A new job draws on a new painter and device: everything is made again.
    void JobBegan();

    TPrinter* printer_;
    TPrinterFont font_;
    mutable std::optional<Face> face_;
    mutable std::uint64_t faceRevision_ = 0;
    std::optional<std::uint64_t> painterFont_;  // the revision of the font the painter holds
};

class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    // While a job is open the windows go on repainting every few tens of
    // milliseconds, between texts and pages. What the user does meanwhile
    // is held back and dropped, so it does nothing then or after the job: it
    // was aimed at a window that changed under it. Only a modal box that
    // comes up meanwhile takes input.
    void BeginDoc();   // "Printing in progress" while a job is open
    void NewPage();
    void EndDoc();
    bool Printing() const { return printing_; }
    int PageNumber() const { return pageNumber_; }

    TPrinterOrientation Orientation();
    int PageHeight();  // printable area, device pixels
    TPrinterCanvas* Canvas() { return &canvas_; }

    // The current printer's device, chosen first when none is: the system's
    // default printer, or "There is no default printer currently selected".
    QPrinter& Device();
    // A device of its own with the current printer and its settings, for a
    // dialog to change without touching the current one.
    std::unique_ptr<QPrinter> CopyOfDevice();
    // Makes the device current for every later job; "Printing in progress"
    // while a job is open.
    void SetDevice(std::unique_ptr<QPrinter> device);

    // Automation: every later job goes to this PDF file at the given
    // resolution (dots per inch, 0 keeps the device's) instead of a printer.
    void PrintToFile(const QString& pdfPath, int dpi = 0);
    // Reports every drawing call of a job (nullptr stops it).
    void SetTrace(std::function<void(const TPrintCall&)> trace) { trace_ = std::move(trace); }

private:
    friend class TPrinterCanvas;
    void CheckPrinting() const;
    void Trace(const TPrintCall& call) const;
    QPainter* Painter() const { return painter_.get(); }
    // Lets the windows repaint once the time for it has come.
    void LetWindowsRepaint();

    std::unique_ptr<QPrinter> device_;
    std::unique_ptr<QPainter> painter_;
    bool chosen_ = false;
    bool printing_ = false;
    int pageNumber_ = 0;
    TPrinterCanvas canvas_{this};
    std::function<void(const TPrintCall&)> trace_;
    std::optional<TPrinterOrientation> jobOrientation_;
    std::optional<int> jobPageHeight_;
    QDeadlineTimer nextRepaint_{QDeadlineTimer::Forever};
    std::unique_ptr<QObject> inputDrop_;  // while a job is open
};

// The printer object of the run, made on first use.
TPrinter* Printer();
// Puts another printer object in place and returns the old one (tests start
// each case on a fresh object).
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer);
