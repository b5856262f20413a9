#include "StudioCanvas.h"

#include "PathEditor.h"
#include "Theme.h"
#include "Watch.h"

#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "render/Frame.h"
#include "render/ExportFrame.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

StudioCanvas::StudioCanvas(ProjectModel& project, QWidget* parent)
    : QWidget(parent), project_(project), pending_(new Coalescer(this, [this] { render(); })) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    using F = ProjectModel::Field;
    // Everything the frame snapshot reads, and every field of a layer but its name; project
    // and layer changes share one pending render, so a turn with both renders once and
    // flush() sees either.
    watch(pending_, project_,
          {F::layers, F::time, F::audio, F::audioOffset, F::canvasW, F::canvasH, F::background, F::look, F::bands,
           F::links, F::fps});
    watchLayers(pending_, project_, LayerFields::allBut({LayerModel::Field::name}));
    watchNow(this, project_, {F::layers, F::pathEditing, F::selectedID}, [this](F) { updateEditor(); });
    updateEditor();
    pending_->request();
}

void StudioCanvas::updateEditor() {
    LayerModel* layer = project_.pathEditing() ? project_.selectedLayer() : nullptr;
    if (editor_ && (!layer || editor_->layerId() != layer->id())) {
        delete editor_;
        editor_ = nullptr;
    }
    if (layer && !editor_) {
        editor_ = new PathEditor(project_, layer->id(), this, parentWidget());
        editor_->setGeometry(rect());
        editor_->show();
    }
}

void StudioCanvas::flush() { pending_->flush(); }

void StudioCanvas::render() {
    const QSize size = pixelSize();
    if (size.width() < 1 || size.height() < 1) {
        image_ = QImage();
        return;
    }
    const FrameData frame = FrameData::build(project_, project_.time(), true);
    // The frame is made in device pixels and shown at the screen's ratio.
    if (renderExportFrame(frame, size.width(), size.height(), image_)) image_.setDevicePixelRatio(devicePixelRatioF());
    ++renders_;
    update();
}

void StudioCanvas::resizeEvent(QResizeEvent*) {
    if (editor_) editor_->setGeometry(rect());
    pending_->request();
}

QSize StudioCanvas::pixelSize() const {
    const double dpr = devicePixelRatioF();
    return {saturatingRound<int>(width() * dpr), saturatingRound<int>(height() * dpr)};
}

void StudioCanvas::paintEvent(QPaintEvent*) {
    // Moved to a screen of another density: the frame is made again at the new ratio (the
    // one at hand is shown at its size meanwhile).
    if (!image_.isNull() && (image_.size() != pixelSize() || image_.devicePixelRatio() != devicePixelRatioF()))
        pending_->request();
    QPainter p(this);
    if (!image_.isNull()) p.drawImage(QPointF(0, 0), image_);
    // A hairline of white at 12 % inside the edge.
    p.setPen(QPen(theme::white(0.12), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}

} // namespace orvane
