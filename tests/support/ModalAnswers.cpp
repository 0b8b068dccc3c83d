// The person who answers modal boxes: looks at the active modal widget
// whenever the event loop is idle and answers each one once.
#include "tests/support/ModalAnswers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace testsupport {

namespace {

// Maps a button to the name that answers are matched against. Standard buttons go by their enum
// value, so a translated caption does not matter. Any other goes by its text, where "&Save"
// becomes "Save".
std::string NameOf(QMessageBox* box, QAbstractButton* button) {
    switch (box->standardButton(button)) {
    case QMessageBox::Yes: return "Yes";
    case QMessageBox::No: return "No";
    case QMessageBox::Ok: return "OK";
    case QMessageBox::Cancel: return "Cancel";
    case QMessageBox::Abort: return "Abort";
    case QMessageBox::Retry: return "Retry";
    case QMessageBox::Ignore: return "Ignore";
    default: return button->text().remove(QLatin1Char('&')).toStdString();
    }
}

MetBox Describe(QMessageBox* box) {
    MetBox met;
    met.caption = box->windowTitle().toStdString();
    met.text = box->text().toStdString();
    met.icon = box->icon();
    met.modal = box->isModal();
    for (QAbstractButton* b : box->buttons()) met.buttons.push_back(NameOf(box, b));
    // A box without a default button leaves defaultButton empty and defaultRole at InvalidRole.
    if (QAbstractButton* b = box->defaultButton()) {
        met.defaultButton = NameOf(box, b);
        met.defaultRole = box->buttonRole(b);
    }
    if (QAbstractButton* b = box->escapeButton()) met.escapeButton = NameOf(box, b);
    return met;
}

// Escape, as a person closing the box; a box that ignores it is rejected.
void CloseWithEscape(QMessageBox* box) {
    QTest::keyClick(box, Qt::Key_Escape);
    if (box->isVisible()) box->reject();
}

}  // namespace

ModalAnswers::ModalAnswers(std::initializer_list<std::string> answers)
    : ModalAnswers(std::vector<std::string>(answers)) {}

ModalAnswers::ModalAnswers(const std::vector<std::string>& answers) {
    for (const auto& a : answers) Press(a);
}

ModalAnswers& ModalAnswers::Press(const std::string& button) {
    steps_.push_back({Step::Message, button, {}, false});
    return *this;
}

ModalAnswers& ModalAnswers::Print(bool ok, const QString& orientation) {
    steps_.push_back({Step::Print, {}, orientation, ok});
    return *this;
}

ModalAnswers& ModalAnswers::EndSession() {
    steps_.push_back({Step::EndSession, {}, {}, false});
    return *this;
}

ModalAnswers& ModalAnswers::WhileOpen(std::function<void()> action) {
    whileOpen_ = std::move(action);
    return *this;
}

// The zero-interval timer also fires in the nested event loop of a modal box, so Look() runs while
// action() is still blocked inside it. The returned reference is to this object's own list, which
// keeps growing over repeated runs.
const std::vector<MetBox>& ModalAnswers::Run(const std::function<void()>& action) {
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [this] { Look(); });
    timer.start();
    action();
    timer.stop();
    // What the closed boxes left for the event loop, such as the activation
    // that the program gives back to its window, happens before the next step.
    QApplication::processEvents();
    return boxes_;
}

void ModalAnswers::Look() {
    QWidget* modal = QApplication::activeModalWidget();
    // The timer fires many times while one box is up, and handled_ limits it to a single answer.
    // Its QPointers turn null when a widget is destroyed, so a new box at the same address is not
    // taken for an old one.
    if (!modal || !modal->isVisible() || handled_.contains(modal)) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) return Answer(box);
    if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) return Answer(dialog);
    // The properties window is known only by a radio button whose object name is the wanted
    // orientation, and is looked for only while a print step waits for it.
    if (propertiesOf_ && !pendingOrientation_.isEmpty() && modal->findChild<QRadioButton*>(pendingOrientation_))
        return AnswerProperties(modal);
}

// Spends the step and marks the widget before raising the signal, so whatever the signal sets off
// finds both already settled. True tells the caller to leave the widget unanswered.
bool ModalAnswers::EndSessionHere(QWidget* modal) {
    if (steps_.empty() || steps_.front().kind != Step::EndSession) return false;
    steps_.pop_front();
    handled_.push_back(modal);
    std::raise(SIGTERM);  // as the session's end reaches the program
    return true;
}

void ModalAnswers::Answer(QMessageBox* box) {
    // Noted before the session check, so a box that the session's end interrupts is still listed.
    boxes_.push_back(Describe(box));
    if (EndSessionHere(box)) return;
    // Marked before whileOpen_ runs: if that action processes events, Look() must not answer the
    // same box again.
    handled_.push_back(box);
    const MetBox& met = boxes_.back();
    if (whileOpen_) whileOpen_();
    // A step of another kind stays queued. With only a Print step waiting, a message box is closed
    // as a surprise and AllAnswered() stays false.
    if (steps_.empty() || steps_.front().kind != Step::Message) {
        surprises_.push_back("unasked box: " + met.text);
        QTimer::singleShot(0, box, [box] { CloseWithEscape(box); });
        return;
    }
    // Copied, because pop_front() destroys the step.
    const std::string answer = steps_.front().button;
    steps_.pop_front();
    if (answer.empty()) {
        QTimer::singleShot(0, box, [box] { CloseWithEscape(box); });
        return;
    }
    for (QAbstractButton* b : box->buttons())
        if (NameOf(box, b) == answer) {
            QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
            return;
        }
    ADD_FAILURE() << "no button \"" << answer << "\" on the box \"" << met.text << "\"";
    // The box is still closed after the failure, since otherwise the action would never return
    // from it.
    QTimer::singleShot(0, box, &QDialog::reject);
}

// With an orientation this takes two passes. For Print(true, "landscape"), the first counts the
// dialog, remembers it in propertiesOf_ and clicks its properties button. Once AnswerProperties()
// has cleared pendingOrientation_, the second finds the same dialog and accepts it. Without an
// orientation, one pass does it all.
void ModalAnswers::Answer(QPrintDialog* dialog) {
    // Its properties are open or about to open: the dialog waits for them.
    if (propertiesOf_ == dialog && !pendingOrientation_.isEmpty()) return;
    // Counts on the first pass only; on the second, propertiesOf_ already points to this dialog.
    if (propertiesOf_ != dialog) ++printDialogs_;
    if (EndSessionHere(dialog)) return;
    if (steps_.empty() || steps_.front().kind != Step::Print) {
        handled_.push_back(dialog);
        surprises_.push_back("unasked print dialog");
        QTimer::singleShot(0, dialog, &QDialog::reject);
        return;
    }
    const Step step = steps_.front();
    if (!step.orientation.isEmpty() && propertiesOf_ != dialog) {
        // First the properties, with the orientation; OK or Cancel after.
        propertiesOf_ = dialog;
        pendingOrientation_ = step.orientation;
        if (auto* properties = dialog->findChild<QPushButton*>(QStringLiteral("properties")))
            QTimer::singleShot(0, properties, &QPushButton::click);
        else
            ADD_FAILURE() << "the print dialog has no properties button";
        return;
    }
    handled_.push_back(dialog);
    propertiesOf_ = nullptr;
    steps_.pop_front();
    QTimer::singleShot(0, dialog, step.ok ? &QDialog::accept : &QDialog::reject);
}

// The radio button is clicked at once, but OK is posted, so the window closes only after this call
// has finished with it.
void ModalAnswers::AnswerProperties(QWidget* properties) {
    handled_.push_back(properties);
    properties->findChild<QRadioButton*>(pendingOrientation_)->click();
    if (auto* buttons = properties->findChild<QDialogButtonBox*>())
        QTimer::singleShot(0, buttons->button(QDialogButtonBox::Ok), &QPushButton::click);
    // The print dialog is active again once the properties close.
    pendingOrientation_.clear();
}

}  // namespace testsupport
