// Test helper: a person standing by while one user action runs, who answers
// every modal box it opens in turn (message boxes, the print dialog and its
// properties) and notes what each box showed.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QPrintDialog;

namespace testsupport {

// A message box met while an action ran. Buttons are named as a person reads
// them: "Yes", "No", "OK", "Cancel" for the standard ones (in any language of
// the toolkit), the caption without its '&' for any other.
struct MetBox {
    std::string caption, text;
    std::vector<std::string> buttons;  // in their order on the box
    std::string defaultButton, escapeButton;
    QMessageBox::ButtonRole defaultRole = QMessageBox::InvalidRole;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
};

class ModalAnswers {
public:
    // Message boxes answered in turn by the buttons of these names; "" closes
    // the box with Escape, as a person closing it would.
    ModalAnswers(std::initializer_list<std::string> answers = {});
    explicit ModalAnswers(const std::vector<std::string>& answers);

    ModalAnswers& Press(const std::string& button);
    ModalAnswers& Yes() { return Press("Yes"); }
    ModalAnswers& No() { return Press("No"); }
    ModalAnswers& Ok() { return Press("OK"); }
    ModalAnswers& Escape() { return Press(""); }
    // The next modal widget is a print dialog: optionally an orientation
    // chosen in its properties ("landscape", "portrait", ...), then OK or
    // Cancel.
    ModalAnswers& Print(bool ok, const QString& orientation = {});
    // The session ends (SIGTERM) while the next modal widget is up, which is
    // left unanswered.
    ModalAnswers& EndSession();

    // Done while each message box is open, before it is answered.
    ModalAnswers& WhileOpen(std::function<void()> action);

    // Runs the action (a click, a key) with the answers standing by. The
    // boxes are modal, so they come and go inside it; every answer is
    // posted, so that a box that opens the next one does not block it.
    const std::vector<MetBox>& Run(const std::function<void()>& action);

    const std::vector<MetBox>& Boxes() const { return boxes_; }
    int PrintDialogs() const { return printDialogs_; }
    bool AllAnswered() const { return steps_.empty(); }
    // What came unasked: answered with Escape (a print dialog: Cancel).
    const std::vector<std::string>& Surprises() const { return surprises_; }

private:
    struct Step {
        enum Kind { Message, Print, EndSession } kind;
        std::string button;
        QString orientation;
        bool ok = false;
    };

    void Look();
    void Answer(QMessageBox* box);
    void Answer(QPrintDialog* dialog);
    void AnswerProperties(QWidget* properties);
    bool EndSessionHere(QWidget* modal);

    std::deque<Step> steps_;
    std::function<void()> whileOpen_;
    std::vector<MetBox> boxes_;
    std::vector<std::string> surprises_;
    int printDialogs_ = 0;
    QList<QPointer<QWidget>> handled_;
    QPointer<QPrintDialog> propertiesOf_;
    QString pendingOrientation_;
};

}  // namespace testsupport
