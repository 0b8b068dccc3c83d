// Answers the modal boxes that one user action opens, in turn, as a person
// would: the confirmation box, the print dialog (with its properties), the
// exception box. Every answer is posted, so no handler blocks the next one.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class ModalAnswers {
public:
    struct Box {
        std::string caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::ButtonRole defaultRole = QMessageBox::InvalidRole;
    };

    // The next message box: press the button of this role.
    ModalAnswers& Press(QMessageBox::ButtonRole role) {
        steps_.push_back({Step::Message, role, {}, true});
        return *this;
    }
    ModalAnswers& Yes() { return Press(QMessageBox::YesRole); }
    ModalAnswers& No() { return Press(QMessageBox::NoRole); }
    ModalAnswers& Ok() { return Press(QMessageBox::AcceptRole); }
    // The next print dialog: optionally choose an orientation in its
    // properties ("landscape", "portrait"), then OK or Cancel.
    ModalAnswers& Print(bool ok, const QString& orientation = {}) {
        steps_.push_back({Step::Print, QMessageBox::InvalidRole, orientation, ok});
        return *this;
    }

    // Runs the action (a click, a key) with the answers standing by; every
    // box met is recorded in Boxes().
    void Run(const std::function<void()>& action) {
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { Poll(); });
        timer.start();
        action();  // the boxes are modal: all of them come and go inside it
        timer.stop();
    }

    const std::vector<Box>& Boxes() const { return boxes_; }
    bool AllAnswered() const { return steps_.empty(); }
    // Any box that came unasked.
    const std::vector<std::string>& Surprises() const { return surprises_; }

private:
    struct Step {
        enum Kind { Message, Print } kind;
        QMessageBox::ButtonRole role;
        QString orientation;
        bool ok;
    };

    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || handled_.contains(modal)) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) return AnswerMessage(box);
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) return AnswerPrint(dialog);
        if (propertiesOf_ && !pendingOrientation_.isEmpty() && modal->findChild<QRadioButton*>(pendingOrientation_)) return AnswerProperties(modal);
    }

    void AnswerMessage(QMessageBox* box) {
        handled_.push_back(box);
        boxes_.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                          box->defaultButton() ? box->buttonRole(box->defaultButton()) : QMessageBox::InvalidRole});
        QAbstractButton* button = nullptr;
        if (!steps_.empty() && steps_.front().kind == Step::Message) {
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == steps_.front().role) button = b;
            steps_.pop_front();
        } else {
            surprises_.push_back("unasked box: " + box->text().toStdString());
        }
        if (!button) button = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
        QTimer::singleShot(0, button, &QAbstractButton::click);
    }

    void AnswerPrint(QPrintDialog* dialog) {
        if (steps_.empty() || steps_.front().kind != Step::Print) {
            handled_.push_back(dialog);
            surprises_.push_back("unasked print dialog");
            QTimer::singleShot(0, dialog, &QDialog::reject);
            return;
        }
        Step step = steps_.front();
        if (!step.orientation.isEmpty() && !propertiesOf_) {
            // First the properties, with the orientation; OK or Cancel after.
            propertiesOf_ = dialog;
            pendingOrientation_ = step.orientation;
            if (auto* properties = dialog->findChild<QPushButton*>("properties"))
                QTimer::singleShot(0, properties, &QPushButton::click);
            return;
        }
        handled_.push_back(dialog);
        propertiesOf_ = nullptr;
        steps_.pop_front();
        QTimer::singleShot(0, dialog, step.ok ? &QDialog::accept : &QDialog::reject);
    }

    void AnswerProperties(QWidget* properties) {
        handled_.push_back(properties);
        properties->findChild<QRadioButton*>(pendingOrientation_)->click();
        if (auto* buttons = properties->findChild<QDialogButtonBox*>())
            QTimer::singleShot(0, buttons->button(QDialogButtonBox::Ok), &QPushButton::click);
        // The print dialog is active again once the properties close.
        pendingOrientation_.clear();
    }

    std::deque<Step> steps_;
    std::vector<Box> boxes_;
    std::vector<std::string> surprises_;
    QList<QPointer<QWidget>> handled_;
    QPointer<QPrintDialog> propertiesOf_;
    QString pendingOrientation_;
};
