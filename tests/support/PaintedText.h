#pragma once
// What a view really shows of a text: every text its painter draws, recorded by a paint
// device of its own as the widget (or a painting function) draws into it (what a label, a
// ruler tick or a card's value shows, not what was handed to it); and a name far longer
// than any view shows, as a file may hold one, with the Qt messages seen meanwhile.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

#include <memory>
#include <vector>

namespace orvane::test {

// A paint device that draws nothing and keeps the texts handed to it, in order.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size = {4000, 4000}) : size_(size), engine_(std::make_unique<Engine>()) {}
    ~TextRecorder() override = default;

    QPaintEngine* paintEngine() const override { return engine_.get(); }
    const QStringList& texts() const { return engine_->texts; }
    // Where each text begins on its baseline, in the device's coordinates, in the same order.
    const std::vector<QPointF>& origins() const { return engine_->origins; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return 1 << 24;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Takes every feature, so the painter hands texts over as texts (never as outlines).
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            texts << item.text();
            origins.push_back(state ? state->transform().map(at) : at);
        }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
        std::vector<QPointF> origins;
    };

    QSize size_;
    std::unique_ptr<Engine> engine_;
};

// The texts `widget` paints (its children too), in the order drawn.
inline QStringList paintedTexts(QWidget& widget) {
    TextRecorder recorder(widget.size().expandedTo({1, 1}));
    widget.render(&recorder);
    return recorder.texts();
}

// A layer name of tens of megabytes that begins with `start` (a project file may hold one
// up to its size bound; Qt's own line layout gives up on a text this long).
inline QString nameOfMegabytes(const QString& start, qsizetype megabytes = 48) {
    QString name = start;
    name.resize(megabytes << 20, QLatin1Char('n'));
    return name;
}

// Collects, while it lives, what Qt says when a text is too long to lay out (that it
// cannot allocate its glyphs); it passes every other message on.
class QtWarnings {
public:
    QtWarnings() {
        seen().clear();
        previous() = qInstallMessageHandler(&QtWarnings::note);
    }
    ~QtWarnings() { qInstallMessageHandler(previous()); }
    static QStringList& seen() {
        static QStringList list;
        return list;
    }

private:
    static QtMessageHandler& previous() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void note(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(QStringLiteral("glyph"))) seen() << text.left(200);
        else if (previous()) previous()(type, context, text);
    }
};

} // namespace orvane::test
