// Asks a window for a repaint every few milliseconds from another thread and
// records when each request is answered, to find the longest wait while the
// window's thread is busy (a print job).
//
// Update: the request is a queued call of the window's update(); it is
// answered by the first paint in the window after the call has run.
// Expose: the request is an expose of the whole window sent by an X client of
// its own, as when a window above it goes away; it is answered when the
// toolkit handles the expose (it repaints or flushes the window right then).
//
// Either way a request is answered only once the window's thread handles
// events again: a repaint forced from inside the job answers nothing.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class QWidget;

namespace bench {

class RepaintProbe : public QObject {
public:
    enum class Mode { Update, Expose };
    RepaintProbe(QWidget* window, Mode mode);
    ~RepaintProbe() override;

    void Start();  // the requests begin
    void Stop();   // the requests end

    struct Result {
        int requests = 0;
        int unanswered = 0;         // still unanswered after the wait of Finish
        int answeredBeforeStop = 0;  // answers between Start and Stop
        double longestWaitMs = 0;
    };
    // Lets the window handle events until every request is answered (at most
    // `timeoutMs`), then gives the waits.
    Result Finish(int timeoutMs);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    void Requests();  // the requesting thread
    bool LastAnswered() const;

    QWidget* window_;
    Mode mode_;
    unsigned long windowId_ = 0;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::vector<std::int64_t> requests_;    // written by the thread until it is joined
    std::vector<std::int64_t> deliveries_;  // the window's thread from here on
    std::vector<std::int64_t> answers_;
    std::int64_t started_ = 0;
    std::int64_t stopped_ = 0;
};

}  // namespace bench
