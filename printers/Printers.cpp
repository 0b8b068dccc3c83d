// The printer: the current printer chosen and kept from job to job, the job
// and its pages, the canvas font and its text output in device pixels.
#include "printers/Printers.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace printers {
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t p = std::llabs(product);
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(denominator));
    // Adding half the divisor before the truncating division rounds to nearest. Working on
    // magnitudes sends halves away from zero: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives -3.
    const std::int64_t q = (p + d / 2) / d;
    return static_cast<int>(negative ? -q : q);
}
}  // namespace printers

// --- font ---

void TPrinterFont::Changed() {
    ++revision_;
    qfont_.reset();
}

void TPrinterFont::SetName(std::string name) {
    name_ = std::move(name);
    Changed();
}

void TPrinterFont::SetHeight(int height) {
    height_ = height;
    Changed();
}

int TPrinterFont::Size() const { return -printers::MulDiv(height_, 72, pixelsPerInch_); }

void TPrinterFont::SetSize(int points) { SetHeight(-printers::MulDiv(points, pixelsPerInch_, 72)); }

void TPrinterFont::SetPixelsPerInch(int dpi) {
    // The point size must be read before the resolution changes, since it is derived from both. A
    // 10-point font at 96 dpi has height -13; Size() gives 9.75, rounded to 10, and at 600 dpi the
    // height becomes -83.
    const int points = Size();
    // A resolution of zero or less falls back to 96, so Size() never divides by zero.
    pixelsPerInch_ = dpi > 0 ? dpi : 96;
    SetSize(points);
}

const QFont& TPrinterFont::ToQFont() const {
    if (qfont_) return *qfont_;
    QFont font(QString::fromStdString(name_));
    // Letters one by one, as a plain text-out draws them: no ligatures.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    font.setHintingPreference(QFont::PreferNoHinting);
    if (height_ < 0) {
        // The em square is the character height without internal leading.
        font.setPixelSize(-height_);
    } else if (height_ > 0) {
        // The whole cell: scale the em by the face's cell-to-em ratio.
        QFont probe = font;
        probe.setPixelSize(1000);
        const QFontMetricsF metrics(probe);
        const qreal cell = metrics.ascent() + metrics.descent();
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(height_ * 1000.0 / cell))));
    }
    return qfont_.emplace(font);
}

// --- canvas ---

const TPrinterCanvas::Face& TPrinterCanvas::CurrentFace() const {
    printer_->CheckPrinting();
    if (face_ && faceRevision_ == font_.Revision()) return *face_;
    const QFont& font = font_.ToQFont();
    Face face{QFontMetrics(font, printer_->device_.get())};
    face.ascent = face.metrics.ascent();
    face.cell = face.ascent + face.metrics.descent();
    face.leading = std::clamp(face.cell - font.pixelSize(), 0, face.cell);
    faceRevision_ = font_.Revision();
    return face_.emplace(std::move(face));
}

void TPrinterCanvas::JobBegan() {
    face_.reset();
    painterFont_.reset();
}

int TPrinterCanvas::TextWidth(const std::string& text) const {
    return CurrentFace().metrics.horizontalAdvance(QString::fromStdString(text));
}

int TPrinterCanvas::TextHeight(const std::string&) const { return CurrentFace().cell; }

void TPrinterCanvas::TextOut(int x, int y, const std::string& text) {
    const Face& face = CurrentFace();
    QPainter* painter = printer_->Painter();
    if (painterFont_ != font_.Revision()) {
        // The painter keeps its font and pen from page to page.
        painter->setFont(font_.ToQFont());
        painter->setPen(Qt::black);
        painterFont_ = font_.Revision();
    }
    const QString qtext = QString::fromStdString(text);
    // The box hides what lies beneath the text on its own line (a long value
    // of the column before). It starts at the top of the glyphs, below the
    // cell's internal leading: the next line starts less than a cell lower,
    // and a box from the cell's top would wipe the tails of the letters above.
    painter->fillRect(x, y + face.leading, face.metrics.horizontalAdvance(qtext), face.cell - face.leading, Qt::white);
    painter->drawText(x, y + face.ascent, qtext);
    if (printer_->trace_) printer_->Trace({TPrintCall::TextOut, x, y, text, font_.Height()});
    printer_->LetWindowsRepaint();
}

// --- printer ---

namespace {

// How often the windows repaint during a job: often enough that none looks
// hung, seldom enough that the repaints cost the job little.
constexpr int kRepaintEveryMs = 50;
// The longest a repaint, or the dropping of the held input, may take.
constexpr int kEventsAtMostMs = 20;

// What the user does with mouse, keys, touch, pen or a drop: none of it
// reaches the program while a job is open, unless a modal box is up.
class InputDrop : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return QApplication::activeModalWidget() == nullptr;
        default:
            return false;
        }
    }
};

}  // namespace

TPrinter::TPrinter() : device_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TPrinter::~TPrinter() {
    // The painter has to finish while its device still exists.
    if (painter_ && painter_->isActive()) painter_->end();
}

QPrinter& TPrinter::Device() {
    // The default printer is looked up once; after that the choice stands. PrintToFile sets the
    // same flag, so a later job does not switch back to the default printer.
    if (!chosen_) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) throw EPrinter("There is no default printer currently selected");
        device_->setOutputFormat(QPrinter::NativeFormat);
        device_->setPrinterName(info.printerName());
        chosen_ = true;
    }
    return *device_;
}

std::unique_ptr<QPrinter> TPrinter::CopyOfDevice() {
    const QPrinter& from = Device();
    auto copy = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The printer first: choosing one puts its own defaults in place.
    copy->setOutputFormat(from.outputFormat());
    if (from.outputFormat() == QPrinter::NativeFormat) copy->setPrinterName(from.printerName());
    else if (!from.outputFileName().isEmpty()) copy->setOutputFileName(from.outputFileName());
    copy->setPageLayout(from.pageLayout());
    copy->setResolution(from.resolution());
    copy->setFullPage(from.fullPage());
    copy->setCopyCount(from.copyCount());
    copy->setCollateCopies(from.collateCopies());
    copy->setColorMode(from.colorMode());
    copy->setDuplex(from.duplex());
    copy->setPageOrder(from.pageOrder());
    copy->setPaperSource(from.paperSource());
    copy->setPrintRange(from.printRange());
    copy->setFromTo(from.fromPage(), from.toPage());
    copy->setFontEmbeddingEnabled(from.fontEmbeddingEnabled());
    copy->setPdfVersion(from.pdfVersion());
    copy->setDocName(from.docName());
    copy->setCreator(from.creator());
    // The print system's own job options that an earlier dialog chose (pages
    // per sheet, priority, ...): kept in the engine under the print support's
    // key for them, which no public call reaches.
    constexpr auto kJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    if (from.outputFormat() == QPrinter::NativeFormat) {
        const QVariant options = from.printEngine()->property(kJobOptions);
        if (options.isValid()) copy->printEngine()->setProperty(kJobOptions, options);
    }
    return copy;
}

void TPrinter::SetDevice(std::unique_ptr<QPrinter> device) {
    if (printing_) throw EPrinter("Printing in progress");
    device_ = std::move(device);
    chosen_ = true;
}

void TPrinter::PrintToFile(const QString& pdfPath, int dpi) {
    device_->setOutputFormat(QPrinter::PdfFormat);
    device_->setOutputFileName(pdfPath);
    if (dpi > 0) device_->setResolution(dpi);
    chosen_ = true;
}

void TPrinter::CheckPrinting() const {
    if (!printing_) throw EPrinter("Printer is not currently printing");
}

void TPrinter::Trace(const TPrintCall& call) const {
    if (trace_) trace_(call);
}

void TPrinter::BeginDoc() {
    if (printing_) throw EPrinter("Printing in progress");
    QPrinter& device = Device();
    device.setDocName(QString());  // the job has no document name
    canvas_.Font().SetPixelsPerInch(device.logicalDpiY());
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&device)) throw EPrinter("Printer selected is not valid");
    painter->setBackgroundMode(Qt::TransparentMode);
    // Text is cut by the edge of the printable area, not by the paper's.
    painter->setClipRect(QRect(QPoint(0, 0), device.pageRect(QPrinter::DevicePixel).toRect().size()));
    painter_ = std::move(painter);
    canvas_.JobBegan();
    jobOrientation_.reset();
    jobPageHeight_.reset();
    printing_ = true;
    pageNumber_ = 1;
    if (auto* application = QCoreApplication::instance()) {
        inputDrop_ = std::make_unique<InputDrop>();
        application->installEventFilter(inputDrop_.get());
        nextRepaint_.setRemainingTime(kRepaintEveryMs, Qt::PreciseTimer);
    }
    Trace({TPrintCall::BeginDoc, 0, 0, {}, canvas_.Font().Height()});
}

void TPrinter::LetWindowsRepaint() {
    if (!nextRepaint_.hasExpired()) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kEventsAtMostMs);
    nextRepaint_.setRemainingTime(kRepaintEveryMs, Qt::PreciseTimer);
}

void TPrinter::NewPage() {
    CheckPrinting();
    device_->newPage();
    ++pageNumber_;
    Trace({TPrintCall::NewPage, 0, 0, {}, canvas_.Font().Height()});
    LetWindowsRepaint();
}

void TPrinter::EndDoc() {
    CheckPrinting();
    printing_ = false;
    nextRepaint_ = QDeadlineTimer(QDeadlineTimer::Forever);
    std::unique_ptr<QPainter> painter = std::move(painter_);
    painter->end();
    Trace({TPrintCall::EndDoc, 0, 0, {}, canvas_.Font().Height()});
    if (inputDrop_) {
        // What input the job held back reaches the filter now, which drops it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventsAtMostMs);
        inputDrop_.reset();
    }
}

// The device refuses a new page layout while a job is open, so within a job
// the answers are read once (they are asked for after every row).
TPrinterOrientation TPrinter::Orientation() {
    if (printing_ && jobOrientation_) return *jobOrientation_;
    QPrinter& device = Device();
    if (!device.isValid()) throw EPrinter("Operation not supported on selected printer");
    const TPrinterOrientation orientation =
        device.pageLayout().orientation() == QPageLayout::Portrait ? poPortrait : poLandscape;
    if (printing_) jobOrientation_ = orientation;
    return orientation;
}

int TPrinter::PageHeight() {
    if (printing_ && jobPageHeight_) return *jobPageHeight_;
    const int height = Device().pageRect(QPrinter::DevicePixel).toRect().height();
    if (printing_) jobPageHeight_ = height;
    return height;
}

// --- the object of the run ---

namespace {
std::unique_ptr<TPrinter>& Current() {
    static std::unique_ptr<TPrinter> current;
    return current;
}

// The device must go before the application that its print plugin lives in.
void FreeAtApplicationEnd() { Current().reset(); }
}  // namespace

TPrinter* Printer() {
    auto& current = Current();
    if (!current) {
        static bool hooked = false;
        if (!hooked && QCoreApplication::instance()) {
            // Registered once and only when an application exists. The routine frees whichever
            // printer is current at that moment, including one put in place by SetPrinter.
            qAddPostRoutine(FreeAtApplicationEnd);
            hooked = true;
        }
        current = std::make_unique<TPrinter>();
    }
    return current.get();
}

// Ownership passes both ways. Passing null empties the place, and the next Printer() call makes a
// fresh object.
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer) {
    auto old = std::move(Current());
    Current() = std::move(printer);
    return old;
}
