// The application object and the form: start-up, the message loop, message
// boxes, the showing of exceptions, and the window built from a stored definition.
#pragma once

#include <QApplication>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "forms/Controls.h"
#include "forms/Events.h"
#include "rtl/SysUtils.h"

// MessageBoxA flags and results.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_APPLMODAL = 0x0,
    MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class QDialog;
class TForm;

// A published component field: stores the component when its class fits.
using TFieldTable = std::map<std::string, std::function<bool(TComponent*)>>;

// The text of the start-up error box for an exception that escaped the
// building of the window: class, module, raise offset, message.
std::string StartupErrorText(const std::exception& e);
// The application title made from an executable's path: the file name before
// its first period, every character after the first in lower case.
std::string TitleFromPath(const std::string& executablePath);

// The toolkit's application for the program: an exception that escapes the
// handling of any event is caught around it and shown, and the loop goes on.
class TToolkitApplication : public QApplication {
public:
    TToolkitApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

class TApplication : public TComponent {
public:
    // Makes the global Application; a QApplication must exist.
    TApplication();
    ~TApplication() override;  // frees every form; clears Application

    // Loads the toolkit's own translations for the system's language, so that
    // its boxes speak it.
    void Initialize();
    // Creates the form: sets `reference` before any component exists, clears
    // it and rethrows when building fails.
    template <class T>
    void CreateForm(T*& reference) {
        reference = static_cast<T*>(::operator new(sizeof(T)));
        try {
            new (reference) T(this);
        } catch (...) {
            ::operator delete(reference);
            reference = nullptr;
            throw;
        }
        AddForm(reference);
    }
    // Shows the main form, runs the loop until Terminate or a close of the
    // main form; then hides the forms. Returns the exit status, 0.
    int Run();
    // Ends the loop once the running handler has returned.
    void Terminate();
    // Takes the whole application off the screen (the main form minimised).
    void Minimize();
    bool Terminated() const { return terminated_; }
    // A modal box with the text and caption unchanged; flags and result as
    // the MessageBoxA ones. Every other window takes no input meanwhile.
    // The end of the session while it is up raises EAbort: nobody answered.
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
    // Runs one of the program's modal boxes: every other window takes no
    // input while it is up, and the window that was active before it (or, when
    // none is yet, the window it stands over) is active again afterwards,
    // however it was closed. Returns what the box's exec returned.
    int ExecModal(QDialog& box);
    // Shows an exception that escaped a handler: nothing for EAbort, else the
    // exception box.
    void HandleException(const std::exception& e);
    void ShowException(const Exception& e);
    // The start-up error box ("Application Error", task-modal, no owner); its
    // text also goes to the standard error stream.
    void ShowStartupError(const std::exception& e);
    const std::string& Title() const { return title_; }
    TForm* MainForm() const { return mainForm_; }

private:
    friend class TForm;
    void AddForm(TForm* form);
    void RemoveForm(TForm* form);
    std::string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool running_ = false;
    bool translationsLoaded_ = false;
};

extern TApplication* Application;

// The main program: makes the application object, initialises it, lets
// `createForms` create the forms and runs; a failure while creating them shows
// the start-up error box. Returns the exit status (0, or 1 after that box).
int RunProgram(const std::function<void()>& createForms);

class TForm : public QWidget, public TComponent {
    Q_OBJECT
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Reads the stored definition (a Qt resource path) into this form.
    void ReadDefinition(const QString& resourcePath);
    virtual const TMethodTable& PublishedMethods() const;
    virtual const TFieldTable& PublishedFields() const;

    // Reads one stored setting of the form itself.
    virtual bool ReadProperty(const std::string& name, const QJsonValue& value);

    // Shows the form; the first time it is placed by its Position first.
    void Show();
    // Where the form goes when first shown on a desktop of the given size.
    static QPoint DesktopCenter(const QSize& desktop, const QSize& window);

    // The windowed controls in TabOrder.
    std::vector<TWinControl*> TabList() const;
    // The windowed control that holds the focus, or null.
    TWinControl* ActiveControl() const;

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    // Brings the graphic controls under every windowed one, each kind in
    // stored order.
    void Restack();

private:
    friend class FormReader;
    bool desktopCenter_ = false;
    bool placed_ = false;
};

template <class T>
std::function<bool(TComponent*)> PublishedField(T*& field) {
    return [&field](TComponent* component) {
        T* typed = dynamic_cast<T*>(component);
        if (!typed) return false;
        field = typed;
        return true;
    };
}
