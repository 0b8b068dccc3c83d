// The application object and the form: start-up, the message loop, message
// boxes, the showing of exceptions, and the window built from a stored definition.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "forms/Controls.h"
#include "rtl/SysUtils.h"

// MessageBoxA flags and results.
enum : unsigned {
    MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20,
    MB_DEFBUTTON2 = 0x100, MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class TForm;
enum TNavigateBtn : int;

// A published handler, typed by the event it serves.
using TNavClickEvent = std::function<void(TObject* sender, TNavigateBtn button)>;
struct TMethodRef {
    std::variant<TNotifyEvent, TKeyEvent, TKeyPressEvent, TNavClickEvent> handler;
};
using TMethodTable = std::map<std::string, TMethodRef>;

// Runs `body` so that no exception crosses the event loop: an escaping
// exception is shown by the application (nothing for EAbort).
void Guard(const std::function<void()>& body);

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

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
    int Run();  // shows the main form, runs the loop; returns the exit status
    void Terminate();
    void Minimize();
    bool Terminated() const { return terminated_; }
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
    void HandleException(const std::exception& e);
    void ShowException(const Exception& e);
    const std::string& Title() const { return title_; }
    TForm* MainForm() const { return mainForm_; }

private:
    void AddForm(TForm* form);
    std::string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;

class TForm : public QWidget, public TComponent {
    Q_OBJECT
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Reads the stored definition (a Qt resource path) into this form.
    void ReadDefinition(const QString& resourcePath);
    virtual const TMethodTable& PublishedMethods() const;
};
