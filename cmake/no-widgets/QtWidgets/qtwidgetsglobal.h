// First on the include path of every rule library (cmake/OrvaneRules.cmake). Each
// QtWidgets header begins by including this one, so a rule that includes a widget header
// in any spelling (<QWidget>, <QtWidgets/QWidget>, <QtWidgets>) stops here.
#error "rules do not use QtWidgets: a widget belongs in its folder's views, outside rules/"
