// The table of a layer's fields is complete and true: every field the model holds is in
// it, and each field of it goes through the file, the snapshot, applying and the undo
// content unchanged, while a change of any one of them is seen. The cases come from the
// table itself, so a new field is checked as soon as it is added.
#include "document/CanonicalWriter.h"
#include "document/Document.h"
#include "document/LayerContent.h"
#include "document/LayerFields.h"
#include "document/Snapshot.h"
#include "model/LayerModel.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QMetaEnum>

#include <set>
#include <type_traits>

namespace orvane {
namespace {

// A value other than `v`.
bool other(bool v) { return !v; }
double other(double v) { return v + 1.5; }
QString other(const QString& v) { return v + QStringLiteral(" und \u00e9"); }
SharedPoints other(const SharedPoints&) { return std::make_shared<const PointList>(PointList{{0.25, 0.5}, {0.75, -0.5}}); }
template <class E>
    requires std::is_enum_v<E>
E other(E v) {
    const auto cases = allCases<E>();
    return cases[(static_cast<std::size_t>(v) + 1) % cases.size()];
}

Param firstAnimated() {
    for (Param p : allCases<Param>())
        if (isAnimatable(p) && !isColor(p)) return p;
    return Param::colorA;
}

ParamMap<double> other(ParamMap<double> v) {
    v.set(numericParams().front(), *v.find(numericParams().front()) + 1.5);
    return v;
}
ParamMap<RGBA> other(ParamMap<RGBA> v) {
    v.set(Param::colorA, RGBA{0.5, 0.25, 0.125, 0.75});
    return v;
}
ParamMap<KeyTrack> other(ParamMap<KeyTrack> v) {
    v.set(firstAnimated(), KeyTrack{Keyframe{QUuid::createUuid(), 0.5, 2.25, Ease::easeIn, std::nullopt, std::nullopt}});
    return v;
}
ParamMap<LoopMode> other(ParamMap<LoopMode> v) {
    const Param p = firstAnimated();
    v.set(p, other(v.find(p) ? *v.find(p) : LoopMode{}));
    return v;
}

template <class T>
bool same(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, SharedPoints>) return *a == *b;
    else return a == b;
}

// f(field, layer) for every field the model can change, with a layer in which only that
// field differs from a new layer's.
template <class F>
void forEachChangedLayer(F&& f) {
    forEachLayerField([&](const auto& field) {
        if constexpr (std::remove_cvref_t<decltype(field)>::kind != LayerFieldKind::identity) {
            SCOPED_TRACE(std::string(field.key));
            auto layer = std::make_shared<LayerModel>(QUuid::createUuid());
            std::invoke(field.set, *layer, other(modelValue(field, *layer)));
            f(field, layer);
        }
    });
}

TEST(LayerFields, EveryFieldOfTheModelIsInTheTable) {
    std::set<int> reached;
    forEachChangedLayer([&](const auto& field, const LayerPtr&) {
        LayerModel layer;
        QObject::connect(&layer, &LayerModel::changed, [&](LayerModel::Field f) { reached.insert(static_cast<int>(f)); });
        std::invoke(field.set, layer, other(modelValue(field, layer)));
    });
    const QMetaEnum fields = QMetaEnum::fromType<LayerModel::Field>();
    for (int i = 0; i < fields.keyCount(); ++i)
        EXPECT_TRUE(reached.contains(fields.value(i))) << fields.key(i) << " is not in the table of a layer's fields";
}

TEST(LayerFields, EachFieldGoesThroughTheFileAndTheUndoContent) {
    forEachChangedLayer([](const auto& field, const LayerPtr& changed) {
        const auto& want = modelValue(field, *changed);

        ProjectModel project;
        project.setLayers({changed});
        const std::string text = encodeProject(snapshotProject(project));
        ProjectModel plain;
        plain.setLayers({std::make_shared<LayerModel>(changed->id())});
        EXPECT_NE(text, encodeProject(snapshotProject(plain))) << "the field is written";

        // Write, read, apply, snapshot.
        const auto decoded = decodeProject(text);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        ProjectModel opened;
        applyProject(opened, *decoded.value);
        ASSERT_EQ(opened.layers().size(), 1u);
        EXPECT_TRUE(same(modelValue(field, *opened.layers().front()), want)) << "the field is read and applied";
        EXPECT_EQ(encodeProject(snapshotProject(opened)), text);

        // The undo content: from the model, from the record, and applied.
        const LayerContent content = LayerContent::of(*changed);
        EXPECT_TRUE(content.matches(*changed));
        EXPECT_TRUE(LayerContent::of(decoded.value->layers.front()).matches(*changed));
        EXPECT_FALSE(content.matches(*plain.layers().front())) << "a change of the field is seen";
        EXPECT_FALSE(LayerContent::of(*plain.layers().front()).matches(*changed)) << "a change of the field is seen";
        EXPECT_TRUE(same(modelValue(field, *makeLayer(content)), want)) << "the undo content applies the field";
        const auto layerText = writeLayer(content);
        ASSERT_TRUE(layerText.has_value());
        EXPECT_NE(text.find(*layerText), std::string::npos) << "a layer's own text is its text in the project";
    });
}

} // namespace
} // namespace orvane
