#include "StudioCanvas.h"

#include "PathEditor.h"
#include "Theme.h"
#include "Watch.h"

#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "render/Frame.h"
#include "render/LiveFrames.h"

#include <QEventLoop>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

QColor colorOf(const RGBA& c) {
    return QColor::fromRgbF(float(clamp01(c.r)), float(clamp01(c.g)), float(clamp01(c.b)), float(clamp01(c.a)));
}

} // namespace

StudioCanvas::StudioCanvas(ProjectModel& project, QWidget* parent)
    : QWidget(parent), project_(project), pending_(new Coalescer(this, [this] { requestFrame(); })),
      background_(colorOf(project.background())) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The frame's inputs are taken here, on the window's thread, when a frame can start;
    // the curves the layers have not cached are worked out by the drawing thread and come
    // back into their caches.
    frames_ = new LiveFrames(
        [this] {
            LiveFrames::Inputs in;
            in.pixels = askedSize_ = pixelSize();
            in.pixelRatio = askedRatio_ = devicePixelRatioF();
            background_ = colorOf(project_.background());
            if (!in.pixels.isEmpty())
                in.frame = std::make_shared<FrameData>(FrameData::buildLeavingCurves(project_, project_.time(), true));
            return in;
        },
        [this](const FrameData& frame) { frame.giveCurvesTo(project_); }, this);
    connect(frames_, &LiveFrames::shown, this, qOverload<>(&QWidget::update));

    using F = ProjectModel::Field;
    // Everything the frame snapshot reads, and every field of a layer but its name. The
    // playhead alone is an edit only while the clock does not play; all of them share one
    // pending request, so a turn with several changes asks for one frame.
    watch(pending_, project_, {F::time});
    watchNow(this, project_,
             {F::layers, F::audio, F::audioOffset, F::canvasW, F::canvasH, F::background, F::look, F::bands, F::links,
              F::fps},
             [this](F) { edited(); });
    watchLayersNow(this, project_, LayerFields::allBut({LayerModel::Field::name}), [this] { edited(); });
    watchNow(this, project_, {F::layers, F::pathEditing, F::selectedID}, [this](F) { updateEditor(); });
    updateEditor();
    pending_->request();
}

StudioCanvas::~StudioCanvas() {
    // A frame still drawing is told to stop, and its thread has ended, before anything of
    // the canvas goes.
    delete frames_;
}

void StudioCanvas::edited() {
    edited_ = true;
    pending_->request();
}

void StudioCanvas::requestFrame() {
    const bool supersede = edited_ || !project_.isPlaying();
    edited_ = false;
    frames_->inputsChanged(supersede);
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

bool StudioCanvas::showsCurrentFrame() const {
    return !pending_->pending() && frames_->current() && askedSize_ == pixelSize() &&
           askedRatio_ == devicePixelRatioF();
}

void StudioCanvas::askNow() {
    if (askedSize_ != pixelSize() || askedRatio_ != devicePixelRatioF()) edited();
    flush();
}

bool StudioCanvas::waitForCurrentFrame(std::chrono::milliseconds bound) {
    askNow();
    if (showsCurrentFrame()) return true;
    QEventLoop loop;
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    // A change pending when a frame comes back is asked for at once.
    const QMetaObject::Connection c = connect(frames_, &LiveFrames::shown, &loop, [this, &loop] {
        askNow();
        if (showsCurrentFrame()) loop.quit();
    });
    loop.exec();
    disconnect(c);
    return showsCurrentFrame();
}

const QImage& StudioCanvas::image() const { return frames_->image(); }
int StudioCanvas::requests() const { return frames_->started(); }
int StudioCanvas::framesShown() const { return frames_->shownFrames(); }

void StudioCanvas::resizeEvent(QResizeEvent*) {
    if (editor_) editor_->setGeometry(rect());
    edited();
}

QSize StudioCanvas::pixelSize() const {
    const double dpr = devicePixelRatioF();
    return {saturatingRound<int>(width() * dpr), saturatingRound<int>(height() * dpr)};
}

void StudioCanvas::paintEvent(QPaintEvent*) {
    // Moved to a screen of another density: the frame is asked for again at the new ratio.
    if (askedSize_ != pixelSize() || askedRatio_ != devicePixelRatioF()) edited();
    QPainter p(this);
    const QImage& image = frames_->image();
    if (image.isNull() || image.size() != pixelSize() || image.devicePixelRatio() != devicePixelRatioF()) {
        // Before the first frame, the background; a frame of another size is shown
        // stretched over it until the one of this size is drawn.
        p.fillRect(rect(), background_);
        if (!image.isNull()) p.drawImage(QRectF(rect()), image);
    } else {
        p.drawImage(QPointF(0, 0), image);
    }
    // A hairline of white at 12 % inside the edge.
    p.setPen(QPen(theme::white(0.12), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}

} // namespace orvane
