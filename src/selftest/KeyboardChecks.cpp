// The Space rule on its own, then the key handling for real: a window of the self test's
// own (never activated, far off screen) with a number field bound to a project's frame
// rate and a name field, driven by key and mouse events posted to the window the way the
// window system delivers them.
#include "Groups.h"

#include "app/KeyHandling.h"
#include "app/rules/KeyRules.h"
#include "editor/NumberField.h"
#include "editor/Typing.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

namespace orvane::SelfTest {

namespace {

void pureChecks(Context& cx) {
    cx.check("space plays when nothing is being typed", KeyRules::spacePlays(std::nullopt));
    cx.check("space in a number field commits and plays",
             KeyRules::spacePlays(QStringLiteral("2.5")) && KeyRules::spacePlays(QStringLiteral("-30")));
    cx.check("space types in a name",
             !KeyRules::spacePlays(QStringLiteral("Pattern 1")) && !KeyRules::spacePlays(QString()));
}

// The window and every widget below it, depth first, each before its children.
void collect(QWidget* widget, QList<QWidget*>& out) {
    out.append(widget);
    for (QObject* child : widget->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) collect(w, out);
    }
}

// Gives `field` the window's focus and replaces its text as typing would.
bool type(QWidget* window, QLineEdit* field, const QString& text) {
    field->setFocus(Qt::OtherFocusReason);
    if (window->focusWidget() != field) return false;
    auto* editor = qobject_cast<QLineEdit*>(window->focusWidget());
    if (!editor) return false;
    editor->selectAll();
    editor->insert(text);
    return true;
}

QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Posted at the end of the queue to the window itself, which hands keys to its focus
// widget and clicks to the widget under the pointer.
void postSpace(QWidget* window) {
    QCoreApplication::postEvent(window->windowHandle(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
}

void postMouse(QWidget* window, QEvent::Type type, QPoint at) {
    const QPointF local(at);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::postEvent(window->windowHandle(),
                                new QMouseEvent(type, local, QPointF(window->mapToGlobal(at)), Qt::LeftButton,
                                                buttons, Qt::NoModifier));
}

constexpr int kEventWait = 250;

void harness(Context& cx) {
    ProjectModel project;
    project.setDuration(10);
    project.seek(2); // so that playing does not start by rewinding from the end
    LayerModel layer(QUuid::createUuid());
    layer.setName(QStringLiteral("Pattern"));

    KeyHandling::install(project);

    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    auto* stack = new QVBoxLayout(&window);
    stack->setSpacing(20);
    stack->setContentsMargins(20, 20, 20, 20);
    auto* number = new NumberField([&project] { return static_cast<double>(project.fps()); },
                                   [&project](double v) { project.setFPS(saturatingRound<int>(v)); }, 80);
    auto* name = new QLineEdit(layer.name());
    name->setPlaceholderText(QStringLiteral("Name"));
    name->setFixedWidth(200);
    QObject::connect(name, &QLineEdit::textEdited, &layer, [&layer](const QString& t) { layer.setName(t); });
    auto* grey = new QWidget;
    grey->setFixedSize(200, 60);
    grey->setAutoFillBackground(true);
    QPalette pal = grey->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    grey->setPalette(pal);
    stack->addWidget(number, 0, Qt::AlignHCenter);
    stack->addWidget(name, 0, Qt::AlignHCenter);
    stack->addWidget(grey, 0, Qt::AlignHCenter);
    window.setGeometry(-10000, -10000, 320, 220);
    window.show();
    window.lower();
    waitOnLoop(400);

    QList<QWidget*> all;
    collect(&window, all);
    QList<QLineEdit*> fields;
    for (QWidget* w : all) {
        auto* f = qobject_cast<QLineEdit*>(w);
        if (f && !f->isReadOnly()) fields.append(f);
    }
    QLineEdit* numberField = nullptr;
    QLineEdit* nameField = nullptr;
    for (QLineEdit* f : fields) {
        if (!numberField && f->text() == QStringLiteral("30")) numberField = f;
        if (!nameField && f->text() == QStringLiteral("Pattern")) nameField = f;
    }
    if (!numberField || !nameField) {
        QStringList texts;
        for (QLineEdit* f : fields) texts.append(QLatin1Char('"') + f->text() + QLatin1Char('"'));
        cx.check(QStringLiteral("keyboard: text fields found"), false,
                 QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']'));
        return;
    }
    const auto typing = [&window] { return typedText(&window).has_value(); };

    const bool numberTyped = type(&window, numberField, QStringLiteral("12"));
    postSpace(&window);
    waitOnLoop(kEventWait);
    cx.check("space after typing a number commits it and plays",
             numberTyped && project.fps() == 12 && project.isPlaying() && !typing(),
             QStringLiteral("typed ") + flag(numberTyped) + QStringLiteral(" fps ") + QString::number(project.fps()) +
                 QStringLiteral(" playing ") + flag(project.isPlaying()));

    postSpace(&window);
    waitOnLoop(kEventWait);
    cx.check("space again pauses", !project.isPlaying());

    const bool nameTyped = type(&window, nameField, QStringLiteral("Pattern"));
    postSpace(&window);
    waitOnLoop(kEventWait);
    cx.check("space while typing a name doesn't play", nameTyped && !project.isPlaying() && typing());

    // Low in the window, on the grey rectangle, away from both fields.
    const QPoint click = grey->mapTo(&window, grey->rect().center());
    postMouse(&window, QEvent::MouseButtonPress, click);
    waitOnLoop(kEventWait);
    postMouse(&window, QEvent::MouseButtonRelease, click);
    waitOnLoop(kEventWait);
    cx.check("clicking outside a field ends typing", !typing());

    postSpace(&window);
    waitOnLoop(kEventWait);
    cx.check("then space plays", project.isPlaying());

    project.pause();
    window.hide();
}

} // namespace

void keyboardChecks(Context& cx) {
    pureChecks(cx);
    harness(cx);
}

} // namespace orvane::SelfTest
