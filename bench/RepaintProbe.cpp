/*
 * Times how long a window leaves repaint requests waiting, from three lists of clock readings:
 * requests, deliveries and answers. A second thread makes the requests, while deliveries and
 * answers are recorded on the window's thread. Start, the job and Finish follow in that order; the
 * lists are matched only once the requesting thread has been joined.
 */
#include "bench/RepaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "bench/Clock.h"

namespace bench {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(5);
}

RepaintProbe::RepaintProbe(QWidget* window, Mode mode) : window_(window), mode_(mode) {
    // Installed on the application, so paints of the window's child widgets are seen too.
    QCoreApplication::instance()->installEventFilter(this);
}

// A std::thread destroyed while still joinable would end the program.
RepaintProbe::~RepaintProbe() { Stop(); }

void RepaintProbe::Start() {
    if (mode_ == Mode::Expose) {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            throw std::runtime_error("an expose request needs the X display (xcb), not " +
                                     QGuiApplication::platformName().toStdString());
        // Fetched here because the requesting thread must not touch the widget.
        windowId_ = window_->winId();
    }
    started_ = NowNs();
    // Set before the thread starts, or its loop could end at once.
    running_ = true;
    thread_ = std::thread([this] { Requests(); });
}

void RepaintProbe::Stop() {
    // Makes a second call harmless: the destructor calls this again after Finish, and stopped_
    // keeps its first value.
    if (!thread_.joinable()) return;
    running_ = false;
    thread_.join();
    stopped_ = NowNs();
}

void RepaintProbe::Requests() {
    xcb_connection_t* connection = nullptr;
    if (mode_ == Mode::Expose) connection = xcb_connect(nullptr, nullptr);
    auto next = std::chrono::steady_clock::now();
    while (running_) {
        requests_.push_back(NowNs());
        if (connection) {
            // Width and height 0: the whole window; exposures on.
            xcb_clear_area(connection, 1, static_cast<xcb_window_t>(windowId_), 0, 0, 0, 0);
            // Without the flush the request could stay in the client's own buffer.
            xcb_flush(connection);
        } else {
            // The probe is the context: a call still queued when it goes is dropped.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    deliveries_.push_back(NowNs());
                    window_->update();
                },
                Qt::QueuedConnection);
        }
        // Steps from the planned time, not from now, so that delays don't add up.
        next += kInterval;
        std::this_thread::sleep_until(next);
    }
    if (connection) xcb_disconnect(connection);
}

bool RepaintProbe::eventFilter(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::Paint && mode_ == Mode::Update && receiver->isWidgetType() &&
        static_cast<QWidget*>(receiver)->window() == window_)
        answers_.push_back(NowNs());
    if (event->type() == QEvent::Expose && mode_ == Mode::Expose && receiver == window_->windowHandle()) {
        const std::int64_t now = NowNs();
        deliveries_.push_back(now);
        answers_.push_back(now);
    }
    return false;
}

// Times are appended in clock order, so the lists are sorted for the binary search. An answer to
// the last request also covers the earlier ones.
bool RepaintProbe::LastAnswered() const {
    if (requests_.empty()) return true;
    const auto delivery = std::lower_bound(deliveries_.begin(), deliveries_.end(), requests_.back());
    return delivery != deliveries_.end() && std::lower_bound(answers_.begin(), answers_.end(), *delivery) != answers_.end();
}

RepaintProbe::Result RepaintProbe::Finish(int timeoutMs) {
    Stop();
    const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeoutMs) * 1'000'000;
    while (!LastAnswered() && NowNs() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Result result;
    result.requests = static_cast<int>(requests_.size());
    result.answeredBeforeStop = static_cast<int>(std::lower_bound(answers_.begin(), answers_.end(), stopped_) -
                                                 std::lower_bound(answers_.begin(), answers_.end(), started_));
    // With a request at 100 ms, a delivery at 140 and paints at 120 and 150, the paint at 120
    // doesn't count and the wait is 50 ms.
    for (const std::int64_t request : requests_) {
        const auto delivery = std::lower_bound(deliveries_.begin(), deliveries_.end(), request);
        const auto answer = delivery == deliveries_.end() ? answers_.end()
                                                          : std::lower_bound(answers_.begin(), answers_.end(), *delivery);
        if (answer == answers_.end()) {
            ++result.unanswered;
            continue;
        }
        result.longestWaitMs = std::max(result.longestWaitMs, Ms(*answer - request));
    }
    return result;
}

}  // namespace bench
