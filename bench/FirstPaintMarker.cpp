// Linked into a program that is started by startup_bench: once the first
// window's first paint has been handled and its pixels have reached the X
// server, it writes one line to the standard output and ends the program.
//
//   first-paint <app> <show> <expose> <paint> <flushed> <x> <y> <width> <height>
//
// The five times are CLOCK_MONOTONIC nanoseconds: the application object made
// (the toolkit connected to the display), the first window shown, its first
// expose, its first paint begun, and the paint flushed and seen by the server.
// The hook is installed from inside the application's constructor, so the
// program's own main stays exactly as it is.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include "bench/Clock.h"

namespace {

class FirstPaintMarker : public QObject {
public:
    explicit FirstPaintMarker(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            if (!show_ && receiver->isWidgetType() && static_cast<QWidget*>(receiver)->isWindow()) show_ = bench::NowNs();
            break;
        case QEvent::Expose:
            if (!expose_ && receiver->isWindowType()) expose_ = bench::NowNs();
            break;
        case QEvent::Paint:
            if (!paint_ && receiver->isWidgetType()) {
                paint_ = bench::NowNs();
                window_ = static_cast<QWidget*>(receiver)->window();
                // The whole window is painted and flushed within the handling
                // of this one update; the timer fires once that has returned.
                QTimer::singleShot(0, this, [this] { Flushed(); });
            }
            break;
        default:
            break;
        }
        return false;
    }

    const std::int64_t app_ = bench::NowNs();

private:
    void Flushed() {
        // A round trip: the server has carried out every request before it,
        // the put of the window's pixels among them.
        // (Only on the X display: the offscreen platform has no server.)
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (QGuiApplication::platformName() == QLatin1String("xcb") && x11 && x11->connection()) {
            xcb_connection_t* connection = x11->connection();
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        }
        const std::int64_t flushed = bench::NowNs();
        const QRect g = window_->geometry();
        std::printf("first-paint %lld %lld %lld %lld %lld %d %d %d %d\n", static_cast<long long>(app_),
                    static_cast<long long>(show_), static_cast<long long>(expose_), static_cast<long long>(paint_),
                    static_cast<long long>(flushed), g.x(), g.y(), g.width(), g.height());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    std::int64_t show_ = 0;
    std::int64_t expose_ = 0;
    std::int64_t paint_ = 0;
    QWidget* window_ = nullptr;
};

void InstallFirstPaintMarker() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new FirstPaintMarker(app));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintMarker)
