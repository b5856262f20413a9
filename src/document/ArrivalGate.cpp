#include "document/ArrivalGate.h"

namespace orvane {

ArrivalGate::ArrivalGate(QObject* parent) : QObject(parent) {
    retry_.setSingleShot(true);
    retry_.setInterval(100);
    connect(&retry_, &QTimer::timeout, this, &ArrivalGate::applyWaiting);
}

void ArrivalGate::whenReady(std::function<void()> apply) {
    waiting_.push_back(std::move(apply));
    applyWaiting();
}

void ArrivalGate::applyWaiting() {
    // One at a time, asking again before each: what one applies may open a dialog.
    while (!waiting_.empty()) {
        if (ready_ && !ready_()) {
            retry_.start();
            return;
        }
        const std::function<void()> apply = std::move(waiting_.front());
        waiting_.pop_front();
        apply();
    }
}

} // namespace orvane
