// The printer layer on its own: font heights, real jobs to PDF read back,
// the one-open-job rule, the set-up dialog answered as a person would.
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PdfReadBack.h"
#include "printers/Dialogs.h"
#include "printers/Printers.h"
#include "tests/support/ModalAnswers.h"

using testsupport::ModalAnswers;

namespace {

template <class F>
void ExpectPrinterError(F&& body, const std::string& message) {
    try {
        body();
        ADD_FAILURE() << "expected \"" << message << "\"";
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

class PrinterLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetPrinter(std::make_unique<TPrinter>());
    }
    void TearDown() override { SetPrinter(nullptr); }
    QString File(const QString& name) const { return dir.filePath(name); }
    // A job to the PDF file at the resolution, its canvas in a 40-pixel serif.
    static TPrinterCanvas* BeginJob(const QString& pdfFile, int dpi) {
        TPrinter* printer = Printer();
        printer->PrintToFile(pdfFile, dpi);
        printer->BeginDoc();
        TPrinterCanvas* canvas = printer->Canvas();
        canvas->Font().SetName("Times New Roman");
        canvas->Font().SetHeight(-40);
        return canvas;
    }

    QTemporaryDir dir;
};

TEST(PrinterFont, HeightFollowsPointsAtTheResolutionRoundingHalvesAway) {
    struct Case { int points, dpi, height; } cases[] = {
        {10, 600, -83},  // 83.33
        {10, 300, -42},  // 41.67
        {10, 96, -13},   // 13.33
        {10, 72, -10},
        {9, 96, -12},    // exact
        {1, 36, -1},     // 0.5 rounds away from zero
        {3, 36, -2},     // 1.5
    };
    for (const Case& c : cases) {
        TPrinterFont font;
        font.SetPixelsPerInch(c.dpi);
        font.SetSize(c.points);
        EXPECT_EQ(font.Height(), c.height) << c.points << " pt at " << c.dpi << " dpi";
        EXPECT_EQ(font.ToQFont().pixelSize(), -c.height);
    }
    EXPECT_EQ(printers::MulDiv(-1, 36, 72), -1);
    EXPECT_EQ(printers::MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(printers::MulDiv(5, 1, 0), -1);

    // A change of resolution keeps the point size.
    TPrinterFont font;
    font.SetSize(10);
    font.SetPixelsPerInch(600);
    EXPECT_EQ(font.Height(), -83);
    EXPECT_EQ(font.Size(), 10);
}

TEST_F(PrinterLayer, JobWithPagesReachesThePdfWithItsTextsAndNoDocumentName) {
    TPrinter* printer = Printer();
    printer->PrintToFile(File("job.pdf"), 600);
    printer->BeginDoc();
    EXPECT_TRUE(printer->Printing());
    TPrinterCanvas* canvas = printer->Canvas();
    canvas->Font().SetName("Times New Roman");
    canvas->Font().SetSize(10);
    EXPECT_EQ(canvas->Font().Height(), -83);  // the printer's resolution, not the screen's
    const int w = canvas->TextWidth("a");
    EXPECT_GT(w, 20);  // Liberation Serif's "a" is 0.44 em of 83 px
    EXPECT_LT(w, 50);
    EXPECT_GT(canvas->TextWidth("aa"), canvas->TextWidth("a"));
    canvas->TextOut(0, 20, "Primeira página");
    printer->NewPage();
    canvas->TextOut(20, 20, "Segunda");
    EXPECT_EQ(printer->PageNumber(), 2);
    printer->EndDoc();
    EXPECT_FALSE(printer->Printing());

    EXPECT_EQ(pdf::Pages(File("job.pdf")), 2);
    EXPECT_TRUE(pdf::Text(File("job.pdf"), 1).contains("Primeira página"));
    EXPECT_TRUE(pdf::Text(File("job.pdf"), 2).contains("Segunda"));
    EXPECT_FALSE(pdf::Text(File("job.pdf"), 2).contains("Primeira"));
    EXPECT_TRUE(pdf::Info(File("job.pdf"), "Title").isEmpty());
    EXPECT_TRUE(pdf::Fonts(File("job.pdf")).contains("LiberationSerif"));

    // The page is the printable area at the resolution asked for.
    EXPECT_GT(printer->PageHeight(), 6000);
    EXPECT_LT(printer->PageHeight(), 7100);
}

TEST_F(PrinterLayer, OneOpenJobAtATime) {
    TPrinter* printer = Printer();
    printer->PrintToFile(File("one.pdf"), 300);
    printer->BeginDoc();
    printer->Canvas()->TextOut(0, 0, "first job");
    ExpectPrinterError([&] { printer->BeginDoc(); }, "Printing in progress");
    EXPECT_TRUE(printer->Printing());
    printer->Canvas()->TextOut(0, 100, "still the first job");
    printer->EndDoc();
    EXPECT_EQ(pdf::Pages(File("one.pdf")), 1);
    EXPECT_TRUE(pdf::Text(File("one.pdf")).contains("still the first job"));

    // After the end, nothing draws until the next job begins.
    ExpectPrinterError([&] { printer->Canvas()->TextOut(0, 0, "x"); }, "Printer is not currently printing");
    ExpectPrinterError([&] { printer->NewPage(); }, "Printer is not currently printing");
    ExpectPrinterError([&] { printer->EndDoc(); }, "Printer is not currently printing");
    printer->BeginDoc();
    printer->EndDoc();
}

TEST_F(PrinterLayer, TextOutPutsTheCellTopLeftAtTheCoordinatesOverAnOpaqueWhiteBox) {
    TPrinterCanvas* canvas = BeginJob(File("box.pdf"), 72);
    TPrinter* printer = Printer();
    const int x = 30, y = 50;
    canvas->TextOut(x, y, "MMMMMM");
    const int width = canvas->TextWidth("MMMMMM");
    const int cell = canvas->TextHeight("M");
    // Blanks drawn later over the right half: their white box hides it.
    ASSERT_GT(canvas->TextWidth(std::string(30, ' ')), width);
    const int cover = x + width / 2;
    canvas->TextOut(cover, y, std::string(30, ' '));
    const QRect printable = printer->Device().pageRect(QPrinter::DevicePixel).toRect();
    printer->EndDoc();

    ASSERT_EQ(pdf::Run("pdftoppm", {"-r", "72", "-png", "-singlefile", File("box.pdf"), File("box")}), "");
    QImage page(File("box.png"));
    ASSERT_FALSE(page.isNull());
    QRect ink;
    for (int py = 0; py < page.height(); ++py)
        for (int px = 0; px < page.width(); ++px)
            if (qGray(page.pixel(px, py)) < 128) ink |= QRect(px, py, 1, 1);
    ASSERT_FALSE(ink.isNull());
    ink.translate(-printable.topLeft());
    // Capitals stand inside the cell, below its top by the internal leading.
    EXPECT_GE(ink.left(), x);
    EXPECT_LE(ink.left(), x + 4);
    EXPECT_GE(ink.top(), y);
    EXPECT_LE(ink.top(), y + cell / 3);
    EXPECT_LE(ink.bottom(), y + cell);
    EXPECT_LT(ink.right(), cover);  // nothing of the covered half shows
    EXPECT_GT(ink.right(), cover - width / 6 - 4);
}

TEST_F(PrinterLayer, TextIsCutAtTheEdgeOfThePrintableAreaOnEveryPage) {
    TPrinterCanvas* canvas = BeginJob(File("edge.pdf"), 100);
    TPrinter* printer = Printer();
    const std::string wide(200, 'W');
    const QRect printable = printer->Device().pageRect(QPrinter::DevicePixel).toRect();
    const QRect paper = printer->Device().paperRect(QPrinter::DevicePixel).toRect();
    // On the right edge, and across the bottom edge.
    canvas->TextOut(0, 100, wide);
    canvas->TextOut(0, printable.height() - 20, wide);
    printer->NewPage();
    canvas->TextOut(0, 100, wide);
    canvas->TextOut(0, printable.height() - 20, wide);
    printer->EndDoc();
    ASSERT_GT(paper.right() - printable.right(), 10);
    ASSERT_GT(paper.bottom() - printable.bottom(), 10);

    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const QImage image = pdf::Render(File("edge.pdf"), page, 100, paper, File(QString("edge%1").arg(page)));
        ASSERT_EQ(image.size(), paper.size());
        int inside = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) >= 128) continue;
                // The pixel on the edge may take a shade of the smoothing.
                (printable.adjusted(0, 0, 1, 1).contains(x, y) ? inside : outside)++;
            }
        EXPECT_GT(inside, 1000);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(PrinterLayer, WithoutADefaultPrinterNothingCanBegin) {
    TPrinter* printer = Printer();
    ExpectPrinterError([&] { printer->BeginDoc(); }, "There is no default printer currently selected");
    EXPECT_FALSE(printer->Printing());
    ExpectPrinterError([&] { printer->Orientation(); }, "There is no default printer currently selected");
    TPrinterSetupDialog dialog(nullptr);
    ModalAnswers nobody;  // a dialog that came would be cancelled
    nobody.Run([&] {
        ExpectPrinterError([&] { dialog.Execute(); }, "There is no default printer currently selected");
    });
    const bool shown = nobody.PrintDialogs() > 0;
    EXPECT_FALSE(shown);  // the current printer is read before the dialog shows
}

// Runs the set-up dialog, answered as given: optionally an orientation picked
// in its properties, then OK or Cancel; returns what Execute returned.
bool ExecuteAnswered(TPrinterSetupDialog& dialog, bool ok, const QString& orientation = {}) {
    ModalAnswers person;
    person.Print(ok, orientation);
    bool result = false;
    person.Run([&] { result = dialog.Execute(); });
    EXPECT_TRUE(person.AllAnswered()) << "no print dialog came";
    return result;
}

TEST_F(PrinterLayer, SetupDialogOkMakesTheChoiceCurrentAndCancelChangesNothing) {
    TPrinter* printer = Printer();
    printer->PrintToFile(File("setup.pdf"), 300);
    TPrinterSetupDialog dialog(nullptr);
    const int portraitHeight = printer->PageHeight();
    ASSERT_EQ(printer->Orientation(), poPortrait);

    EXPECT_FALSE(ExecuteAnswered(dialog, false, "landscape"));
    EXPECT_EQ(printer->Orientation(), poPortrait);

    EXPECT_TRUE(ExecuteAnswered(dialog, true, "landscape"));
    EXPECT_EQ(printer->Orientation(), poLandscape);
    EXPECT_LT(printer->PageHeight(), portraitHeight);

    // Kept from job to job and through a plain OK.
    EXPECT_TRUE(ExecuteAnswered(dialog, true));
    EXPECT_EQ(printer->Orientation(), poLandscape);
    printer->BeginDoc();
    printer->EndDoc();
    EXPECT_EQ(printer->Orientation(), poLandscape);
    // Every setting but portrait counts as landscape.
    EXPECT_TRUE(ExecuteAnswered(dialog, true, "reversePortrait"));
    EXPECT_EQ(printer->Orientation(), poLandscape);
    const QStringList size = pdf::Info(File("setup.pdf"), "Page size").split(' ');
    ASSERT_GE(size.size(), 3);
    EXPECT_GT(size[0].toDouble(), size[2].toDouble()) << "the job's page is landscape";
}

}  // namespace
