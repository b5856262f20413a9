// Compiled only by the RefusesWidgets tests (cmake/OrvaneRules.cmake), with a rule
// library's include path: both includes must fail.
#include <QtWidgets/QWidget>
#include <QWidget>
