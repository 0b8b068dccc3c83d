// The bare program of the start-up benchmark: a plain Qt Widgets program that
// shows the program's intro picture as the intro screen has it, in a frameless
// 619 x 416 window on black, centred on the desktop, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <algorithm>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.resize(619, 416);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    QLabel picture(&window);
    picture.setPixmap(QPixmap(QStringLiteral(":/bare/intro.jpg")));
    picture.move(9, 8);
    picture.adjustSize();
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    window.move(std::max(0, (desktop.width() - 619) / 2), std::max(0, (desktop.height() - 416) / 2));
    window.show();
    return app.exec();
}
