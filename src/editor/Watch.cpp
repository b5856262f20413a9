#include "Watch.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace orvane {

Coalescer::Coalescer(QObject* owner, std::function<void()> refresh)
    : QObject(owner), refresh_(std::move(refresh)) {}

void Coalescer::request() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { flush(); });
}

void Coalescer::flush() {
    if (!pending_) return;
    pending_ = false;
    refresh_();
}

Coalescer* watch(QObject* owner, ProjectModel& project,
                 std::initializer_list<ProjectModel::Field> fields, std::function<void()> refresh) {
    auto* c = new Coalescer(owner, std::move(refresh));
    std::vector<ProjectModel::Field> wanted(fields);
    QObject::connect(&project, &ProjectModel::changed, c, [c, wanted](ProjectModel::Field f) {
        if (std::find(wanted.begin(), wanted.end(), f) != wanted.end()) c->request();
    });
    return c;
}

LayerWatch::LayerWatch(QObject* owner, ProjectModel& project, std::optional<QUuid> layerId,
                       std::initializer_list<LayerModel::Field> fields, std::function<void()> refresh)
    : QObject(owner), project_(project), fixedId_(std::move(layerId)), fields_(fields),
      coalescer_(new Coalescer(this, std::move(refresh))) {
    connect(&project_, &ProjectModel::changed, this, [this](ProjectModel::Field f) {
        if (f == ProjectModel::Field::layers || (!fixedId_ && f == ProjectModel::Field::selectedID))
            rebind();
    });
    rebind();
}

void LayerWatch::rebind() {
    LayerModel* now = fixedId_ ? project_.layer(*fixedId_) : project_.selectedLayer();
    if (now == layer_.data()) return;
    disconnect(connection_);
    connection_ = {};
    layer_ = now;
    if (now) {
        connection_ = connect(now, &LayerModel::changed, this, [this](LayerModel::Field f) {
            if (std::find(fields_.begin(), fields_.end(), f) != fields_.end()) coalescer_->request();
        });
    }
    coalescer_->request();
}

} // namespace orvane
