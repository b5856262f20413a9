#pragma once
// Subscribing a view to some fields of a project or a layer. Refreshes are coalesced: many
// changes in one event-loop turn make one call, on a later turn. A layer watch follows a
// layer by id: undo, redo and open replace every layer object, so it reconnects when the
// project's `layers` change and reports the layer (or nothing, when it is gone).

#include "model/ProjectModel.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <initializer_list>
#include <optional>

namespace orvane {

// Calls `refresh` once per event-loop turn after any number of requests; owned by a QObject.
class Coalescer : public QObject {
    Q_OBJECT
public:
    Coalescer(QObject* owner, std::function<void()> refresh);
    void request();
    // Runs a pending refresh now (tests, and views that must be current before painting).
    void flush();

private:
    std::function<void()> refresh_;
    bool pending_ = false;
};

// Calls `refresh` (coalesced) when one of `fields` of `project` changes. The subscription
// ends with `owner`.
Coalescer* watch(QObject* owner, ProjectModel& project,
                 std::initializer_list<ProjectModel::Field> fields, std::function<void()> refresh);

// Follows the layer with id `layerId` (or, when absent, the project's selected layer):
// `refresh` runs (coalesced) when one of `fields` of that layer changes, when the layer
// object is replaced, or when the selection moves to another layer.
class LayerWatch : public QObject {
    Q_OBJECT
public:
    LayerWatch(QObject* owner, ProjectModel& project, std::optional<QUuid> layerId,
               std::initializer_list<LayerModel::Field> fields, std::function<void()> refresh);
    // The watched layer now, looked up by id; null when it is gone.
    LayerModel* layer() const { return layer_.data(); }
    void flush() { coalescer_->flush(); }

private:
    void rebind();

    ProjectModel& project_;
    std::optional<QUuid> fixedId_;
    std::vector<LayerModel::Field> fields_;
    Coalescer* coalescer_;
    QPointer<LayerModel> layer_;
    QMetaObject::Connection connection_;
};

} // namespace orvane
