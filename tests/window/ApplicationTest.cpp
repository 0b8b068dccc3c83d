// The application object: the exception box, the silent abort, the title,
// the start-up error box and the failures of reading a stored definition.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "dbctrls/DataStreaming.h"
#include "forms/StdControls.h"
#include "forms/Streaming.h"
#include "tests/support/WindowFixture.h"

using namespace testsupport;
using WindowTest = WindowFixture;

// A full stop is added only when the last character sorts after "." itself. Digits, ":", "?" and
// letters do, so "Erro 42" becomes "Erro 42." and "Por quê?" becomes "Por quê?.". A blank, a line
// break, "!", ")", "," and "-" sort before it and stay as they are, as does an empty message.
TEST(ExceptionBox, FullStopFollowsTheLastCharacter) {
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Table is busy.", "Table is busy."},
        {"Key violation", "Key violation."},
        {"Field 'X' not found:", "Field 'X' not found:."},
        {"Por quê?", "Por quê?."},
        {"Erro 42", "Erro 42."},
        {"", ""},
        {"ends in a blank ", "ends in a blank "},
        {"two lines\n", "two lines\n"},
        {"Wow!", "Wow!"},
        {"a, b,", "a, b,"},
        {"range 1-", "range 1-"},
        {"(closed)", "(closed)"},
        {"não", "não."},
        {"café", "café."},  // a letter outside ASCII comes after "."
    };
    // The quotes around the message make a trailing blank or line break visible when a case fails.
    for (const auto& c : cases) EXPECT_EQ(ExceptionBoxText(c.message), c.shown) << '"' << c.message << '"';
}

// The title is the file name cut at its first dot, so "/a.b/Agenda.de.contatos" gives "Agenda" and
// the dot in the folder name does not count. The first letter keeps its case and the rest turns
// small: "QUARVELO" gives "Quarvelo", but "quarvelo.bin" stays "quarvelo". The case change must
// also work outside ASCII, as "ÉDITO" shows.
TEST(ApplicationTitle, FromTheExecutablesFileName) {
    struct Case {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/local/bin/Quarvelo", "Quarvelo"},
        {"/opt/QUARVELO", "Quarvelo"},
        {"/opt/quarvelo.bin", "quarvelo"},
        {"/a.b/Agenda.de.contatos", "Agenda"},
        {"Quarvelo", "Quarvelo"},
        {"/x/ÉDITO", "Édito"},
    };
    for (const auto& c : cases) EXPECT_EQ(TitleFromPath(c.path), c.title) << c.path;
}

TEST_F(WindowTest, ExceptionInAHandlerShowsItsMessageAndGoesOn) {
    int reached = 0;
    Form1->Image5->OnClick = [&](TObject*) {
        ++reached;
        throw Exception("Table does not exist");
    };
    auto boxes = ClickAnswered(kBothCloseSpots, {"OK"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Table does not exist.");
    EXPECT_EQ(boxes[0].caption, Application->Title());
    EXPECT_NE(boxes[0].caption, "Confirme");
    EXPECT_NE(boxes[0].caption, "Application Error");
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QApplication::activeWindow(), Form1) << "the window is active again after the box";
    // The window goes on: the next click reaches the handler again.
    EXPECT_EQ(ClickAnswered(kBothCloseSpots, {"OK"}).size(), 1u);
    EXPECT_EQ(reached, 2);

    // Rich-text look-alikes are shown as they are.
    Form1->Image5->OnClick = [](TObject*) { throw Exception("<b>x</b> & y"); };
    boxes = ClickAnswered(kBothCloseSpots, {"OK"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "<b>x</b> & y.");
}

// Two boxes in one handler, with no window manager to hand the activation
// back: the window is active again afterwards, the focus where it was.
TEST_F(WindowTest, AQuestionThenAnExceptionBoxLeaveTheWindowActive) {
    ToLetterChoice();
    Box()->SetFocus();
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    Form1->Image2->OnClick = [](TObject*) {
        if (Application->MessageBox("Deseja?", "Confirme", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            throw Exception("Table is busy");
    };
    ModalAnswers person({"Yes", "OK"});
    person.Run([] { QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {}, kFaceCloseOnly); });
    ASSERT_EQ(person.Boxes().size(), 2u);
    EXPECT_EQ(person.Boxes()[1].text, "Table is busy.");
    EXPECT_EQ(QApplication::activeWindow(), Form1);
    EXPECT_EQ(QApplication::focusWidget(), focus);
}

TEST_F(WindowTest, AbortShowsNothingAndTheNextClickWorks) {
    int reached = 0;
    Form1->Image5->OnClick = [&](TObject*) {
        ++reached;
        Abort();
    };
    EXPECT_TRUE(ClickAnswered(kBothCloseSpots).empty());
    EXPECT_TRUE(ClickAnswered(kBothCloseSpots).empty());
    EXPECT_EQ(reached, 2);
    // A foreign exception is shown by its text too, never lost.
    Form1->Image5->OnClick = [](TObject*) { throw std::runtime_error("disk full"); };
    auto boxes = ClickAnswered(kBothCloseSpots, {"OK"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "disk full.");
}

TEST_F(WindowTest, AnExceptionOutsideTheHandlersIsCaughtAroundTheEvent) {
    struct Thrower : QObject {
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw EConvertError("'x' is not a valid integer value");
            return QObject::event(e);
        }
    } thrower;
    ModalAnswers person({"OK"});
    auto boxes = person.Run([&] {
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "'x' is not a valid integer value.");
    EXPECT_FALSE(Application->Terminated());
}

namespace {

// Runs the main program's steps in `dir`, answering the boxes; returns the
// exit status and the boxes seen.
std::pair<int, std::vector<MetBox>> StartIn(const std::string& dir) {
    WorkingDir cwd(dir);
    EXPECT_TRUE(cwd.Ok());
    ModalAnswers person({"OK"});
    int status = -1;
    auto boxes = person.Run([&] {
        status = RunProgram([] {
            Application->CreateForm(Form1);
            // Reached only when the window was built; end at once.
            Application->Terminate();
        });
    });
    return {status, boxes};
}

// The first capture is the exception's class and the second its message. The dot must match line
// breaks too, because the message itself may run over several lines.
const QRegularExpression kStartupText(
    QStringLiteral("^Exception (\\w+) in module window_tests at [0-9A-F]{8}\\.\\r\\n(.+)\\r\\n$"),
    QRegularExpression::DotMatchesEverythingOption);

}  // namespace

TEST(StartUp, EndsWithTheErrorBoxAndStatusOneUnlessTheTableOfAOpens) {
    struct Case {
        const char* what;
        bool folder;
        const char* table;  // the one table made, if any
        int status;
    } cases[] = {
        {"no data folder", false, nullptr, 1},
        {"no A.db", true, "B.db", 1},
        {"A.db", true, "A.db", 0},  // the window is built and the run ends at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder folder;
        if (!c.folder) std::filesystem::remove_all(folder.Path());
        if (c.table) folder.MakeLetterTable(c.table);
        auto [status, boxes] = StartIn(folder.Root());
        EXPECT_EQ(status, c.status);
        if (c.status == 0) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_EQ(Form1, nullptr) << "cleared when building fails";
        EXPECT_EQ(Application, nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Application Error");
        EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"OK"}));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        const auto match = kStartupText.match(QString::fromStdString(boxes[0].text));
        ASSERT_TRUE(match.hasMatch()) << boxes[0].text;
        EXPECT_EQ(match.captured(1), "EDBEngineError");
        EXPECT_TRUE(match.captured(2).endsWith('.'));
        EXPECT_FALSE(match.captured(2).endsWith("..")) << "no second full stop";
    }
}

TEST(StartUp, ErrorTextNamesTheClassEndsInOneFullStopAndHoldsAtMost1023Characters) {
    struct Case {
        std::string message;
        std::string tail;
    } cases[] = {{"Boom", ".\r\nBoom.\r\n"}, {"Boom.", ".\r\nBoom.\r\n"}, {"Why?", ".\r\nWhy?.\r\n"},
                 {"", ".\r\n\r\n"}};
    for (const auto& c : cases) {
        const std::string text = StartupErrorText(EConvertError(c.message));
        EXPECT_EQ(text.rfind("Exception EConvertError in module ", 0), 0u) << text;
        ASSERT_GE(text.size(), c.tail.size());
        EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail) << text;
    }
    // Long messages are cut to 1,023 characters in all.
    const std::string longText = StartupErrorText(EConvertError(std::string(3000, 'x')));
    EXPECT_EQ(Utf8Length(longText), 1023u);
    const std::string longAccented = StartupErrorText(EConvertError(std::string(1500, 'x') + "ã"));
    EXPECT_EQ(Utf8Length(longAccented), 1023u);
}

namespace {

// A form read from a definition file of the test's own.
class BareForm : public TForm {
public:
    BareForm() : TForm(nullptr) {
        // The two methods differ in signature on purpose. "Clicked" fits OnClick, while
        // "KeyHandler" exists but takes a key event, which gives the reader a name it can find and
        // must still refuse.
        methods_["Clicked"] = TMethodRef{TNotifyEvent([this](TObject*) { ++clicks; })};
        methods_["KeyHandler"] = TMethodRef{TKeyEvent([](TObject*, Word&, TShiftState) {})};
    }
    const TMethodTable& PublishedMethods() const override { return methods_; }
    int clicks = 0;

private:
    TMethodTable methods_;
};

// A definition of the test's own in `dir`, holding `components`.
QString WriteDefinition(const QTemporaryDir& dir, const std::string& components) {
    const QString path = dir.filePath("form.json");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(("{\"name\": \"Form9\", \"class\": \"TForm9\", \"properties\": [[\"ClientWidth\", 100]],"
             " \"components\": [" + components + "]}")
                .c_str());
    f.close();
    return path;
}

std::string ReadError(const std::string& components) {
    QTemporaryDir dir;
    const QString path = WriteDefinition(dir, components);
    RegisterStandardClasses();
    BareForm form;
    try {
        form.ReadDefinition(path);
    } catch (const EReadError& e) {
        return e.Message();
    }
    return "";
}

// The main program's steps with a window read from a definition holding
// `components`, the boxes answered; returns the exit status and the boxes.
std::pair<int, std::vector<MetBox>> StartWith(const std::string& components) {
    QTemporaryDir dir;
    const QString path = WriteDefinition(dir, components);
    RegisterStandardClasses();
    ModalAnswers person({"OK"});
    int status = -1;
    const auto boxes = person.Run([&] {
        status = RunProgram([&] {
            BareForm form;
            form.ReadDefinition(path);
        });
    });
    return {status, boxes};
}

// The main program with a window of `components` does not start: one start-up
// error box names the form reader's error with `message`, and the status is 1.
void ExpectStartEndsWithReadError(const std::string& components, const std::string& message) {
    const auto [status, boxes] = StartWith(components);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Application Error");
    const auto match = kStartupText.match(QString::fromStdString(boxes[0].text));
    ASSERT_TRUE(match.hasMatch()) << boxes[0].text;
    EXPECT_EQ(match.captured(1), "EReadError");
    EXPECT_EQ(match.captured(2).toStdString(), message + ".");
}

}  // namespace

// Each fault must name the component and member concerned. An unknown property and a value of the
// wrong type share one message, as "Colour" and "far" show. The last case repeats a name with a
// different class, so the clash depends on the name alone.
TEST(FormReader, UnknownNamesFailTheRead) {
    struct Case {
        const char* components;
        const char* message;  // empty: reads fine
    } cases[] = {
        {R"({"name": "I", "class": "TImage", "properties": [["Left", 1]], "events": [["OnClick", "Clicked"]]})", ""},
        {R"({"name": "I", "class": "TNoSuchThing"})", "Class TNoSuchThing not found"},
        {R"({"name": "I", "class": "TImage", "properties": [["Colour", 1]]})",
         "Error reading I.Colour: Property Colour does not exist or has an invalid value"},
        {R"({"name": "I", "class": "TImage", "properties": [["Left", "far"]]})",
         "Error reading I.Left: Property Left does not exist or has an invalid value"},
        {R"({"name": "I", "class": "TImage", "events": [["OnClick", "NoSuchHandler"]]})",
         "Error reading I.OnClick: Method NoSuchHandler not found"},
        {R"({"name": "I", "class": "TImage", "events": [["OnClick", "KeyHandler"]]})",
         "Error reading I.OnClick: Event OnClick does not exist or does not fit KeyHandler"},
        {R"({"name": "I", "class": "TImage", "properties": [["Picture", ":/no/such.jpg"]]})",
         "Picture :/no/such.jpg cannot be read"},
        {R"({"name": "I", "class": "TImage"}, {"name": "I", "class": "TLabel"})", "A component named I already exists"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadError(c.components), c.message) << c.components;
}

// A box shown after the main window is freed must not reach for it as its owner.
TEST_F(WindowTest, ABoxAfterTheMainFormIsFreedStillShows) {
    delete Form1;
    Form1 = nullptr;
    EXPECT_EQ(Application->MainForm(), nullptr);
    ModalAnswers person({"OK"});
    auto boxes = person.Run([] { Application->MessageBox("Ainda aqui", "Confirme", MB_OK); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Ainda aqui");
}

// A stored reference that is no name, names no component or names one of
// another class is a wrong layout: the program does not start, and the
// start-up error box says which setting holds what.
TEST(FormReader, WrongStoredReferencesEndTheStart) {
    const std::string label = R"({"name": "Label1", "class": "TLabel"})";
    const std::string source = R"({"name": "DataSource1", "class": "TDataSource"})";
    auto grid = [](const std::string& stored) {
        return R"({"name": "DBGrid1", "class": "TDBGrid", "properties": [["DataSource", )" + stored + "]]}";
    };
    auto navigator = [](const std::string& stored) {
        return R"({"name": "DBNavigator1", "class": "TDBNavigator", "properties": [["DataSource", )" + stored + "]]}";
    };
    auto dataSet = [](const std::string& stored) {
        return R"({"name": "DataSource2", "class": "TDataSource", "properties": [["DataSet", )" + stored + "]]}";
    };
    struct Case {
        std::string components;
        std::string message;  // empty: reads fine
    } cases[] = {
        {grid(R"("DataSource1")") + ", " + navigator(R"("DataSource1")") + ", " + source, ""},
        {label + ", " + grid(R"("Label1")"),
         "Error reading DBGrid1.DataSource: DataSource must name a TDataSource; Label1 is a TLabel"},
        {grid("42"), "Error reading DBGrid1.DataSource: the stored value 42 is not a component name"},
        {grid(R"("DataSource9")"), "Error reading DBGrid1.DataSource: Component DataSource9 not found"},
        {navigator(R"("Label1")") + ", " + label,
         "Error reading DBNavigator1.DataSource: DataSource must name a TDataSource; Label1 is a TLabel"},
        {navigator(R"({"name": "DataSource1"})") + ", " + source,
         R"(Error reading DBNavigator1.DataSource: the stored value {"name":"DataSource1"} is not a component name)"},
        {dataSet(R"("DataSource1")") + ", " + source,
         "Error reading DataSource2.DataSet: DataSet must name a TDataSet; DataSource1 is a TDataSource"},
        {dataSet(R"("")"), R"(Error reading DataSource2.DataSet: the stored value "" is not a component name)"},
        {R"({"name": "Label1", "class": "TLabel", "properties": [["FocusControl", "DBGrid1"]]})",
         "Error reading Label1.FocusControl: Property FocusControl does not exist or has an invalid value"},
    };
    RegisterDataClasses();
    RegisterDbControlClasses();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.components);
        EXPECT_EQ(ReadError(c.components), c.message);
        if (c.message.empty()) continue;

        ExpectStartEndsWithReadError(c.components, c.message);
    }
}

// A picture of the stored layout that is missing or whose header is no
// picture's is a wrong layout too, found while the layout is read (the pixels
// are decoded only when first painted): no window, the start-up error box,
// status 1. So for the window's pictures and for the glyphs of both picture
// buttons.
TEST(StartUp, AMissingOrUnreadablePictureEndsTheStart) {
    QTemporaryDir pictures;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(pictures.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return pictures.filePath(name).toStdString();
    };
    const std::string files[] = {
        pictures.filePath("missing.jpg").toStdString(),
        write("header.jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + QByteArray(64, '\x7F')),
        write("header.png", QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16) + QByteArray(64, '\x7F')),
        write("text.png", "no picture at all\n"),
    };
    const std::pair<const char*, const char*> settings[] = {
        {"TImage", "Picture"}, {"TPngBitBtn", "PngImage"}, {"TPngSpeedButton", "PngImage"}};
    for (const auto& file : files) {
        for (const auto& [cls, property] : settings) {
            SCOPED_TRACE(std::string(cls) + "." + property + " = " + file);
            ExpectStartEndsWithReadError(std::string(R"({"name": "P", "class": ")") + cls + R"(", "properties": [[")" +
                                             property + R"(", ")" + file + "\"]]}",
                                         "Picture " + file + " cannot be read");
        }
    }
}

// A picture whose header reads but whose pixels turn out not to decode when it
// is first painted covers nothing: what lies beneath it shows (the window's
// red), not what the screen held before.
TEST(StartUp, APictureWhosePixelsDoNotDecodeCoversNothing) {
    QImage blue(20, 20, QImage::Format_RGB32);  // no alpha: it would cover its place
    blue.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(blue.save(&buffer, "PNG"));
    const qsizetype data = png.indexOf("IDAT") + 4;
    ASSERT_GT(data, 4);
    for (qsizetype i = data; i < data + 8; ++i) png[i] = '\x55';
    QTemporaryDir dir;
    QFile file(dir.filePath("broken.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();
    QFile definition(dir.filePath("form.json"));
    ASSERT_TRUE(definition.open(QIODevice::WriteOnly));
    definition.write(R"({"name": "Form9", "class": "TForm9",
                        "properties": [["ClientWidth", 40], ["ClientHeight", 40], ["Color", "$000000FF"]],
                        "components": [{"name": "Image1", "class": "TImage", "properties":
                          [["Width", 20], ["Height", 20], ["Picture", ")" +
                     file.fileName().toUtf8() + R"("]]}]})");
    definition.close();
    RegisterStandardClasses();
    BareForm form;
    form.ReadDefinition(definition.fileName());
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    EXPECT_EQ(form.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
    form.hide();
}

namespace {

// Whether the font database has been loaded: fontconfig keeps the cache files
// it has read mapped into the process.
bool FontCachesMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    static const QRegularExpression cache(QStringLiteral("/fontconfig/\\S*\\.cache-"));
    return cache.match(QString::fromLatin1(maps.readAll())).hasMatch();
}

}  // namespace

// When the intro is first painted, Table1 is open on the table of "A", on its
// first record, and no font has been looked up yet: the intro shows no text,
// and the controls of the later screens wait until they show.
TEST(StartUp, TheTableOfAIsOpenWhenTheIntroFirstPaints) {
    DataFolder folder;
    folder.MakeLetterTable("A.db", {{"Alice", "1111"}, {"Bruna", "2222"}});
    WorkingDir cwd(folder.Root());
    ASSERT_TRUE(cwd.Ok());
    // Only in a process of its own, as CTest runs each case: a test before
    // this one may have looked fonts up.
    const bool fontsBefore = FontCachesMapped();
    struct Seen {
        bool painted = false, active = false, introShown = false, fonts = false;
        std::string table, name;
    } seen;
    class FirstPaint : public QObject {
    public:
        explicit FirstPaint(Seen& seen) : seen_(seen) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Paint || seen_.painted) return false;
            seen_.painted = true;
            seen_.active = Form1->Table1->Active();
            seen_.table = Form1->Table1->TableName();
            seen_.name = seen_.active ? Form1->Table1->FieldByName("Nome")->AsString() : "";
            seen_.introShown = Form1->Image4->isVisible() && Form1->Image5->isVisible();
            seen_.fonts = FontCachesMapped();
            Application->Terminate();
            return false;
        }

    private:
        Seen& seen_;
    } firstPaint(seen);
    ModalAnswers person;
    int status = -1;
    const auto boxes = person.Run([&] {
        status = RunProgram([&] {
            Application->CreateForm(Form1);
            Form1->Image4->installEventFilter(&firstPaint);
        });
    });
    Form1 = nullptr;  // freed with the application
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(seen.painted) << "the intro was never painted";
    EXPECT_TRUE(seen.introShown);
    EXPECT_TRUE(seen.active);
    EXPECT_EQ(seen.table, "A.db");
    EXPECT_EQ(seen.name, "Alice");
    if (!fontsBefore) {
        EXPECT_FALSE(seen.fonts) << "fonts were looked up before the intro was on the screen";
    }
}
