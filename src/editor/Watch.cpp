#include "Watch.h"

#include "Prefs.h"

#include <QTimer>

namespace orvane {

namespace {

// Keeps one connection to every layer of a project, remade at once when the list changes,
// so a change of a layer that was just added is never missed; tells `heard` of every change.
class EveryLayer : public QObject {
public:
    EveryLayer(QObject* owner, ProjectModel& project, LayerFields fields, std::function<void()> heard)
        : QObject(owner), project_(project), fields_(std::move(fields)), heard_(std::move(heard)) {
        connect(&project_, &ProjectModel::changed, this, [this](ProjectModel::Field f) {
            if (f != ProjectModel::Field::layers) return;
            rebind();
            heard_();
        });
        rebind();
    }

private:
    void rebind() {
        for (const auto& c : connections_) disconnect(c);
        connections_.clear();
        for (const LayerPtr& layer : project_.layers())
            connections_.push_back(connect(layer.get(), &LayerModel::changed, this, [this](LayerModel::Field f) {
                if (fields_.has(f)) heard_();
            }));
    }

    ProjectModel& project_;
    LayerFields fields_;
    std::function<void()> heard_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace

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

Coalescer* watch(QObject* owner, ProjectModel& project, ProjectFields fields, std::function<void()> refresh) {
    auto* c = new Coalescer(owner, std::move(refresh));
    watch(c, project, std::move(fields));
    return c;
}

void watch(Coalescer* into, ProjectModel& project, ProjectFields fields, std::function<bool()> when) {
    QObject::connect(&project, &ProjectModel::changed, into,
                     [into, fields = std::move(fields), when = std::move(when)](ProjectModel::Field f) {
                         if (fields.has(f) && (!when || when())) into->request();
                     });
}

void watchNow(QObject* owner, ProjectModel& project, ProjectFields fields,
              std::function<void(ProjectModel::Field)> act) {
    QObject::connect(&project, &ProjectModel::changed, owner,
                     [fields = std::move(fields), act = std::move(act)](ProjectModel::Field f) {
                         if (fields.has(f)) act(f);
                     });
}

void watchLayers(Coalescer* into, ProjectModel& project, LayerFields fields) {
    new EveryLayer(into, project, std::move(fields), [into] { into->request(); });
}

void watchLayersNow(QObject* owner, ProjectModel& project, LayerFields fields, std::function<void()> act) {
    new EveryLayer(owner, project, std::move(fields), std::move(act));
}

void watchPref(QObject* owner, const QString& key, std::function<void()> act) {
    QObject::connect(&Prefs::shared(), &Prefs::changed, owner, [key, act = std::move(act)](const QString& written) {
        if (written == key) act();
    });
}

LayerWatch::LayerWatch(QObject* owner, ProjectModel& project, std::optional<QUuid> layerId, LayerFields fields,
                       std::function<void()> refresh)
    : QObject(owner), project_(project), fixedId_(std::move(layerId)), fields_(std::move(fields)),
      coalescer_(new Coalescer(this, std::move(refresh))) {
    watchNow(this, project_, {ProjectModel::Field::layers, ProjectModel::Field::selectedID}, [this](ProjectModel::Field f) {
        if (f == ProjectModel::Field::layers || !fixedId_) rebind();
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
            if (fields_.has(f)) coalescer_->request();
        });
    }
    coalescer_->request();
}

} // namespace orvane
