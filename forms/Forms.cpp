// The application object (start-up, the loop, the session's end, message and
// exception boxes, the title) and the form (its settings, placing, tab order).
#include "forms/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonValue>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTranslator>

#include <cxxabi.h>
#include <dlfcn.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

TApplication* Application = nullptr;

namespace {

// Exceptions of the program's own family name their class themselves; for others the C++ type name
// is demangled. __cxa_demangle returns memory from malloc, which is why the pointer frees it with
// std::free. If demangling fails, the raw type name is used.
std::string ClassNameOf(const std::exception& e) {
    if (auto* ours = dynamic_cast<const Exception*>(&e)) return ours->ClassName();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

std::string ExecutablePath() {
    // applicationFilePath needs an application object, so without one the path comes from the
    // /proc link of the running process.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath().toStdString();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
}

std::string BaseName(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// The end of the session reaches a process as SIGTERM or SIGHUP. The signal
// only writes a byte; the loop then ends as after a close request.
int sessionEndPipe[2] = {-1, -1};

// Runs in signal context, where hardly anything may be called; write is among the functions
// allowed there. The real work waits for the notifier in the loop.
void SessionEnding(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(sessionEndPipe[1], &byte, 1);
}

void WatchSessionEnd() {
    static bool watching = false;
    // The notifier needs an application object to belong to, and a second call must not replace
    // the sockets already in use.
    if (watching || !QCoreApplication::instance()) return;
    // The sockets must exist before the handlers are installed, otherwise a signal could write to
    // descriptor -1. If they can't be made, the signals keep their former effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sessionEndPipe) != 0) return;
    watching = true;
    auto* notifier = new QSocketNotifier(sessionEndPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte;
        // The byte has to be taken out, or the notifier would fire again at once.
        [[maybe_unused]] ssize_t got = ::read(sessionEndPipe[0], &byte, 1);
        if (Application) Application->Terminate();
    });
    struct sigaction action {};
    action.sa_handler = SessionEnding;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

std::string StartupErrorText(const std::exception& e) {
    // The executable's name and offset 0 stand unless the exception carries a raise address that
    // dladdr can place in a loaded module.
    std::string module = BaseName(ExecutablePath());
    std::uintptr_t offset = 0;
    if (auto* ours = dynamic_cast<const Exception*>(&e)) {
        Dl_info info{};
        if (ours->RaiseAddress() && ::dladdr(ours->RaiseAddress(), &info) && info.dli_fname) {
            module = BaseName(info.dli_fname);
            // Relative to the module's load address, so the figure does not depend on where the
            // loader put it.
            offset = reinterpret_cast<std::uintptr_t>(ours->RaiseAddress()) -
                     reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        }
    }
    const std::string message = e.what();
    // Unlike ExceptionBoxText, this adds a period after any last character other than a period,
    // "!" included.
    const char* stop = !message.empty() && message.back() != '.' ? "." : "";
    // The mask keeps the low 32 bits of the offset, so the number is printed with exactly eight
    // hex digits.
    std::string text = Format("Exception %s in module %s at %08llX.\r\n%s%s\r\n", ClassNameOf(e).c_str(),
                              module.c_str(), static_cast<unsigned long long>(offset & 0xFFFFFFFFull),
                              message.c_str(), stop);
    return Utf8Left(text, 1023);
}

std::string TitleFromPath(const std::string& executablePath) {
    // The file name up to its first period.
    QString name = QFileInfo(QString::fromStdString(Utf8Left(executablePath, 255))).baseName();
    if (name.size() > 1) name = name.left(1) + QLocale::system().toLower(name.mid(1));
    return name.toStdString();
}

bool TToolkitApplication::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    // When the handling throws, result stays false and the event counts as not handled.
    Guard([&] { result = QApplication::notify(receiver, event); });
    return result;
}

TApplication::TApplication() : TComponent(nullptr) {
    Application = this;
    SetGuardHandler([this](const std::exception& e) { HandleException(e); });
    title_ = TitleFromPath(ExecutablePath());
    QIcon icon;
    for (const char* file : {":/resources/icon16.png", ":/resources/icon32.png"})
        if (QFileInfo::exists(QString::fromLatin1(file))) icon.addFile(QString::fromLatin1(file));
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
    // The main form's close ends the loop through Terminate, not the toolkit.
    QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() {
    // The forms go with their components; a pending edit is dropped by them.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
    mainForm_ = nullptr;
    if (Application == this) {
        Application = nullptr;
        SetGuardHandler(nullptr);
    }
}

void TApplication::Initialize() {
    if (translationsLoaded_) return;
    translationsLoaded_ = true;
    // The application object owns the translator, which must live as long as it is installed. One
    // that finds no file for the system's language is deleted at once.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void TApplication::AddForm(TForm* form) {
    // Later forms leave the main form as it is. CreateForm calls this after the constructor has
    // finished, so a form that fails while being built can't become the main form.
    if (mainForm_) return;
    mainForm_ = form;
    // The title stands on the task bar beside the icon.
    mainForm_->setWindowTitle(QString::fromStdString(title_));
}

void TApplication::RemoveForm(TForm* form) {
    if (mainForm_ == form) mainForm_ = nullptr;
}

int TApplication::Run() {
    // Comes before the form is shown, so a signal during the first display is already caught.
    WatchSessionEnd();
    if (mainForm_ && !terminated_) {
        mainForm_->Show();
        // Showing the form can run handlers that call Terminate. An exit asked for before exec has
        // no effect, so the flag is tested again here.
        if (!terminated_) {
            // Tells Terminate that there is a loop to leave.
            running_ = true;
            QApplication::exec();
            running_ = false;
        }
    }
    // Finishing: the windows leave the screen before they are freed.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TForm*>(Components(i))) form->hide();
    return 0;
}

void TApplication::Terminate() {
    terminated_ = true;
    // The loop ends once the running handler has returned; before the loop
    // runs, the flag alone keeps it from starting.
    if (running_) QCoreApplication::exit(0);
}

void TApplication::Minimize() {
    if (!mainForm_ || mainForm_->isMinimized()) return;
    mainForm_->showMinimized();
}

int TApplication::ExecModal(QDialog& box) {
    // The window to give the activation back to. Without a window manager the
    // activation that a box just closed in the same handler gave back is still
    // on its way, so no window is active yet: then it is the one the box
    // stands over.
    QPointer<QWidget> active = QApplication::activeWindow();
    if ((!active || !active->isVisible()) && box.parentWidget()) active = box.parentWidget()->window();
    box.setWindowModality(Qt::ApplicationModal);
    const int result = box.exec();
    if (active) active->activateWindow();
    return result;
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    QWidget* owner = nullptr;
    if (!(flags & MB_TASKMODAL) && mainForm_ && mainForm_->isVisible()) owner = mainForm_;
    QMessageBox box(owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (flags & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    std::vector<Choice> choices;
    switch (flags & 0xF) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    std::vector<QAbstractButton*> buttons;
    for (const auto& c : choices) buttons.push_back(box.addButton(c.button));
    const std::size_t defaultIndex = std::min<std::size_t>((flags >> 8) & 0xF, choices.size() - 1);
    if (auto* push = qobject_cast<QPushButton*>(buttons[defaultIndex])) box.setDefaultButton(push);
    const bool wasTerminated = terminated_;
    ExecModal(box);
    int result = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) result = choices[i].id;
    // The end of the session closes the box unanswered: the caller must not
    // act on it (a delete goes ahead on anything but No).
    if (terminated_ && !wasTerminated) Abort();
    return result;
}

void TApplication::HandleException(const std::exception& e) {
    // EAbort ends an action silently. It must be tested before the general case, which would show
    // a box for it.
    if (dynamic_cast<const EAbort*>(&e)) return;
    if (auto* ours = dynamic_cast<const Exception*>(&e)) {
        ShowException(*ours);
        return;
    }
    // Exceptions from outside the program's own family are wrapped, keeping their message, because
    // ShowException takes an Exception.
    ShowException(Exception(e.what()));
}

void TApplication::ShowException(const Exception& e) {
    MessageBox(ExceptionBoxText(e.Message()), title_, MB_OK | MB_ICONHAND);
}

void TApplication::ShowStartupError(const std::exception& e) {
    const std::string text = StartupErrorText(e);
    // Written and flushed before the box opens, since MessageBox does not return until the box is
    // closed.
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    MessageBox(text, "Application Error", MB_OK | MB_ICONHAND | MB_TASKMODAL);
}

int RunProgram(const std::function<void()>& createForms) {
    // Lives outside the try block, so the application still exists when the start-up box is shown.
    // Its destructor frees the forms on either way out.
    TApplication application;
    try {
        application.Initialize();
        createForms();
        return application.Run();
    } catch (const std::exception& e) {
        application.ShowStartupError(e);
    } catch (...) {
        application.ShowStartupError(Exception("Unknown exception"));
    }
    return 1;
}

// ---------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : QWidget(nullptr, Qt::Window), TComponent(owner) {
    setAttribute(Qt::WA_QuitOnClose, false);
    // Alt+F4 is the system's close command also for a window without a frame;
    // where no window manager gives it, the form gives it itself.
    auto* close = new QShortcut(QKeySequence(kCloseWindowKey), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, [this] { this->close(); });
}

TForm::~TForm() {
    // Taken off first, so that MainForm() no longer returns a form that is being destroyed. The
    // pointer may be null, as the form can outlive the application object.
    if (Application) Application->RemoveForm(this);
    // The components go first, while the form is still a whole widget.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

const TMethodTable& TForm::PublishedMethods() const {
    // Forms with handlers of their own override this. The table is static because a reference to
    // it is returned.
    static const TMethodTable none;
    return none;
}

const TFieldTable& TForm::PublishedFields() const {
    static const TFieldTable none;
    return none;
}

bool TForm::ReadProperty(const std::string& name, const QJsonValue& value) {
    if (name == "Left" || name == "Top") {
        if (!value.isDouble()) return false;
        if (name == "Left") move(value.toInt(), y());
        else move(x(), value.toInt());
        return true;
    }
    if (name == "ClientWidth" || name == "ClientHeight") {
        if (!value.isDouble()) return false;
        // Width and height come as separate settings, so each one keeps the other's current value
        // and fixes the size anew.
        QSize s = size();
        if (name == "ClientWidth") s.setWidth(value.toInt());
        else s.setHeight(value.toInt());
        // Nobody resizes the window: it has no frame to drag.
        setFixedSize(s);
        return true;
    }
    if (name == "BorderStyle") {
        if (value.toString() == "bsNone") {
            // Qt hides a window whose flags change, so this setting belongs before the form is
            // shown.
            setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
            return true;
        }
        // A sizeable border is accepted without changing anything; other styles are refused.
        return value.toString() == "bsSizeable";
    }
    if (name == "Color") {
        QColor c;
        if (!ReadColorValue(value, c)) return false;
        QPalette p = palette();
        p.setColor(QPalette::Window, c);
        setPalette(p);
        setAutoFillBackground(true);
        return true;
    }
    if (name.rfind("Font.", 0) == 0) {
        QPalette p = palette();
        // Starts from the present text colour, so a setting such as "Font.Height" writes the same
        // colour back and only "Font.Color" changes it.
        QColor c = p.color(QPalette::WindowText);
        if (!ReadWidgetFont(*this, name.substr(5), value, c)) return false;
        p.setColor(QPalette::WindowText, c);
        setPalette(p);
        return true;
    }
    if (name == "Position") {
        const QString s = value.toString();
        // Only noted here, as the final size may not be known yet; setVisible does the placing.
        desktopCenter_ = s == "poDesktopCenter";
        return desktopCenter_ || s == "poDesigned";
    }
    if (name == "Caption") {
        if (!value.isString()) return false;
        setWindowTitle(value.toString());
        return true;
    }
    // Design-time measures of the layout; the window does not scale.
    if (name == "PixelsPerInch" || name == "TextHeight") return value.isDouble();
    return false;
}

QPoint TForm::DesktopCenter(const QSize& desktop, const QSize& window) {
    // Integer halves round towards zero; a desktop smaller than the window
    // puts it at the edge.
    const int left = (desktop.width() - window.width()) / 2;
    // On a desktop of 1920x1080 a window of 801x600 goes to 559, 240. On one of 800x600 a window
    // 1024 wide gives -112, which becomes 0.
    const int top = (desktop.height() - window.height()) / 2;
    return QPoint(std::max(0, left), std::max(0, top));
}

void TForm::setVisible(bool visible) {
    // Placed once, so a form that is hidden and shown again stays where it was last. Being in
    // setVisible, this also covers show() and showMinimized().
    if (visible && !placed_) {
        placed_ = true;
        if (desktopCenter_) {
            QScreen* screen = QGuiApplication::primaryScreen();
            // virtualSize spans all the screens of the desktop, so the centre is that of the whole
            // area. Without a screen the size is 0 and the form goes to the corner.
            const QSize desktop = screen ? screen->virtualSize() : QSize(0, 0);
            move(DesktopCenter(desktop, size()));
        }
    }
    QWidget::setVisible(visible);
}

void TForm::Show() {
    show();
    raise();
    activateWindow();
}

void TForm::closeEvent(QCloseEvent* e) {
    // No close handler: the close is agreed, and the main form's close ends
    // the program.
    e->accept();
    if (Application && Application->MainForm() == this) Application->Terminate();
}

std::vector<TWinControl*> TForm::TabList() const {
    std::vector<TWinControl*> list;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(Components(i))) list.push_back(w);
    // A stable sort keeps controls of equal TabOrder in component order. Those still at the
    // default of -1 come before a control numbered 0.
    std::stable_sort(list.begin(), list.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return list;
}

TWinControl* TForm::ActiveControl() const {
    for (TWinControl* w : TabList())
        if (w->Focused()) return w;
    return nullptr;
}

bool TForm::focusNextPrevChild(bool next) {
    const std::vector<TWinControl*> list = TabList();
    if (list.empty()) return false;
    TWinControl* current = ActiveControl();
    const int n = static_cast<int>(list.size());
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (list[static_cast<std::size_t>(i)] == current) start = i;
    // With no control focused, the start lies just outside the list, so the first step lands on
    // index 0 going forward or n - 1 going back.
    if (start < 0) start = next ? -1 : n;
    for (int step = 1; step <= n; ++step) {
        // Adding n before the second remainder keeps the index from going negative: with n = 3,
        // one step back from 0 gives -1, then 2.
        int i = ((start + (next ? step : -step)) % n + n) % n;
        TWinControl* candidate = list[static_cast<std::size_t>(i)];
        // Back at the start after a full round: no other control can take the focus.
        if (candidate == current) break;
        if (candidate->CanFocus() && candidate->TabStop()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;  // the focus stays where it is, also with nothing to move to
}

void TForm::Restack() {
    std::vector<TControl*> graphic, windowed;
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(Components(i));
        if (!control) continue;
        (dynamic_cast<TWinControl*>(control) ? windowed : graphic).push_back(control);
    }
    // Each raise puts a control on top of its siblings, so the last one raised ends highest. Label
    // A, edit B and picture C are raised as A, C, B, which leaves the edit on top.
    for (TControl* c : graphic) c->raise();
    for (TControl* c : windowed) c->raise();
}
