#pragma once
// Helpers of the editor's widget tests.

#include "model/ProjectModel.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <memory>

namespace orvane::testing {

// Lets queued refreshes and repaints run.
inline void settle(int turns = 3) {
    for (int i = 0; i < turns; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// A project of `n` named layers ("L1", "L2", ...) with the first selected.
inline std::unique_ptr<ProjectModel> projectWithLayers(int n) {
    auto project = std::make_unique<ProjectModel>();
    std::vector<LayerPtr> layers;
    for (int i = 0; i < n; ++i) {
        auto layer = std::make_shared<LayerModel>();
        layer->setName(QStringLiteral("L%1").arg(i + 1));
        layers.push_back(layer);
    }
    project->setLayers(layers);
    project->setSelectedID(layers.front()->id());
    return project;
}

// The colour at a widget point of a grabbed picture.
inline QColor pixelAt(QWidget& w, QPoint at) {
    const QImage image = w.grab().toImage();
    const double dpr = image.devicePixelRatio();
    return image.pixelColor(int(at.x() * dpr), int(at.y() * dpr));
}

} // namespace orvane::testing
