// The print button on the real window, built from its stored layout over real
// letter tables in a temporary data folder; every job goes to a PDF file that
// is read back, and the drawing calls are recorded for exact positions.
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "PdfReadBack.h"
#include "dbctrls/DBGrids.h"
#include "forms/StdControls.h"
#include "printers/Printers.h"
#include "printing/Printing.h"
#include "tests/support/WindowFixture.h"

using namespace testsupport;

namespace {

using Rows = std::vector<std::vector<std::string>>;

const char* const kHeads[] = {"Nome", "Tel. Residencial", "Tel. Celular", "E-mail", "OBS"};

Rows Contacts(int count, const std::string& prefix = "Contato") {
    Rows rows;
    for (int i = 1; i <= count; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "%03d", i);
        rows.push_back({prefix + " " + n, "3333-0" + std::string(n), "9999-0" + std::string(n),
                        "c" + std::string(n) + "@exemplo.com.br", "nota " + std::string(n)});
    }
    return rows;
}

// The real window on the letter choice screen, an empty table of A and every
// job to a PDF file.
class PrintButton : public WindowFixture {
protected:
    LetterRows ContactsOfA() const override { return {}; }
    void SetUp() override {
        ASSERT_TRUE(out.isValid());
        WindowFixture::SetUp();
        if (HasFatalFailure()) return;
        ToLetterChoice();
        SetPrinter(std::make_unique<TPrinter>());
        UsePdf("job.pdf", 72);
        Printer()->SetTrace([this](const TPrintCall& call) { calls.push_back(call); });
    }
    void TearDown() override {
        SetPrinter(nullptr);
        WindowFixture::TearDown();
    }

    // Drops the letter box's list with its button and clicks the letter.
    void ChooseLetter(const QString& letter) {
        const auto boxes = ChooseWithMouse(letter);
        ASSERT_TRUE(boxes.empty()) << boxes.front().text;
    }
    static void ClickPrintButton() {
        ASSERT_TRUE(Form1->Button1->isVisible());
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    }

    void UsePdf(const QString& name, int dpi) {
        pdfFile = out.filePath(name);
        Printer()->PrintToFile(pdfFile, dpi);
    }

    // Clicks the print button and answers Yes and the print dialog.
    ModalAnswers PrintNow(bool ok = true, const QString& orientation = {}) {
        calls.clear();
        ModalAnswers answers;
        answers.Yes().Print(ok, orientation);
        answers.Run([] { ClickPrintButton(); });
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_TRUE(answers.Surprises().empty()) << answers.Surprises().front();
        return answers;
    }

    // Clicks the print button and answers Yes, OK in the print dialog and OK
    // on the box of the failure that ends the job.
    ModalAnswers PrintFailing() {
        calls.clear();
        ModalAnswers answers;
        answers.Yes().Print(true).Ok();
        answers.Run([] { ClickPrintButton(); });
        return answers;
    }

    std::vector<TPrintCall> Texts(int page = 0) const {
        std::vector<TPrintCall> texts;
        int current = 1;
        for (const TPrintCall& c : calls) {
            if (c.kind == TPrintCall::NewPage) ++current;
            if (c.kind == TPrintCall::TextOut && (page == 0 || page == current)) texts.push_back(c);
        }
        return texts;
    }
    int CountOf(TPrintCall::Kind kind) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [kind](auto& c) { return c.kind == kind; }));
    }
    // Full rows on a page: the smallest n >= 1 with 20 + (n + 2)L > height - margin.
    static int RowsPerPage(int pageHeight, int advance, int margin) {
        int n = 1;
        while (!(20 + (n + 2) * advance > pageHeight - margin)) ++n;
        return n;
    }

    QTemporaryDir out;
    QString pdfFile;
    std::vector<TPrintCall> calls;
};

TEST_F(PrintButton, NoPrintsNothingAndAnEmptyTableGivesOneEmptyPage) {
    ChooseLetter("A");
    ModalAnswers no;
    no.No();
    no.Run([] { ClickPrintButton(); });
    ASSERT_EQ(no.Boxes().size(), 1u);
    EXPECT_EQ(no.Boxes()[0].caption, "Confirme");
    EXPECT_EQ(no.Boxes()[0].text, "Deseja realmente imprimir?");
    EXPECT_EQ(no.Boxes()[0].icon, QMessageBox::Question);
    EXPECT_EQ(no.Boxes()[0].defaultRole, QMessageBox::NoRole);
    EXPECT_EQ(QApplication::activeWindow(), Form1) << "the window is active again after the question";
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(QFile::exists(pdfFile));

    PrintNow();
    EXPECT_EQ(pdf::Pages(pdfFile), 1);
    EXPECT_TRUE(pdf::Lines(pdfFile, 1).isEmpty());
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(Form1->Table1->Eof());
}

// OK and Cancel in the print dialog alike: afterwards the window is active
// again and takes the keys, as after every box of the program.
TEST_F(PrintButton, AfterThePrintDialogTheWindowIsActiveAgain) {
    ChooseLetter("A");
    for (bool ok : {true, false}) {
        PrintNow(ok);
        EXPECT_EQ(QApplication::activeWindow(), Form1) << (ok ? "after OK" : "after Cancel");
    }
}

// The worked case and another resolution: the layout follows the printer's
// resolution and the font's metrics, the fixed offsets are device pixels.
TEST_F(PrintButton, RowsStandAtTheAdvanceOfTheFontAtThePrintersResolution) {
    Folder().MakeLetterTable("B.db", Contacts(2));
    ChooseLetter("B");
    struct Case { int dpi, height; int y[4]; } cases[] = {
        {600, -83, {20, 108, 196, 284}},
        {300, -42, {20, 67, 114, 161}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        UsePdf(QString("res%1.pdf").arg(c.dpi), c.dpi);
        PrintNow();
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 1u + 5 * 3);
        for (const auto& t : texts) EXPECT_EQ(t.fontHeight, c.height);
        EXPECT_EQ(texts[0].text, "Quarvelo - Letra B");
        EXPECT_EQ(texts[0].x, 0);
        EXPECT_EQ(texts[0].y, c.y[0]);
        const int w = (texts[2].x - 20) / 30;  // the width of "a" in the print font
        EXPECT_GT(w, -c.height / 3);
        EXPECT_LT(w, -c.height / 2);
        const int xs[] = {20, 20 + 30 * w, 20 + 50 * w, 20 + 70 * w, 20 + 100 * w};
        for (int line = 0; line < 3; ++line)
            for (int col = 0; col < 5; ++col) {
                const auto& t = texts[1 + line * 5 + col];
                EXPECT_EQ(t.x, xs[col]) << line << "," << col;
                EXPECT_EQ(t.y, c.y[line + 1]) << line << "," << col;
                if (line == 0) {
                    EXPECT_EQ(t.text, kHeads[col]);
                }
            }
        EXPECT_EQ(texts[6].text, "Contato 001");
        EXPECT_EQ(texts[15].text, "nota 002");
        EXPECT_EQ(pdf::Pages(pdfFile), 1);
        const QStringList lines = pdf::Lines(pdfFile, 1);
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0].trimmed(), "Quarvelo - Letra B");
        EXPECT_TRUE(lines[1].contains(QRegularExpression("Nome +Tel. Residencial +Tel. Celular +E-mail +OBS")));
        EXPECT_TRUE(lines[2].contains(
            QRegularExpression("Contato 001 +3333-0001 +9999-0001 +c001@exemplo.com.br +nota 001")));
        // Left on the last record with the end-of-data flag set.
        EXPECT_TRUE(Form1->Table1->Eof());
        EXPECT_EQ(Form1->Table1->FieldByName("Nome")->AsString(), "Contato 002");
    }
}

TEST_F(PrintButton, PagesBreakAfterTheRowThatPassesTheMarginWithTitleAndHeadsOnEach) {
    const int height = Printer()->PageHeight();
    const int n = RowsPerPage(height, 15, 175);  // 72 dpi: the font is 10 pixels high
    Folder().MakeLetterTable("C.db", Contacts(n));
    Folder().MakeLetterTable("D.db", Contacts(2 * n + 3));

    // A whole page of rows: the break still follows, leaving an empty page.
    ChooseLetter("C");
    PrintNow();
    EXPECT_EQ(pdf::Pages(pdfFile), 2);
    EXPECT_EQ(Texts(1).size(), 1u + 5 * (n + 1));
    EXPECT_TRUE(Texts(2).empty());
    EXPECT_TRUE(pdf::Lines(pdfFile, 2).isEmpty());

    ChooseLetter("D");
    UsePdf("d.pdf", 72);
    PrintNow();
    ASSERT_EQ(pdf::Pages(pdfFile), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const auto texts = Texts(page);
        const int rows = page < 3 ? n : 3;
        ASSERT_EQ(texts.size(), 1u + 5 * (rows + 1));
        EXPECT_EQ(texts[0].text, "Quarvelo - Letra D");
        EXPECT_EQ(texts[0].y, 20);
        EXPECT_EQ(texts[1].text, "Nome");
        EXPECT_EQ(texts[1].y, 35);
        // The last row of a full page stands at a y that passed the test.
        EXPECT_LE(texts.back().y, height - 175);
        const QStringList lines = pdf::Lines(pdfFile, page);
        ASSERT_EQ(lines.size(), rows + 2);
        EXPECT_EQ(lines[0].trimmed(), "Quarvelo - Letra D");
        EXPECT_TRUE(lines[1].trimmed().startsWith("Nome"));
    }
    EXPECT_EQ(Texts(3)[6].text, "Contato " + QString::asprintf("%03d", 2 * n + 1).toStdString());
    EXPECT_TRUE(Form1->Table1->Eof());
}

TEST_F(PrintButton, LandscapeChosenInTheDialogWidensTheMarginForThisAndLaterJobs) {
    Folder().MakeLetterTable("E.db", Contacts(60));
    ChooseLetter("E");
    PrintNow(true, "landscape");
    EXPECT_EQ(Printer()->Orientation(), poLandscape);
    const int height = Printer()->PageHeight();
    const int n = RowsPerPage(height, 15, 297);
    EXPECT_LT(n, RowsPerPage(height, 15, 175));  // the wider margin does tell
    ASSERT_EQ(CountOf(TPrintCall::NewPage), 60 / n);
    EXPECT_EQ(Texts(1).size(), 1u + 5 * (n + 1));

    // The next print, OK without a change: still landscape.
    UsePdf("again.pdf", 72);
    PrintNow();
    EXPECT_EQ(Texts(1).size(), 1u + 5 * (n + 1));
    const QStringList size = pdf::Info(pdfFile, "Page size").split(' ');
    ASSERT_GE(size.size(), 3);
    EXPECT_GT(size[0].toDouble(), size[2].toDouble());

    // Cancel keeps what was in force.
    UsePdf("cancel.pdf", 72);
    PrintNow(false, "portrait");
    EXPECT_EQ(Printer()->Orientation(), poLandscape);
    EXPECT_EQ(Texts(1).size(), 1u + 5 * (n + 1));
    EXPECT_EQ(pdf::Pages(pdfFile), pdf::Pages(out.filePath("again.pdf")));
}

TEST_F(PrintButton, ALongValueRunsOnUnderTheNextColumnUncut) {
    const std::string longName = "Maria Aparecida dos Santos Figueiredo e Albuquerque";
    const std::string longNote = std::string("observação ") + std::string(120, 'x');
    Folder().MakeLetterTable("F.db", {{longName, "3333-0000", "9999-0000", "m@exemplo.com.br", longNote}});
    ChooseLetter("F");
    UsePdf("long.pdf", 300);
    PrintNow();
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[6].text, longName);  // whole, at x = 20
    EXPECT_EQ(texts[6].x, 20);
    EXPECT_EQ(texts[7].text, "3333-0000");  // drawn after it, over its middle
    EXPECT_EQ(texts[10].text, longNote);    // on to the edge of the printable area

    // On paper: the telephone's white box hides the name beneath it, and the
    // name's tail shows again between the telephone and the next column.
    const int w = (texts[7].x - 20) / 30;
    const QFontMetrics metrics(Printer()->Canvas()->Font().ToQFont(), &Printer()->Device());
    const int telEnd = texts[7].x + metrics.horizontalAdvance("3333-0000");
    const int nameEnd = 20 + metrics.horizontalAdvance(QString::fromStdString(longName));
    ASSERT_GT(nameEnd, telEnd + 40) << "the case needs a name that runs past the telephone";
    const QPoint origin = Printer()->Device().pageRect(QPrinter::DevicePixel).toRect().topLeft();
    ASSERT_EQ(pdf::Run("pdftoppm", {"-r", "300", "-png", "-f", "1", "-singlefile", pdfFile, out.filePath("long")}), "");
    const QImage page(out.filePath("long.png"));
    ASSERT_FALSE(page.isNull());
    auto inkBetween = [&](int x0, int x1) {
        for (int y = texts[7].y; y < texts[7].y + metrics.ascent() + metrics.descent(); ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(page.pixel(origin.x() + x, origin.y() + y)) < 128) return true;
        return false;
    };
    EXPECT_TRUE(inkBetween(telEnd + 8, std::min(nameEnd, 20 + 50 * w) - 2));
    EXPECT_TRUE(pdf::Lines(pdfFile, 1).value(4).contains("observação xxxx"));
}

// The next row starts the font's height + 5 below, less than the height of
// the character cell: what a row draws must leave the tails of the letters
// above it (the cedilla, g, j, p, q, y) as the same text drawn alone has them.
TEST_F(PrintButton, EveryRowKeepsItsDescendersAtHighResolution) {
    Folder().MakeLetterTable("J.db", {{"Conceição", "3333-0001", "9999-0001", "c@exemplo.com.br", "gaja"},
                                     {"Joaquim", "3333-0002", "9999-0002", "j@exemplo.com.br", "pouquinho"},
                                     {"gypsy", "3333-0003", "9999-0003", "g@exemplo.com.br", "yoga"}});
    ChooseLetter("J");
    UsePdf("rows.pdf", 1200);
    PrintNow();
    const auto rows = Texts();
    ASSERT_EQ(rows.size(), 1u + 5 * 4);
    const QRect printable = Printer()->Device().pageRect(QPrinter::DevicePixel).toRect();
    const QFontMetrics metrics(Printer()->Canvas()->Font().ToQFont(), &Printer()->Device());
    ASSERT_GT(metrics.ascent() + metrics.descent(), rows[11].y - rows[6].y) << "the case needs cells taller than the advance";
    const int columnWidth = rows[7].x - rows[6].x;

    for (int record = 0; record < 3; ++record) {
        for (int column : {0, 4}) {
            const TPrintCall& text = rows[6 + 5 * record + column];
            SCOPED_TRACE(text.text);
            // The same text alone on a page, at the same place.
            const QString name = QString("alone-%1-%2").arg(record).arg(column);
            const QString alone = out.filePath(name);
            UsePdf(name + ".pdf", 1200);
            Printer()->BeginDoc();
            Printer()->Canvas()->Font().SetName("Times New Roman");
            Printer()->Canvas()->Font().SetSize(10);
            Printer()->Canvas()->TextOut(text.x, text.y, text.text);
            Printer()->EndDoc();

            // From below the baseline down to the bottom of the cell.
            const QRect below(printable.left() + text.x, printable.top() + text.y + metrics.ascent() + 1, columnWidth,
                              metrics.descent() - 1);
            const QImage printed = pdf::Render(out.filePath("rows.pdf"), 1, 1200, below, alone + "-printed");
            const QImage expected = pdf::Render(alone + ".pdf", 1, 1200, below, alone + "-expected");
            ASSERT_EQ(printed.size(), below.size());
            ASSERT_EQ(expected.size(), below.size());
            int ink = 0, lost = 0;
            for (int y = 0; y < below.height(); ++y)
                for (int x = 0; x < below.width(); ++x) {
                    const bool inked = qGray(expected.pixel(x, y)) < 128;
                    ink += inked;
                    lost += inked && qGray(printed.pixel(x, y)) >= 128;
                }
            EXPECT_GT(ink, 100) << "every text here has letters that reach below the baseline";
            EXPECT_EQ(lost, 0) << "of " << ink << " dark pixels below the baseline";
        }
    }
}

// Beyond the last column a value runs on to the edge of the printable area,
// and no further: the paper's margin stays white.
TEST_F(PrintButton, ALongValueStopsAtTheEdgeOfThePrintableArea) {
    Folder().MakeLetterTable("K.db", {{"Kátia", "3333-0000", "9999-0000", "k@exemplo.com.br", std::string(300, 'W')}});
    ChooseLetter("K");
    UsePdf("margin.pdf", 150);
    PrintNow();
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 11u);
    const QRect printable = Printer()->Device().pageRect(QPrinter::DevicePixel).toRect();
    const QRect paper = Printer()->Device().paperRect(QPrinter::DevicePixel).toRect();
    ASSERT_GT(paper.right() - printable.right(), 20) << "the case needs a margin right of the printable area";
    const int cell = QFontMetrics(Printer()->Canvas()->Font().ToQFont(), &Printer()->Device()).height();
    const QImage row = pdf::Render(pdfFile, 1, 150, QRect(0, printable.top() + texts[10].y, paper.width(), cell),
                                   out.filePath("margin"));
    ASSERT_EQ(row.width(), paper.width());
    auto inkBetween = [&](int x0, int x1) {
        int ink = 0;
        for (int y = 0; y < row.height(); ++y)
            for (int x = x0; x < x1; ++x) ink += qGray(row.pixel(x, y)) < 128;
        return ink;
    };
    EXPECT_GT(inkBetween(printable.right() - 30, printable.right() + 1), 0) << "the value reaches the edge";
    // The pixel on the edge may take a shade of the smoothing.
    EXPECT_EQ(inkBetween(printable.right() + 2, paper.width()), 0) << "ink in the paper's right margin";
}

// The break test is strictly greater: a row whose next line would start
// exactly on the bottom margin stays on the page and the next row is drawn
// there; one pixel less of page breaks before it.
TEST_F(PrintButton, ALineLandingExactlyOnTheBottomMarginDoesNotBreak) {
    Folder().MakeLetterTable("L.db", Contacts(12));
    ChooseLetter("L");
    // At 72 dpi the advance is 15; after k rows the next line starts at 20 + (k + 2) * 15.
    struct Case { int pageHeight, rowsOnFirstPage; } cases[] = {
        {175 + 20 + 12 * 15, 11},  // after ten rows the line starts on the margin: no break
        {175 + 20 + 12 * 15 - 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageHeight);
        UsePdf(QString("edge%1.pdf").arg(c.pageHeight), 72);
        QPrinter& device = Printer()->Device();
        device.setPageSize(QPageSize(QSizeF(300, c.pageHeight), QPageSize::Point, {}, QPageSize::ExactMatch));
        device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        ASSERT_EQ(Printer()->PageHeight(), c.pageHeight);
        PrintNow(false);  // Cancel: printed on the page in force
        ASSERT_EQ(Printer()->PageHeight(), c.pageHeight);
        const auto first = Texts(1);
        ASSERT_EQ(first.size(), 1u + 5 * (c.rowsOnFirstPage + 1));
        EXPECT_EQ(first.back().y, 20 + (c.rowsOnFirstPage + 1) * 15);
        EXPECT_EQ(Texts(2).size(), 1u + 5 * (12 - c.rowsOnFirstPage + 1));
        EXPECT_EQ(pdf::Pages(pdfFile), 2);
        EXPECT_EQ(pdf::Lines(pdfFile, 1).size(), c.rowsOnFirstPage + 2);
    }
}

TEST_F(PrintButton, AMissingFieldFailsAfterTheLeftColumnsOfTheFirstRowAndEndsTheJob) {
    Folder().MakeTable("G.db",
                       "CREATE TABLE contatos (\"Nome\" VARCHAR(40) PRIMARY KEY, \"Tel. Residencial\" VARCHAR(20), "
                       "\"Tel. Celular\" VARCHAR(20), \"OBS\" VARCHAR(255))",
                       {{T("Gustavo"), T("3333-1111"), T("9999-1111"), T("nota")},
                        {T("Gisele"), T("3333-2222"), T("9999-2222"), T("nota")}});
    ChooseLetter("G");
    const ModalAnswers answers = PrintFailing();
    ASSERT_EQ(answers.Boxes().size(), 2u);
    EXPECT_EQ(answers.Boxes()[1].text, "Table1: Field 'E-mail' not found.");
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_EQ(CountOf(TPrintCall::EndDoc), 1);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u + 5 + 3);
    EXPECT_EQ(texts.back().text, "9999-2222");  // Gisele sorts first
    EXPECT_EQ(texts[6].text, "Gisele");
    EXPECT_EQ(pdf::Pages(pdfFile), 1);
    EXPECT_TRUE(pdf::Text(pdfFile).contains("Gisele"));
    EXPECT_FALSE(Form1->Table1->Eof());  // the walk stopped on the first record

    // The printer is free again.
    ChooseLetter("A");
    UsePdf("after.pdf", 72);
    PrintNow();
    EXPECT_EQ(pdf::Pages(pdfFile), 1);
}

TEST_F(PrintButton, AClosedTableFailsWithAnEmptyPagePrinted) {
    ChooseLetter("A");  // the working screen comes with the first table that opens
    ASSERT_EQ(ChooseWithMouse("Q", {"OK"}).size(), 1u);  // no such table file
    ASSERT_FALSE(Form1->Table1->Active());

    const ModalAnswers answers = PrintFailing();
    ASSERT_EQ(answers.Boxes().size(), 2u);
    EXPECT_EQ(answers.Boxes()[1].text, "Table1: Cannot perform this operation on a closed dataset.");
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(pdf::Pages(pdfFile), 1);
}

TEST_F(PrintButton, TheTitleNamesTheOpenTablesLetterAfterAKeyResetTheBoxToA) {
    Folder().MakeLetterTable("M.db", Contacts(1, "Marcos"));
    ChooseLetter("M");
    QTest::keyClick(Form1->ComboBox1->EditWidget(), Qt::Key_Right);
    ASSERT_EQ(Form1->ComboBox1->Text(), "A");
    ASSERT_EQ(Form1->Table1->TableName(), "M.db");
    PrintNow();
    const auto texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text, "Quarvelo - Letra M");
    EXPECT_EQ(texts[6].text, "Marcos 001");
    EXPECT_EQ(pdf::Lines(pdfFile, 1).value(0).trimmed(), "Quarvelo - Letra M");
}

TEST_F(PrintButton, AnEditPendingInTheGridIsPostedByTheWalkAndPrinted) {
    Folder().MakeLetterTable("H.db", {{"Helena", "3333-0001"}, {"Hugo", "3333-0002"}});
    ChooseLetter("H");
    // The telephone of the current (first) record, typed over in its cell.
    TDBGrid* grid = Form1->DBGrid1;
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->CellRect(Form1->Table1->ActiveRow(), 1).center());
    QTest::keyClicks(QApplication::focusWidget(), "4444-9999");
    ASSERT_EQ(Form1->Table1->State(), dsEdit);
    PrintNow();
    EXPECT_EQ(Form1->Table1->State(), dsBrowse);
    EXPECT_EQ(Folder().Rows("H.db", "1").at(0).at(1).text, "4444-9999");
    EXPECT_EQ(Texts().at(7).text, "4444-9999");
}

// The end of the session while the print dialog is up: nobody answered it,
// so nothing is printed, and the program ends with status 0.
TEST_F(PrintButton, SessionEndWhileThePrintDialogIsUpPrintsNothing) {
    Folder().MakeLetterTable("G.db", Contacts(3));
    ChooseLetter("G");
    calls.clear();
    QTimer::singleShot(0, [] { ClickPrintButton(); });
    ModalAnswers answers;
    answers.Yes().EndSession();
    int status = -1;
    answers.Run([&] { status = Application->Run(); });
    EXPECT_EQ(status, 0);
    const bool dialogMet = answers.PrintDialogs() == 1;
    EXPECT_TRUE(dialogMet);
    EXPECT_TRUE(calls.empty()) << "a job was begun unasked";
    EXPECT_FALSE(QFile::exists(pdfFile));
}

TEST_F(PrintButton, WithoutADefaultPrinterTheDialogNeverShows) {
    ChooseLetter("A");
    SetPrinter(std::make_unique<TPrinter>());  // no file: the system's printer, and there is none
    ModalAnswers answers;
    answers.Yes().Ok();
    answers.Run([] { ClickPrintButton(); });
    ASSERT_EQ(answers.Boxes().size(), 2u);
    EXPECT_EQ(answers.Boxes()[1].text, "There is no default printer currently selected.");
    EXPECT_TRUE(answers.Surprises().empty());  // no print dialog came
    EXPECT_FALSE(Printer()->Printing());
}

// The middle of a control in window coordinates, where the user clicks it.
QPoint CentreOf(const QWidget* control) { return control->mapTo(Form1, control->rect().center()); }

// A click at a window point queued as the window system queues one, to be
// handled whenever the program next looks at its events.
void QueueClick(QPoint windowPoint) {
    QWindow* window = Form1->windowHandle();
    const QPointF global = Form1->mapToGlobal(QPointF(windowPoint));
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, QPointF(windowPoint), global,
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(windowPoint), global,
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// What the user does while a job is produced comes to nothing, then or
// afterwards: it was aimed at rows the walk has since moved on from. So no
// second job, no question, no record edited or searched for, and the job
// prints every record.
TEST_F(PrintButton, InputDuringAJobDoesNothingThenOrAfterwards) {
    const int n = RowsPerPage(Printer()->PageHeight(), 15, 175);
    const Rows contacts = Contacts(2 * n + 3);
    Folder().MakeLetterTable("P.db", contacts);
    ChooseLetter("P");
    struct Case {
        const char* name;
        std::function<void()> input;
    };
    const Case cases[] = {
        {"a click on the print button", [] { Click(CentreOf(Form1->Button1)); }},
        {"a queued click on the print button", [] { QueueClick(CentreOf(Form1->Button1)); }},
        {"the print button's accelerator",
         [] {
             GiveTheActivationBack();
             Key(Qt::Key_I, Qt::AltModifier);
         }},
        {"a click on the close spot", [] { Click(testsupport::kBothCloseSpots); }},
        {"typing into the grid", [] { QTest::keyClicks(Form1->DBGrid1, "99"); }},
        {"typing in the search box", [] { QTest::keyClicks(Form1->Edit1, "Contato 002"); }},
    };
    // Every stored value, a record a line, to tell any change.
    const auto storedRecords = [this] {
        std::vector<std::string> records;
        for (const auto& row : Folder().Rows("P.db")) {
            std::string line;
            for (const auto& value : row) line += value.text + "|";
            records.push_back(line);
        }
        return records;
    };
    const std::vector<std::string> stored = storedRecords();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsePdf(QString("input-%1.pdf").arg(&c - cases), 72);
        int pages = 0;
        Printer()->SetTrace([&](const TPrintCall& call) {
            calls.push_back(call);
            if (call.kind == TPrintCall::NewPage && ++pages == 1) c.input();
        });
        const ModalAnswers answers = PrintNow();
        EXPECT_EQ(answers.Boxes().size(), 1u) << "only the question before the job";
        // Whatever the window has left to handle once the job is done.
        ModalAnswers afterwards;
        afterwards.Run([] { QTest::qWait(50); });
        EXPECT_TRUE(afterwards.Boxes().empty()) << afterwards.Boxes().front().text;
        EXPECT_EQ(afterwards.PrintDialogs(), 0);

        EXPECT_EQ(CountOf(TPrintCall::BeginDoc), 1);
        EXPECT_EQ(pdf::Pages(pdfFile), 3);
        EXPECT_EQ(Texts().size(), 3 * 6 + 5 * contacts.size());
        EXPECT_EQ(Form1->Table1->State(), dsBrowse);
        EXPECT_TRUE(Form1->Table1->Eof());
        EXPECT_EQ(Form1->Table1->FieldByName("Nome")->AsString(), contacts.back()[0]);
        EXPECT_EQ(storedRecords(), stored);
        EXPECT_EQ(Form1->Edit1->Text(), "");
        EXPECT_FALSE(Application->Terminated());
        EXPECT_TRUE(Form1->isVisible());
    }
}

// The window system's request to close the window (Alt+F4, its menu) during
// a job is no input aimed at the window's rows: the job prints to its end,
// and then the program ends, without the question.
TEST_F(PrintButton, ACloseRequestDuringAJobEndsTheProgramOnceTheJobIsPrinted) {
    const int n = RowsPerPage(Printer()->PageHeight(), 15, 175);
    Folder().MakeLetterTable("P.db", Contacts(2 * n + 3));
    ChooseLetter("P");
    int pages = 0;
    Printer()->SetTrace([&](const TPrintCall& call) {
        calls.push_back(call);
        if (call.kind == TPrintCall::NewPage && ++pages == 1)
            QCoreApplication::postEvent(Form1->windowHandle(), new QCloseEvent);
    });
    const ModalAnswers answers = PrintNow();
    EXPECT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(CountOf(TPrintCall::EndDoc), 1);
    EXPECT_EQ(pdf::Pages(pdfFile), 3);
    EXPECT_TRUE(Application->Terminated());
}

// Through a long job the window repaints every so often, and what the grid
// shows then is the record that the walk has reached: the one being printed,
// or the next one once it has been printed.
TEST_F(PrintButton, TheGridRepaintsDuringALongJobOnTheRecordTheWalkReached) {
    constexpr long kContacts = 10'000;
    Folder().MakeLetterTable("P.db", kContacts, [](long i) {
        return std::vector<std::string>{Format("Contato %05ld", i), "3333-0000", "9999-0000", "c@exemplo.com.br", "nota"};
    });
    ChooseLetter("P");
    bool open = false;
    std::string printed;  // the name of the last record row drawn
    Printer()->SetTrace([&](const TPrintCall& call) {
        calls.push_back(call);
        if (call.kind == TPrintCall::BeginDoc || call.kind == TPrintCall::EndDoc) open = call.kind == TPrintCall::BeginDoc;
        if (call.kind == TPrintCall::TextOut && call.x == 20 && call.text != "Nome") printed = call.text;
    });
    struct PaintWatch : QObject {
        std::function<void()> atPaint;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) atPaint();
            return false;
        }
    } watch;
    std::vector<std::string> mismatches;
    int repaints = 0;
    watch.atPaint = [&] {
        if (!open || printed.empty()) return;
        ++repaints;
        const std::string current = Form1->Table1->FieldByName("Nome")->AsString();
        const std::string next = Format("Contato %05ld", std::stol(printed.substr(8)) + 1);
        if (current != printed && current != next) mismatches.push_back(printed + " printed, " + current + " shown");
    };
    Form1->DBGrid1->installEventFilter(&watch);
    QElapsedTimer job;
    job.start();
    PrintNow();
    const qint64 ms = job.elapsed();
    Form1->DBGrid1->removeEventFilter(&watch);
    ASSERT_GT(ms, 300) << "the job is too short to tell";
    EXPECT_GE(repaints, 2);
    EXPECT_TRUE(mismatches.empty()) << mismatches.front();
    EXPECT_EQ(printed, Format("Contato %05ld", kContacts - 1));
    EXPECT_TRUE(Form1->Table1->Eof());
}

TEST(OpenLetter, IsTheTableNameWithoutItsExtension) {
    EXPECT_EQ(OpenLetter("M.db"), "M");
    EXPECT_EQ(OpenLetter("m.DB"), "m");
    EXPECT_EQ(OpenLetter(".db"), "");
    EXPECT_EQ(OpenLetter("X"), "X");
}

}  // namespace
