// Guard, which keeps exceptions out of Qt's event loop, and the text an
// exception is shown with.
#include "forms/Events.h"

#include <QWidget>

#include <cstdio>

#include "rtl/SysUtils.h"

namespace {

std::function<void(const std::exception&)>& GuardHandler() {
    static std::function<void(const std::exception&)> handler;
    return handler;
}

void Hand(const std::exception& e) {
    try {
        GuardHandler()(e);
    } catch (...) {
    }
}

}  // namespace

void SetGuardHandler(std::function<void(const std::exception&)> handler) { GuardHandler() = std::move(handler); }

std::string ExceptionBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

void Guard(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        // A pressed button or a drag ends with the failure.
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
        if (GuardHandler()) Hand(e);
        else std::fprintf(stderr, "%s\n", ExceptionBoxText(e.what()).c_str());
    } catch (...) {
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
        if (GuardHandler()) Hand(Exception("Unknown exception"));
    }
}
