#pragma once
// The help documents shipped with the program: the "Docs" folder beside the executable
// in the build tree, or under share/orvane/ of the install prefix, holding the manual
// (a name ending in "Manual.html") and the guide for AI assistants ("AI Guide.md").

#include <QString>

#include <optional>

namespace orvane::Docs {

inline constexpr const char* manualSuffix = "Manual.html";
inline constexpr const char* guideSuffix = "AI Guide.md";

// The Docs folder for an executable in `executableDir`: "<dir>/Docs" when it exists
// (the build tree), else "<dir>/../share/orvane/Docs" when that exists (an install);
// none when neither does.
std::optional<QString> folderFor(const QString& executableDir);

// The Docs folder of the running program.
std::optional<QString> folder();

// The first regular file of `folder`, in ascending name order, whose name ends with
// `suffix` (case-sensitive); none without a folder, when it cannot be listed, or when
// no name matches.
std::optional<QString> find(const QString& suffix, const std::optional<QString>& folder);

// Shows the "Guide for Your AI" window for the guide in `folder` (the program's own
// when not given). Does nothing and returns false without a guide or when it cannot be
// read as text.
bool showAIGuide();
bool showAIGuide(const std::optional<QString>& folder);

} // namespace orvane::Docs
